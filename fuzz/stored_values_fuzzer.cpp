// Any integer, float or text under any key the game reads, then a run of the menu screens or the
// driving level with player actions chosen by the input, headless on the null renderer. Progress
// the store held must survive whatever the screens make of the values.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_main.h"
#include "app/script.h"
#include "app/script_player.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/scene_document.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_device.h"
#include "engine/render/render_pipeline.h"
#include "engine/store/settings_store.h"
#include "platform/ads/ads_sdks.h"

namespace {

// Every frame advances the game by the same step, so a run depends on the input and not on the
// machine's speed.
constexpr double kFrame = 1.0 / 60.0;
// Bounds one input's run: a scene load takes a few frames, a screen change about 1.3 s.
constexpr int kMaxActions = 24;
// 900 frames at 60 a second are 15 seconds of game time, shared by all the actions of one input.
constexpr int kMaxFrames = 900;

// An input byte picks the entry by its index, so reordering or inserting keys changes what saved
// corpus inputs mean. The same holds for the tables of numbers, scenes and actions below.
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
    "Vehicle1",
    "Vehicle2",
    "Vehicle3",
    "Vehicle4",
    "Vehicle5",
    "Vehicle6",
    "Vehicle7",
};
constexpr size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

// Small counts, round sums and both ends of the int range, which four random bytes would seldom
// hit. The byte is taken modulo the 22 entries: 255 gives index 13, the value 100.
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

const char* const kStartScenes[] = {"MainMenu", "GamePlay3a"};

// What a player can do on the three menu screens and in the driving level.
const char* const kActions[] = {
    "frames 1",
    "frames 10",
    "wait 1.5",
    "click op:MainMenu.Play",
    "click op:MainMenu.ShowRateDialog",
    "click op:MainMenu.RateUsNow",
    "click op:VehicleSelection.LeftFun",
    "click op:VehicleSelection.RightFun",
    "click op:VehicleSelection.showDialogs",
    "click op:VehicleSelection.UnlockYesFun",
    "click op:VehicleSelection.UnlockNoBtn",
    "click op:VehicleSelection.CashOKBtnFun",
    "click op:VehicleSelection.unlockFunction",
    "click op:VehicleSelection.RewardOKBtnFun",
    "click op:VehicleSelection.NextBtnFun",
    "click op:VehicleSelection.BackButtonFun",
    "call VehicleSelection.GiveReward",
    "click op:Levelselection.LoadLevel(1)",
    "click op:Levelselection.LoadLevel(2)",
    "click op:Levelselection.LoadLevel(5)",
    "click op:Levelselection.LoadLevel(8)",
    "click op:Levelselection.OkButtonClick",
    "click op:Levelselection.unlocklevelbutton",
    "click op:Levelselection.BackButton",
    "click op:Levelselection.nextButtonFunction",
    "click op:GamePlay.okObjective",
    "click op:GamePlay.pauseFunction",
    "click op:GamePlay.resumeFunction",
    "click op:GamePlay.switchCameraFunction",
    "click op:GamePlay.restart",
    "click op:GamePlay.Next",
    "call GamePlay.LevelComplete",
    "call GamePlay.GameFailed",
    "key down Up",
    "key up Up",
};
constexpr size_t kActionCount = sizeof(kActions) / sizeof(kActions[0]);

// Reads the input front to back; past its end every read gives zeros.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    // The position stops at the end, so reading on is harmless and a short input still decodes to
    // something definite.
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Puts the lowest byte first: 1, 2, 0, 0 give 1 + 2 * 256 = 513. The value is built unsigned
    // so that the top byte can be shifted into the sign bit.
    int32_t int32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<uint32_t>(byte()) << (8 * i);
        }
        return static_cast<int32_t>(v);
    }
    // Stops at the end of the input instead of padding with zeros, so the result may be shorter
    // than asked. It may also hold zero bytes and invalid UTF-8.
    std::string text(size_t length) {
        std::string s;
        while (s.size() < length && !empty()) {
            s.push_back(static_cast<char>(byte()));
        }
        return s;
    }

