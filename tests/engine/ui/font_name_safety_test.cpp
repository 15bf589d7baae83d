#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/ui/font.h"

namespace engine {
namespace {

// The font setting names a file of the fonts folder; a path out of it falls back to the default
// font with an error rather than reading whatever file it names.
TEST(FontNameSafety, TheFontSettingCannotNameAFileOutsideTheFontsFolder) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ui-font-names-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "fonts");
    Assets::setRoot(dir);
    Log::setStderrEnabled(false);
    const std::filesystem::path defaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    struct Case {
        std::string name;
        std::filesystem::path file;
    };
    const Case cases[] = {
        {"../../../etc/passwd", defaultFont},
        {"/etc/passwd", defaultFont},
        {"sub/../../links.json", defaultFont},
        {"sub/Plain.ttf", dir / "fonts" / "sub" / "Plain.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / "fonts" / "fonts.json") << R"({"regular": ")" << c.name << R"("})";
        FontLibrary::clear();
        Log::clearCapture();
        EXPECT_EQ(FontLibrary::fontFile(FontStyle::Normal), c.file);
        const bool refused = c.file == defaultFont;
        EXPECT_EQ(Log::count("fonts/fonts.json: \"regular\" is \"" + c.name + "\""),
                  refused ? 1u : 0u);
    }
    Log::setStderrEnabled(true);
    Assets::setRoot(SLOPESTER_ASSET_DIR);
    FontLibrary::clear();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
