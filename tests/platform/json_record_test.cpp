/*
 * Reads a table of JSON texts through a JsonRecord bound to the members of a Banner, then compares
 * the bound values, the error text and the notes with what the row expects. A new record and a
 * Banner full of stale values are made for each row, so no row depends on another. Some texts are
 * read, perhaps with notes about values of the wrong type; the others fail as a whole, with an
 * error and no notes.
 */
#include "platform/json_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform {
namespace {

// A reply the way an ad-config service might send it.
struct Banner {
    // Optional, so that an empty member can be told apart from a real empty string, 0 or false.
    std::optional<std::string> bannerId;
    std::optional<int> interval;
    std::optional<double> scale;
    std::optional<bool> enabled;

    bool operator==(const Banner&) const = default;
};

TEST(JsonRecordTest, FillsFieldsByExactMemberName) {
    // A member nested this deep used to overflow the stack while its note printed it.
    const std::string deep =
        R"({"bannerId":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // 255 arrays inside the object make 256 levels, which must still be read. An array is no
    // string, so bannerId ends up empty with one note.
    const std::string limit =
        R"({"bannerId":)" + std::string(255, '[') + std::string(255, ']') + "}";
    struct Case {
        const char* name;
        // Not owned: the two nesting rows point into deep and limit, which must outlive the table.
        const char* text;
        Banner expected;
        const char* errorStart;  // null: the text is read
        size_t notes;
        // Null: no note text is compared, though notes may still be counted, as in the row at the
        // nesting limit.
        const char* firstNote;
    };
    const Case cases[] = {
        {"every member",
         R"({"bannerId":"b-1","interval":30,"scale":0.5,"enabled":true})",
         {"b-1", 30, 0.5, true},
         nullptr,
         0,
         nullptr},
        {"missing members stay empty",
         R"({"bannerId":"b-1"})",
         {"b-1", std::nullopt, std::nullopt, std::nullopt},
         nullptr,
         0,
         nullptr},
        {"unknown members and other cases are ignored",
         R"({"BannerId":"x","bannerid":"y","bannerId":"b-2","more":{"a":[1,2]}})",
         {"b-2", std::nullopt, std::nullopt, std::nullopt},
         nullptr,
         0,
         nullptr},
        {"integers fill number fields",
         R"({"interval":-5,"scale":2})",
         {std::nullopt, -5, 2.0, std::nullopt},
         nullptr,
         0,
         nullptr},
        {"null reads as missing",
         R"({"bannerId":null,"enabled":false})",
         {std::nullopt, std::nullopt, std::nullopt, false},
         nullptr,
         0,
         nullptr},
        {"wrong types stay empty and are noted",
         R"({"bannerId":7,"interval":2.5,"scale":"big","enabled":1})",
         {},
         nullptr,
         4,
         R"("bannerId" is 7, expected a string)"},
        {"an integer past int's range is noted",
         R"({"interval":3000000000})",
         {},
         nullptr,
         1,
         R"("interval" is 3000000000, expected an integer)"},
        {"an array body", "[1,2]", {}, "not a JSON object", 0, nullptr},
        {"a string body", R"("bannerId")", {}, "not a JSON object", 0, nullptr},
        {"garbage", R"({"bannerId": b-1})", {}, "JSON parse error: ", 0, nullptr},
        {"an empty body", "", {}, "JSON parse error: ", 0, nullptr},
        {"a number past every JSON type",
         R"({"interval":1E400})",
         {},
         "JSON parse error: ",
         0,
         nullptr},
        {"nesting past the limit", deep.c_str(), {}, "JSON parse error: nested deeper", 0, nullptr},
        {"nesting at the limit", limit.c_str(), {}, nullptr, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stale values from an earlier read must not survive this one.
        Banner banner{"stale", 1, 1.0, true};
        JsonRecord record;
        // Binding must come before read, which writes its results straight into these members.
        record.field("bannerId", banner.bannerId)
            .field("interval", banner.interval)
            .field("scale", banner.scale)
            .field("enabled", banner.enabled);
        const bool read = record.read(c.text);
        EXPECT_EQ(read, c.errorStart == nullptr);
        if (c.errorStart == nullptr) {
            EXPECT_EQ(record.error(), "");
        } else {
            EXPECT_TRUE(record.error().starts_with(c.errorStart)) << record.error();
        }
        // Checked after failed reads too: their rows expect {}, so a failure must also clear the
        // four stale values.
        EXPECT_EQ(banner, c.expected);
        // Has to stop the test on a mismatch, because front() below is undefined on an empty list.
        ASSERT_EQ(record.notes().size(), c.notes);
        if (c.firstNote != nullptr) {
            EXPECT_EQ(record.notes().front(), c.firstNote);
        }
    }
}

}  // namespace
}  // namespace platform
