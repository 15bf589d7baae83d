/*
 * Loads link files with Links::load and checks that entries are judged one by one: a usable entry
 * replaces the built-in link, while a bad or absent one keeps it and logs an error. The fixture
 * gives each test its own temporary directory and an empty log capture, so engineErrors counts
 * only what that test's loading reported. The shipped file must give the built-in links with no
 * errors.
 */
#include "platform/links.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "platform/link_opener.h"

namespace platform {
namespace {

using engine::Log;
namespace fs = std::filesystem;

size_t engineErrors() {
    size_t n = 0;
    for (const auto& e : Log::entries()) {
        // Adds 1 or 0. Both level and prefix must match, so the entry about an unknown link is not
        // counted.
        n += e.level == engine::LogLevel::Error && e.text.starts_with("[engine] ");
    }
    return n;
}

class LinksTest : public ::testing::Test {
protected:
    LinksTest() {
        Log::setStderrEnabled(false);
        Log::clearCapture();
        std::string pattern = (fs::temp_directory_path() / "links-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        dir_ = pattern;
    }
    ~LinksTest() override {
        Log::setStderrEnabled(true);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path write(const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(dir_ / "links.json") << text;
        return dir_ / "links.json";
    }

    fs::path dir_;
};

TEST_F(LinksTest, TheShippedFileLoadsCleanlyAndMatchesTheBuiltInLinks) {
    const Links links = Links::load(fs::path(SLOPESTER_ASSET_DIR) / "links.json");
    EXPECT_EQ(engineErrors(), 0u);
    const Links builtin = Links::builtin();
    for (auto link : {&Links::rate, &Links::moreGames, &Links::donate, &Links::fullVersion,
                      &Links::shareStore}) {
        EXPECT_EQ(links.*link, builtin.*link);
        EXPECT_TRUE(isOpenableLink(links.*link)) << links.*link;
    }
    // Literal values, because the comparison above would still pass if the file and the built-in
    // links changed together.
    EXPECT_EQ(links.rate, "market://details?id=com.slopester.game");
    EXPECT_EQ(links.shareStore, "https://play.google.com/store/apps/details?id=com.slopester.game");
}

TEST_F(LinksTest, BadEntriesAreErrorsAndFallBackOneByOne) {
    const fs::path file = write(R"json({
        "rate": "market://details?id=test.rate",
        "moreGames": "javascript:alert(1)",
        "donate": 7,
        "shareStore": "https://example.com/share",
        "extra": "https://example.com"})json");
    const Links links = Links::load(file);
    const Links builtin = Links::builtin();
    EXPECT_EQ(links.rate, "market://details?id=test.rate");
    EXPECT_EQ(links.shareStore, "https://example.com/share");
    EXPECT_EQ(links.moreGames, builtin.moreGames);
    EXPECT_EQ(links.donate, builtin.donate);
    EXPECT_EQ(links.fullVersion, builtin.fullVersion);
    // One each for the refused scheme, the number and the absent fullVersion; "extra" is logged
    // but adds nothing here.
    EXPECT_EQ(engineErrors(), 3u);
    for (const char* entry : {"\"moreGames\"", "\"donate\"", "\"fullVersion\""}) {
        EXPECT_EQ(Log::count(file.string() + ": " + entry), 1u) << entry;
    }
    EXPECT_EQ(Log::count("unknown link \"extra\""), 1u);
}

TEST_F(LinksTest, AMalformedOrMissingFileKeepsTheBuiltInLinks) {
    // The first file has a usable rate before the stray comma, yet the parse failure must discard
    // it and keep the built-in one.
    const fs::path files[] = {write("{\"rate\": \"market://x\",,}"), dir_ / "absent.json"};
    for (const fs::path& file : files) {
        Log::clearCapture();
        EXPECT_EQ(Links::load(file).rate, Links::builtin().rate);
        EXPECT_EQ(engineErrors(), 1u) << file;
        EXPECT_EQ(Log::count(file.string()), 1u) << "the error names " << file;
    }
}

}  // namespace
}  // namespace platform
