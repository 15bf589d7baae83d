/*
 * Finds a component's fields, properties and operations by name and converts loosely typed values
 * to what they take. A lookup builds a small Reflector, hands it to the component's reflect(), and
 * reads what the visitor captured; nothing is cached, so each lookup walks the component's list
 * again. callOp() chains findOp(), convertArg() and the bound call. An unknown name comes back as
 * false, nullopt or null, while a malformed JSON value is thrown as FieldError for the caller to
 * add the place to.
 */
#include "engine/core/reflection.h"

#include <charconv>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/field_traits.h"
#include "engine/core/transform.h"

namespace engine {

// A context without assets can leave this as it is: each request then gets null. One that has
// assets overrides it.
std::shared_ptr<void> FieldContext::findAsset(std::string_view, std::string_view,
                                              std::type_index) const {
    return nullptr;
}

const char* argKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
            return "no argument";
        case ArgKind::Int:
            return "an integer";
        case ArgKind::Float:
            return "a number";
        case ArgKind::Bool:
            return "true or false";
        case ArgKind::String:
            return "a text";
    }
    return "?";
}

std::string argToString(const OpArg& arg) {
    struct Visitor {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const {
            // The JSON library holds the float as a double and writes the shortest text for that:
            // 2.0f gives "2.0", but 0.1f gives "0.10000000149011612". A non-finite value gives
            // "null".
            nlohmann::json j = f;
            return j.dump();
        }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, arg);
}

namespace {

std::optional<int> parseInt(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed: "12" gives 12, while "12px", " 12", "+12", an empty text
    // and a number too large for int give nothing.
    if (ec != std::errc{} || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return v;
}

std::optional<float> parseFloat(std::string_view s) {
    float v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars accepts "inf" and "nan" without an error, so finiteness is tested separately.
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

}  // namespace

// A returned argument holds the variant alternative that the kind names. The wrappers made by
// Reflector::op() depend on this, since their std::get throws on any other alternative. Lossy
// conversions are refused: a float, or the text "2.0", does not become an Int, though an int does
// become a Float.
std::optional<OpArg> convertArg(const OpArg& arg, ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
            // A control may carry an argument the operation ignores.
            return OpArg{};
        case ArgKind::Int:
            if (auto* i = std::get_if<int>(&arg)) {
                return OpArg{*i};
            }
            if (auto* b = std::get_if<bool>(&arg)) {
                return OpArg{*b ? 1 : 0};
            }
            if (auto* s = std::get_if<std::string>(&arg)) {
                if (auto v = parseInt(*s)) {
                    return OpArg{*v};
                }
            }
            return std::nullopt;
        case ArgKind::Float:
            if (auto* f = std::get_if<float>(&arg)) {
                return OpArg{*f};
            }
            if (auto* i = std::get_if<int>(&arg)) {
                return OpArg{static_cast<float>(*i)};
            }
            if (auto* s = std::get_if<std::string>(&arg)) {
                if (auto v = parseFloat(*s)) {
                    return OpArg{*v};
                }
            }
            return std::nullopt;
        case ArgKind::Bool:
            if (auto* b = std::get_if<bool>(&arg)) {
                return OpArg{*b};
            }
            if (auto* i = std::get_if<int>(&arg)) {
                return OpArg{*i != 0};
            }
            // Text must match exactly: "1" and "True" are refused, although the integer 1 is taken
            // as true.
            if (auto* s = std::get_if<std::string>(&arg)) {
                if (*s == "true") {
                    return OpArg{true};
                }
                if (*s == "false") {
                    return OpArg{false};
                }
            }
            return std::nullopt;
        case ArgKind::String:
            if (std::holds_alternative<std::monostate>(arg)) {
                return OpArg{std::string()};
            }
            return OpArg{argToString(arg)};
    }
    return std::nullopt;
}

namespace {

// Captures one member by name, either as a raw pointer with its ops or as a property's accessors;
// the first match wins. Call read() and write() only when found() is true, because otherwise ops
// is null. The name is a view and ptr points into the component, so both must outlive the finder.
class FieldFinder : public Reflector {
public:
    FieldFinder(Component& c, std::string_view name) : Reflector(&c), name_(name) {}
    void* ptr = nullptr;
    const FieldOps* ops = nullptr;
    std::optional<PropertyAccess> property;

