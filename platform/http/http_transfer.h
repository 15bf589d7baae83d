#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/http/http_client.h"

namespace platform::detail {

// What a request and the HTTP worker share. The worker writes the outcome, then sets `done`;
// owners read the outcome only after seeing `done`. The worker never touches the owner itself.
struct HttpTransfer {
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    std::atomic<float> progress{0.0f};

    long status = 0;
    bool networkError = false;
    std::string error;
    std::string body;

    // Set before the transfer is handed to the worker.
    std::string url;
    HttpOptions options;
    std::weak_ptr<HttpRequest> owner;

    // Worker only.
    bool tooLarge = false;

    // Guards `onDone` against the worker finishing while the owner sets or drops it.
    std::mutex callbackMutex;
    std::function<void(HttpRequest&)> onDone;

    void fail(std::string why) {
        networkError = true;
        error = std::move(why);
        body.clear();
    }
    // Publishes the outcome and hands the owner's callback, if any, to the main thread.
    void finish();
    // A transfer that ends before it could run.
    void finishFailed(std::string why) {
        fail(std::move(why));
        finish();
    }
};

}  // namespace platform::detail
