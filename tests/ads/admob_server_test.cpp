/*
 * Checks how ad ids are fetched over HTTP and handed to Admob, using real servers on the loopback
 * address. A test points an AdmobServer component at a prepared address and runs frames until the
 * outcome is logged. A good answer is stored in AdmobServerAdUnits, which is shared by the whole
 * run, and an Admob that starts later with its switch on copies the ids from there. Since that
 * state outlasts a component, the tests call newRun() wherever a case must not see the result of
 * an earlier one. The server threads work in real time, so waits for an answer combine frames with
 * short sleeps or a wall-clock limit.
 */
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>

#include "ads/ad_config_fetch.h"
#include "ads/admob.h"
#include "ads_test_support.h"

namespace {

using ads::Admob;
using ads::AdmobServer;
using ads::AdmobServerAdUnits;

// Configuration documents on 127.0.0.1, one per address.
class ConfigServer {
public:
    // Routes are registered before the listening thread starts, so its handlers are complete by
    // the first request.
    ConfigServer() {
        serve(
            "/full",
            R"({"AppID": "app-9", "BannerID": "b-srv", "InterstitialID": "i-srv", "RewardID": "r-srv"})");
        // The unknown member has a number as its value. It must be ignored, although the same type
        // in a known member fails the fetch.
        serve("/banner-only", R"({"BannerID": "b-srv", "Other": 5})");
        serve("/empty-members", R"({"BannerID": "", "InterstitialID": "i-srv"})");
        serve("/not-json", "<html>ads</html>");
        serve("/array", "[1, 2]");
        // 2 x 1,048,576 spaces and then an empty object. Leading spaces are valid JSON, so the
        // size limit of 1 MiB is the one thing that can refuse this answer.
        serve("/big", std::string(2u << 20, ' ') + "{}");
        server_.Get("/doc", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.set_content(document, "application/json");
        });
        server_.Get("/missing",
                    [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        // Holds the request open until the server is destroyed, which gives a test a fetch that
        // stays in flight.
        server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            while (!stopping_.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            res.set_content("{}", "application/json");
        });
        // Answers the full document after `lateMs` and once `holdLate` is off, unless the
        // server is stopping.
        server_.Get("/late", [this](const httplib::Request&, httplib::Response& res) {
            {
                // Counted on arrival, before the wait, so hits() also sees a request that has no
                // answer yet.
                std::lock_guard lock(mutex_);
                ++hits_["/late"];
            }
            // The delay is read once, when the request arrives; a later change of lateMs affects
            // later requests. holdLate is read again every 5 ms and can release a request that is
            // already waiting.
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(lateMs.load());
            while (!stopping_.load() &&
                   (std::chrono::steady_clock::now() < until || holdLate.load())) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            res.set_content(R"({"BannerID": "b-late", "RewardID": "r-late"})", "application/json");
        });
        // The system picks a free port, so test processes running at once don't collide. The port
        // is known before the thread starts, and url() depends on it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Returns when the server accepts requests. This also makes sure that the destructor's
        // stop() finds a running server to stop.
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~ConfigServer() {
        // Set first, because the "/hang" and "/late" handlers loop until they see it. Stopping
        // waits for running handlers, so in the other order the join could hang.
        stopping_.store(true);
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Atomic, since a test changes them while a handler thread reads them.
    std::atomic<int> lateMs{2000};
    std::atomic<bool> holdLate{false};
    // What "/doc" answers; set while no request is in flight.
    std::string document;

    // Counts the addresses added with serve() and "/late". For "/doc", "/missing" and "/hang" the
    // result is 0 however often they are requested.
    int hits(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }

private:
    void serve(const std::string& path, std::string body) {
        // The handler keeps its own copies of path and body, as it runs long after serve() has
        // returned.
        server_.Get(path, [this, path, body](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                ++hits_[path];
            }
            // A content type that doesn't say JSON: the fetch has to judge the answer by its text.
            res.set_content(body, "application/octet-stream");
        });
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, int> hits_;
};

// An address where nothing listens.
std::string refusedUrl() {
    // The zeroed address asks for port 0, so bind picks a free port and getsockname tells which
    // one. The socket never listens and is closed before the port is used, so a connection there
    // is refused.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/ads.json";
}

// Answers one request on 127.0.0.1 with `body` and keeps the request's head exactly as sent.
class RecordingServer {
public:
    // Works on a plain socket because an HTTP library would hand over parsed headers, not the
    // bytes sent. The socket listens before the constructor returns, so a client may connect even
    // before the thread reaches accept.
    explicit RecordingServer(std::string body) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 1);
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, body = std::move(body)] {
            const int c = accept(listener_, nullptr, nullptr);
            // This is also the way out when no client came and the destructor shut the listener
            // down.
            if (c < 0) {
                return;
            }
            std::string head;
            char buf[512];
            // TCP may deliver the head in pieces, so parts are added until the blank line that
            // ends it. A GET has no body to read after that.
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) {
                    break;
                }
                head.append(buf, static_cast<size_t>(n));
            }
            {
                // Stored before the reply is sent: once the client has its answer, head() is
                // complete.
                std::lock_guard lock(mutex_);
                head_ = head;
            }
            const std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
            // If the client has gone away, MSG_NOSIGNAL turns this into an error return. The
            // default would be a SIGPIPE, which ends the whole test process.
            send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(c);
        });
    }
    ~RecordingServer() {
        // Wakes a thread still blocked in accept. The descriptor is closed only after the join, so
        // its number can't be reused while the thread still needs it.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int port() const { return port_; }
    std::string head() const {
        std::lock_guard lock(mutex_);
        return head_;
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string head_;
};

class AdmobServerTest : public AdsFixture {
protected:
    // The address is set before a frame runs, so the component already has it when it starts and
    // fetches.
    AdmobServer* fetch(const std::string& url) {
        auto* s = make<AdmobServer>("AdConfig");
        s->jsonFileURL = url;
        return s;
    }
    // Runs frames until the fetch has logged its outcome.
    bool settle() {
        // Looks through the whole captured log. A line left by an earlier fetch ends the wait at
        // once, so tests clear the log or begin a new run between fetches they wait for.
        return until([] {
            return engine::Log::contains("[AdmobServer]") || engine::Log::contains("JSON") ||
                   engine::Log::contains("not a JSON object");
        });
    }
    // An Admob as a scene sets it, started in the next frame.
    Admob* admob(bool serverAdUnitsEnabled) {
        auto* a = make<Admob>("Ads");
        a->idBanner = "b-scene";
        a->serverAdUnitsEnabled = serverAdUnitsEnabled;
        frames(1);
        return a;
    }
    ConfigServer server;
};

TEST_F(AdmobServerTest, FetchedIdsReplaceOnlyNonEmptyOnesAndOnlyWithTheSwitchOn) {
    const ads::AdSettings& builtIn = ads::AdSettings::get();
    // If the built-in id were empty, the rows that expect it back could not tell a kept id from a
    // missing one.
    ASSERT_FALSE(builtIn.interstitialId.empty());
    // The first two rows fetch the same document. With the switch off, the banner stays "b-scene"
    // and the rest stay built-in, yet the app id is stored, as storing doesn't depend on the
    // switch.
    const struct {
        const char* path;
        bool enabled;
        const char* banner;
        std::string interstitial;
        std::string reward;
        std::optional<std::string> appId;
    } cases[] = {
        {"/full", true, "b-srv", "i-srv", "r-srv", "app-9"},
        {"/full", false, "b-scene", builtIn.interstitialId, builtIn.rewardId, "app-9"},
        {"/banner-only", true, "b-srv", builtIn.interstitialId, builtIn.rewardId, std::nullopt},
        {"/empty-members", true, "b-scene", "i-srv", builtIn.rewardId, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Clears the success of the previous row, which would otherwise keep this row from
        // fetching at all.
        newRun();
        engine::Log::clearCapture();
        fetch(server.url(c.path));
        ASSERT_TRUE(settle());
        EXPECT_TRUE(engine::Log::contains(
            "<color=green>[AdmobServer] Ad units loaded successfully from server.</color>"));
        EXPECT_TRUE(AdmobServer::adUnitsLoaded());
        EXPECT_EQ(AdmobServerAdUnits::current().AppId, c.appId) << "stored, used by nothing";
        Admob* a = admob(c.enabled);
        EXPECT_EQ(a->idBanner, c.banner);
        EXPECT_EQ(a->idInterstitial, c.interstitial);
        EXPECT_EQ(a->idReward, c.reward);
    }
}

TEST_F(AdmobServerTest, FailedFetchesLogChangeNothingAndAreTriedAgainLater) {
    const struct {
        std::string url;
        const char* log;
    } cases[] = {
        {server.url("/missing"), "[AdmobServer] Error: HTTP status 404"},
        {refusedUrl(), "[AdmobServer] Error: "},
        {server.url("/big"), "[AdmobServer] Error: response larger than 1 MiB"},
        {server.url("/not-json"), "JSON parse error"},
        {server.url("/array"), "not a JSON object"},
        {"", "[AdmobServer] Error: not an http or https address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        newRun();
        // A marker in the shared state. It shows that a failed fetch neither overwrites nor clears
        // what was there.
        AdmobServerAdUnits::current().BannerId = "kept";
        engine::Log::clearCapture();
        fetch(c.url);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(engine::Log::contains(c.log));
        EXPECT_FALSE(AdmobServer::adUnitsLoaded());
        EXPECT_EQ(AdmobServerAdUnits::current().BannerId, "kept");
    }
    // The next configuration component to start tries again, and succeeds.
    engine::Log::clearCapture();
    // No newRun() here: this is the run in which the last case failed, so the success shows that a
    // failure doesn't block later fetches.
    fetch(server.url("/full"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(AdmobServer::adUnitsLoaded());
    EXPECT_EQ(AdmobServerAdUnits::current().BannerId, "b-srv");
}

TEST_F(AdmobServerTest, AMemberOfTheWrongTypeFailsTheFetchNamingTheMember) {
    // The JSON as sent and as the log shows it. They differ for the object alone, because the log
    // prints the parsed value without the space after the colon.
    const char* wrongValues[][2] = {{"5", "5"},
                                    {"null", "null"},
                                    {"[\"b-srv\"]", "[\"b-srv\"]"},
                                    {"{\"id\": \"b-srv\"}", "{\"id\":\"b-srv\"}"},
                                    {"true", "true"}};
    for (const char* member : {"AppID", "BannerID", "InterstitialID", "RewardID"}) {
        for (const auto& [value, shown] : wrongValues) {
            const std::string bad = std::string("\"") + member + "\": " + value;
            SCOPED_TRACE(bad);
            // The other members are good; none of them may be taken either.
            std::string doc = "{";
            for (const char* other : {"AppID", "BannerID", "InterstitialID", "RewardID"}) {
                doc += std::string(doc.size() > 1 ? ", " : "") +
                       (other == member ? bad : std::string("\"") + other + "\": \"new\"");
            }
            server.document = doc + "}";
            newRun();
            AdmobServerAdUnits::current().BannerId = "kept";
            engine::Log::clearCapture();
            fetch(server.url("/doc"));
            // For the banner id sent as 5 this is: "BannerID" is 5, expected a string.
            const std::string logged =
                std::string("\"") + member + "\" is " + shown + ", expected a string";
            ASSERT_TRUE(until([&] { return engine::Log::contains(logged); }));
            // Two more frames, so that ids applied shortly after the error would still be caught
            // below.
            frames(2);
            EXPECT_FALSE(AdmobServer::adUnitsLoaded());
            EXPECT_FALSE(engine::Log::contains("Ad units loaded successfully"));
            EXPECT_EQ(AdmobServerAdUnits::current().BannerId, "kept");
            // These were empty at the start of the run. Finding them empty shows that the types
            // are checked before anything is stored, so an answer is taken whole or not at all.
            EXPECT_FALSE(AdmobServerAdUnits::current().AppId ||
                         AdmobServerAdUnits::current().RewardId);
            for (const engine::LogEntry& e : engine::Log::entries()) {
                if (e.text.find(logged) != std::string::npos) {
                    EXPECT_EQ(e.level, engine::LogLevel::Error);
                }
            }
        }
    }
    // A good document afterwards is taken as usual.
    fetch(server.url("/full"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(AdmobServer::adUnitsLoaded());
}

TEST_F(AdmobServerTest, TheConfigurationRequestSendsNoHeadersOfItsOwn) {
    // Declared before the fetch so that it is already listening when the component starts.
    RecordingServer recorder(R"({"BannerID": "b-rec"})");
    fetch(recorder.url("/ads.json"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(AdmobServerAdUnits::current().BannerId, "b-rec");
    // Only the request line and the Host that HTTP/1.1 requires.
    EXPECT_EQ(recorder.head(), "GET /ads.json HTTP/1.1\r\nHost: 127.0.0.1:" +
                                   std::to_string(recorder.port()) + "\r\n\r\n");
}

TEST_F(AdmobServerTest, ASuccessfulFetchIsNotRepeatedThisRun) {
    fetch(server.url("/full"));
    ASSERT_TRUE(settle());
    // settle() would return at once here, as the first success is still in the log. A fixed number
    // of frames gives a second request time to show up in the hit count.
    fetch(server.url("/full"));
    frames(30);
    EXPECT_EQ(server.hits("/full"), 1);
    EXPECT_EQ(engine::Log::count("Ad units loaded successfully"), 1u);
}

TEST_F(AdmobServerTest, AnAdmobStartedDuringTheFetchKeepsItsOwnIds) {
    fetch(server.url("/full"));
    // This Admob starts in the same frame as the fetch, before an answer can have been applied.
    // Ids are taken once at the start, so the later success does not change them.
    Admob* early = admob(true);
    ASSERT_TRUE(settle());
    frames(2);
    EXPECT_EQ(early->idBanner, "b-scene");
    EXPECT_EQ(admob(true)->idBanner, "b-srv") << "a later Admob takes the fetched ids";
}

TEST_F(AdmobServerTest, AFetchOutlivesItsComponentAndOneInFlightIsJoinedNotRepeated) {
    AdmobServer* hung = fetch(server.url("/hang"));
    frames(20);
    // The component's routine is still waiting for the answer.
    EXPECT_EQ(hung->routineCount(), 1u);
    EXPECT_FALSE(AdmobServer::adUnitsLoaded());
    // The component goes away with its scene; the fetch stays the run's.
    engine::destroyImmediate(&hung->gameObject());
    frames(2);
    EXPECT_EQ(ads::AdConfigFetch::inFlight(), 1u);
    // A component starting later waits for that fetch instead of starting another.
    AdmobServer* later = fetch(server.url("/full"));
    frames(20);
    EXPECT_EQ(later->routineCount(), 1u);
    EXPECT_EQ(ads::AdConfigFetch::inFlight(), 1u);
    EXPECT_EQ(server.hits("/full"), 0);
}

TEST_F(AdmobServerTest, ComponentsStartedInOneFrameEachFetchAndEachAnswerIsApplied) {
    fetch(server.url("/banner-only"));
    fetch(server.url("/full"));
    frames(1);
    // Neither component finds a fetch to join, unlike one that starts some frames later, so two
    // requests are under way.
    EXPECT_EQ(ads::AdConfigFetch::inFlight(), 2u);
    // Which answer comes last is not fixed, so the test counts successes and requests but doesn't
    // check the resulting ids.
    ASSERT_TRUE(until([] { return engine::Log::count("Ad units loaded successfully") == 2; }));
    EXPECT_EQ(server.hits("/banner-only"), 1);
    EXPECT_EQ(server.hits("/full"), 1);
    EXPECT_EQ(ads::AdConfigFetch::inFlight(), 0u);
}

TEST_F(AdmobServerTest, AFetchLeftInFlightByAnEndedEngineNeverAppliesToTheNext) {
    server.lateMs = 50;
    fetch(server.url("/late"));
    frames(1);
    ASSERT_EQ(ads::AdConfigFetch::inFlight(), 1u);
    // Ends the engine while the request is still waiting. The new run must begin with no fetch in
    // flight.
    newRun();
    EXPECT_EQ(ads::AdConfigFetch::inFlight(), 0u);
    // 300 ms of real time against a 50 ms answer: a leftover result would have arrived well within
    // this loop, and the frames give it the chance to be applied.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(AdmobServer::adUnitsLoaded());
    EXPECT_FALSE(AdmobServerAdUnits::current().BannerId);
    EXPECT_FALSE(engine::Log::contains("[AdmobServer]"));
}

// The real boot flow: a server slower than the splash scene still sets the ids, and the next
// Admob to start takes them.
TEST_F(AdmobServerTest, AServerSlowerThanTheSplashStillSetsTheIdsForTheNextAdmob) {
    ASSERT_TRUE(engine::SceneManager::loadBuildList());
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("Splash"));
    engine::GameObject* config = engine::GameObject::find("AdConfig");
    ASSERT_NE(config, nullptr);
    // Set before the first frame of the scene, as the component would otherwise start with the
    // address stored in the scene.
    config->getComponent<AdmobServer>()->jsonFileURL = server.url("/late");
    // The answer waits until the menu is up, however long the machine takes to get there.
    server.lateMs = 0;
    // The flag and not a delay now decides when the answer comes, so the order of menu first, ids
    // second holds at any speed.
    server.holdLate = true;
    ASSERT_TRUE(until([] { return engine::SceneManager::activeScene().name() == "MainMenu"; }));
    Admob* early = engine::GameObject::find("MenuAds")->getComponent<Admob>();
    frames(1);
    EXPECT_EQ(early->idBanner, ads::AdSettings::get().bannerId);
    EXPECT_EQ(ads::AdConfigFetch::inFlight(), 1u);
    EXPECT_FALSE(AdmobServer::adUnitsLoaded());

    server.holdLate = false;
    // The answer travels in real time. The sleep lets the server thread run, and the limit keeps a
    // lost answer from hanging the test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!AdmobServer::adUnitsLoaded() && std::chrono::steady_clock::now() < limit) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(AdmobServer::adUnitsLoaded());
    EXPECT_EQ(engine::Log::count(
                  "<color=green>[AdmobServer] Ad units loaded successfully from server.</color>"),
              1u);
    EXPECT_EQ(early->idBanner, ads::AdSettings::get().bannerId) << "started before the answer";

    // Loading the menu again makes a new Admob, which starts after the answer. It takes the banner
    // and reward ids, while the interstitial id, absent from the answer, stays built-in.
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("MainMenu"));
    frames(1);
    Admob* next = engine::GameObject::find("MenuAds")->getComponent<Admob>();
    EXPECT_EQ(next->idBanner, "b-late");
    EXPECT_EQ(next->idInterstitial, ads::AdSettings::get().interstitialId);
    EXPECT_EQ(next->idReward, "r-late");
    // Leaving the splash scene and loading the menu twice led to a single request.
    EXPECT_EQ(server.hits("/late"), 1);
}

}  // namespace
