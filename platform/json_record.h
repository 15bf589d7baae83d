#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// Fills a record's optional fields from the members of a JSON object with the same exact names,
// as a service's reply is read:
//   JsonRecord r;
//   r.field("bannerId", config.bannerId).field("interval", config.interval);
//   if (!r.read(request->text())) Log::warning(r.error());
// A missing member (or a null) leaves its field empty, unknown members are ignored, and a member
// of the wrong type leaves its field empty and is noted; after strictTypes() it fails the read.
class JsonRecord {
public:
    JsonRecord& field(std::string name, std::optional<std::string>& out);
    JsonRecord& field(std::string name, std::optional<int>& out);
    JsonRecord& field(std::string name, std::optional<double>& out);
    JsonRecord& field(std::string name, std::optional<bool>& out);

    // A member of the wrong type, null included, fails the whole read instead of being noted,
    // for documents where a half-read record would be taken as a good one.
    JsonRecord& strictTypes();

    // Empties every field, then fills them from `text`. False when `text` is not a JSON object;
    // error() then says why and every field stays empty.
    bool read(std::string_view text);

    // "JSON parse error: ...", "not a JSON object" or, with strictTypes(), the wrong members'
    // notes joined by "; "; empty after a good read.
    const std::string& error() const { return error_; }
    // One line per member of the wrong type, such as `"interval" is "soon", expected an integer`.
    const std::vector<std::string>& notes() const { return notes_; }

private:
    void clearFields();

    using Target = std::variant<std::optional<std::string>*, std::optional<int>*,
                                std::optional<double>*, std::optional<bool>*>;
    struct Field {
        std::string name;
        Target target;
    };

    std::vector<Field> fields_;
    bool strict_ = false;
    std::string error_;
    std::vector<std::string> notes_;
};

}  // namespace platform
