#pragma once

#include <memory>

namespace platform::detail {

struct HttpTransfer;

// The one thread that runs every HTTP transfer of the process, on curl's multi interface.
// Nothing of it ever waits for a transfer: owners post work and poll or get called back, and a
// transfer stuck in name resolution holds up neither them nor the other transfers.
class HttpWorker {
public:
    static HttpWorker& instance();

    // Starts the transfer; on failure it is finished at once as a network error.
    void submit(std::shared_ptr<HttpTransfer> transfer);
    // Makes the worker look at its transfers now (a cancel, a new request).
    void wake();

    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

private:
    HttpWorker();
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform::detail
