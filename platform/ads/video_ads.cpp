/*
 * Simulates a video-ad service whose placements step through idle, loading, ready and showing,
 * with delays and outcomes taken from the ads simulation's config. Once the start delay has
 * passed, the default placement, the configured ones and those with waiting loads begin loading; a
 * placement whose ad has ended goes back to idle and loads again. The state lives in the engine's
 * current context, and delayed steps go through the simulation's timer. Callers hand in raw
 * listener pointers, so each is checked against a set of living objects before it is called.
 */
#include "platform/ads/video_ads.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/core/context.h"
#include "engine/core/time.h"
#include "platform/ads/ads_simulation.h"
#include "platform/ads/full_screen_ad.h"

namespace platform {
namespace {

// A load without fill goes from Loading straight back to Idle. startLoading acts only on Idle,
// finishLoading only on Loading, and showable accepts only Ready, so two loads or two shows of one
// placement can't overlap.
enum class Stage { Idle, Loading, Ready, Showing };

// A listener with its liveness key, taken while it was alive: a destroyed listener is never
// touched, not even to ask whether it is alive.
template <class L>
struct Held {
    L* listener;
    // The live set stores base-class pointers, whose address may differ from `listener`. A null
    // listener gives a null key, which is never in the set, so it counts as dead.
    const VideoAdsCallee* key;
    explicit Held(L* l) : listener(l), key(l) {}
    bool alive() const;
};

struct Placement {
    Stage stage = Stage::Idle;
    // Set by the first load, which is credited with the time since the start; later loads wait the
    // full delay.
    bool loadedBefore = false;
    // Load listeners still owed an answer; finishLoading empties this whether or not the load was
    // filled.
    std::vector<Held<VideoAdsLoadListener>> waiting;
};

struct VideoState {
    bool initRequested = false;
    bool initialized = false;
    // Unscaled time at which the start completed; it means nothing while `initialized` is false.
    double initializedAt = 0.0;
    std::string gameId;
    bool testMode = false;
    std::vector<Held<VideoAdsListener>> listeners;
    // Inserting into a std::map leaves references to other entries valid, so a callback may ask
    // about a new placement while a caller still holds a Placement&.
    std::map<std::string, Placement> placements;
    int showCount = 0;
};

VideoState& state() {
    return engine::Context::current().state<VideoState>();
}

// Held by the engine's context.
struct LiveLiveCallees {
    // Kept apart from VideoState so that VideoAds::reset doesn't forget listener objects that
    // still exist.
    std::set<const VideoAdsCallee*> value{};
};

std::set<const VideoAdsCallee*>& liveCallees() {
    return engine::Context::current().state<LiveLiveCallees>().value;
}

template <class L>
bool Held<L>::alive() const {
    return liveCallees().count(key) != 0;
}

void log(const std::string& text) {
    AdsSimulation::log("video-ads: " + text);
}

AdsSimulation& sim() {
    return AdsSimulation::instance();
}

// Listeners as they are now, skipping any removed or destroyed by an earlier call.
template <class F>
void eachListener(F f) {
    // A callback may add or remove listeners, so the loop walks a copy and looks each entry up in
    // the current list before calling it. A listener added during the round first hears the next
    // event.
    const auto snapshot = state().listeners;
    for (const auto& l : snapshot) {
        const auto& now = state().listeners;
        const bool registered = std::any_of(
            now.begin(), now.end(), [&](const auto& n) { return n.listener == l.listener; });
        if (registered && l.alive()) {
            f(*l.listener);
        }
    }
}

void startLoading(const std::string& placement);

void finishLoading(const std::string& placement, bool fill) {
    Placement& p = state().placements[placement];
    // A timer can fire after reset() has emptied the table; the placement then reads as Idle and
    // the old load is dropped.
    if (p.stage != Stage::Loading) {
        return;
    }
    // Taken out before any callback runs: a listener that calls load() again joins a fresh list
    // instead of growing the one being walked.
    std::vector<Held<VideoAdsLoadListener>> waiting;
    waiting.swap(p.waiting);
    if (fill) {
        // The stage changes before the reports, so a listener can call show() from inside onReady.
        p.stage = Stage::Ready;
        log("placement " + placement + " ready");
        eachListener([&](VideoAdsListener& l) { l.onReady(placement); });
        for (const auto& w : waiting) {
            if (w.alive()) {
                w.listener->onAdLoaded(placement);
            }
        }
        return;
    }
    // Back to Idle before the reports, so a listener can ask for another load from its callback.
    p.stage = Stage::Idle;
    log("placement " + placement + " failed to load: no fill");
    eachListener([&](VideoAdsListener& l) { l.onError("No fill for placement " + placement); });
    for (const auto& w : waiting) {
        if (w.alive()) {
            w.listener->onFailedToLoad(placement, LoadError::NoFill,
                                       "No fill for placement " + placement);
        }
    }
}

void startLoading(const std::string& placement) {
    Placement& p = state().placements[placement];
    if (p.stage != Stage::Idle) {
        return;
    }
    p.stage = Stage::Loading;
    const AdBehaviour& b = sim().config().video(placement);
    // Read when the load starts; a config change during the delay doesn't alter this load's
    // result.
    const bool fill = b.fill;
    // Every placement starts loading with the SDK, so one first asked about later has been
    // loading since then.
    double delay = b.loadDelay;
    // With a load delay of 3 s and a start completed at 10 s, a first request at 12 s waits 3 - 2
    // = 1 s. At 15 s the result is -2, so the load finishes inside this call and isReady can
    // answer true the first time it is asked.
    if (!p.loadedBefore) {
        p.loadedBefore = true;
        delay -= engine::Time::unscaledTimeAsDouble() - state().initializedAt;
    }
    if (delay <= 0.0) {
        finishLoading(placement, fill);
        return;
    }
    sim().after(delay, [placement, fill] { finishLoading(placement, fill); });
}

// Puts the ad on screen; `ended` gets the viewer's outcome; the placement then loads again.
void play(const std::string& placement, std::function<void(AdOutcome)> ended) {
    state().placements[placement].stage = Stage::Showing;
    log("show start " + placement);
    eachListener([&](VideoAdsListener& l) { l.onStart(placement); });
    playFullScreenAd("Video " + placement, sim().config().video(placement),
                     [placement, ended = std::move(ended)](AdOutcome outcome) {
                         // The next load starts before the outcome is reported, so it may already
                         // have finished by onFinish if the load delay is zero.
                         state().placements[placement].stage = Stage::Idle;
                         startLoading(placement);
                         ended(outcome);
                     });
}

// Writes `why` only when it returns false.
bool showable(const std::string& placement, std::string* why) {
    if (!state().initialized) {
        *why = "not initialized";
        return false;
    }
    auto it = state().placements.find(placement);
    // find() rather than [] keeps a refused show from adding an empty placement.
    if (it == state().placements.end() || it->second.stage != Stage::Ready) {
        *why = "placement " + placement + " is not ready";
        return false;
    }
    if (sim().config().video(placement).showFails) {
        *why = "video player error";
        return false;
    }
    return true;
}

}  // namespace

// There is no default label, so compilers that check enum switches can point out a missing
// enumerator; the "?" covers values outside the enum.
const char* loadErrorName(LoadError e) {
    switch (e) {
        case LoadError::InitializeFailed:
            return "INITIALIZE_FAILED";
        case LoadError::InternalError:
            return "INTERNAL_ERROR";
        case LoadError::InvalidArgument:
            return "INVALID_ARGUMENT";
        case LoadError::NoFill:
            return "NO_FILL";
        case LoadError::Timeout:
            return "TIMEOUT";
    }
    return "?";
}

const char* showErrorName(ShowError e) {
    switch (e) {
        case ShowError::NotInitialized:
            return "NOT_INITIALIZED";
        case ShowError::NotReady:
            return "NOT_READY";
        case ShowError::VideoPlayerError:
            return "VIDEO_PLAYER_ERROR";
        case ShowError::InvalidArgument:
            return "INVALID_ARGUMENT";
        case ShowError::AlreadyShowing:
            return "ALREADY_SHOWING";
    }
    return "?";
}

const char* showResultName(ShowResult r) {
    switch (r) {
        case ShowResult::Failed:
            return "Failed";
        case ShowResult::Skipped:
            return "Skipped";
        case ShowResult::Finished:
            return "Finished";
    }
    return "?";
}

VideoAdsCallee::VideoAdsCallee() {
    liveCallees().insert(this);
}

VideoAdsCallee::~VideoAdsCallee() {
    liveCallees().erase(this);
}

bool VideoAdsCallee::alive() const {
    return liveCallees().count(this) != 0;
}

void VideoAds::initialize(const std::string& gameId, bool testMode) {
    log("initialize game id " + gameId + (testMode ? " (test mode)" : ""));
    VideoState& s = state();
    // Later calls are logged but change nothing: the first game id and test mode stay until
    // reset().
    if (s.initRequested) {
        return;
    }
    s.initRequested = true;
    s.gameId = gameId;
    s.testMode = testMode;
    sim().after(sim().config().initDelay, [] {
        state().initialized = true;
        state().initializedAt = engine::Time::unscaledTimeAsDouble();
        log("initialization complete");
        const AdsSimConfig& c = sim().config();
        // These steps may name the same placement more than once; startLoading ignores one that is
        // already loading.
        startLoading(c.videoDefaultPlacement);
        for (const auto& entry : c.videoPlacements) {
            startLoading(entry.first);
        }
        // Loads asked for before the start completed.
        for (auto& [name, p] : state().placements) {
            if (!p.waiting.empty()) {
                startLoading(name);
            }
        }
    });
}

bool VideoAds::isInitialized() {
    return state().initialized;
}

const std::string& VideoAds::gameId() {
    return state().gameId;
}

bool VideoAds::testMode() {
    return state().testMode;
}

void VideoAds::addListener(VideoAdsListener* listener) {
    log("add listener");
    // No ownership is taken and duplicates aren't filtered: a listener added twice is called twice
    // per event, and one removeListener drops both entries.
    state().listeners.emplace_back(listener);
}

void VideoAds::removeListener(VideoAdsListener* listener) {
    log("remove listener");
    auto& ls = state().listeners;
    ls.erase(
        std::remove_if(ls.begin(), ls.end(), [&](const auto& h) { return h.listener == listener; }),
        ls.end());
}

size_t VideoAds::listenerCount() {
    return state().listeners.size();
}

bool VideoAds::isReady(const std::string& placement) {
    bool ready = false;
    // Before the start completes no load may begin, since its delay would be measured from an
    // unset initializedAt. Afterwards, asking about a placement whose load had no fill also
    // retries it.
    if (state().initialized) {
        // A placement first asked about starts loading now.
        startLoading(placement);
        ready = state().placements[placement].stage == Stage::Ready;
    }
    log("is ready " + placement + ": " + (ready ? "true" : "false"));
    return ready;
}

bool VideoAds::isReady() {
    return isReady(defaultPlacement());
}

const std::string& VideoAds::defaultPlacement() {
    return sim().config().videoDefaultPlacement;
}

void VideoAds::show(const std::string& placement) {
    // The empty std::function selects the callback overload; a bare nullptr would select the
    // show-listener one.
    show(placement, std::function<void(ShowResult)>{});
}

void VideoAds::show() {
    show(defaultPlacement());
}

void VideoAds::show(const std::string& placement, std::function<void(ShowResult)> done) {
    log("show " + placement);
    // Counts requests, so refused shows are included.
    ++state().showCount;
    std::string why;
    if (!showable(placement, &why)) {
        sim().after(0.0, [placement, why, done = std::move(done)] {
            log("show " + placement + " failed: " + why);
            // A refused show gives every registered listener onError and then onFinish with
            // Failed, before the caller's own callback.
            eachListener([&](VideoAdsListener& l) { l.onError(why); });
            eachListener([&](VideoAdsListener& l) { l.onFinish(placement, ShowResult::Failed); });
            if (done) {
                done(ShowResult::Failed);
            }
        });
        return;
    }
    // Claimed now rather than when the ad opens, so a second show() made before the timer runs is
    // refused as not ready.
    state().placements[placement].stage = Stage::Showing;
    sim().after(0.0, [placement, done = std::move(done)] {
        play(placement, [placement, done](AdOutcome outcome) {
            const ShowResult r =
                outcome == AdOutcome::Watched ? ShowResult::Finished : ShowResult::Skipped;
            log(std::string("finish ") + placement + ": " + showResultName(r));
            eachListener([&](VideoAdsListener& l) { l.onFinish(placement, r); });
            if (done) {
                done(r);
            }
        });
    });
}

void VideoAds::load(const std::string& placement, VideoAdsLoadListener* listener) {
    log("load " + placement);
    Placement& p = state().placements[placement];
    // Already loaded, so the answer needs no new load; it is dropped if the listener is destroyed
    // before the timer runs.
    if (p.stage == Stage::Ready) {
        sim().after(0.0, [placement, held = Held<VideoAdsLoadListener>(listener)] {
            if (held.alive()) {
                log("loaded " + placement);
                held.listener->onAdLoaded(placement);
            }
        });
        return;
    }
    // Before the start completes the request just waits here, and the start picks it up. While an
    // ad is showing, it is answered by the load that follows.
    p.waiting.emplace_back(listener);
    if (state().initialized) {
        startLoading(placement);
    }
}

void VideoAds::show(const std::string& placement, VideoAdsShowListener* listener) {
    log("show " + placement + " with show listener");
    ++state().showCount;
    std::string why;
    if (!showable(placement, &why)) {
        // The middle test matches the exact text showable writes; if that message changes there,
        // it must change here too, or the failure is reported as NotReady.
        const ShowError e = !state().initialized          ? ShowError::NotInitialized
                            : why == "video player error" ? ShowError::VideoPlayerError
                                                          : ShowError::NotReady;
        sim().after(0.0, [placement, held = Held<VideoAdsShowListener>(listener), e, why] {
            log("show " + placement + " failed: " + why);
            // Unlike the callback form, a refusal here reaches only this listener, not the
            // registered ones.
            if (held.alive()) {
                held.listener->onShowFailure(placement, e, why);
            }
        });
        return;
    }
    state().placements[placement].stage = Stage::Showing;
    sim().after(0.0, [placement, held = Held<VideoAdsShowListener>(listener)] {
        // A listener destroyed by now misses its own reports, but the ad still plays and the
        // registered listeners still hear of it.
        if (held.alive()) {
            held.listener->onShowStart(placement);
        }
        play(placement, [placement, held](AdOutcome outcome) {
            const bool watched = outcome == AdOutcome::Watched;
            const ShowCompletionState st =
                watched ? ShowCompletionState::Completed : ShowCompletionState::Skipped;
            const ShowResult r = watched ? ShowResult::Finished : ShowResult::Skipped;
            log(std::string("show complete ") + placement + ": " +
                (watched ? "COMPLETED" : "SKIPPED"));
            eachListener([&](VideoAdsListener& l) { l.onFinish(placement, r); });
            if (held.alive()) {
                held.listener->onShowComplete(placement, st);
            }
        });
    });
}

int VideoAds::showCount() {
    return state().showCount;
}

void VideoAds::reset() {
    // Registered listeners are forgotten and must be added again, even though their objects stay
    // in the live set.
    state() = VideoState{};
}

}  // namespace platform
