#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/async_operation.h"

namespace platform {

// Limits of one request; the defaults suit a phone on a poor connection.
struct HttpOptions {
    double connectTimeoutSeconds = 10.0;  // name resolution included
    double timeoutSeconds = 30.0;         // the whole transfer, connect included
};

namespace detail {
struct HttpTransfer;
}

// One GET, run by the process's HTTP worker; a routine can `co_await` it. Results are readable
// once isDone() is true (before that they read as empty). No call blocks: dropping the last
// owner cancels the transfer and returns at once, and the worker ends it on its own.
class HttpRequest : public engine::AsyncOperation {
public:
    // The largest body kept; a longer response ends the request as a network error.
    static constexpr size_t kMaxBodyBytes = 1 << 20;

    ~HttpRequest() override;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    bool isDone() const override;
    float progress() const override;

    // Stops the transfer; the request is done promptly as a network error.
    void cancel();
    // Calls `done` on the main thread at the start of the frame after the request is done (or
    // the next frame, when it already is), unless every owner has let the request go by then.
    // Replaces an earlier callback that has not run yet.
    void whenDone(std::function<void(HttpRequest&)> done);

    const std::string& url() const { return url_; }
    // No complete response: a refused address, a failed connection, a time-out, a body over
    // the limit, or a cancel.
    bool isNetworkError() const;
    // A complete response whose status is 400 or more.
    bool isHttpError() const;
    // The HTTP status, or 0 when no response headers arrived.
    long responseCode() const;
    // Why the request failed: curl's own text or ours; empty on success.
    const std::string& error() const;
    // The response body; empty after a network error.
    const std::string& text() const;

private:
    friend class Http;
    HttpRequest(std::string url, std::shared_ptr<detail::HttpTransfer> transfer);

    std::string url_;
    std::shared_ptr<detail::HttpTransfer> transfer_;
};

// Starts HTTP requests. Only http and https addresses are fetched, redirects included.
class Http {
public:
    static std::shared_ptr<HttpRequest> get(std::string url, HttpOptions options = {});
};

}  // namespace platform
