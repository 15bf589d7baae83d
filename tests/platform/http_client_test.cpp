#include "platform/http/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// 64 MiB, or 1024 chunks of 64 KiB: the point where /stream gives up by itself, so a client that
// never stops reading still lets the test end.
constexpr size_t kStreamLimit = 64u << 20;

// Polls until `done` holds or `limit` passes; every wait in these tests is bounded by it.
template <class Done>
bool waitFor(Done done, std::chrono::milliseconds limit = 5000ms) {
    const auto until = Clock::now() + limit;
    // The condition is checked before the clock, so it is evaluated at least once, and a result
    // that is already there counts even with a limit of zero.
    while (!done()) {
        if (Clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A cpp-httplib server on 127.0.0.1 at an ephemeral port, serving the replies the tests need.
class LoopbackServer {
public:
    LoopbackServer() {
        // Shortens how long a worker waits on an idle kept-alive connection, which the join in the
        // destructor would otherwise have to sit out.
        server_.set_keep_alive_timeout(1);
        server_.Get("/hello", [this](const httplib::Request&, httplib::Response& res) {
            ++helloHits;
            res.set_content("hello, hill", "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such thing", "text/plain");
        });
        server_.Get("/redirect-ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/hello");
        });
        // The client has to refuse the new scheme itself; the test then expects to see the status
        // of the redirect, 302, and no text.
        server_.Get("/redirect-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        // Promises 1000 bytes, then drops the connection.
        server_.Get("/abort", [](const httplib::Request&, httplib::Response& res) {
            // The provider fails on its first call, after the headers have gone out. The client
            // therefore already has status 200 when the connection drops.
            res.set_content_provider(1000, "text/plain",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
        });
        // 2 MiB, declared up front.
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(2u << 20, 'x'), "application/octet-stream");
        });
        // 2 MiB of text that httplib sends gzipped in a few KiB: the limit is on what it unpacks
        // to.
        server_.Get("/big-gzip", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(2u << 20, 'x'), "text/plain");
        });
        // The streams are sent as octets: httplib would compress text and hold back the bytes
        // these tests count.
        // No declared length: 64 KiB chunks until the client stops taking them.
        server_.Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](size_t, httplib::DataSink& sink) {
                                                 const std::string chunk(64u << 10, 'y');
                                                 // Every way out sets streamEnded: shutdown, the 64
                                                 // MiB cap, or a failed write because the client has
                                                 // gone. The flag alone does not tell them apart, so
                                                 // the test also looks at the byte count.
                                                 if (stopping || streamed >= kStreamLimit ||
                                                     !sink.write(chunk.data(), chunk.size())) {
                                                     streamEnded = true;
                                                     return false;
                                                 }
                                                 // Counts only chunks that the sink accepted. These
                                                 // may still sit in socket buffers, so the total can
                                                 // exceed what the client read.
                                                 streamed += chunk.size();
                                                 return true;
                                             });
        });
        // One byte, then silence for up to 10 s: only a wake-up, not incoming data, can end the
        // client's wait early. Notes when the reply was cut short, however early the client went.
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            slowStarted = true;
            res.set_chunked_content_provider(
                "application/octet-stream",
                [this](size_t, httplib::DataSink& sink) {
                    if (!sink.write(".", 1)) {
                        return false;
                    }
                    // 1000 ticks of 10 ms give the 10 s. Checking `stopping` on each tick keeps
                    // the destructor from waiting for the rest of them.
                    for (int tick = 0; tick < 1000 && !stopping; ++tick) {
                        std::this_thread::sleep_for(10ms);
                        // Nothing is being written during the silence, so a departed client shows
                        // up only through this check. Returning false ends the reply as
                        // unfinished.
                        if (!sink.is_writable()) {
                            return false;
                        }
                    }
                    // Running out of ticks or shutting down counts as a regular end, so neither is
                    // meant to set slowClientGone.
                    sink.done();
                    return true;
                },
                [this](bool finished) {
                    if (!finished) {
                        slowClientGone = true;
                    }
                });
        });
        // Reads port_ when a request comes in, not here, where it is still 0.
        server_.Get("/redirect-ftp", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1:" + std::to_string(port_) + "/");
        });
        // Binding comes before the thread starts, so port_ is fixed before any handler can read it
        // and before url() is used.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Also matters for teardown: stop() acts only on a running server, and without it the join
        // would not return. EXPECT is used because ASSERT returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(waitFor([this] { return server_.is_running(); }));
    }
    ~LoopbackServer() {
        // Must come before the join: the listening thread ends only after its workers do, and a
        // /slow or /stream handler leaves its work early only when it sees this flag.
        stopping = true;
        server_.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Written by one thread and read by others, hence atomic, as are the counters and flags below.
    std::atomic<bool> stopping{false};
    std::atomic<int> helloHits{0};
    std::atomic<bool> slowStarted{false};
    std::atomic<bool> slowClientGone{false};
    std::atomic<bool> streamEnded{false};
    std::atomic<size_t> streamed{0};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

class HttpClientTest : public ::testing::Test {
protected:
    // The server member is already running when this body executes, but no request has been made
    // yet, so the settings are in place for the first one.
    HttpClientTest() {
        // A proxy from the environment must not see loopback traffic.
        setenv("no_proxy", "127.0.0.1", 1);
        // curl accepts both spellings, so both are set; the last argument replaces any value
        // already in the environment.
        setenv("NO_PROXY", "127.0.0.1", 1);
    }

    LoopbackServer server;
};

TEST_F(HttpClientTest, RepliesSortIntoSuccessHttpErrorsAndNetworkErrors) {
    struct Case {
        std::string url;
        bool networkError;
        bool httpError;
        long code;
        std::string text;
        std::string errorContains;
    };
    // A reply can carry status 200 and still be a network error: /abort and the oversized bodies
    // fail after the status arrived. Followed redirects report the final status, 200, while
    // refused ones keep 302. The "HTTP" case checks that the scheme is matched without regard to
    // case. Text stays empty for every network error, but a 404 keeps its body.
    const Case cases[] = {
        {server.url("/hello"), false, false, 200, "hello, hill", ""},
        {"HTTP" + server.url("/hello").substr(4), false, false, 200, "hello, hill", ""},
        {server.url("/redirect-ok"), false, false, 200, "hello, hill", ""},
        {server.url("/missing"), false, true, 404, "no such thing", "HTTP status 404"},
        {server.url("/abort"), true, false, 200, "", "closed"},
        {server.url("/redirect-file"), true, false, 302, "", "\"file\""},
        {server.url("/redirect-ftp"), true, false, 302, "", "\"ftp\""},
        {server.url("/big"), true, false, 200, "", "response larger than 1 MiB"},
        {server.url("/big-gzip"), true, false, 200, "", "response larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = Http::get(c.url);
        // ASSERT leaves the whole test, so the checks below never look at an unfinished request.
        ASSERT_TRUE(waitFor([&] { return request->isDone(); }));
        EXPECT_EQ(request->isNetworkError(), c.networkError) << request->error();
        EXPECT_EQ(request->isHttpError(), c.httpError);
        EXPECT_EQ(request->responseCode(), c.code);
        EXPECT_EQ(request->text(), c.text);
        // Progress reads as complete once the request is done, for failures as well.
        EXPECT_EQ(request->progress(), 1.0f);
        if (c.errorContains.empty()) {
            EXPECT_EQ(request->error(), "");
        } else {
            EXPECT_NE(request->error().find(c.errorContains), std::string::npos)
                << request->error();
        }
    }
}

TEST_F(HttpClientTest, ARefusedConnectionIsANetworkError) {
    // A bound socket that never listens: its port refuses connections while it stays open.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed, so the port is 0 and bind lets the system choose a free one; getsockname then reads
    // back which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length), 0);

    auto request = Http::get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
    const bool done = waitFor([&] { return request->isDone(); });
    // Closed only after the wait, because the open socket keeps another process from taking the
    // port, and before the ASSERT, which would return without closing it.
    close(fd);
    ASSERT_TRUE(done);
    EXPECT_TRUE(request->isNetworkError());
    EXPECT_FALSE(request->isHttpError());
    EXPECT_EQ(request->responseCode(), 0);
    EXPECT_FALSE(request->error().empty());
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAddressesAreFetched) {
    // Includes an empty address, a scheme without a host, a host without a scheme, and a valid
    // address behind a space, which shows that leading blanks are not trimmed away.
    const char* refused[] = {"file:///etc/passwd",
                             "ftp://x",
                             "",
                             "localhost:80",
                             "gopher://127.0.0.1/",
                             "http://",
                             "javascript:alert(1)",
                             " http://127.0.0.1/"};
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        auto request = Http::get(url);
        // Checked without waiting: a refusal is complete by the time get() returns.
        EXPECT_TRUE(request->isDone());
        EXPECT_TRUE(request->isNetworkError());
        EXPECT_EQ(request->error(), std::string("not an http or https address: \"") + url + "\"");
        EXPECT_EQ(request->text(), "");
    }
}

TEST_F(HttpClientTest, AnEndlessBodyStopsPastTheLimitWithoutReadingOn) {
    auto request = Http::get(server.url("/stream"));
    ASSERT_TRUE(waitFor([&] { return request->isDone(); }));
    EXPECT_TRUE(request->isNetworkError());
    EXPECT_EQ(request->error(), "response larger than 1 MiB");
    EXPECT_EQ(request->text(), "");
    request.reset();
    // The server notices the end only when a write fails. A client that read on would also set
    // this flag, but with 64 MiB counted; the check below allows less than 16 MiB, or 256 chunks.
    ASSERT_TRUE(waitFor([&] { return server.streamEnded.load(); }));
    // Socket buffers hold a few MiB at most; reading on would reach the server's 64 MiB.
    EXPECT_LT(server.streamed.load(), kStreamLimit / 4);
}

TEST_F(HttpClientTest, CancelEndsASlowRequestAtOnce) {
    auto request = Http::get(server.url("/slow"));
    // Cancelling before the handler has started would test a request that is not yet waiting on
    // the server.
    ASSERT_TRUE(waitFor([&] { return server.slowStarted.load(); }));
    EXPECT_FALSE(request->isDone());
    // The handler's single byte may have arrived by now, but text stays empty while the request is
    // unfinished.
    EXPECT_EQ(request->text(), "");

    // curl alone would notice only at its next internal time-out, about 200 ms away.
    const auto start = Clock::now();
    request->cancel();
    // The limit is wider than the 160 ms checked next, so a slow cancel is reported as a time and
    // not just as a missed wait.
    ASSERT_TRUE(waitFor([&] { return request->isDone(); }, 1000ms));
    // Under curl's own 200 ms, with room for a loaded machine.
    EXPECT_LT(Clock::now() - start, 160ms);
    EXPECT_TRUE(request->isNetworkError());
    EXPECT_EQ(request->error(), "request cancelled");
    EXPECT_EQ(request->text(), "");
    EXPECT_TRUE(waitFor([&] { return server.slowClientGone.load(); }));
}

TEST_F(HttpClientTest, DroppingTheLastOwnerCancelsAndReleasesTheRequest) {
    auto request = Http::get(server.url("/slow"));
    std::weak_ptr<HttpRequest> watch = request;
    ASSERT_TRUE(waitFor([&] { return server.slowStarted.load(); }));

    const auto start = Clock::now();
    request.reset();
    // Releasing the request may wait for its transfer to stop, but not for the server, which would
    // stay silent for up to 10 s.
    EXPECT_LT(Clock::now() - start, 160ms);
    // Expired as soon as reset() returns, so the transfer side holds no owning reference of its
    // own.
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(waitFor([&] { return server.slowClientGone.load(); }));
}

TEST_F(HttpClientTest, ATransferPastItsTimeOutIsANetworkError) {
    HttpOptions options;
    options.timeoutSeconds = 0.3;
    const auto start = Clock::now();
    auto request = Http::get(server.url("/slow"), options);
    ASSERT_TRUE(waitFor([&] { return request->isDone(); }));
    // 50 ms below the 0.3 s asked for. The lower bound rules out an early failure of another kind;
    // the 5 s wait above rules out a time-out that was ignored, as /slow lasts 10 s.
    EXPECT_GE(Clock::now() - start, 250ms);
    EXPECT_TRUE(request->isNetworkError());
    EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
}

// Fetches one address in a routine and keeps what it saw when the routine resumed.
class Fetcher : public engine::Script {
    ENGINE_COMPONENT(Fetcher)
public:
    std::string url;
    // Weak, so the routine's own pointer stays the owner and the tests can see when the request is
    // released.
    std::weak_ptr<HttpRequest> request;
    bool resumed = false;
    bool doneOnResume = false;
    std::string body;

    void start() override { startRoutine(fetch()); }

private:
    engine::Routine fetch() {
        auto r = Http::get(url);
        request = r;
        // `r` lives in the suspended routine, so destroying the routine drops the request and
        // thereby cancels it.
        co_await r;
        resumed = true;
        doneOnResume = r->isDone();
        // Kept in the component because the request goes away when the routine ends, right after
        // this.
        body = r->text();
    }
};

class HttpRoutineTest : public HttpClientTest {
protected:
    HttpRoutineTest() {
        engine::Log::setStderrEnabled(false);
        engine::Log::clearCapture();
    }
    ~HttpRoutineTest() override { engine::Log::setStderrEnabled(true); }

    Fetcher* spawnFetcher(const std::string& path) {
        auto* f = engine::GameObject::create("Fetcher")->addComponent<Fetcher>();
        // Set after the component is added but before any frame runs; start() reads it in the
        // first frame.
        f->url = server.url(path);
        return f;
    }
    // Runs frames until `done` holds, a bounded number of them.
    template <class Done>
    bool framesUntil(Done done) {
        // With 1 ms of sleep per frame the bound is at least 5 s of real time, though the engine
        // is told that about 83 s have passed (5000 / 60).
        for (int i = 0; i < 5000 && !done(); ++i) {
            eng.frame(1.0 / 60.0);
            std::this_thread::sleep_for(1ms);
        }
        // Asked again so that the effect of the very last frame still counts.
        return done();
    }

    // Declared in the derived fixture, so it is destroyed before the server: requests still held
    // by routines end while the server is there to answer.
    engine::Engine eng;
};

TEST_F(HttpRoutineTest, ARoutineAwaitingARequestResumesOnceItIsDone) {
    Fetcher* f = spawnFetcher("/hello");
    eng.frame(1.0 / 60.0);
    // One frame has started the routine and left it suspended, holding the request.
    ASSERT_FALSE(f->request.expired());
    ASSERT_TRUE(framesUntil([&] { return f->resumed; }));
    EXPECT_TRUE(f->doneOnResume);
    EXPECT_EQ(f->body, "hello, hill");
    // The frame that resumed the routine also ran it to its end and freed what it held.
    EXPECT_TRUE(f->request.expired());
}

TEST_F(HttpRoutineTest, DestroyingTheComponentMidRequestCancelsIt) {
    Fetcher* f = spawnFetcher("/slow");
    ASSERT_TRUE(framesUntil([&] { return server.slowStarted.load(); }));
    std::weak_ptr<HttpRequest> watch = f->request;
    ASSERT_FALSE(watch.expired());

    engine::destroy(f);
    // Destruction takes effect within a frame, so the request is checked only after this one.
    eng.frame(1.0 / 60.0);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(waitFor([&] { return server.slowClientGone.load(); }));
}

TEST_F(HttpRoutineTest, ACallbackRunsOnceOnTheMainThreadInAFrameAfterTheRequestIsDone) {
    struct Case {
        const char* name;
        std::shared_ptr<HttpRequest> request;
    };
    // The second request is already done when its callback is registered; that callback too must
    // wait for a frame.
    Case cases[] = {
        {"in flight", Http::get(server.url("/hello"))},
        {"refused at once", Http::get("ftp://x")},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        bool onMain = false;
        std::string body;
        c.request->whenDone([&](HttpRequest& r) {
            ++calls;
            onMain = engine::MainThread::isMainThread();
            body = r.text();
        });
        ASSERT_TRUE(waitFor([&] { return c.request->isDone(); }));
        // No frame has run so far. The pause gives a callback wrongly started from another thread
        // time to show up.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(calls, 0) << "only a frame runs it";
        ASSERT_TRUE(framesUntil([&] { return calls > 0; }));
        // Extra frames would expose a callback that stays queued and runs again.
        for (int i = 0; i < 5; ++i) {
            eng.frame(1.0 / 60.0);
        }
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onMain);
        EXPECT_EQ(body, c.request->text());
    }
}

