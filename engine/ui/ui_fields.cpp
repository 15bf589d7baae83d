/*
 * Converts interface enumerations and bindings between JSON scene data and C++ values. Reading a
 * binding checks its keys, then target, type, operation and argument, and throws at the first
 * failure. The output is assigned at the very end, so a failed read leaves it as it was. Writing
 * uses the same keys and leaves out an absent argument.
 */
#include "engine/ui/ui_fields.h"

#include <limits>

namespace engine {

namespace detail {

// Returns a position in the list: for the text anchors both "MiddleCenter" and 4 give 4. Names
// must match exactly, case included; an unknown name or a number outside the list ends in the
// error that lists the valid names.
int readEnumName(const nlohmann::json& v, const char* const* names, size_t count) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        for (size_t i = 0; i < count; ++i) {
            if (s == names[i]) {
                return static_cast<int>(i);
            }
        }
    } else if (v.is_number_integer() && v.get<int64_t>() >= 0 &&
               v.get<int64_t>() < static_cast<int64_t>(count)) {
        return static_cast<int>(v.get<int64_t>());
    }
    std::string expected = "one of";
    for (size_t i = 0; i < count; ++i) {
        expected += std::string(i == 0 ? " \"" : ", \"") + names[i] + "\"";
    }
    fieldTypeError(expected.c_str(), v);
}

}  // namespace detail

namespace {

// An empty text counts as missing, so type and op are never blank once a binding has been read.
std::string requiredText(const nlohmann::json& v, const char* key) {
    auto it = v.find(key);
    if (it == v.end() || !it->is_string() || it->get<std::string>().empty()) {
        throw FieldError{std::string("a binding needs \"") + key + "\" as a text"};
    }
    return it->get<std::string>();
}

OpArg readArgument(const nlohmann::json& v) {
    if (v.is_boolean()) {
        return v.get<bool>();
    }
    if (v.is_number_integer()) {
        // Integers are not turned into floats when they do not fit an int: 3000000000 ends in the
        // error below, while 3000000000.0 is read as a float.
        const auto i = v.get<int64_t>();
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) {
            return static_cast<int>(i);
        }
    } else if (v.is_number_float()) {
        return v.get<float>();
    } else if (v.is_string()) {
        return v.get<std::string>();
    }
    detail::fieldTypeError("\"arg\" as a number, true or false, or a text", v);
}

}  // namespace

void FieldTraits<UiBinding>::read(const nlohmann::json& v, UiBinding& out,
                                  const FieldContext& ctx) {
    if (!v.is_object()) {
        detail::fieldTypeError("a binding {\"target\", \"type\", \"op\", \"arg\"}", v);
    }
    // A misspelt key such as "args" is an error here; ignored, it would leave a binding that
    // quietly passes the control's value instead.
    for (const auto& [key, value] : v.items()) {
        if (key != "target" && key != "type" && key != "op" && key != "arg") {
            throw FieldError{"unknown binding field \"" + key + "\""};
        }
    }
    if (!v.contains("target")) {
        throw FieldError{"a binding needs \"target\", the path of the object to call"};
    }
    UiBinding b;
    GameObject* target = detail::resolveObjectPath(v["target"], ctx);
    b.target = target;
    b.type = requiredText(v, "type");
    b.op = requiredText(v, "op");
    // A null "arg" counts as none: the argument stays empty and the control's own value is passed
    // at the call.
    if (auto arg = v.find("arg"); arg != v.end() && !arg->is_null()) {
        b.argument = readArgument(*arg);
    }
    // Checked now so a mistyped name is a load error, not a silent button.
    Component* c = nullptr;
    // Takes the first component of the type, the same choice invokeBindings makes.
    for (const auto& comp : target->components()) {
        if (comp->typeName() == b.type) {
            c = comp.get();
            break;
        }
    }
    if (c == nullptr) {
        throw FieldError{"\"" + v["target"].get<std::string>() + "\" has no " + b.type};
    }
    std::optional<BoundOp> op = findOp(*c, b.op);
    if (!op) {
        throw FieldError{b.type + " has no operation " + b.op};
    }
    // Only a fixed argument can be checked now, as the control's value is known only when it is
    // used. The conversion serves as a test; its result is not kept.
    if (!std::holds_alternative<std::monostate>(b.argument) && !convertArg(b.argument, op->kind)) {
        throw FieldError{b.type + "." + b.op + " takes " + argKindName(op->kind) + ", not " +
                         argToString(b.argument)};
    }
    out = std::move(b);
}

void FieldTraits<UiBinding>::write(const UiBinding& f, nlohmann::json& out) {
    out = nlohmann::json::object();
    if (const GameObject* go = f.target.get()) {
        out["target"] = objectPath(*go);
    } else {
        out["target"] = nullptr;
    }
    out["type"] = f.type;
    out["op"] = f.op;
    // One overload for each kind of argument, so an int is written as an integer and a float as a
    // float, and each reads back as the same kind. The empty one writes no key.
    struct Visitor {
        nlohmann::json& out;
        void operator()(std::monostate) const {}
        void operator()(int i) const { out["arg"] = i; }
        void operator()(float x) const { out["arg"] = x; }
        void operator()(bool b) const { out["arg"] = b; }
        void operator()(const std::string& s) const { out["arg"] = s; }
    };
    std::visit(Visitor{out}, f.argument);
}

}  // namespace engine
