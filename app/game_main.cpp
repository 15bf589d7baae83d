/*
 * Takes the program from its command line to its exit status. runGame checks the options, script,
 * ads file, scene name and directories, then locks the data directory, makes the drawing backend,
 * opens the settings store and adds the systems to the engine. Each pass of its loop takes events,
 * lets a script player act and runs one engine frame, except in the background. The order matters:
 * the asset root is set before files under it are read, the lock is tried before the store opens,
 * and the device exists before the first scene loads.
 */
#include "app/game_main.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>

#include "ads/ads_types.h"
#include "ambience/ambience_types.h"
#include "app/command_line.h"
#include "app/desktop_clipboard.h"
#include "app/render_backend.h"
#include "app/script_player.h"
#include "app/start_checks.h"
#include "app/store_commit_system.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_types.h"
#include "engine/backend/sdl/sdl_audio_output.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/layer_mask.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/assets/procedural_textures.h"
#include "engine/render/assets/terrain_generators.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "engine/render/scene/render_types_registry.h"
#include "engine/store/data_dir_lock.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_types.h"
#include "game/game_types.h"
#include "platform/ads/ads_sdks.h"
#include "platform/link_opener.h"
#include "rendering/reflection/reflection_types.h"
#include "rendering/shadows/shadow_types.h"
#include "rendering/terrain/groundcoat.h"
#include "settings/settings_types.h"
#include "vehicle/vehicle_types.h"

#ifndef SLOPESTER_ASSET_DIR
// Used when the build defines no asset directory; runGame hands it to Assets::locate together with
// the executable's path.
#define SLOPESTER_ASSET_DIR "assets"
#endif

namespace app {
namespace {

// Also the time a headless script is credited with for each background pass, unless the command
// line gives its own step.
constexpr double kHeadlessFrameSeconds = 1.0 / 60.0;
// How long a window in the background sleeps between looks at the quit signals.
constexpr int kBackgroundWaitMs = 100;
// The exit status for each failure before the main loop, a scene that will not load included.
constexpr int kUsageError = 2;

// A signal handler may interrupt any instruction, so it shares only this flag, of the type the
// language lets a handler write.
volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int) {
    stopSignal = 1;
}

// Looks at the environment only and connects to nothing, so a window can still fail to open after
// this says true. A variable set to an empty string counts as unset.
bool displayReachable() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wl != nullptr && *wl != '\0');
}

// Checks the path, reads the file, then parses it; the first step to fail prints its reason and
// yields nullopt, which runGame turns into the usage status.
std::optional<Script> loadScript(const std::string& file) {
    if (std::string problem = scriptPathProblem(file); !problem.empty()) {
        std::cerr << "slopester: " << problem << '\n';
        return std::nullopt;
    }
    std::string error;
    auto text = engine::Assets::readText(file, &error);
    if (!text) {
        std::cerr << "slopester: script: " << error << '\n';
        return std::nullopt;
    }
    ScriptParseResult parsed = parseScript(*text);
    if (!parsed.error.empty()) {
        std::cerr << "slopester: " << file << ": " << parsed.error << '\n';
        return std::nullopt;
    }
    return std::move(parsed.script);
}

// Seconds between calls, for real-time play; the first call after a restart counts as a 60th of
// a second. Long stalls are left to the engine, which clamps them for timers and physics alike.
class FrameClock {
public:
    // With calls at 10.000 s and 10.016 s, the first returns 1/60 because there is nothing to
    // measure from, and the second returns 0.016. The steady clock keeps a change of the system
    // time out of the result.
    double next() {
        const Clock::time_point now = Clock::now();
        const double dt =
            started_ ? std::chrono::duration<double>(now - last_).count() : 1.0 / 60.0;
        started_ = true;
        last_ = now;
        return dt;
    }
    // Leaves last_ stale on purpose of the flag: next() ignores it until it has stored a new time.
    void restart() { started_ = false; }

private:
    using Clock = std::chrono::steady_clock;
    bool started_ = false;
    Clock::time_point last_;
};

}  // namespace

// runGame calls this before it loads the first scene, so a new type used by scenes needs its
// registration reached from here.
void registerTypes() {
    engine::registerRenderAssetKinds();
    engine::registerProceduralTextureGenerators();
    engine::registerRenderTypes();
    engine::registerTerrainGenerators();
    engine::registerAudioTypes();
    engine::registerUiTypes();
    game::registerGameTypes();
    ads::registerAdsTypes();
    rendering::registerReflectionTypes();
    rendering::registerShadowTypes();
    settings::registerSettingsTypes();
    ambience::registerAmbienceTypes();
    Groundcoat::registerGroundcoatTypes();
    vehicle::registerVehicleTypes();
}