    bool found() const { return ptr != nullptr || property.has_value(); }
    void read(const nlohmann::json& value, const FieldContext& ctx) const {
        if (property) {
            property->read(value, ctx);
        } else {
            ops->read(value, ptr, ctx);
        }
    }
    nlohmann::json write() const {
        nlohmann::json out;
        if (property) {
            property->write(out);
        } else {
            ops->write(ptr, out);
        }
        return out;
    }

protected:
    void onField(std::string_view name, void* p, const FieldOps& o) override {
        if (!found() && name == name_) {
            ptr = p;
            ops = &o;
        }
    }
    void onProperty(std::string_view name, const PropertyAccess& access) override {
        if (!found() && name == name_) {
            // Copied so that the accessors remain usable after reflect() has returned.
            property = access;
        }
    }

private:
    std::string_view name_;
};

// Collects fields and properties in one list, in the order reflect() reports them. The scene
// builder sets fields in that order, so reordering a type's reflect() changes the order its values
// are applied.
class NameLister : public Reflector {
public:
    explicit NameLister(Component& c) : Reflector(&c) {}
    std::vector<std::string> fields;
    std::vector<std::string> ops;

protected:
    void onField(std::string_view name, void*, const FieldOps&) override {
        fields.emplace_back(name);
    }
    void onProperty(std::string_view name, const PropertyAccess&) override {
        fields.emplace_back(name);
    }
    void onOp(std::string_view name, ArgKind, const std::function<void(const OpArg&)>&) override {
        ops.emplace_back(name);
    }
};

class OpFinder : public Reflector {
public:
    OpFinder(Component& c, std::string_view name) : Reflector(&c), name_(name) {}
    std::optional<BoundOp> found;

protected:
    void onOp(std::string_view name, ArgKind kind,
              const std::function<void(const OpArg&)>& call) override {
        if (!found && name == name_) {
            found = BoundOp{kind, call};
        }
    }

private:
    std::string_view name_;
};

}  // namespace

// False means that the name is unknown; a value of the wrong shape leaves by exception from the
// read instead.
bool setField(Component& c, std::string_view name, const nlohmann::json& value,
              const FieldContext& ctx) {
    // Answered here rather than by reflection, so hasField() and fieldNames() don't report
    // "enabled" unless the type lists it itself. For a component that is not a Behaviour it counts
    // as an unknown field.
    if (name == "enabled") {
        auto* b = dynamic_cast<Behaviour*>(&c);
        if (b == nullptr) {
            return false;
        }
        bool on = true;
        FieldTraits<bool>::read(value, on, ctx);
        b->setEnabled(on);
        return true;
    }
    FieldFinder finder(c, name);
    c.reflect(finder);
    if (!finder.found()) {
        return false;
    }
    finder.read(value, ctx);
    return true;
}

bool hasField(Component& c, std::string_view name) {
    FieldFinder finder(c, name);
    c.reflect(finder);
    return finder.found();
}

std::optional<nlohmann::json> getField(Component& c, std::string_view name) {
    if (name == "enabled") {
        if (auto* b = dynamic_cast<Behaviour*>(&c)) {
            return nlohmann::json(b->enabled());
        }
    }
    FieldFinder finder(c, name);
    c.reflect(finder);
    if (!finder.found()) {
        return std::nullopt;
    }
    return finder.write();
}

// Null covers an unknown name, a reference that is unset, and a property, which has accessors but
// no field pointer to hand to target().
Object* fieldTarget(Component& c, std::string_view name) {
    FieldFinder finder(c, name);
    c.reflect(finder);
    return finder.ptr == nullptr ? nullptr : finder.ops->target(finder.ptr);
}

std::vector<std::string> fieldNames(Component& c) {
    NameLister lister(c);
    c.reflect(lister);
    return lister.fields;
}

std::vector<std::string> opNames(Component& c) {
    NameLister lister(c);
    c.reflect(lister);
    return lister.ops;
}

// The returned call holds a plain pointer to the component, so it must not be run after the
// component is freed.
std::optional<BoundOp> findOp(Component& c, std::string_view name) {
    OpFinder finder(c, name);
    c.reflect(finder);
    return finder.found;
}

// On failure nothing is called, and the reason is written only if error is not null. Passing "abc"
// to an operation that takes an int ends with: takes an integer, not "abc".
bool callOp(Component& c, std::string_view name, const OpArg& arg, std::string* error) {
    std::optional<BoundOp> op = findOp(c, name);
    if (!op) {
        if (error != nullptr) {
            *error = std::string(c.typeName()) + " has no operation " + std::string(name);
        }
        return false;
    }
    std::optional<OpArg> converted = convertArg(arg, op->kind);
    if (!converted) {
        if (error != nullptr) {
            *error = std::string(c.typeName()) + "." + std::string(name) + " takes " +
                     argKindName(op->kind) + ", not \"" + argToString(arg) + "\"";
        }
        return false;
    }
    op->call(*converted);
    return true;
}

namespace detail {

// Never returns. Callers such as readFloats() go on to index the value on the strength of that.
void fieldTypeError(const char* expected, const nlohmann::json& got) {
    throw FieldError{std::string("expected ") + expected + ", found " + got.dump()};
}

// The length must be exactly n, so [1, 2] and [1, 2, 3, 4] both fail for n = 3, as does a single
// non-number element. The error quotes the whole value, not the element.
std::vector<float> readFloats(const nlohmann::json& v, size_t n, const char* what) {
    if (!v.is_array() || v.size() != n) {
        fieldTypeError(what, v);
    }
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) {
            fieldTypeError(what, v);
        }
        out[i] = v[i].get<float>();
    }
    return out;
}

