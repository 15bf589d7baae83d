#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/scene_document.h"

namespace engine {

class Scene;

// One scene load. Progress runs from 0 to 0.9 while the file is read and its content generated;
// isDone() once the scene is active (or the load failed).
class SceneLoad : public AsyncOperation {
public:
    bool isDone() const override { return stage_ == Stage::Done || stage_ == Stage::Failed; }
    float progress() const override { return progress_.load(); }
    bool failed() const { return stage_ == Stage::Failed; }
    const std::string& sceneName() const { return name_; }

private:
    friend class SceneManager;
    enum class Stage { Parse, Generate, Ready, Done, Failed };
    std::string name_;
    int buildIndex_ = -1;
    Stage stage_ = Stage::Parse;
    // Published by the main thread only, so every run shows the same values frame by frame.
    std::atomic<float> progress_{0.0f};
    // The generators' own progress, read into progress_ by real-time polls.
    std::atomic<float> workerProgress_{0.0f};
    std::future<void> work_;
    std::unique_ptr<SceneDocument> doc_;
    std::string error_;
};

// The build's scene list, and loading scenes by name or position: immediately (switching at the
// end of this frame) or in the background (switching at the end of the frame it is ready in).
class SceneManager {
public:
    // Reads assets/build.json. False (with an engine error) when it is missing or malformed.
    static bool loadBuildList();
    static void setBuildList(std::vector<std::string> names);
    static const std::vector<std::string>& buildList();
    static int buildIndexOf(std::string_view name);

    static Scene& activeScene();

    static bool loadScene(std::string_view name);
    static bool loadScene(int buildIndex);
    static std::shared_ptr<SceneLoad> loadSceneAsync(std::string_view name);
    static std::shared_ptr<SceneLoad> loadSceneAsync(int buildIndex);
    // Loads and activates at once, outside the frame: the first scene of a run, and tests.
    static bool loadSceneNow(std::string_view name);

    // Fixed-step runs wait for each background stage, one stage a frame, so a load takes the
    // same frames every time.
    static void setDeterministic(bool deterministic);
    static bool deterministic();

    // Frame plumbing: advance background loads (frame start); switch scenes (frame end).
    static void poll();
    static void activatePending();
    static bool hasPendingWork();
    static void reset();
};

}  // namespace engine
