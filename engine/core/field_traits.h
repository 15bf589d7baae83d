/*
 * Turns typed C++ fields into JSON and back, with one FieldTraits specialisation per supported
 * type. Each read checks the JSON kind before it assigns, and composite types such as enums and
 * lists delegate to the traits of a simpler type. fieldOpsFor wraps a type's traits in functions
 * that take untyped pointers, while Reflector::property routes the same traits through a getter
 * and a setter. References are stored as text and resolved through the FieldContext passed along
 * with each read.
 */
#pragma once

// How each field type reads from and writes to scene data. A component's .cpp includes this for
// its reflect(); new field types add a FieldTraits specialisation.
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflection.h"
#include "engine/math/math.h"

namespace engine {

// Declared without a body, so a field of an unsupported type fails to compile instead of failing
// at load. The Enable parameter gives the enum specialisation a place for its condition.
template <class T, class Enable = void>
struct FieldTraits;

namespace detail {
// Never returns, which is why the readers can call it and then carry on as if the check had
// passed. Because they call it before assigning, a rejected value leaves `out` unchanged.
[[noreturn]] void fieldTypeError(const char* expected, const nlohmann::json& got);
std::vector<float> readFloats(const nlohmann::json& v, size_t n, const char* what);
GameObject* resolveObjectPath(const nlohmann::json& v, const FieldContext& ctx);
}  // namespace detail

template <>
struct FieldTraits<int> {
    static void read(const nlohmann::json& v, int& out, const FieldContext&) {
        // Unsigned first: reading a huge unsigned number as int64 would wrap it.
        if (v.is_number_unsigned()) {
            // For example, 2147483647 is stored, while 2147483648 skips the signed branch as well
            // and ends in the error. A negative number such as -5 takes the signed branch, and 2.0
            // is a float in JSON, so it is rejected.
            if (v.get<uint64_t>() <= INT32_MAX) {
                out = static_cast<int>(v.get<uint64_t>());
                return;
            }
        } else if (v.is_number_integer() && v.get<int64_t>() >= INT32_MIN &&
                   v.get<int64_t>() <= INT32_MAX) {
            out = static_cast<int>(v.get<int64_t>());
            return;
        }
        detail::fieldTypeError("a 32-bit integer", v);
    }
    static void write(const int& f, nlohmann::json& out) { out = f; }
};

template <>
struct FieldTraits<float> {
    static void read(const nlohmann::json& v, float& out, const FieldContext&) {
        if (!v.is_number()) {
            detail::fieldTypeError("a number", v);
        }
        out = v.get<float>();
    }
    static void write(const float& f, nlohmann::json& out) { out = f; }
};

template <>
struct FieldTraits<bool> {
    static void read(const nlohmann::json& v, bool& out, const FieldContext&) {
        if (!v.is_boolean()) {
            detail::fieldTypeError("true or false", v);
        }
        out = v.get<bool>();
    }
    static void write(const bool& f, nlohmann::json& out) { out = f; }
};

template <>
struct FieldTraits<std::string> {
    static void read(const nlohmann::json& v, std::string& out, const FieldContext&) {
        if (!v.is_string()) {
            detail::fieldTypeError("a text", v);
        }
        out = v.get<std::string>();
    }
    static void write(const std::string& f, nlohmann::json& out) { out = f; }
};

// Enums travel as their integer value, so renumbering enumerators changes the meaning of saved
// data. The range check is the one for int: a number that matches no enumerator is still accepted.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(const nlohmann::json& v, E& out, const FieldContext& ctx) {
        int i = 0;
        FieldTraits<int>::read(v, i, ctx);
        out = static_cast<E>(i);
    }
    static void write(const E& f, nlohmann::json& out) { out = static_cast<int>(f); }
};

template <>
struct FieldTraits<Vector2> {
    static void read(const nlohmann::json& v, Vector2& out, const FieldContext&) {
        auto f = detail::readFloats(v, 2, "[x, y]");
        out = {f[0], f[1]};
    }
    static void write(const Vector2& f, nlohmann::json& out) { out = {f.x, f.y}; }
};

template <>
struct FieldTraits<Vector3> {
    static void read(const nlohmann::json& v, Vector3& out, const FieldContext&) {
        // The indexing below is unchecked and relies on readFloats delivering as many values as it
        // was asked for; the other vector types depend on the same promise.
        auto f = detail::readFloats(v, 3, "[x, y, z]");
        out = {f[0], f[1], f[2]};
    }
    static void write(const Vector3& f, nlohmann::json& out) { out = {f.x, f.y, f.z}; }
};

