// Compiled, not run: ctest builds this file once per case and expects every case but the control one to be
// refused on the copy requirement. Any object may become part of a template, and Instantiate copies every
// component the object holds, so a component type that cannot be copied must be turned away where it is
// added, not discovered by the first copy of a live game.

#include "platform/core/object.hpp"

#include <memory>

namespace tolva {

// What a copy may hold: plain configuration and references.
class Copyable : public Component {
public:
    int lives = 3;
    Ref<GameObject> target;
    void Refs(RefVisitor& v) override { v(target); }
};

// Owns what no copy can share.
class Uncopyable : public Component {
public:
    std::unique_ptr<int> buffer = std::make_unique<int>(0);
};

class UncopyableTransform : public Transform {
public:
    std::unique_ptr<int> buffer = std::make_unique<int>(0);
};

void Use() {
    GameObject* go = GameObject::CreateTemplate("thing");
#if defined(TOLVA_CHECK_CONTROL)
    go->AddComponent<Copyable>()->target = go;
    GameObject::Create<Transform>("child", go->transform());
    Instantiate(go->GetComponent<Copyable>(), Vector3{}, Quaternion::identity());
#elif defined(TOLVA_CHECK_ADD_COMPONENT)
    go->AddComponent<Uncopyable>();
#elif defined(TOLVA_CHECK_CREATE)
    GameObject::Create<UncopyableTransform>("child", go->transform());
#elif defined(TOLVA_CHECK_CREATE_TEMPLATE)
    GameObject::CreateTemplate<UncopyableTransform>("other");
#else
#error "name a case: TOLVA_CHECK_CONTROL, _ADD_COMPONENT, _CREATE or _CREATE_TEMPLATE"
#endif
}

} // namespace tolva
