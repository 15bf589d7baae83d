/*
 * Maps members of a parsed JSON object onto optional variables owned by the caller. Each field()
 * call stores a name with a typed pointer, and read() empties the targets, parses the text, then
 * visits each pointer so that the matching assign() overload checks the type and stores the value.
 * An assign() that refuses a value returns the wanted type as words, which read() turns into a
 * note. In strict mode those notes become the error.
 */
#include "platform/json_record.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/scene_document.h"

namespace platform {
namespace {

using nlohmann::json;

// Stores `value` in `out` when it has the field's type; otherwise returns what was expected.
const char* assign(const json& value, std::optional<std::string>* out) {
    if (!value.is_string()) {
        return "a string";
    }
    *out = value.get<std::string>();
    return nullptr;
}

// The parser keeps non-negative integers as unsigned and negative ones as signed, so each kind has
// its own range check. 2147483648 fails the first test and, being unsigned, cannot enter the
// second; -5 passes through the second.
const char* assign(const json& value, std::optional<int>* out) {
    // Integers only: 2.5 or a number past int's range is not silently cut to fit.
    if (value.is_number_unsigned() && value.get<uint64_t>() <= std::numeric_limits<int>::max()) {
        *out = static_cast<int>(value.get<uint64_t>());
    } else if (value.is_number_integer() && !value.is_number_unsigned() &&
               value.get<int64_t>() >= std::numeric_limits<int>::min() &&
               value.get<int64_t>() <= std::numeric_limits<int>::max()) {
        *out = static_cast<int>(value.get<int64_t>());
    } else {
        return "an integer";
    }
    return nullptr;
}

// Whole numbers count too, so 3 is stored as 3.0.
const char* assign(const json& value, std::optional<double>* out) {
    if (!value.is_number()) {
        return "a number";
    }
    *out = value.get<double>();
    return nullptr;
}

const char* assign(const json& value, std::optional<bool>* out) {
    if (!value.is_boolean()) {
        return "true or false";
    }
    *out = value.get<bool>();
    return nullptr;
}

// The value as a note shows it, cut short so a huge member cannot flood the log.
std::string shortDump(const json& value) {
    std::string text = value.dump();
    // 60 characters stay whole; 61 become 57 plus three dots, 60 again.
    if (text.size() > 60) {
        text.resize(57);
        text += "...";
    }
    return text;
}

}  // namespace

// Only the address of `out` is kept, so the variable must stay alive and in place for as long as
// read() may be called.
JsonRecord& JsonRecord::field(std::string name, std::optional<std::string>& out) {
    fields_.push_back({std::move(name), &out});
    return *this;
}

JsonRecord& JsonRecord::field(std::string name, std::optional<int>& out) {
    fields_.push_back({std::move(name), &out});
    return *this;
}

JsonRecord& JsonRecord::field(std::string name, std::optional<double>& out) {
    fields_.push_back({std::move(name), &out});
    return *this;
}

JsonRecord& JsonRecord::field(std::string name, std::optional<bool>& out) {
    fields_.push_back({std::move(name), &out});
    return *this;
}

JsonRecord& JsonRecord::strictTypes() {
    strict_ = true;
    return *this;
}

void JsonRecord::clearFields() {
    for (Field& f : fields_) {
        std::visit([](auto* out) { out->reset(); }, f.target);
    }
}

bool JsonRecord::read(std::string_view text) {
    error_.clear();
    notes_.clear();
    clearFields();
    if (engine::jsonNestingPastLimit(text)) {
        error_ = "JSON parse error: nested deeper than " + std::to_string(engine::kMaxJsonNesting) +
                 " levels";
        return false;
    }
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        // Not only syntax: a number too large for any JSON type is refused by the parser too.
        error_ = std::string("JSON parse error: ") + e.what();
        return false;
    }
    if (!root.is_object()) {
        error_ = "not a JSON object";
        return false;
    }
    for (Field& f : fields_) {
        const auto it = root.find(f.name);
        // Under strict types a null goes on to assign(), where every overload refuses it.
        if (it == root.end() || (it->is_null() && !strict_)) {
            continue;
        }
        const char* expected = std::visit([&](auto* out) { return assign(*it, out); }, f.target);
        if (expected != nullptr) {
            notes_.push_back("\"" + f.name + "\" is " + shortDump(*it) + ", expected " + expected);
        }
    }
    if (strict_ && !notes_.empty()) {
        for (const std::string& note : notes_) {
            // `error_` is still empty here, since earlier failures have returned, so the first
            // note gets no separator: notes A and B give "A; B".
            error_ += (error_.empty() ? "" : "; ") + note;
        }
        // Members of the right type were already stored by the loop above, so they are emptied
        // again.
        clearFields();
        return false;
    }
    return true;
}

}  // namespace platform
