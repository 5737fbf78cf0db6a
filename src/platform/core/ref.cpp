#include "platform/core/ref.hpp"

#include <algorithm>
#include <cstring>

namespace tolva {

namespace {

std::uint64_t g_nextInstanceId = 1;
std::uint32_t g_slotCount = 1; // slots in use or freed; slot 0 is the empty handle
std::uint32_t g_slotCapacity = 0;
std::uint32_t g_firstFree = 0; // 0: no freed slot to reuse

std::uint32_t TakeSlot(Object* object) {
    std::uint32_t index = g_firstFree;
    if (index != 0) {
        g_firstFree = detail::g_handleSlots[index].nextFree;
    } else {
        if (g_slotCount >= g_slotCapacity) {
            // The old table is freed at once: no Ref keeps a pointer into it, each looks its slot up anew.
            const std::uint32_t capacity = std::max<std::uint32_t>(1024, g_slotCapacity * 2);
            auto* grown = new detail::HandleSlot[capacity];
            if (detail::g_handleSlots != nullptr) {
                std::copy_n(detail::g_handleSlots, g_slotCount, grown);
            }
            delete[] detail::g_handleSlots;
            detail::g_handleSlots = grown;
            g_slotCapacity = capacity;
        }
        index = g_slotCount++;
    }
    detail::g_handleSlots[index].object = object;
    detail::g_handleSlots[index].nextFree = 0;
    return index;
}

void ReleaseSlot(std::uint32_t index) {
    detail::HandleSlot& slot = detail::g_handleSlots[index];
    slot.object = nullptr;
    ++slot.generation;
    slot.nextFree = g_firstFree;
    g_firstFree = index;
}

} // namespace

Object::Object() : m_slot(TakeSlot(this)), m_generation(detail::g_handleSlots[m_slot].generation), m_id(g_nextInstanceId++) {}

Object::Object(const Object& other)
    : name(other.name), m_slot(TakeSlot(this)), m_generation(detail::g_handleSlots[m_slot].generation),
      m_id(g_nextInstanceId++) {}

Object::~Object() {
    ReleaseSlot(m_slot);
}

} // namespace tolva
