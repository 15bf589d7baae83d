/*
 * Gives game code a handle on one GET that the HTTP worker carries out. Http::get checks the
 * address and shares one transfer record between the returned request and the worker; a refused
 * address gives a request that is already done. The result accessors test the done flag first and
 * return empty or neutral values until it is set.
 */
#include "platform/http/http_client.h"

#include <algorithm>
#include <string_view>

#include "platform/http/http_transfer.h"
#include "platform/http/http_worker.h"

namespace platform {
namespace {

bool isHttpAddress(std::string_view url) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        return url.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(), [](char a, char b) {
                   return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
               });
    };
    // curl would cut the address at a NUL and fetch another one; line breaks could end a header.
    const bool control = std::any_of(url.begin(), url.end(), [](char c) {
        // Without the cast, UTF-8 bytes such as 0xC3 would be negative where char is signed and
        // count as control characters.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    return !control && (startsWithNoCase("http://") || startsWithNoCase("https://"));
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
    // The worker may still hold the transfer; the callback goes now, on the owner's thread.
    std::function<void(HttpRequest&)> dropped;
    // Declared after `dropped`, so the mutex is released before the callback and whatever it
    // captured are destroyed.
    std::lock_guard lock(transfer_->callbackMutex);
    dropped.swap(transfer_->onDone);
}

bool HttpRequest::isDone() const {
    return transfer_->done.load(std::memory_order_acquire);
}

float HttpRequest::progress() const {
    return isDone() ? 1.0f : transfer_->progress.load();
}

void HttpRequest::cancel() {
    // The exchange lets only the first cancel wake the worker.
    if (isDone() || transfer_->cancelled.exchange(true)) {
        return;
    }
    detail::HttpWorker::instance().wake();
}

void HttpRequest::whenDone(std::function<void(HttpRequest&)> done) {
    {
        std::lock_guard lock(transfer_->callbackMutex);
        transfer_->onDone = std::move(done);
        if (!isDone()) {
            return;
        }
    }
    // Done already: the worker has handed over its callback, so this one is posted here.
    transfer_->finish();
}

bool HttpRequest::isNetworkError() const {
    return isDone() && transfer_->networkError;
}

bool HttpRequest::isHttpError() const {
    // A 404 that arrived whole counts here; one cut short by a cancel is a network error instead.
    return isDone() && !transfer_->networkError && transfer_->status >= 400;
}

long HttpRequest::responseCode() const {
    return isDone() ? transfer_->status : 0;
}

const std::string& HttpRequest::error() const {
    return isDone() ? transfer_->error : emptyText();
}

const std::string& HttpRequest::text() const {
    return isDone() ? transfer_->body : emptyText();
}

std::shared_ptr<HttpRequest> Http::get(std::string url, HttpOptions options) {
    auto transfer = std::make_shared<detail::HttpTransfer>();
    // The constructor is private, so make_shared can't be used. `url` is copied because it is
    // still needed below.
    std::shared_ptr<HttpRequest> request(new HttpRequest(url, transfer));
    transfer->owner = request;
    if (!isHttpAddress(url)) {
        transfer->fail("not an http or https address: \"" + url + "\"");
        transfer->done.store(true, std::memory_order_release);
        return request;
    }
    transfer->url = std::move(url);
    transfer->options = options;
    detail::HttpWorker::instance().submit(std::move(transfer));
    return request;
}

}  // namespace platform
