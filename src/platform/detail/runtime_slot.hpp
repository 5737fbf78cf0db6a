#pragma once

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

} // namespace tolva::detail
