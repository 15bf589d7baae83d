#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

namespace engine {

class Component;
class GameObject;
class Object;

// The one argument an operation may take.
using OpArg = std::variant<std::monostate, int, float, bool, std::string>;
enum class ArgKind { None, Int, Float, Bool, String };

// Converts an argument (often text from a script or scene data) to the kind an operation takes.
std::optional<OpArg> convertArg(const OpArg& arg, ArgKind kind);
std::string argToString(const OpArg& arg);
const char* argKindName(ArgKind kind);

// How field values in scene data name other objects ("/A/B", "./B") and assets ("kind:name").
class FieldContext {
public:
    virtual ~FieldContext() = default;
    virtual GameObject* findObject(std::string_view path) const = 0;
    virtual std::shared_ptr<void> findAsset(std::string_view kind, std::string_view name,
                                            std::type_index type) const;
};

// A malformed field value; the scene loader adds the file and object path.
struct FieldError {
    std::string message;
};

// Reads and writes one field type from and to scene data; defined in field_traits.h.
struct FieldOps {
    void (*read)(const nlohmann::json& value, void* field, const FieldContext& ctx);
    void (*write)(const void* field, nlohmann::json& out);
    // For reference fields: the object referred to, else null.
    Object* (*target)(const void* field);
};
template <class T>
const FieldOps& fieldOpsFor();

// Visits a component's fields and operations. Each component type lists them once, in reflect().
class Reflector {
public:
    explicit Reflector(Component* self) : self_(self) {}
    virtual ~Reflector() = default;

    template <class T>
    Reflector& field(std::string_view name, T& value) {
        onField(name, &value, fieldOpsFor<T>());
        return *this;
    }

    // A value read and written through the component's own accessors (for values that need
    // clamping or side effects when set). Defined in field_traits.h.
    template <class C, class T>
    Reflector& property(std::string_view name, T (C::*get)() const, void (C::*set)(T));

    template <class C>
    Reflector& op(std::string_view name, void (C::*fn)()) {
        C* self = static_cast<C*>(self_);
        onOp(name, ArgKind::None, [self, fn](const OpArg&) { (self->*fn)(); });
        return *this;
    }
    template <class C>
    Reflector& op(std::string_view name, void (C::*fn)(int)) {
        C* self = static_cast<C*>(self_);
        onOp(name, ArgKind::Int, [self, fn](const OpArg& a) { (self->*fn)(std::get<int>(a)); });
        return *this;
    }
    template <class C>
    Reflector& op(std::string_view name, void (C::*fn)(float)) {
        C* self = static_cast<C*>(self_);
        onOp(name, ArgKind::Float, [self, fn](const OpArg& a) { (self->*fn)(std::get<float>(a)); });
        return *this;
    }
    template <class C>
    Reflector& op(std::string_view name, void (C::*fn)(bool)) {
        C* self = static_cast<C*>(self_);
        onOp(name, ArgKind::Bool, [self, fn](const OpArg& a) { (self->*fn)(std::get<bool>(a)); });
        return *this;
    }
    template <class C>
    Reflector& op(std::string_view name, void (C::*fn)(std::string)) {
        C* self = static_cast<C*>(self_);
        onOp(name, ArgKind::String,
             [self, fn](const OpArg& a) { (self->*fn)(std::get<std::string>(a)); });
        return *this;
    }
    template <class C>
    Reflector& op(std::string_view name, void (C::*fn)(const std::string&)) {
        C* self = static_cast<C*>(self_);
        onOp(name, ArgKind::String,
             [self, fn](const OpArg& a) { (self->*fn)(std::get<std::string>(a)); });
        return *this;
    }

    struct PropertyAccess {
        std::function<void(const nlohmann::json&, const FieldContext&)> read;
        std::function<void(nlohmann::json&)> write;
    };

protected:
    virtual void onField(std::string_view, void*, const FieldOps&) {}
    virtual void onProperty(std::string_view, const PropertyAccess&) {}
    virtual void onOp(std::string_view, ArgKind, const std::function<void(const OpArg&)>&) {}

private:
    Component* self_;
};

struct BoundOp {
    ArgKind kind = ArgKind::None;
    std::function<void(const OpArg&)> call;
};

// Lookups by name over a component's reflected fields and operations.
bool setField(Component& c, std::string_view name, const nlohmann::json& value,
              const FieldContext& ctx);
bool hasField(Component& c, std::string_view name);
std::optional<nlohmann::json> getField(Component& c, std::string_view name);
Object* fieldTarget(Component& c, std::string_view name);
std::vector<std::string> fieldNames(Component& c);
std::vector<std::string> opNames(Component& c);
std::optional<BoundOp> findOp(Component& c, std::string_view name);
// Calls an operation with its argument converted to the kind it takes; false with a reason when
// the operation is missing or the argument does not fit.
bool callOp(Component& c, std::string_view name, const OpArg& arg, std::string* error);

}  // namespace engine
