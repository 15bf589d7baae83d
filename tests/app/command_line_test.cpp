/*
 * Feeds argument lists to the parser and checks the options it fills in or the error text it
 * returns. An empty error means success, so the tests look at that text rather than expecting an
 * exception.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, ReadsEveryOption) {
    auto r = app::parseCommandLine({"--headless", "--width",          "1344",   "--height",
                                    "756",        "--frames",         "400",    "--fixed-dt",
                                    "0.02",       "--data-dir",       "d",      "--script",
                                    "s.txt",      "--screenshot-dir", "shots",  "--log",
                                    "l.txt",      "--scene",          "Splash", "--ads",
                                    "a.json",     "--render",         "null",   "--fullscreen"});
    // Checked first and fatally, because the optional values below are dereferenced and would be
    // empty if parsing had stopped early.
    ASSERT_EQ(r.error, "");
    const app::CommandLine& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(*o.width, 1344);
    EXPECT_EQ(*o.height, 756);
    EXPECT_EQ(*o.frames, 400);
    EXPECT_DOUBLE_EQ(*o.fixedDt, 0.02);
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.screenshotDir, "shots");
    EXPECT_EQ(o.logFile, "l.txt");
    EXPECT_EQ(o.scene, "Splash");
    EXPECT_EQ(o.adsFile, "a.json");
    EXPECT_EQ(o.render, "null");
    EXPECT_TRUE(o.fullscreen);
    EXPECT_FALSE(app::parseCommandLine({}).options.fullscreen);
}

TEST(CommandLine, RejectsBadArguments) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // Numbers must be whole and in range: "12x" fails on its tail and a width of 0 fails even with
    // a height beside it. "nan" needs its own care, since a plain `<= 0` test is false for it. An
    // empty value counts as a missing one.
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--width", "0", "--height", "10"}, "--width"},
        {{"--width", "640"}, "go together"},
        {{"--fixed-dt", "0"}, "--fixed-dt"},
        {{"--fixed-dt", "nan"}, "--fixed-dt"},
        {{"--render", "vulkan"}, "gl or null"},
        {{"--log", ""}, "--log needs a value"},
        {{"headless"}, "unknown option"},
    };
    for (const Case& c : cases) {
        auto r = app::parseCommandLine(c.args);
        // An accepted list fails here too, since an empty error contains none of these texts.
        EXPECT_NE(r.error.find(c.mentions), std::string::npos)
            << "args[0]=" << c.args[0] << " error=" << r.error;
    }
}

TEST(CommandLine, HelpAndVersionNeedNothingElse) {
    EXPECT_TRUE(app::parseCommandLine({"--help"}).options.help);
    EXPECT_TRUE(app::parseCommandLine({"--version"}).options.version);
    EXPECT_NE(app::usageText().find("--render gl|null"), std::string::npos);
}

}  // namespace