GameObject* resolveObjectPath(const nlohmann::json& v, const FieldContext& ctx) {
    if (!v.is_string()) {
        fieldTypeError("an object path such as \"/Canvas/Panel\"", v);
    }
    const std::string path = v.get<std::string>();
    GameObject* go = ctx.findObject(path);
    if (go == nullptr) {
        throw FieldError{"no object at \"" + path + "\""};
    }
    return go;
}

}  // namespace detail

// Lengths 7 and 9 count the '#'. "#ff8000" parses to 0xff8000, is shifted to 0xff8000ff to add
// full alpha, and gives {1, 0.502, 0, 1}. Arrays are taken as they are, without clamping; three
// numbers get alpha 1, and anything else must pass as four.
void FieldTraits<Color>::read(const nlohmann::json& v, Color& out, const FieldContext&) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            unsigned value = 0;
            auto [end, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), value, 16);
            if (ec == std::errc{} && end == s.data() + s.size()) {
                if (s.size() == 7) {
                    value = (value << 8) | 0xffu;
                }
                out = {((value >> 24) & 0xff) / 255.0f, ((value >> 16) & 0xff) / 255.0f,
                       ((value >> 8) & 0xff) / 255.0f, (value & 0xff) / 255.0f};
                return;
            }
        }
        detail::fieldTypeError("a colour \"#rrggbb\" or [r, g, b, a]", v);
    }
    if (v.is_array() && v.size() == 3) {
        auto f = detail::readFloats(v, 3, "[r, g, b]");
        out = {f[0], f[1], f[2], 1.0f};
        return;
    }
    auto f = detail::readFloats(v, 4, "[r, g, b, a]");
    out = {f[0], f[1], f[2], f[3]};
}

// Climbs from the object to its root, putting each name in front: Panel under Canvas gives
// "/Panel", then "/Canvas/Panel". This is the "/A/B" form that FieldContext::findObject() takes.
std::string objectPath(const GameObject& go) {
    std::string path;
    for (const Transform* t = &go.transform(); t != nullptr; t = t->parent()) {
        path = "/" + t->gameObject().name() + path;
    }
    return path;
}

}  // namespace engine
