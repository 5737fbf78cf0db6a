#include "platform/core/ref.hpp"

#include <algorithm>

namespace tolva {

namespace {
std::uint64_t g_nextInstanceId = 1;
} // namespace

Object::Object() : m_life(new detail::Life), m_id(g_nextInstanceId++) {}

Object::Object(const Object& other) : name(other.name), m_life(new detail::Life), m_id(g_nextInstanceId++) {}

Object::~Object() {
    m_life->alive = false;
    if (--m_life->refs == 0) {
        delete m_life;
    }
}

RefBase::RefBase(Object* object) {
    Reset(object);
}

RefBase::RefBase(const RefBase& other) : m_object(other.m_object), m_life(other.m_life) {
    if (m_life != nullptr) {
        ++m_life->refs;
    }
}

RefBase::RefBase(RefBase&& other) noexcept : m_object(other.m_object), m_life(other.m_life) {
    other.m_object = nullptr;
    other.m_life = nullptr;
}

RefBase& RefBase::operator=(const RefBase& other) {
    if (this != &other) {
        RefBase copy(other);
        *this = std::move(copy);
    }
    return *this;
}

RefBase& RefBase::operator=(RefBase&& other) noexcept {
    if (this != &other) {
        Reset();
        m_object = other.m_object;
        m_life = other.m_life;
        other.m_object = nullptr;
        other.m_life = nullptr;
    }
    return *this;
}

RefBase::~RefBase() {
    Reset();
}

void RefBase::Reset(Object* object) {
    detail::Life* life = object != nullptr ? object->life() : nullptr;
    if (life != nullptr) {
        ++life->refs;
    }
    if (m_life != nullptr && --m_life->refs == 0) {
        delete m_life;
    }
    m_object = object;
    m_life = life;
}

} // namespace tolva