TEST_F(HttpRoutineTest, ACallbackNeverRunsOnceItsOwnerHasLetTheRequestGo) {
    // Dropped while in flight, and dropped after finishing but before the frame that runs it.
    for (const char* path : {"/slow", "/hello"}) {
        SCOPED_TRACE(path);
        auto calls = std::make_shared<int>(0);
        auto request = Http::get(server.url(path));
        request->whenDone([calls](HttpRequest&) { ++*calls; });
        // Only waitFor is used here, which runs no frames, so the finished request still has its
        // callback pending when it is dropped.
        if (std::string(path) == "/hello") {
            ASSERT_TRUE(waitFor([&] { return request->isDone(); }));
        }
        std::weak_ptr<int> watch = calls;
        // From here the callback's copy is the only owner of the counter, so `watch` expires
        // exactly when the callback is destroyed.
        calls.reset();
        const auto start = Clock::now();
        request.reset();
        EXPECT_LT(Clock::now() - start, 160ms);
        for (int i = 0; i < 10; ++i) {
            eng.frame(1.0 / 60.0);
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_TRUE(watch.expired()) << "the callback and what it holds are gone";
    }
}

TEST_F(HttpClientTest, OtherRequestsFinishWhileOneHangs) {
    auto hanging = Http::get(server.url("/slow"));
    ASSERT_TRUE(waitFor([&] { return server.slowStarted.load(); }));
    // One after another: the loopback server's own pool is not the subject here.
    for (int i = 0; i < 4; ++i) {
        auto r = Http::get(server.url("/hello"));
        // The limit is far below the 10 s that /slow can last, so a client that handled requests
        // one at a time would fail here.
        ASSERT_TRUE(waitFor([&] { return r->isDone(); }, 1000ms));
        EXPECT_EQ(r->text(), "hello, hill");
    }
    // Exactly one hit per request: none was repeated.
    EXPECT_EQ(server.helloHits.load(), 4);
    EXPECT_FALSE(hanging->isDone());
}

}  // namespace
}  // namespace platform
