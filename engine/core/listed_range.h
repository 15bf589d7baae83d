/*
 * Wraps a list of Behaviour pointers so that loops and indexing yield T pointers, without copying
 * the list or checking types at run time. The range and its iterators read the list in place.
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

#include "engine/core/component.h"

namespace engine {

// A world's list of one kind of behaviour, read as the concrete type that kind holds.
template <class T>
class ListedRange {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T**;
        using reference = T*;

        Iterator() = default;
        explicit Iterator(std::vector<Behaviour*>::const_iterator it) : it_(it) {}
        // The cast is unchecked: each item in the list must really be a T.
        T* operator*() const { return static_cast<T*>(*it_); }
        Iterator& operator++() {
            ++it_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++it_;
            return old;
        }
        bool operator==(const Iterator& o) const { return it_ == o.it_; }

    private:
        std::vector<Behaviour*>::const_iterator it_;
    };

    explicit ListedRange(const std::vector<Behaviour*>& items) : items_(&items) {}
    Iterator begin() const { return Iterator(items_->begin()); }
    Iterator end() const { return Iterator(items_->end()); }
    size_t size() const { return items_->size(); }
    bool empty() const { return items_->empty(); }
    T* operator[](size_t i) const { return static_cast<T*>((*items_)[i]); }
    // The copied pointers stay in place when the list itself changes later.
    std::vector<T*> toVector() const { return std::vector<T*>(begin(), end()); }

private:
    // Not owned: the list must outlive the range, and growing it during a loop can invalidate the
    // iterators.
    const std::vector<Behaviour*>* items_;
};

}  // namespace engine
