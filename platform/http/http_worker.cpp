#include "platform/http/http_worker.h"

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/main_thread.h"
#include "platform/http/http_transfer.h"

namespace platform::detail {
namespace {

constexpr const char* kTooLarge = "response larger than 1 MiB";

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpTransfer*>(user);
    const size_t bytes = size * count;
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
        return 1;
    }
    if (total > 0) {
        // 1 is kept for done, so a finished download still reads as in progress until then.
        const float p = static_cast<float>(static_cast<double>(now) / static_cast<double>(total));
        t->progress.store(std::min(p, 0.99f));
    }
    return 0;
}

// Requests carry only what HTTP itself needs (Host): curl's own default "Accept: */*" is
// switched off, and no user agent or encoding is offered.
curl_slist* noDefaultHeaders() {
    return curl_slist_append(nullptr, "Accept:");
}

void configure(CURL* easy, HttpTransfer& t, char* errorText, curl_slist* headers) {
    curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
    // Redirects may not switch to file:, ftp: or any other scheme curl knows.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Signals would reach whichever thread the game runs; time-outs work without them.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Without this, ending a transfer that is still resolving (a time-out, a cancel) waits for
    // the resolver thread, which a silent name server holds for about 10 s; curl then lets the
    // thread finish on its own instead.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(t.options.connectTimeoutSeconds * 1000.0));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(t.options.timeoutSeconds * 1000.0));
    // A declared length over the limit is refused before any of the body is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(HttpRequest::kMaxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
}

// One transfer on the multi handle.
struct Active {
    std::shared_ptr<HttpTransfer> transfer;
    char errorText[CURL_ERROR_SIZE] = {};
    // curl reads the list while the transfer runs.
    curl_slist* headers = noDefaultHeaders();

    Active() = default;
    Active(const Active&) = delete;
    Active& operator=(const Active&) = delete;
    ~Active() { curl_slist_free_all(headers); }
};

}  // namespace

struct HttpWorker::State {
    std::mutex mutex;
    std::vector<std::shared_ptr<HttpTransfer>> incoming;
    bool stopping = false;
    std::thread thread;
    CURLM* multi = nullptr;

    // Worker only.
    std::map<CURL*, std::unique_ptr<Active>> active;

    void run();
    void add(std::shared_ptr<HttpTransfer> t);
    void end(CURL* easy, CURLcode result);
};

void HttpTransfer::finish() {
    done.store(true, std::memory_order_release);
    std::function<void(HttpRequest&)> callback;
    {
        std::lock_guard lock(callbackMutex);
        callback = std::exchange(onDone, nullptr);
    }
    if (callback) {
        engine::MainThread::post([who = owner, callback = std::move(callback)] {
            // An owner gone by now never hears of its request.
            if (auto request = who.lock()) {
                callback(*request);
            }
        });
    }
}

void HttpWorker::State::add(std::shared_ptr<HttpTransfer> t) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        t->finishFailed("could not start an HTTP transfer");
        return;
    }
    auto a = std::make_unique<Active>();
    a->transfer = std::move(t);
    configure(easy, *a->transfer, a->errorText, a->headers);
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        a->transfer->finishFailed("could not start an HTTP transfer");
        return;
    }
    active.emplace(easy, std::move(a));
}

void HttpWorker::State::end(CURL* easy, CURLcode result) {
    auto it = active.find(easy);
    if (it == active.end()) {
        return;
    }
    std::unique_ptr<Active> a = std::move(it->second);
    active.erase(it);
    HttpTransfer& t = *a->transfer;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t.status);
    // With CURLOPT_QUICK_EXIT these return at once even while a name is still being resolved.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    if (t.cancelled.load()) {
        t.fail("request cancelled");
    } else if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        t.fail(kTooLarge);
    } else if (result != CURLE_OK) {
        t.fail(a->errorText[0] != '\0' ? a->errorText : curl_easy_strerror(result));
    } else if (t.status >= 400) {
        t.error = "HTTP status " + std::to_string(t.status);
    }
    t.finish();
}

void HttpWorker::State::run() {
    for (;;) {
        std::vector<std::shared_ptr<HttpTransfer>> added;
        bool stop = false;
        {
            std::lock_guard lock(mutex);
            added.swap(incoming);
            stop = stopping;
        }
        for (auto& t : added) {
            add(std::move(t));
        }
        std::vector<CURL*> ended;
        for (const auto& [easy, a] : active) {
            if (stop || a->transfer->cancelled.load()) {
                ended.push_back(easy);
            }
        }
        for (CURL* easy : ended) {
            active.at(easy)->transfer->cancelled.store(true);
            end(easy, CURLE_ABORTED_BY_CALLBACK);
        }
        if (stop) {
            return;
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                end(msg->easy_handle, msg->data.result);
            }
        }
        // Wakes for socket activity, curl's own timers, or wake().
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

HttpWorker::HttpWorker() : state_(std::make_unique<State>()) {
    // The worker posts to the main-thread queue until it stops, so that queue must outlive it.
    (void)engine::MainThread::isMainThread();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    state_->multi = curl_multi_init();
}

HttpWorker::~HttpWorker() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    wake();
    if (state_->thread.joinable()) {
        state_->thread.join();
    }
    // Transfers handed over while the worker was stopping.
    for (auto& t : state_->incoming) {
        t->finishFailed("request cancelled");
    }
    if (state_->multi != nullptr) {
        curl_multi_cleanup(state_->multi);
    }
    // No curl_global_cleanup: resolver threads that curl let go of may still sit in getaddrinfo
    // at exit, and the library must not be torn down under them.
}

HttpWorker& HttpWorker::instance() {
    static HttpWorker worker;
    return worker;
}

void HttpWorker::submit(std::shared_ptr<HttpTransfer> transfer) {
    if (state_->multi == nullptr) {
        transfer->finishFailed("could not start an HTTP transfer");
        return;
    }
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) {
            transfer->finishFailed("request cancelled");
            return;
        }
        if (!state_->thread.joinable()) {
            try {
                state_->thread = std::thread([s = state_.get()] { s->run(); });
            } catch (const std::system_error& e) {
                transfer->finishFailed(std::string("could not start an HTTP worker: ") + e.what());
                return;
            }
        }
        state_->incoming.push_back(std::move(transfer));
    }
    wake();
}

void HttpWorker::wake() {
    if (state_->multi != nullptr) {
        curl_multi_wakeup(state_->multi);
    }
}

}  // namespace platform::detail
