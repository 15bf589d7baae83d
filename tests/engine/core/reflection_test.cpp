/*
 * Reads, writes and calls component members by their text names, with JSON standing for numbers,
 * vectors, colours and object paths. The fixture builds a small object tree and a separate Wiring
 * component, and the tests push table rows through setField or callOp and then compare what
 * getField returns. Refusals take two forms that callers must tell apart: setField returns false
 * for an unknown name but throws FieldError for an unsuitable value, while callOp returns false
 * and fills in an error text. Rows within a table share one component, so what an earlier row
 * wrote is still there unless the loop resets it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core_test_support.h"

namespace engine::core_test {
namespace {

using nlohmann::json;

// Numbers compare within float rounding; everything else exactly.
bool sameJson(const json& a, const json& b) {
    // is_number covers integers and floats alike, so 4 matches 4.0. The tolerance is needed
    // because a value such as 0.1 picks up rounding when it passes through a float field.
    if (a.is_number() && b.is_number()) {
        return std::abs(a.get<double>() - b.get<double>()) < 1e-5;
    }
    // Recursing into the elements carries the tolerance into vectors and colours. A plain == on
    // the arrays would compare their numbers exactly.
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (size_t i = 0; i < a.size(); ++i) {
            if (!sameJson(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

// The object pointers are borrowed: the fixture never deletes them. The paths member is handed to
// setField to turn text such as "/Root/Child" into an object.
class ReflectionTest : public CoreTest {
protected:
    ReflectionTest() {
        root = GameObject::create("Root");
        root->addComponent<Probe>();
        child = GameObject::create("Child", &root->transform());
        hidden = GameObject::create("Hidden", &root->transform());
        // Inactive on purpose, so the "/Root/Hidden" row shows that a path also reaches objects
        // that are switched off.
        hidden->setActive(false);
        wiring = spawn<Wiring>("Wired");
    }
    GameObject* root;
    GameObject* child;
    GameObject* hidden;
    Wiring* wiring;
    WorldPaths paths;
};

TEST_F(ReflectionTest, FieldsAreSetAndReadByNameFromSceneValues) {
    struct Case {
        const char* field;
        json value;
        // Differs from value where storing the value normalises it, as when a colour gains its
        // alpha.
        json readBack;
    };
    // The smallest 32-bit integer must survive the round trip. A colour without alpha reads back
    // with alpha 1, from six hex digits as well as from three numbers. With eight digits the last
    // pair is the alpha: 80 is 128, so 128 / 255, about 0.502.
    const Case cases[] = {
        {"count", 3, 3},
        {"count", -2147483648LL, -2147483648LL},
        {"speed", 2.5, 2.5},
        {"speed", 4, 4.0},
        {"flag", true, true},
        {"label", "Garage", "Garage"},
        {"offset", {1, -2, 3.5}, {1, -2, 3.5}},
        {"tint", "#ff8000", {1.0, 128 / 255.0, 0.0, 1.0}},
        {"tint", "#00FF0080", {0.0, 1.0, 0.0, 128 / 255.0}},
        {"tint", {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3, 1.0}},
        {"target", "/Root/Child", "/Root/Child"},
        {"target", "/Root/Hidden", "/Root/Hidden"},
        {"target", nullptr, nullptr},
        {"probe", "/Root", "/Root"},
        {"items", {"/Root", nullptr, "/Root/Child"}, {"/Root", nullptr, "/Root/Child"}},
        {"enabled", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
        ASSERT_TRUE(setField(*wiring, c.field, c.value, paths));
        auto got = getField(*wiring, c.field);
        ASSERT_TRUE(got.has_value());
        EXPECT_TRUE(sameJson(*got, c.readBack)) << got->dump();
    }
    // The checks from here on use what the table left behind: its last writes to probe and items
    // must stay "/Root" and the three-entry list. fieldTarget yields the component itself, where
    // getField yields a path.
    EXPECT_EQ(wiring->probe.get(), root->getComponent<Probe>());
    EXPECT_EQ(fieldTarget(*wiring, "probe"), root->getComponent<Probe>());
    ASSERT_EQ(wiring->items.size(), 3u);
    EXPECT_EQ(wiring->items[0].get(), root);
    // A null inside the list keeps its place as an empty slot; dropping it would shift Child to
    // index 1.
    EXPECT_FALSE(wiring->items[1]);
    EXPECT_EQ(wiring->items[2].get(), child);
    EXPECT_FALSE(setField(*wiring, "noSuchField", 1, paths));
    EXPECT_FALSE(getField(*wiring, "noSuchField").has_value());
}

TEST_F(ReflectionTest, WrongValuesAreErrorsThatLeaveTheFieldAsItWas) {
    // Known values go in first, so that a failed write which cleared or changed one of these
    // fields would show up against them.
    ASSERT_TRUE(setField(*wiring, "count", 7, paths));
    ASSERT_TRUE(setField(*wiring, "items", {"/Root"}, paths));
    ASSERT_TRUE(setField(*wiring, "target", "/Root", paths));
    ASSERT_TRUE(setField(*wiring, "probe", "/Root", paths));
    struct Case {
        const char* field;
        json value;
        const char* message;
    };
    // 2147483648 is one past the largest 32-bit integer, and 4294967296 is 2^32, which would turn
    // into 0 if its upper bits were cut off. List errors count from zero, so the bad second entry
    // is "item 1".
    const Case cases[] = {
        {"count", 3.5, "expected a 32-bit integer"},
        {"count", "3", "expected a 32-bit integer"},
        {"count", 2147483648LL, "expected a 32-bit integer"},
        {"count", 4294967296ULL, "expected a 32-bit integer"},
        {"speed", "fast", "expected a number"},
        {"flag", 1, "expected true or false"},
        {"label", 5, "expected a text"},
        {"offset", {1, 2}, "[x, y, z]"},
        {"offset", {1, "2", 3}, "[x, y, z]"},
        {"tint", "#ff80", "colour"},
        {"tint", "#gg0000", "colour"},
        {"tint", "ff0000", "colour"},
        {"target", "/Nope", "no object at \"/Nope\""},
        {"target", 3, "object path"},
        {"probe", "/Root/Child", "\"/Root/Child\" has no Probe"},
        {"items", {"/Root", "/Nope"}, "item 1: no object at \"/Nope\""},
        {"items", "/Root", "expected a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
        const json before = *getField(*wiring, c.field);
        try {
            setField(*wiring, c.field, c.value, paths);
            // Reached whenever setField returns, so a quiet false for a bad value fails the test
            // just as true does.
            ADD_FAILURE() << "accepted";
        } catch (const FieldError& e) {
            EXPECT_THAT(e.message, ::testing::HasSubstr(c.message));
        }
        // Exact equality is right here because nothing may have been written. The list row matters
        // most: "/Root" resolves before "/Nope" fails, so storing entries one by one would leave a
        // changed list.
        EXPECT_EQ(*getField(*wiring, c.field), before);
    }
}

TEST_F(ReflectionTest, IntegerFieldRejectsHugeUnsignedNumbers) {
    // These are 2^64 - 1 and 2^64 - 6. Read as signed 64-bit numbers they become -1 and -6, which
    // would pass a range check made after that conversion.
    for (const json& value : {json(18446744073709551615ULL), json(18446744073709551610ULL)}) {
        SCOPED_TRACE(value.dump());
        ASSERT_TRUE(setField(*wiring, "count", 7, paths));
        EXPECT_THROW(setField(*wiring, "count", value, paths), FieldError);
        EXPECT_EQ(wiring->count, 7);
    }
}

TEST_F(ReflectionTest, OperationsConvertTheirArgumentOrReportWhyNot) {
    struct Case {
        const char* op;
        OpArg arg;
        const char* field;  // read back after a successful call
        json expected;      // the field's value, or null when the call must fail
        const char* error = "";
    };
    // Conversion depends on the operation's parameter, not just on the argument: true becomes 1
    // for an integer but is refused for a number, and 2.0f is refused for an integer although it
    // is whole.
    const Case cases[] = {
        {"SetCount", std::string("3"), "count", 3},
        {"SetCount", 7, "count", 7},
        {"SetCount", true, "count", 1},
        {"SetCount", std::string("3.5"), "count", nullptr,
         "SetCount takes an integer, not \"3.5\""},
        {"SetCount", std::string("three"), "count", nullptr, "takes an integer"},
        {"SetCount", 2.0f, "count", nullptr, "takes an integer"},
        {"SetFlag", std::string("true"), "flag", true},
        {"SetFlag", std::string("false"), "flag", false},
        {"SetFlag", 1, "flag", true},
        {"SetFlag", std::string("yes"), "flag", nullptr, "takes true or false"},
        {"SetSpeed", std::string("2.5"), "speed", 2.5},
        {"SetSpeed", 4, "speed", 4.0},
        {"SetSpeed", 0.25f, "speed", 0.25},
        {"SetSpeed", std::string("fast"), "speed", nullptr, "takes a number"},
        {"SetSpeed", std::string("inf"), "speed", nullptr, "takes a number"},
        {"SetSpeed", true, "speed", nullptr, "takes a number"},
        {"SetLabel", 5, "label", "5"},
        {"SetLabel", OpArg{}, "label", ""},
        {"Missing", 1, "count", nullptr, "Wiring has no operation Missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + "(" + argToString(c.arg) + ")");
        // Without this reset a value left by an earlier row could pass for the result of the
        // current one.
        wiring->count = 0;
        wiring->flag = false;
        wiring->speed = 0.0f;
        wiring->label = "old";
        // The row for the missing operation names count merely so that there is a field to read
        // here.
        const json before = *getField(*wiring, c.field);
        std::string error;
        const bool ok = callOp(*wiring, c.op, c.arg, &error);
        if (c.expected.is_null()) {
            EXPECT_FALSE(ok);
            EXPECT_THAT(error, ::testing::HasSubstr(c.error));
            EXPECT_EQ(*getField(*wiring, c.field), before);
        } else {
            EXPECT_TRUE(ok) << error;
            EXPECT_TRUE(sameJson(*getField(*wiring, c.field), c.expected));
        }
    }
    std::string error;
    // Ping runs even though it is handed a text it has no use for, so a surplus argument is no
    // error.
    EXPECT_TRUE(callOp(*wiring, "Ping", std::string("ignored"), &error));
    EXPECT_EQ(wiring->pings, 1);
}

TEST_F(ReflectionTest, PropertyValuesGoThroughTheComponentsSetter) {
    Slider* slider = GameObject::create("Slider")->addComponent<Slider>();
    std::vector<float> changes;
    const auto changed = slider->onValueChanged.subscribe([&](float v) { changes.push_back(v); });
    struct Case {
        std::vector<std::pair<std::string, json>> fields;  // applied in the order listed
        float value;
    };
    // The rows build on each other. The maximum of 10 set in the first row cuts 12 down to 10, -3
    // is raised to 0, and once wholeNumbers is on 6.6 rounds to 7. Within a row maxValue and
    // wholeNumbers come before value, so that they already apply to it.
    const Case cases[] = {
        {{{"maxValue", 10}, {"value", 12}}, 10.0f},
        {{{"value", -3}}, 0.0f},
        {{{"value", 4.25}}, 4.25f},
        {{{"wholeNumbers", true}, {"value", 6.6}}, 7.0f},
        {{{"value", 7}}, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.back().first + " = " + c.fields.back().second.dump());
        for (const auto& [name, value] : c.fields) {
            ASSERT_TRUE(setField(*slider, name, value, paths));
        }
        EXPECT_FLOAT_EQ(slider->value(), c.value);
        EXPECT_TRUE(sameJson(*getField(*slider, "value"), c.value));
    }
    // Five rows give four events, because the last one writes 7 over 7. The absence of a 4 shows
    // that switching wholeNumbers on did not report a rounded 4.25.
    EXPECT_THAT(changes, ::testing::ElementsAre(10.0f, 0.0f, 4.25f, 7.0f));
}

}  // namespace
}  // namespace engine::core_test