private:
    // Borrowed from the caller: the buffer must outlive this reader.
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

struct Game {
    std::unique_ptr<engine::RenderDevice> device;
    std::unique_ptr<engine::Engine> eng;
    engine::InputSystem input;
    engine::PhysicsWorld physics;
    engine::RenderSystem render;
};

// Made once at startup and kept until the process ends, so all inputs run on one engine. The
// engine holds the addresses of the systems inside it, so the object must stay where it is.
Game* game = nullptr;

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "stored_values: %s\n", what.c_str());
        std::abort();
    }
}

// Generators are pure functions of their parameters and seed, and making the driving scene's
// terrain and textures dominates a run, so each result is made once per process.
void memoiseGenerators(const char* sceneName) {
    // Puts a caching wrapper in place of each generator the scene names. The original is looked up
    // first and held by the wrapper, which then takes over the name; the other way round it would
    // find itself.
    std::string error;
    const auto text = engine::Assets::readText(
        engine::Assets::root() / "scenes" / (std::string(sceneName) + ".json"), &error);
    check(text.has_value(), error);
    const nlohmann::json scene = nlohmann::json::parse(*text);
    for (const auto& entry : scene.value("generate", nlohmann::json::array())) {
        const std::string name = entry.at("generator").get<std::string>();
        engine::GeneratorFn make = engine::Generators::find(name);
        check(static_cast<bool>(make), "no generator " + name);
        auto made = std::make_shared<std::map<std::string, engine::GeneratedAsset>>();
        engine::Generators::add(name, [make, made](const nlohmann::json& params, uint64_t seed) {
            // The seed followed by the parameters as text, such as 7{"size":4}. Object keys are
            // kept sorted by the JSON library, so parameters written in another order give the
            // same key.
            const std::string key = std::to_string(seed) + params.dump();
            auto it = made->find(key);
            if (it == made->end()) {
                it = made->emplace(key, make(params, seed)).first;
            }
            return it->second;
        });
    }
}

void frame() {
    game->eng->frame(kFrame);
}

