/*
 * Fetches addresses with libcurl, one worker thread per request. Http::get gives the worker a
 * transfer object shared with the HttpRequest; run drives curl and fills in the outcome, and the
 * owner polls isDone. The outcome fields are plain, so they may be read only after `done` is seen,
 * and both get and run set `done` after their last write to them. Cancelling raises a flag and
 * wakes the worker; destroying a request cancels it and joins the thread.
 */
#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>
#include <system_error>

namespace platform {
namespace detail {

// What a request and its worker share: the worker writes the outcome, then sets `done`;
// owners read the outcome only after seeing `done`.
struct HttpTransfer {
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    std::atomic<float> progress{0.0f};

    long status = 0;
    // Set when the transfer itself failed; a status of 400 or more leaves it false and is told
    // apart by `status`.
    bool networkError = false;
    std::string error;
    std::string body;

    // Worker only.
    bool tooLarge = false;

    // Lets cancel() wake the worker out of its wait on the sockets at once.
    std::mutex wakeMutex;
    // Non-null only around the worker's call to perform and changed under wakeMutex, so cancel
    // never wakes a handle that has been cleaned up.
    CURLM* multi = nullptr;

    void fail(std::string why) {
        networkError = true;
        error = std::move(why);
        body.clear();
    }
};

}  // namespace detail

namespace {

using detail::HttpTransfer;

constexpr const char* kTooLarge = "response larger than 1 MiB";

bool isHttpAddress(std::string_view url) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        return url.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(), [](char a, char b) {
                   return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
               });
    };
    // curl would cut the address at a NUL and fetch another one; line breaks could end a header.
    const bool control = std::any_of(url.begin(), url.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control characters.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    return !control && (startsWithNoCase("http://") || startsWithNoCase("https://"));
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpTransfer*>(user);
    const size_t bytes = size * count;
    // Counts the bytes delivered, which also catches a body whose length was not declared; exactly
    // kMaxBodyBytes still passes.
    if (t->body.size() + bytes > HttpRequest::kMaxBodyBytes) {
        t->tooLarge = true;
        return 0;  // anything short of `bytes` makes curl stop the transfer
    }
    t->body.append(data, bytes);
    return bytes;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<HttpTransfer*>(user);
    if (t->cancelled.load()) {
        // Anything but 0 makes curl abort the transfer.
        return 1;
    }
    if (total > 0) {
        // 1 is kept for done, so a finished download still reads as in progress until then.
        const float p = static_cast<float>(static_cast<double>(now) / static_cast<double>(total));
        t->progress.store(std::min(p, 0.99f));
    }
    return 0;
}

void configure(CURL* easy, HttpTransfer& t, const std::string& url, const HttpOptions& options,
               char* errorText) {
    // curl copies the address but keeps the pointers to `errorText` and `t`, so both must outlive
    // the transfer.
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Redirects may not switch to file:, ftp: or any other scheme curl knows.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Signals would reach whichever thread the game runs; time-outs work without them.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Seconds become whole milliseconds, 2.5 giving 2500. curl takes 0 here as its default connect
    // time-out, and 0 for the total below as no limit.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connectTimeoutSeconds * 1000.0));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeoutSeconds * 1000.0));
    // A declared length over the limit is refused before any of the body is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(HttpRequest::kMaxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Slopester");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
}

// Runs the transfer on the multi interface so that cancel() can wake the wait at once.
CURLcode perform(CURL* easy, CURLM* multi, HttpTransfer& t) {
    for (;;) {
        if (t.cancelled.load()) {
            return CURLE_ABORTED_BY_CALLBACK;
        }
        int running = 0;
        if (CURLMcode mc = curl_multi_perform(multi, &running); mc != CURLM_OK) {
            return CURLE_FAILED_INIT;
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                return msg->data.result;
            }
        }
        if (running == 0) {
            return CURLE_OK;
        }
        // Sleeps for up to a second, less if a socket has something to do or cancel calls
        // curl_multi_wakeup. A wake-up sent between the check above and this call is not lost: it
        // makes this poll return at once.
        if (CURLMcode mc = curl_multi_poll(multi, nullptr, 0, 1000, nullptr); mc != CURLM_OK) {
            return CURLE_FAILED_INIT;
        }
    }
}

