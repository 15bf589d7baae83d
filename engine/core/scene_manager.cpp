/*
 * Holds the build's scene list and takes each scene load from its request to the active scene. A
 * background load runs its parse and generate stages on worker threads, while poll() moves it from
 * one stage to the next; an immediate load does both on the calling thread and joins the same
 * queue as Ready. activatePending() then builds the Ready scenes and switches to them. The list
 * and queue belong to the current Context, and workers touch only their own SceneLoad. A failure
 * is logged, and the current scene stays.
 */
#include "engine/core/scene_manager.h"

#include "engine/core/context.h"

#include <chrono>
#include <mutex>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/scene_builder.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Share of the reported progress each background stage covers; 0.9 means ready to switch.
constexpr float kParseShare = 0.3f;
constexpr float kReadyProgress = 0.9f;

// `loads` keeps unfinished loads in the order they were queued; callers may share ownership of an
// entry and go on reading it after it leaves the list.
struct ManagerState {
    std::vector<std::string> buildList;
    std::vector<std::shared_ptr<SceneLoad>> loads;
    bool deterministic = true;
};

ManagerState& state() {
    return Context::current().state<ManagerState>();
}

}  // namespace

bool SceneManager::loadBuildList() {
    auto path = Assets::root() / "build.json";
    std::string error;
    auto text = Assets::readText(path, &error);
    if (!text) {
        Log::engineError("build list: " + error);
        return false;
    }
    try {
        nlohmann::json doc = parseJsonText(*text, path.string());
        if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
            throw SceneLoadError(path.string() + ": expected {\"scenes\": [names...]}");
        }
        // Names are gathered here and moved into the state only once all are checked, so a
        // malformed file leaves the previous list in place.
        std::vector<std::string> names;
        for (const auto& n : doc["scenes"]) {
            if (!n.is_string() || !Assets::isSafeName(n.get<std::string>())) {
                throw SceneLoadError(path.string() + ": scene names are plain texts, found " +
                                     n.dump());
            }
            names.push_back(n.get<std::string>());
        }
        if (names.empty()) {
            throw SceneLoadError(path.string() + ": the build needs at least one scene");
        }
        state().buildList = std::move(names);
        return true;
    } catch (const SceneLoadError& e) {
        Log::engineError(e.what());
        return false;
    }
}

void SceneManager::setBuildList(std::vector<std::string> names) {
    state().buildList = std::move(names);
}

const std::vector<std::string>& SceneManager::buildList() {
    return state().buildList;
}

// Gives the first match when a name is listed twice, and -1 when it is absent. Loading by position
// also ends up here, because it passes the name on.
int SceneManager::buildIndexOf(std::string_view name) {
    const auto& list = state().buildList;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Scene& SceneManager::activeScene() {
    return World::current().activeScene();
}

// The result is never null. A name outside the build list gives an operation that has already
// failed and is not queued, so callers can treat both cases alike.
std::shared_ptr<SceneLoad> SceneManager::loadSceneAsync(std::string_view name) {
    const int index = buildIndexOf(name);
    if (index < 0) {
        Log::engineError("scene \"" + std::string(name) +
                         "\" is not in the build's scene list; staying on the current scene");
        auto op = std::make_shared<SceneLoad>();
        op->name_ = std::string(name);
        op->stage_ = SceneLoad::Stage::Failed;
        return op;
    }
    auto op = std::make_shared<SceneLoad>();
    op->name_ = std::string(name);
    op->buildIndex_ = index;
    op->stage_ = SceneLoad::Stage::Parse;
    // The task borrows the operation, which must therefore outlive it. The entry in `loads` keeps
    // it alive, and poll() and reset() drop an entry only after its work has ended.
    SceneLoad* raw = op.get();
    op->work_ = std::async(std::launch::async, [raw] {
        try {
            raw->doc_ =
                std::make_unique<SceneDocument>(parseSceneDocument(raw->name_, raw->buildIndex_));
        } catch (const std::exception& e) {
            // Only the text crosses over; poll() reads it once the work has finished, then logs it
            // and sets the stage on its own thread.
            raw->error_ = e.what();
        }
    });
    state().loads.push_back(op);
    return op;
}

std::shared_ptr<SceneLoad> SceneManager::loadSceneAsync(int buildIndex) {
    const auto& list = state().buildList;
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= list.size()) {
        Log::engineError("no scene at build position " + std::to_string(buildIndex) +
                         "; staying on the current scene");
        auto op = std::make_shared<SceneLoad>();
        op->stage_ = SceneLoad::Stage::Failed;
        return op;
    }
    return loadSceneAsync(list[static_cast<size_t>(buildIndex)]);
}