template <>
struct FieldTraits<Vector4> {
    static void read(const nlohmann::json& v, Vector4& out, const FieldContext&) {
        auto f = detail::readFloats(v, 4, "[x, y, z, w]");
        out = {f[0], f[1], f[2], f[3]};
    }
    static void write(const Vector4& f, nlohmann::json& out) { out = {f.x, f.y, f.z, f.w}; }
};

// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldTraits<Color> {
    static void read(const nlohmann::json& v, Color& out, const FieldContext& ctx);
    static void write(const Color& f, nlohmann::json& out) { out = {f.r, f.g, f.b, f.a}; }
};

template <class T>
struct FieldTraits<Ref<T>> {
    static void read(const nlohmann::json& v, Ref<T>& out, const FieldContext& ctx) {
        // An explicit null clears the reference; it is not treated as a failed lookup.
        if (v.is_null()) {
            out = nullptr;
            return;
        }
        GameObject* go = detail::resolveObjectPath(v, ctx);
        // The path always leads to a game object. For a component type the reference goes to the
        // first component of that type not yet marked for destruction, and finding none is an
        // error.
        if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>) {
            out = Ref<T>(go);
        } else {
            T* c = go->getComponent<T>();
            if (c == nullptr) {
                throw FieldError{"\"" + v.get<std::string>() + "\" has no " +
                                 std::string(T::kTypeName)};
            }
            out = Ref<T>(c);
        }
    }
    static void write(const Ref<T>& f, nlohmann::json& out);
    // fieldOpsFor tests for this function at compile time. Traits that lack it are treated as
    // holding no object.
    static Object* target(const Ref<T>& f) { return f.get(); }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static void read(const nlohmann::json& v, std::vector<T>& out, const FieldContext& ctx) {
        if (!v.is_array()) {
            detail::fieldTypeError("a list", v);
        }
        // Items are read into a separate list that replaces `out` only once all have succeeded, so
        // a bad item cannot leave the field half filled.
        std::vector<T> items(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            try {
                FieldTraits<T>::read(v[i], items[i], ctx);
            } catch (FieldError& e) {
                // The error is caught by reference and rethrown as the same object, so each level
                // of nesting adds its prefix: a fault at position 2 of the inner list at position
                // 1 reads "item 1: item 2: ...".
                e.message = "item " + std::to_string(i) + ": " + e.message;
                throw;
            }
        }
        out = std::move(items);
    }
    static void write(const std::vector<T>& f, nlohmann::json& out) {
        out = nlohmann::json::array();
        for (const T& item : f) {
            nlohmann::json j;
            FieldTraits<T>::write(item, j);
            out.push_back(std::move(j));
        }
    }
};

std::string objectPath(const GameObject& go);

// A component reference is saved as the path of its owner, without recording which of several
// components of the same type it meant. A plain Object reference saves just the name, and an empty
// one saves null.
template <class T>
void FieldTraits<Ref<T>>::write(const Ref<T>& f, nlohmann::json& out) {
    const T* t = f.get();
    if (t == nullptr) {
        out = nullptr;
    } else if constexpr (std::is_same_v<T, GameObject>) {
        out = objectPath(*t);
    } else if constexpr (std::is_same_v<T, Object>) {
        out = t->name();
    } else {
        out = objectPath(t->gameObject());
    }
}

template <class C, class T>
Reflector& Reflector::property(std::string_view name, T (C::*get)() const, void (C::*set)(T)) {
    // Both lambdas capture this raw pointer, so they must not be called after the reflected object
    // is gone. C has to be the type that self_ really points to.
    C* self = static_cast<C*>(self_);
    PropertyAccess access{
        [self, set](const nlohmann::json& v, const FieldContext& ctx) {
            // The value is read in full before the setter is called, so bad data throws without
            // the setter running.
            T value{};
            FieldTraits<T>::read(v, value, ctx);
            (self->*set)(value);
        },
        [self, get](nlohmann::json& out) { FieldTraits<T>::write((self->*get)(), out); },
    };
    onProperty(name, access);
    return *this;
}

template <class T>
const FieldOps& fieldOpsFor() {
    using Traits = FieldTraits<T>;
    // One table exists per type, built on first use and kept for the rest of the program, so
    // callers may hold on to the reference. The untyped pointers given to its functions must point
    // to a T, since nothing checks the cast.
    static const FieldOps ops{
        [](const nlohmann::json& v, void* f, const FieldContext& ctx) {
            Traits::read(v, *static_cast<T*>(f), ctx);
        },
        [](const void* f, nlohmann::json& out) { Traits::write(*static_cast<const T*>(f), out); },
        [](const void* f) -> Object* {
            if constexpr (requires { Traits::target(*static_cast<const T*>(f)); }) {
                return Traits::target(*static_cast<const T*>(f));
            } else {
                return nullptr;
            }
        },
    };
    return ops;
}

}  // namespace engine
