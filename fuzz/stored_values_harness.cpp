/*
 * Runs the real game without a display on settings values taken from fuzz input. startGame() must
 * come first, as it builds the process-wide Game that playActions() steps. Each input then goes
 * through fillStore(), a Progress snapshot, startScene(), playActions() and endRun(), with
 * checkKept() last. One Bytes cursor runs through both the store filling and the choice of
 * actions, so whatever the store does not consume drives the play.
 */
#include "fuzz/stored_values_harness.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/game_main.h"
#include "app/script.h"
#include "app/script_player.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_document.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/render/device/render_device.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "platform/ads/ads_sdks.h"

namespace fuzz {
namespace {

// A fixed step makes frame budgets the same as game time at normal speed: 360 frames are six
// seconds.
constexpr double kFrame = 1.0 / 60.0;

// Every key the game reads, ours included.
const char* const kKeys[] = {
    "TotalEarning",
    "Vehicle",
    "texture",
    "Level",
    "UnlockedLevel",
    "1",
    "unlockleveladd",
    "wincount",
    "controls",
    "ShowRateDialog",
    "AlreadyRated",
    "npa",
    "FirstRun",
    "OriginalX",
    "OriginalY",
    "ResQuality",
    "nt",
    "soo",
    "ShowFps",
    "Fog",
    "Shadows",
    "Vehicle1",
    "Vehicle2",
    "Vehicle3",
    "Vehicle4",
    "Vehicle5",
    "Vehicle6",
    "Vehicle7",
};
constexpr size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

// Small numbers and the ends of the int range, which four arbitrary input bytes would seldom form.
const int kSpecialInts[] = {0,
                            1,
                            -1,
                            2,
                            3,
                            5,
                            6,
                            7,
                            8,
                            9,
                            10,
                            11,
                            99,
                            100,
                            1000,
                            100000,
                            INT_MAX,
                            INT_MAX - 1,
                            INT_MAX - 399,
                            INT_MIN,
                            INT_MIN + 1,
                            -100};
constexpr size_t kSpecialCount = sizeof(kSpecialInts) / sizeof(kSpecialInts[0]);

// The engine is given the addresses of the three systems, so a Game must stay where it was
// created.
struct Game {
    std::unique_ptr<engine::RenderDevice> device;
    std::unique_ptr<engine::Engine> eng;
    engine::InputSystem input;
    engine::PhysicsWorld physics;
    engine::RenderSystem render;
};

// Set once by startGame() and kept until the process ends; the global pointer keeps the object
// reachable for a leak checker.
Game* game = nullptr;
// Only the pointer is kept, so the name passed to startGame() must outlive every check; a string
// literal does.
const char* targetName = "stored_values";

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", targetName, what.c_str());
        std::abort();
    }
}

}  // namespace

// Lowest byte first: 01 02 00 00 gives 513 and four FF bytes give -1. The shifts are done unsigned
// to stay clear of the sign bit, and missing bytes count as zero.
int32_t Bytes::int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= static_cast<uint32_t>(byte()) << (8 * i);
    }
    return static_cast<int32_t>(v);
}

std::string Bytes::text(size_t length) {
    std::string s;
    // Stopping at the end of the input gives a shorter string; byte() alone would pad it with
    // zeros.
    while (s.size() < length && !empty()) {
        s.push_back(static_cast<char>(byte()));
    }
    return s;
}

Progress::Progress(const engine::SettingsStore& store) {
    // Only a whole-number value is progress; a text or float under the key reads as a default.
    if (store.hasKey("UnlockedLevel") &&
        store.getInt("UnlockedLevel", 1) == store.getInt("UnlockedLevel", 2)) {
        // The two reads above pass different defaults, 1 and 2, so they agree only when a stored
        // number overrides both.
        unlocked_ = store.getInt("UnlockedLevel");
    }
    for (int v = 1; v <= 7; ++v) {
        // Indexed by vehicle number, so slot 0 stays unused. Any nonzero value, negative ones
        // included, counts as owned.
        owned_[v] = store.getInt("Vehicle" + std::to_string(v)) != 0;
    }
}

void Progress::checkKept(const engine::SettingsStore& store) const {
    if (unlocked_) {
        // With INT_MIN as the default, a key that was deleted or no longer holds a number counts
        // as a loss, unless the held value was INT_MIN itself. Equal or higher values pass.
        check(store.getInt("UnlockedLevel", INT_MIN) >= *unlocked_,
              "\"UnlockedLevel\" went down from " + std::to_string(*unlocked_));
    }
    for (int v = 1; v <= 7; ++v) {
        check(!owned_[v] || store.getInt("Vehicle" + std::to_string(v)) != 0,
              "vehicle " + std::to_string(v) + " was owned and is locked again");
    }
}