// Plays one action to its end; a click the screen does not offer now just does nothing.
void play(const char* line, int& framesLeft) {
    // The lines come from the table above and not from the input, so a parse error means a bad
    // table entry and stops the fuzzer.
    app::ScriptParseResult parsed = app::parseScript(line);
    check(parsed.error.empty(), std::string("bad action ") + line);
    app::ScriptPlayer player(std::move(parsed.script), ".", {});
    // The caller's budget is counted down across actions: "wait 1.5" uses about 90 of the 900
    // frames. When it reaches zero the action is dropped where it stands.
    while (framesLeft > 0 && player.beforeFrame() == app::ScriptPlayer::Status::Running) {
        frame();
        --framesLeft;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setStderrEnabled(false);
    engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
    engine::LayerMask::load();
    std::string adsError;
    if (!platform::loadAdSdks((engine::Assets::root() / "ads-sim.json").string(), &adsError)) {
        std::fprintf(stderr, "stored_values: %s\n", adsError.c_str());
        std::abort();
    }
    engine::Screen::setSize(1280, 720);
    engine::Application::setPlatform(engine::RuntimePlatform::Headless);
    engine::SceneManager::setDeterministic(true);
    app::registerTypes();
    game = new Game;
    game->device = engine::makeNullDevice();
    // The device is made current before the engine exists and before any scene loads, so code that
    // asks for the current device finds this one.
    engine::RenderDevice::setCurrent(game->device.get());
    game->eng = std::make_unique<engine::Engine>();
    game->eng->addSystem(&game->input);
    game->eng->addSystem(&game->physics);
    game->eng->addSystem(&game->render);
    check(engine::SceneManager::loadBuildList(), "no build list");
    // Done once here and not per input, since every further call would wrap the wrappers again.
    for (const char* scene : kStartScenes) {
        memoiseGenerators(scene);
    }
    return 0;
}

// The first byte picks the scene, the second the number of store writes, then come the writes, and
// each byte left over is one action. The bytes 1, 1, 4, 0, 6, 33 start "GamePlay3a" with
// "UnlockedLevel" set to 6 and then play "key down Up".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    const char* scene = kStartScenes[in.byte() % 2];
    const size_t writes = in.byte() % 16;

    auto store = engine::SettingsStore::inMemory();
    // The game reads and writes this store from here on. It is local to this call, so it has to be
    // detached again before the function returns.
    engine::Settings::use(store.get());
    // At most 15 writes, fewer if the input runs out. A later write to the same key may replace an
    // earlier one, also with another type.
    for (size_t i = 0; i < writes && !in.empty(); ++i) {
        const uint8_t k = in.byte();
        // With 25 keys the bytes 0 to 199 pick a known key, each of them by eight values, and 200
        // to 255 read a free key of up to 23 bytes, possibly empty.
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
                // Copying the bits lets the input reach infinities, NaNs and denormals: the bytes
                // 0, 0, 128, 127 make positive infinity.
                const int32_t bits = in.int32();
                float f = 0;
                std::memcpy(&f, &bits, sizeof f);
                store->setFloat(key, f);
                break;
            }
        }
    }

    // Progress held at the start, which nothing the player does may take away.
    const std::optional<int> unlocked =
        store->hasKey("UnlockedLevel") &&
                store->getInt("UnlockedLevel", 1) == store->getInt("UnlockedLevel", 2)
            ? std::optional<int>(store->getInt("UnlockedLevel"))
            : std::nullopt;
    // Indexed by the vehicle's own number, so slot 0 stays unused. Any value other than zero
    // counts as owned, negative ones included.
    bool owned[8] = {};
    for (int v = 1; v <= 7; ++v) {
        owned[v] = store->getInt("Vehicle" + std::to_string(v)) != 0;
    }

    // The process-wide state a fresh start of the game would have.
    engine::Time::reset();
    engine::Time::setTimeScale(1.0f);
    engine::Application::reset();
    engine::Application::setPlatform(engine::RuntimePlatform::Headless);
    engine::Screen::setSize(1280, 720);
    engine::Physics::resetSettings();
    // An earlier input may have ended after "key down Up" without the matching release, and the
    // key must not stay held in this run.
    engine::Input::reset();
    // If the scene does not load no action is played, but the checks and the cleanup below still
    // run.
    if (engine::SceneManager::loadSceneNow(scene)) {
        int framesLeft = kMaxFrames;
        // Lets the scene run before the first action. These frames come out of the same budget and
        // leave 897.
        play("frames 3", framesLeft);
        for (int a = 0; a < kMaxActions && !in.empty() && framesLeft > 0; ++a) {
            play(kActions[in.byte() % kActionCount], framesLeft);
        }
    }

    if (unlocked) {
        // The default of INT_MIN makes a lost value fail as well: if 5 was held and the key is
        // gone, INT_MIN >= 5 is false. Going up is allowed.
        check(store->getInt("UnlockedLevel", INT_MIN) >= *unlocked,
              "\"UnlockedLevel\" went down from " + std::to_string(*unlocked));
    }
    for (int v = 1; v <= 7; ++v) {
        // Only owned vehicles are tested, so buying one during the run is fine and the stored
        // number itself may change.
        check(!owned[v] || store->getInt("Vehicle" + std::to_string(v)) != 0,
              "vehicle " + std::to_string(v) + " was owned and is locked again");
    }
    // Loads still in flight would land in the next input's run.
    engine::SceneManager::reset();
    // Set again after the reset, so the next input runs in the mode chosen at startup.
    engine::SceneManager::setDeterministic(true);
    // Comes after the checks and before the store is destroyed at the end of this function, so the
    // settings do not keep a dangling pointer.
    engine::Settings::use(nullptr);
    engine::Log::clearCapture();
    return 0;
}