int runGame(const std::vector<std::string>& args, const std::string& executablePath) {
    CommandLineResult parsed = parseCommandLine(args);
    if (!parsed.error.empty()) {
        std::cerr << "slopester: " << parsed.error << "\n\n" << usageText();
        return kUsageError;
    }
    const CommandLine& cl = parsed.options;
    if (cl.help) {
        std::cout << usageText();
        return 0;
    }
    if (cl.version) {
        std::cout << "slopester " << kVersion << '\n';
        return 0;
    }

    // The script is parsed in full before any window, lock or store is opened, so a typo on its
    // last line ends the run at once.
    std::optional<Script> script;
    if (!cl.script.empty()) {
        script = loadScript(cl.script);
        if (!script) {
            return kUsageError;
        }
    }
    // Reads the file only to learn whether it can be read; the text is dropped, and loadAdSdks
    // gets the path later.
    if (!cl.adsFile.empty() && !engine::Assets::readText(cl.adsFile, nullptr)) {
        std::cerr << "slopester: cannot read --ads file " << cl.adsFile << '\n';
        return kUsageError;
    }
    if (!cl.logFile.empty() && !engine::Log::openFile(cl.logFile)) {
        std::cerr << "slopester: cannot write --log file " << cl.logFile << '\n';
        return kUsageError;
    }

    // Must come before the default ads file is looked up, since that path is built from the asset
    // root.
    engine::Assets::setRoot(engine::Assets::locate(executablePath, SLOPESTER_ASSET_DIR));
    engine::LayerMask::load();
    {
        const std::string adsFile =
            cl.adsFile.empty() ? (engine::Assets::root() / "ads-sim.json").string() : cl.adsFile;
        std::string adsError;
        if (!platform::loadAdSdks(adsFile, &adsError)) {
            std::cerr << "slopester: --ads: " << adsError << '\n';
            return kUsageError;
        }
    }
    if (!engine::SceneManager::loadBuildList()) {
        return kUsageError;
    }
    // Needs the build list loaded just above. The screenshot directory is prepared only when the
    // scene name is fine, so one problem is reported at a time.
    std::string problem = sceneProblem(cl.scene, engine::SceneManager::buildList());
    if (problem.empty()) {
        problem = prepareScreenshotDir(cl.screenshotDir);
    }
    if (!problem.empty()) {
        std::cerr << "slopester: " << problem << '\n';
        return kUsageError;
    }
    const std::filesystem::path dataDir =
        cl.dataDir.empty() ? engine::defaultDataDir() : std::filesystem::path(cl.dataDir);
    if (!cl.dataDir.empty()) {
        if (const std::string why = engine::prepareDataDir(dataDir); !why.empty()) {
            std::cerr << "slopester: --data-dir " << cl.dataDir << ": " << why << '\n';
            return kUsageError;
        }
    } else {
        // The store reports a default directory it cannot make; the lock needs it to exist.
        engine::prepareDataDir(dataDir);
    }
    // Two games on one save would each keep their own copy of the values and overwrite the
    // other's progress. A read-only directory, where no lock file can be made, cannot be written
    // by a second game either, so its save still plays.
    const engine::DataDirLock dataDirLock = engine::DataDirLock::acquire(dataDir);
    if (dataDirLock.state() == engine::DataDirLock::State::InUse) {
        std::cerr << "slopester: the data directory " << dataDir.string()
                  << " is in use by another running game\n";
        return kUsageError;
    }
    if (dataDirLock.state() == engine::DataDirLock::State::Unavailable) {
        engine::Log::engineWarning("data directory not locked against a second game: " +
                                   dataDirLock.problem());
    }
    // Set before the backend is made, because create is given its size from Screen. With only a
    // width of 800 asked for, the size is 800 by 720.
    engine::Screen::setSize(cl.width.value_or(1280), cl.height.value_or(720));
    if (!cl.headless && !displayReachable()) {
        std::cerr << "slopester: no display reachable; running headless\n";
    }
    std::string backendError;
    auto backend =
        RenderBackend::create(!cl.headless && displayReachable(), cl.fullscreen, cl.render,
                              engine::Screen::width(), engine::Screen::height(), &backendError);
    if (!backend) {
        std::cerr << "slopester: " << backendError << '\n';
        return kUsageError;
    }
    // Taken from what the backend became, not from the options: a window that was asked for but
    // failed to open leaves a headless run, which must then use the fixed step.
    const bool windowed = backend->kind() == RenderBackend::Kind::Window;
    // Headless runs advance a fixed step so the same inputs give the same run; a window plays in
    // real time unless a step is asked for.
    const bool fixedStep = !windowed || cl.fixedDt.has_value();
    engine::Application::setPlatform(windowed ? engine::RuntimePlatform::LinuxPlayer
                                              : engine::RuntimePlatform::Headless);
    engine::SceneManager::setDeterministic(fixedStep);
    // Opened only after the lock check, so a second game has already returned by now. Locals are
    // destroyed in reverse order, so the store also goes before the lock object.
    auto store = engine::SettingsStore::open(dataDir / engine::kStoreFileName);
    engine::Settings::use(store.get());

    // Registries are filled once per process and only read after; a later game reuses them.
    static std::once_flag registered;
    std::call_once(registered, registerTypes);
    // The engine and its systems are declared after the backend, so they are destroyed while its
    // device still exists.
    engine::Engine eng;
    engine::InputSystem input;
    engine::PhysicsWorld physics;
    engine::RenderSystem render;
    engine::AudioSystem audio(engine::openSdlAudioOutput(!windowed));
    StoreCommitSystem commit;
    platform::LinkOpener::install(platform::LinkOpener::modeForThisRun());
    DesktopClipboard desktopClipboard;
    if (windowed) {
        platform::Clipboard::install(&desktopClipboard);
    }
    eng.addSystem(&input);
    eng.addSystem(&physics);
    eng.addSystem(&audio);
    eng.addSystem(&render);
    eng.addSystem(&commit);

    // With no scene named, play starts at the first entry of the build list.
    const std::string first =
        cl.scene.empty() ? engine::SceneManager::buildList().front() : cl.scene;
    if (!engine::SceneManager::loadSceneNow(first)) {
        return kUsageError;
    }

    // From here on these signals only set the flag that the loop tests, so the run ends through
    // the commit at the bottom instead of stopping the process on the spot.
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

    std::optional<ScriptPlayer> player;
    if (script) {
        std::filesystem::path shots = cl.screenshotDir.empty() ? "." : cl.screenshotDir;
        // Stays empty when the null device draws, as there is no picture to capture.
        ScriptPlayer::ScreenshotFn shoot;
        if (backend->canScreenshot()) {
            shoot = [](const std::filesystem::path& file, std::string* error) {
                return engine::captureScreenshot(file, error);
            };
        }
        // The player borrows the backend by reference, which works because the backend is declared
        // earlier and outlives it.
        player.emplace(std::move(*script), shots, shoot,
                       [&backend](std::string* error) { return backend->loseContext(error); });
    }

    // Changes only when the script ends the run; a quit request, a signal or the frame limit
    // leaves it 0.
    int exitCode = 0;
    // Headless without a given step, 60 frames advance the game by one second however long they
    // really take.
    const double step = cl.fixedDt.value_or(kHeadlessFrameSeconds);
    FrameClock realTime;
    // Counts frames run: time in the background runs none.
    for (int64_t frame = 0; !cl.frames || frame < *cl.frames;) {
        // Tested on background passes too; a sleeping window may notice a signal only when its
        // wait of up to 100 ms ends.
        if (engine::Application::quitRequested() || stopSignal != 0) {
            break;
        }
        // Sampled before events are taken, since they may change the state. Together with the
        // later test it tells a game still away from one that has just returned and needs its
        // clock restarted.
        const bool wasBackground = engine::Lifecycle::inBackground();
        if (wasBackground) {
            backend->waitEvents(kBackgroundWaitMs);
        } else {
            backend->pollEvents();
        }
        if (player) {
            if (wasBackground) {
                // Time away is the outside world's: a window's is real, headless it is the step.
                player->passInBackground(windowed ? realTime.next() : step);
            }
            // Runs in the background as well, so that a script which sent the game away can also
            // bring it back.
            const ScriptPlayer::Status s = player->beforeFrame();
            if (s != ScriptPlayer::Status::Running) {
                exitCode = player->exitCode();
                break;
            }
        }
        // Asked again because either the events or the script may have just changed the state.
        // Skipping here leaves the frame count alone, so a limit of 100 still means 100 frames
        // run.
        if (engine::Lifecycle::inBackground()) {
            continue;
        }
        if (wasBackground) {
            // The time away is no frame's length.
            realTime.restart();
        }
        eng.frame(fixedStep ? step : realTime.next());
        ++frame;
    }
    // The clipboard object is local to this function, so the pointer to it is taken back before it
    // is destroyed.
    platform::Clipboard::install(nullptr);
    // The commit needs the current store, so it comes before the store is unset. The log file
    // closes last, so messages from these steps can still reach it.
    StoreCommitSystem::commitAtQuit(engine::Settings::store());
    engine::Settings::use(nullptr);
    engine::Log::closeFile();
    return exitCode;
}

}  // namespace app
