#pragma once

#include <functional>
#include <string>

namespace platform {

// The video-ads SDK (rewarded videos by game id and placement), simulated in process. Every
// callback arrives on the main thread, in a later frame than the call that caused it.

// Finish of a show, listener style.
enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };
// Completion of a show, load-and-show style.
enum class ShowCompletionState { Skipped = 0, Completed = 1, Unknown = 2 };
enum class LoadError { InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class ShowError {
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    AlreadyShowing
};

const char* loadErrorName(LoadError e);
const char* showErrorName(ShowError e);
const char* showResultName(ShowResult r);

// Listener objects unregister themselves when destroyed, so the SDK never calls a dead one.
class VideoAdsCallee {
public:
    VideoAdsCallee();
    virtual ~VideoAdsCallee();
    VideoAdsCallee(const VideoAdsCallee&) = delete;
    VideoAdsCallee& operator=(const VideoAdsCallee&) = delete;
    bool alive() const;
};

// Reports for every placement.
class VideoAdsListener : public VideoAdsCallee {
public:
    virtual void onReady(const std::string& placement) = 0;
    virtual void onError(const std::string& message) = 0;
    virtual void onStart(const std::string& placement) = 0;
    virtual void onFinish(const std::string& placement, ShowResult result) = 0;
};

class VideoAdsLoadListener : public VideoAdsCallee {
public:
    virtual void onAdLoaded(const std::string& placement) = 0;
    virtual void onFailedToLoad(const std::string& placement, LoadError error,
                                const std::string& message) = 0;
};

class VideoAdsShowListener : public VideoAdsCallee {
public:
    virtual void onShowFailure(const std::string& placement, ShowError error,
                               const std::string& message) = 0;
    virtual void onShowStart(const std::string& placement) = 0;
    virtual void onShowClick(const std::string& placement) = 0;
    virtual void onShowComplete(const std::string& placement, ShowCompletionState state) = 0;
};

class VideoAds {
public:
    static void initialize(const std::string& gameId, bool testMode);
    static bool isInitialized();
    static const std::string& gameId();
    static bool testMode();

    static void addListener(VideoAdsListener* listener);
    static void removeListener(VideoAdsListener* listener);
    static size_t listenerCount();

    static bool isReady(const std::string& placement);
    static bool isReady();
    static const std::string& defaultPlacement();

    static void show(const std::string& placement);
    static void show();
    static void show(const std::string& placement, std::function<void(ShowResult)> done);
    static void load(const std::string& placement, VideoAdsLoadListener* listener);
    static void show(const std::string& placement, VideoAdsShowListener* listener);

    static int showCount();
    static void reset();
};

}  // namespace platform