bool SceneManager::loadScene(std::string_view name) {
    const int index = buildIndexOf(name);
    if (index < 0) {
        Log::engineError("scene \"" + std::string(name) +
                         "\" is not in the build's scene list; staying on the current scene");
        return false;
    }
    auto op = std::make_shared<SceneLoad>();
    op->name_ = std::string(name);
    op->buildIndex_ = index;
    try {
        op->doc_ = std::make_unique<SceneDocument>(parseSceneDocument(op->name_, index));
        runGenerators(*op->doc_, [](float) {});
    } catch (const std::exception& e) {
        Log::engineError(std::string("scene \"") + op->name_ + "\" not loaded: " + e.what());
        return false;
    }
    op->progress_.store(kReadyProgress);
    // No future is attached, and poll() passes over loads in this stage, so the next
    // activatePending() picks it up.
    op->stage_ = SceneLoad::Stage::Ready;
    state().loads.push_back(op);
    return true;
}

bool SceneManager::loadScene(int buildIndex) {
    const auto& list = state().buildList;
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= list.size()) {
        Log::engineError("no scene at build position " + std::to_string(buildIndex) +
                         "; staying on the current scene");
        return false;
    }
    return loadScene(list[static_cast<size_t>(buildIndex)]);
}

bool SceneManager::loadSceneNow(std::string_view name) {
    if (!loadScene(name)) {
        return false;
    }
    // loadScene() has just put its load last. The pointer is copied because activatePending()
    // removes finished loads from the list. Other Ready loads are activated by the same call, but
    // before this one.
    auto op = state().loads.back();
    activatePending();
    // The file can load and the build still fail, so the outcome is known only now.
    return !op->failed();
}

void SceneManager::setDeterministic(bool deterministic) {
    state().deterministic = deterministic;
}

bool SceneManager::deterministic() {
    return state().deterministic;
}

// Moves each load at most one stage per call: a generate task started here is not looked at until
// the next call, even if it finishes at once.
void SceneManager::poll() {
    const bool wait = state().deterministic;
    for (auto& op : state().loads) {
        if (op->stage_ != SceneLoad::Stage::Parse && op->stage_ != SceneLoad::Stage::Generate) {
            continue;
        }
        if (!op->work_.valid()) {
            continue;
        }
        // A wait of zero seconds only asks whether the task has ended. Deterministic runs skip the
        // question and block in get() below.
        if (!wait && op->work_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            if (op->stage_ == SceneLoad::Stage::Generate) {
                // Generators cover the span from 0.3 to 0.9, so when they are half done the load
                // shows 0.3 + 0.6 * 0.5 = 0.6.
                op->progress_.store(kParseShare +
                                    (kReadyProgress - kParseShare) * op->workerProgress_.load());
            }
            continue;
        }
        // Besides waiting, this makes what the worker wrote to `doc_` and `error_` visible here,
        // so both may be read only after it.
        op->work_.get();
        if (!op->error_.empty()) {
            Log::engineError("scene \"" + op->name_ + "\" not loaded: " + op->error_);
            op->stage_ = SceneLoad::Stage::Failed;
            continue;
        }
        if (op->stage_ == SceneLoad::Stage::Parse) {
            op->stage_ = SceneLoad::Stage::Generate;
            op->progress_.store(kParseShare);
            SceneLoad* raw = op.get();
            op->work_ = std::async(std::launch::async, [raw] {
                try {
                    runGenerators(*raw->doc_, [raw](float f) { raw->workerProgress_.store(f); });
                } catch (const std::exception& e) {
                    raw->error_ = e.what();
                }
            });
        } else {
            op->progress_.store(kReadyProgress);
            op->stage_ = SceneLoad::Stage::Ready;
        }
    }
    std::erase_if(state().loads, [](const auto& op) { return op->isDone(); });
}

void SceneManager::activatePending() {
    // Works on a copy, so a load queued while scenes are being switched cannot disturb the loop;
    // it waits for the next call.
    std::vector<std::shared_ptr<SceneLoad>> ready;
    for (auto& op : state().loads) {
        if (op->stage_ == SceneLoad::Stage::Ready) {
            ready.push_back(op);
        }
    }
    // With several loads ready, each is built and made active in turn, so the last one that
    // succeeds remains.
    for (auto& op : ready) {
        try {
            // The new scene is complete before the old one is replaced, so an exception from the
            // build leaves the old one active.
            std::unique_ptr<Scene> scene = buildScene(*op->doc_);
            World::current().replaceActiveScene(std::move(scene));
            op->stage_ = SceneLoad::Stage::Done;
            Log::engineInfo("scene loaded: " + op->name_);
        } catch (const std::exception& e) {
            Log::engineError("scene \"" + op->name_ + "\" not loaded: " + e.what());
            op->stage_ = SceneLoad::Stage::Failed;
        }
        // Callers may hold the operation for long, so its JSON and its references to generated
        // assets are let go here, after success and failure alike.
        op->doc_.reset();
    }
    std::erase_if(state().loads, [](const auto& op) { return op->isDone(); });
}

bool SceneManager::hasPendingWork() {
    // Also true for a load that is Ready and only waiting for the switch.
    return !state().loads.empty();
}

void SceneManager::reset() {
    // Running tasks write into their operations, so each is waited for before the list lets go of
    // them.
    for (auto& op : state().loads) {
        if (op->work_.valid()) {
            op->work_.wait();
        }
    }
    state().loads.clear();
    state().deterministic = true;
}

}  // namespace engine
