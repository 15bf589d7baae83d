#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// What the simulated viewer does with a full-screen ad.
enum class AdViewer { WatchToEnd, Skip, CloseEarly };

// How one ad unit, placement or location behaves in the simulation.
struct AdBehaviour {
    bool fill = true;
    double loadDelay = 1.5;
    AdViewer viewer = AdViewer::WatchToEnd;
    // Loading succeeds but showing fails.
    bool showFails = false;
};

// The simulated ad networks' behaviour: defaults plus overrides by name.
struct AdsSimConfig {
    double initDelay = 0.5;
    // Length of a full-screen ad; headless runs close it at the end on the viewer's behalf.
    double adSeconds = 3.0;
    // When a viewer who skips or closes early does so.
    double leaveSeconds = 1.0;

    AdBehaviour mobileDefault;
    std::map<std::string, AdBehaviour> mobileUnits;
    std::string rewardType = "coins";
    int rewardAmount = 10;

    AdBehaviour videoDefault;
    std::map<std::string, AdBehaviour> videoPlacements;
    std::string videoDefaultPlacement = "video";

    AdBehaviour cachedDefault;
    std::map<std::string, AdBehaviour> cachedLocations;

    const AdBehaviour& mobile(const std::string& unit) const;
    const AdBehaviour& video(const std::string& placement) const;
    const AdBehaviour& cached(const std::string& location) const;
};

// Reads a simulation file; false with an error naming the file and the field. Missing members
// keep their defaults.
bool parseAdsSimConfig(const std::string& text, const std::string& fileName, AdsSimConfig& out,
                       std::string* error);

// The clock of the simulated ad networks. Work is keyed to simulated (unscaled) time and run on
// the main thread at the start of the first frame at or after its due time, in due order, so
// headless runs repeat exactly. Reports that a real SDK sends from a thread of its own are
// run on a short-lived thread which the frame joins before going on.
class AdsSimulation {
public:
    static AdsSimulation& instance();

    // Back to `config` with nothing pending; SDK state is reset by each SDK's own reset().
    void configure(AdsSimConfig config);
    const AdsSimConfig& config() const { return config_; }
    // The networks change their behaviour mid-run: later loads and shows follow `config`, work
    // already under way finishes as it began.
    void retune(AdsSimConfig config) { config_ = std::move(config); }
    // Loads `path` (or keeps the defaults when it cannot); false with the reason.
    bool loadFile(const std::string& path, std::string* error);

    void after(double seconds, std::function<void()> work);
    // As after(), but the work runs off the main thread and the frame waits for it.
    void afterOnSdkThread(double seconds, std::function<void()> work);
    size_t pending() const { return timers_.size(); }
    // Runs `report` on a thread of its own and waits for it, as a real SDK's report thread.
    static void onSdkThread(const std::function<void()>& report);

    // Every SDK call and report.
    static void log(const std::string& text);
    // Whether full-screen ads close themselves at their end (no player to press Close).
    static bool headless();

private:
    struct Timer {
        double due;
        uint64_t seq;
        bool offMainThread;
        std::function<void()> work;
    };
    void add(double seconds, bool offMainThread, std::function<void()> work);
    void schedulePoll();
    void poll();

    AdsSimConfig config_;
    std::vector<Timer> timers_;
    uint64_t nextSeq_ = 0;
    unsigned generation_ = 0;
    bool pollPosted_ = false;
    int64_t postedFrame_ = 0;
    uint64_t pollToken_ = 0;
};

}  // namespace platform
