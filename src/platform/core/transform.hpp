#pragma once

// Transforms: the pose of a game object, local and in the world, and its place in the hierarchy.

#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

#include <string_view>
#include <vector>

namespace tolva {

// Lets the physics world follow transforms that are written by game code.
class TransformObserver {
public:
    virtual ~TransformObserver() = default;
    virtual void OnTransformChanged(Transform& transform) = 0;
};

class Transform : public Component {
public:
    friend struct CloneContext;
    friend void DontDestroyOnLoad(GameObject*);
    Transform() = default;
    Transform(const Transform& other);

    Vector3 position() const;
    void SetPosition(const Vector3& world);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& world);
    void SetPositionAndRotation(const Vector3& world, const Quaternion& rotation);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }

    const Vector3& localPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vector3& local);
    const Quaternion& localRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quaternion& local);
    Vector3 localEulerAngles() const { return m_localRotation.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
    const Vector3& localScale() const { return m_localScale; }
    void SetLocalScale(const Vector3& scale);
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(const Vector3& direction) { SetRotation(Quaternion::LookRotation(direction, Vector3::up())); }

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const {
        return Quaternion::Inverse(rotation()) * world;
    }
    Matrix4x4 localToWorldMatrix() const;

    void Translate(const Vector3& delta, bool worldSpace = false);
    void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) {
        LookAt(target.position(), worldUp);
    }

    Transform* parent() const { return m_parent; }
    void SetParent(Transform* parent, bool keepWorldPose = true);
    Transform* root() { return RootOf(*this); }
    const Transform* root() const { return RootOf(*this); }
    int childCount() const { return static_cast<int>(m_children.size()); }
    Transform* GetChild(int index) { return ChildOf(*this, index); }
    const Transform* GetChild(int index) const { return ChildOf(*this, index); }
    int GetSiblingIndex() const;
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) { return FindIn(*this, path); }
    const Transform* Find(std::string_view path) const { return FindIn(*this, path); }
    bool IsChildOf(const Transform& ancestor) const;

    // For the physics world: told when this transform's world pose changes through game code.
    void SetObserver(TransformObserver* observer) { m_observer = observer; }
    TransformObserver* observer() const { return m_observer; }
    // Writes the world pose without telling the observer (the physics world writing back its bodies).
    void SetWorldPoseSilently(const Vector3& position, const Quaternion& rotation);

private:
    friend class GameObject;
    friend class Engine;
    void NotifyChanged();
    void TellObservers();
    // Drops the remembered world pose of this transform and everything under it.
    void ForgetWorldPose();
    // Written once for const and non-const transforms: `Self` is Transform or const Transform.
    template <class Self>
    static Self* RootOf(Self& self) {
        Self* t = &self;
        while (t->m_parent != nullptr) {
            t = t->m_parent;
        }
        return t;
    }
    template <class Self>
    static Self* ChildOf(Self& self, int index) {
        if (index < 0 || index >= self.childCount()) {
            return nullptr;
        }
        return self.m_children[static_cast<std::size_t>(index)];
    }
    template <class Self>
    static Self* FindIn(Self& self, std::string_view path);

    Vector3 m_localPosition;
    Quaternion m_localRotation;
    Vector3 m_localScale = Vector3::one();
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    TransformObserver* m_observer = nullptr;
    // The world pose, remembered until this transform or one above it changes: the same arithmetic as
    // walking up the parents, done once. Autoplay and the physics world ask for unchanged poses of
    // deep objects many times a frame.
    mutable Vector3 m_worldPosition;
    mutable Quaternion m_worldRotation;
    mutable bool m_worldPositionKnown = false;
    mutable bool m_worldRotationKnown = false;
};

} // namespace tolva
