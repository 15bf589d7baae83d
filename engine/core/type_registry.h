/*
 * Maps component names to factories and C++ types to execution orders, in one process-wide
 * registry. add<T>() builds the entry from T's constants and hands it to addType.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class Component;

// Every component type the scene loader can create, by its name.
class TypeRegistry {
public:
    struct TypeInfo {
        std::string name;
        std::function<std::unique_ptr<Component>()> create;
        int executionOrder = 0;
        // A type_index has no default constructor, so void marks an entry whose type was not
        // given.
        std::type_index type = typeid(void);
    };

    static TypeRegistry& instance();

    template <class T>
    void add() {
        int order = 0;
        // The constant is optional: a type declaring -10 runs before those left at 0.
        if constexpr (requires { T::kExecutionOrder; }) {
            order = T::kExecutionOrder;
        }
        addType({T::kTypeName, [] { return std::make_unique<T>(); }, order, typeid(T)});
    }

    void addType(TypeInfo info);
    const TypeInfo* find(std::string_view name) const;
    int executionOrder(std::type_index type) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, TypeInfo, std::less<>> types_;
    std::map<std::type_index, int> orders_;
};

}  // namespace engine
