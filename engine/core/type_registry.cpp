/*
 * Stores component types by name for creation and by C++ type for execution order. Adding a name
 * again replaces its entry, and an unregistered type has order 0.
 */
#include "engine/core/type_registry.h"

namespace engine {

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::addType(TypeInfo info) {
    orders_[info.type] = info.executionOrder;
    // Copied so that the key and the stored TypeInfo each keep the name.
    std::string name = info.name;
    types_.insert_or_assign(std::move(name), std::move(info));
}

const TypeRegistry::TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

int TypeRegistry::executionOrder(std::type_index type) const {
    auto it = orders_.find(type);
    return it == orders_.end() ? 0 : it->second;
}

std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [name, info] : types_) {
        out.push_back(name);
    }
    return out;
}

}  // namespace engine