void run(std::shared_ptr<HttpTransfer> t, std::string url, HttpOptions options) {
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    // Zeroed so that an empty text means curl wrote none, and curl_easy_strerror is used instead.
    char errorText[CURL_ERROR_SIZE] = {};
    if (easy == nullptr || multi == nullptr) {
        t->fail("could not start an HTTP transfer");
    } else {
        configure(easy, *t, url, options, errorText);
        curl_multi_add_handle(multi, easy);
        {
            std::lock_guard lock(t->wakeMutex);
            t->multi = multi;
        }
        const CURLcode result = perform(easy, multi, *t);
        {
            std::lock_guard lock(t->wakeMutex);
            t->multi = nullptr;
        }
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t->status);
        // The order matters: a cancelled transfer also ends with a curl error, and so does one
        // stopped by onBody, so both are tested before the general case to get their own message.
        if (t->cancelled.load()) {
            t->fail("request cancelled");
        } else if (t->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            t->fail(kTooLarge);
        } else if (result != CURLE_OK) {
            t->fail(errorText[0] != '\0' ? errorText : curl_easy_strerror(result));
        } else if (t->status >= 400) {
            // networkError stays false and the body is kept, so the text sent with an error status
            // can still be read.
            t->error = "HTTP status " + std::to_string(t->status);
        }
        // libcurl wants the easy handle taken out of the multi handle before either is cleaned up.
        curl_multi_remove_handle(multi, easy);
    }
    if (easy != nullptr) {
        curl_easy_cleanup(easy);
    }
    if (multi != nullptr) {
        curl_multi_cleanup(multi);
    }
    t->done.store(true, std::memory_order_release);
}

const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

}  // namespace

HttpRequest::HttpRequest(std::string url, std::shared_ptr<detail::HttpTransfer> transfer)
    : url_(std::move(url)), transfer_(std::move(transfer)) {}

HttpRequest::~HttpRequest() {
    cancel();
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool HttpRequest::isDone() const {
    return transfer_->done.load(std::memory_order_acquire);
}

float HttpRequest::progress() const {
    return isDone() ? 1.0f : transfer_->progress.load();
}

void HttpRequest::cancel() {
    if (isDone()) {
        return;
    }
    // Raised before the handle is looked at: a worker that has not published its handle yet sees
    // the flag on its first check in perform.
    transfer_->cancelled.store(true);
    std::lock_guard lock(transfer_->wakeMutex);
    if (transfer_->multi != nullptr) {
        curl_multi_wakeup(transfer_->multi);
    }
}

bool HttpRequest::isNetworkError() const {
    return isDone() && transfer_->networkError;
}

bool HttpRequest::isHttpError() const {
    return isDone() && !transfer_->networkError && transfer_->status >= 400;
}

long HttpRequest::responseCode() const {
    // Also 0 when no response came. A failure after the headers, such as a body over the limit,
    // keeps the status received.
    return isDone() ? transfer_->status : 0;
}

const std::string& HttpRequest::error() const {
    return isDone() ? transfer_->error : emptyText();
}

const std::string& HttpRequest::text() const {
    return isDone() ? transfer_->body : emptyText();
}

std::shared_ptr<HttpRequest> Http::get(std::string url, HttpOptions options) {
    static std::once_flag curlReady;
    // Global set-up must come before the first handle and run once, even if several threads make
    // their first request together.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    auto transfer = std::make_shared<detail::HttpTransfer>();
    std::shared_ptr<HttpRequest> request(new HttpRequest(url, transfer));
    if (!isHttpAddress(url)) {
        transfer->fail("not an http or https address: \"" + url + "\"");
        transfer->done.store(true, std::memory_order_release);
        return request;
    }
    try {
        request->worker_ = std::thread(run, transfer, std::move(url), options);
    } catch (const std::system_error& e) {
        // std::thread throws when no thread can be started; the caller still gets a request,
        // already done and carrying the error, with nothing to join.
        transfer->fail(std::string("could not start an HTTP worker: ") + e.what());
        transfer->done.store(true, std::memory_order_release);
    }
    return request;
}

}  // namespace platform