void startGame(const char* target) {
    targetName = target;
    engine::Log::setStderrEnabled(false);
    engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
    engine::LayerMask::load();
    std::string adsError;
    // adsError is bound by reference, so check() sees the text the loader wrote, whichever
    // argument is evaluated first. The asset root has to be set before this path is built.
    check(platform::loadAdSdks((engine::Assets::root() / "ads-sim.json").string(), &adsError),
          adsError);
    engine::Screen::setSize(1280, 720);
    engine::Application::setPlatform(engine::RuntimePlatform::Headless);
    engine::SceneManager::setDeterministic(true);
    app::registerTypes();
    game = new Game;
    game->device = engine::makeNullDevice();
    engine::RenderDevice::setCurrent(game->device.get());
    game->eng = std::make_unique<engine::Engine>();
    game->eng->addSystem(&game->input);
    game->eng->addSystem(&game->physics);
    game->eng->addSystem(&game->render);
    // Each scene's generated assets are made once per process by the engine's own cache.
    check(engine::SceneManager::loadBuildList(), "no build list");
}

// The caller owns the store, but the global settings point at it until endRun() detaches them, so
// it must stay alive that long. Fewer values are written when the input runs out.
std::unique_ptr<engine::SettingsStore> fillStore(Bytes& in) {
    const size_t writes = in.byte() % 16;
    auto store = engine::SettingsStore::inMemory();
    engine::Settings::use(store.get());
    for (size_t i = 0; i < writes && !in.empty(); ++i) {
        const uint8_t k = in.byte();
        // With 28 keys, bytes 0 to 223 choose a known key, each reachable by eight byte values: 30
        // gives "texture". Bytes 224 to 255, one in eight, read a free key of up to 23 bytes.
        const std::string key = k < kKeyCount * 8 ? kKeys[k % kKeyCount] : in.text(in.byte() % 24);
        switch (in.byte() % 4) {
            case 0:
                store->setInt(key, kSpecialInts[in.byte() % kSpecialCount]);
                break;
            case 1:
                store->setInt(key, in.int32());
                break;
            case 2:
                store->setString(key, in.text(in.byte() % 32));
                break;
            default: {
                const int32_t bits = in.int32();
                float f = 0;
                // Copies the raw bits, so infinities, NaN and denormals can reach the game as well
                // as ordinary numbers.
                std::memcpy(&f, &bits, sizeof f);
                store->setFloat(key, f);
                break;
            }
        }
    }
    return store;
}

// An earlier input may have ended while paused, with a time scale of 0, so the clock and its scale
// are restored before loading. On false the caller skips playing but still calls endRun().
bool startScene(const char* scene) {
    engine::Time::reset();
    engine::Time::setTimeScale(1.0f);
    engine::Application::reset();
    engine::Application::setPlatform(engine::RuntimePlatform::Headless);
    engine::Screen::setSize(1280, 720);
    engine::Physics::resetSettings();
    engine::Input::reset();
    return engine::SceneManager::loadSceneNow(scene);
}

void playActions(Bytes& in, std::span<const char* const> actions, int maxActions, int maxFrames,
                 bool (*keepPlaying)()) {
    // One budget shared by all the lines played, including the opening one.
    int framesLeft = maxFrames;
    // Plays one line to its end; a click the screen does not offer now just does nothing.
    auto play = [&](const char* line) {
        app::ScriptParseResult parsed = app::parseScript(line);
        check(parsed.error.empty(), std::string("bad action ") + line);
        app::ScriptPlayer player(std::move(parsed.script), ".", {});
        // The order matters: beforeFrame() moves the script on, so it is asked only when the
        // budget and keepPlaying() still allow a frame.
        while (framesLeft > 0 && keepPlaying() &&
               player.beforeFrame() == app::ScriptPlayer::Status::Running) {
            game->eng->frame(kFrame);
            --framesLeft;
        }
    };
    // Lets the loaded scene run three frames before the first action. They use up budget but do
    // not count towards maxActions.
    play("frames 3");
    for (int a = 0; a < maxActions && !in.empty() && framesLeft > 0 && keepPlaying(); ++a) {
        // The list must not be empty. With 17 actions, a byte of 20 picks index 3.
        play(actions[in.byte() % actions.size()]);
    }
}

void endRun() {
    // The scene goes now, within the input that made it: its teardown belongs to this run, and
    // everything the run allocated is freed before the next begins, as the leak check expects.
    engine::World::current().replaceActiveScene(std::make_unique<engine::Scene>("", -1));
    engine::SceneManager::reset();
    engine::SceneManager::setDeterministic(true);
    // Comes after the scene is replaced, whose teardown may still write settings, and before the
    // caller frees the store.
    engine::Settings::use(nullptr);
    engine::Log::clearCapture();
}

}  // namespace fuzz
