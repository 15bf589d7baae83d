/*
 * Parses each .shader file in the asset directory, then asks the device to compile every pass of
 * every parsed shader under every mix of that shader's keywords. The parsed shaders sit in a map
 * keyed by the name a shader declares, not by its file name, and the test looks them up by that
 * name. A program is destroyed as soon as its handle has been checked, so the whole library is
 * never held on the device at once.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/assets.h"
#include "engine/render/assets/shader.h"
#include "tests/engine/render/gl/gl_test_support.h"

namespace engine::test {
namespace {

std::map<std::string, std::shared_ptr<Shader>> parseLibrary() {
    Assets::setRoot(SLOPESTER_ASSET_DIR);
    std::map<std::string, std::shared_ptr<Shader>> shaders;
    for (const auto& entry : std::filesystem::directory_iterator(Assets::root() / "shaders")) {
        if (entry.path().extension() != ".shader") {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        std::string file = entry.path().filename().string();
        auto shader = Shader::parse(text.str(), file, &error);
        // A file that fails to parse is reported here and left out of the map, so the remaining
        // files are still tried.
        EXPECT_NE(shader, nullptr) << error;
        if (shader) {
            shaders[shader->name()] = shader;
        }
    }
    return shaders;
}

TEST_F(GlDeviceTest, EveryShaderPassCompilesInEveryKeywordVariant) {
    auto shaders = parseLibrary();
    for (const char* name :
         {"Standard", "Unlit/Texture", "Unlit/Color", "Transparent/Diffuse", "Skybox/Procedural",
          "Terrain/Splat", "UI/Default", "Hidden/Blit", "Hidden/ShadowDepth"}) {
        EXPECT_TRUE(shaders.contains(name)) << name;
    }
    int compiled = 0;
    for (const auto& [name, shader] : shaders) {
        const auto& keywords = shader->keywords();
        // Each keyword doubles the work: five already mean 2^5 = 32 programs for every pass.
        ASSERT_LE(keywords.size(), 5u) << name << ": too many keywords to try every mix";
        for (int pass = 0; pass < static_cast<int>(shader->passes().size()); ++pass) {
            // Bit k of the mask switches keywords[k] on. With two keywords, masks 0 to 3 give
            // none, the first, the second and both; with no keywords the loop still runs once, for
            // mask 0.
            for (unsigned mask = 0; mask < (1u << keywords.size()); ++mask) {
                std::set<std::string, std::less<>> enabled;
                for (size_t k = 0; k < keywords.size(); ++k) {
                    if ((mask & (1u << k)) != 0) {
                        enabled.insert(keywords[k]);
                    }
                }
                ProgramSource source = shader->variantSource(pass, enabled);
                std::string error;
                GpuHandle program = device().createProgram(source, &error);
                EXPECT_NE(program, 0u) << source.label << "\n" << error;
                device().destroyProgram(program);
                ++compiled;
            }
        }
    }
    // A floor on the count, so that loops which ran only a few times cannot pass.
    EXPECT_GT(compiled, 20);
    // Opaque surfaces cast: the shadow pass draws them with their ShadowCaster pass.
    for (const char* caster : {"Standard", "Unlit/Texture", "Unlit/Color", "Terrain/Splat"}) {
        EXPECT_TRUE(shaders[caster]->castsShadows()) << caster;
    }
    EXPECT_EQ(shaders["Transparent/Diffuse"]->renderQueue(), 3000);
}

}  // namespace
}  // namespace engine::test
