#pragma once

#include <cstddef>
#include <memory>

#include "engine/core/object.h"

namespace engine {

// A non-owning reference to an Object that reads as null once the target is freed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj) : link_(obj != nullptr ? obj->link() : nullptr) {}

    T* get() const {
        if (!link_ || link_->target == nullptr) {
            return nullptr;
        }
        return static_cast<T*>(link_->target);
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    std::shared_ptr<ObjectLink> link_;
};

}  // namespace engine
