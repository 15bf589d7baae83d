// Scene and prefab text as the loader reads it off disk: parse, generate and build, with every
// type and asset kind of the game registered. An input holding a line "%%" is split there into a
// scene and the prefab "fuzz" that the scene may instance; other prefab names reach the shipped
// prefabs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/game_main.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/scene_builder.h"
#include "engine/core/scene_document.h"
#include "engine/core/world.h"
#include "engine/render/device/render_device.h"

namespace {

constexpr std::string_view kPrefabSplit = "\n%%\n";

std::filesystem::path assetRoot;
std::unique_ptr<engine::RenderDevice> device;
std::unique_ptr<engine::Engine> eng;

void writeFile(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The shipped assets, linked one entry at a time, with scenes/ and prefabs/ as real folders
// that the fuzzed files can be written into.
void makeAssetRoot() {
    const std::filesystem::path shipped = SLOPESTER_ASSET_DIR;
    assetRoot = std::filesystem::temp_directory_path() /
                ("slopester-fuzz-scene-" + std::to_string(getpid()));
    std::filesystem::remove_all(assetRoot);
    std::filesystem::create_directories(assetRoot / "scenes");
    std::filesystem::create_directories(assetRoot / "prefabs");
    for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
        const auto name = entry.path().filename();
        if (name != "scenes" && name != "prefabs") {
            std::filesystem::create_symlink(entry.path(), assetRoot / name);
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(shipped / "prefabs")) {
        std::filesystem::create_symlink(entry.path(),
                                        assetRoot / "prefabs" / entry.path().filename());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setStderrEnabled(false);
    makeAssetRoot();
    engine::Assets::setRoot(assetRoot);
    engine::LayerMask::load();
    engine::Application::setPlatform(engine::RuntimePlatform::Headless);
    app::registerTypes();
    device = engine::makeNullDevice();
    engine::RenderDevice::setCurrent(device.get());
    eng = std::make_unique<engine::Engine>();
    std::atexit([] {
        eng.reset();
        engine::RenderDevice::setCurrent(nullptr);
        device.reset();
        std::filesystem::remove_all(assetRoot);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find(kPrefabSplit);
    writeFile(assetRoot / "scenes" / "Fuzz.json", input.substr(0, split));
    const std::filesystem::path prefab = assetRoot / "prefabs" / "fuzz.json";
    if (split == std::string_view::npos) {
        std::filesystem::remove(prefab);
    } else {
        writeFile(prefab, input.substr(split + kPrefabSplit.size()));
    }
    try {
        engine::SceneDocument doc = engine::parseSceneDocument("Fuzz", 0);
        engine::runGenerators(doc, [](float) {});
        engine::World::current().discardScene(engine::buildScene(doc));
    } catch (const engine::SceneLoadError&) {
        // A bad file is reported and loses nothing: the expected outcome for most inputs.
    }
    engine::Log::clearCapture();
    return 0;
}
