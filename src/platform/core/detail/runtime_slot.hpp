#pragma once

#include <memory>

namespace tolva::detail {

// A pointer to runtime state that a copy (Instantiate) must not share: copying yields an empty slot, so a
// component stays copy-constructible while its live state stays its own.
template <class T>
struct RuntimeSlot {
    T* ptr = nullptr;

    RuntimeSlot() = default;
    RuntimeSlot(const RuntimeSlot&) {}
    RuntimeSlot& operator=(const RuntimeSlot&) { return *this; }
};

// Owned runtime state with the same rule: a copy starts empty.
template <class T>
struct FreshOnCopy {
    std::unique_ptr<T> ptr;

    FreshOnCopy() = default;
    FreshOnCopy(const FreshOnCopy&) {}
    FreshOnCopy& operator=(const FreshOnCopy&) { return *this; }
    T* operator->() const { return ptr.get(); }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }
};

} // namespace tolva::detail
