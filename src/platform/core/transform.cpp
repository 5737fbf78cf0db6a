// Transforms: local and world poses, the parent and child hierarchy.

#include "platform/core/transform.hpp"

#include "platform/core/game_object.hpp"
#include "platform/io/log.hpp"

#include <algorithm>
#include <functional>

namespace tolva {

// Only the local pose is copied. Parent, children and observer start empty and the world pose
// counts as unknown, so the copy is a root until something links it, and no child is listed under
// two parents.
Transform::Transform(const Transform& other)
    : Component(other), m_localPosition(other.m_localPosition), m_localRotation(other.m_localRotation),
      m_localScale(other.m_localScale) {}

// Scales, rotates and moves the point into the parent's space, then lets the parent do the same up
// to the root. With scale 2, no rotation and position (5, 0, 0), local (1, 0, 0) becomes (7, 0,
// 0).
Vector3 Transform::TransformPoint(const Vector3& local) const {
    const Vector3 inParent = m_localPosition + m_localRotation * Vector3::Scale(m_localScale, local);
    return m_parent != nullptr ? m_parent->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    // The steps of TransformPoint are undone in reverse, so the outermost ancestor comes first.
    const Vector3 inParent = m_parent != nullptr ? m_parent->InverseTransformPoint(world) : world;
    const Vector3 unrotated = Quaternion::Inverse(m_localRotation) * (inParent - m_localPosition);
    // A zero scale flattens its axis and the old coordinate cannot be recovered; 0 keeps
    // infinities and NaN out of the poses that SetPosition stores.
    auto safeDiv = [](float v, float s) { return s != 0.0f ? v / s : 0.0f; };
    return {safeDiv(unrotated.x, m_localScale.x), safeDiv(unrotated.y, m_localScale.y),
            safeDiv(unrotated.z, m_localScale.z)};
}

Vector3 Transform::position() const {
    if (!m_worldPositionKnown) {
        // The parent's TransformPoint works from local poses, so this fills only this transform's
        // memory and not the parent's.
        m_worldPosition = m_parent != nullptr ? m_parent->TransformPoint(m_localPosition) : m_localPosition;
        m_worldPositionKnown = true;
    }
    return m_worldPosition;
}

Quaternion Transform::rotation() const {
    if (!m_worldRotationKnown) {
        m_worldRotation = m_parent != nullptr ? m_parent->rotation() * m_localRotation : m_localRotation;
        m_worldRotationKnown = true;
    }
    return m_worldRotation;
}

// Multiplies the scales axis by axis and ignores rotation. Under a parent scaled (2, 1, 1), a
// child turned 90 degrees about z still reports x as 2, although its x axis now lies along the
// parent's unstretched y.
Vector3 Transform::lossyScale() const {
    return m_parent != nullptr ? Vector3::Scale(m_parent->lossyScale(), m_localScale) : m_localScale;
}

Matrix4x4 Transform::localToWorldMatrix() const {
    const Matrix4x4 local = Matrix4x4::TRS(m_localPosition, m_localRotation, m_localScale);
    return m_parent != nullptr ? m_parent->localToWorldMatrix() * local : local;
}

void Transform::SetPosition(const Vector3& world) {
    m_localPosition = m_parent != nullptr ? m_parent->InverseTransformPoint(world) : world;
    NotifyChanged();
}

void Transform::SetRotation(const Quaternion& world) {
    // World rotation is parent * local, so the parent's inverse goes on the left. Normalizing
    // keeps rounding errors from building up over repeated writes.
    m_localRotation = m_parent != nullptr ? Quaternion::Normalize(Quaternion::Inverse(m_parent->rotation()) * world)
                                          : Quaternion::Normalize(world);
    NotifyChanged();
}

void Transform::SetPositionAndRotation(const Vector3& world, const Quaternion& rot) {
    // Both parts are stored before the single notification, so an observer never sees the new
    // position with the old rotation.
    SetWorldPoseSilently(world, rot);
    NotifyChanged();
}

void Transform::SetWorldPoseSilently(const Vector3& world, const Quaternion& rot) {
    if (m_parent != nullptr) {
        m_localPosition = m_parent->InverseTransformPoint(world);
        m_localRotation = Quaternion::Normalize(Quaternion::Inverse(m_parent->rotation()) * rot);
    } else {
        m_localPosition = world;
        m_localRotation = Quaternion::Normalize(rot);
    }
    // Silent towards observers only: the remembered poses of the subtree must still go, or
    // children would report where they were before.
    ForgetWorldPose();
}

void Transform::SetLocalPosition(const Vector3& local) {
    m_localPosition = local;
    NotifyChanged();
}

void Transform::SetLocalRotation(const Quaternion& local) {
    m_localRotation = Quaternion::Normalize(local);
    NotifyChanged();
}

void Transform::SetLocalScale(const Vector3& scale) {
    m_localScale = scale;
    NotifyChanged();
}

void Transform::Translate(const Vector3& delta, bool worldSpace) {
    // A local delta is turned by the rotation but not scaled, so a step of 1 covers one world unit
    // at any scale.
    SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Transform::Rotate(const Vector3& eulerDegrees, bool worldSpace) {
    if (worldSpace) {
        // Multiplying on the left turns about the world axes; on the right, as below, about the
        // transform's own axes.
        SetRotation(Quaternion::Euler(eulerDegrees) * rotation());
    } else {
        SetLocalRotation(m_localRotation * Quaternion::Euler(eulerDegrees));
    }
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    const Vector3 direction = worldPoint - position();
    // A target closer than about 1e-6 units gives no usable direction, so the rotation stays as it
    // is.
    if (direction.sqrMagnitude() > 1e-12f) {
        SetRotation(Quaternion::LookRotation(direction, worldUp));
    }
}

int Transform::GetSiblingIndex() const {
    if (m_parent == nullptr) {
        return 0;
    }
    const auto& siblings = m_parent->m_children;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// Goes down one name at a time and takes the first child that matches, without backtracking: for
// "a/b" with two children named "a", only the first is searched for "b".
template <class Self>
Self* Transform::FindIn(Self& self, std::string_view path) {
    Self* current = &self;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        Self* next = nullptr;
        for (Transform* child : current->m_children) {
            if (child->gameObject()->name == part) {
                next = child;
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        current = next;
        // The npos check matters: npos + 1 wraps to 0, which would leave the path unchanged and
        // search for the last name again one level deeper.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // Only an empty path ends the loop at the start, and that counts as not found.
    return current == &self ? nullptr : current;
}

// The template body lives in this file while the header's Find calls it, so both versions are
// instantiated here for other files to link against.
template Transform* Transform::FindIn(Transform&, std::string_view);
template const Transform* Transform::FindIn(const Transform&, std::string_view);

// A transform counts as a child of itself; SetParent relies on this to refuse a transform as its
// own parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->m_parent) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

void Transform::NotifyChanged() {
    // The whole subtree forgets first: an observer told about this transform may read its children.
    ForgetWorldPose();
    TellObservers();
}

void Transform::TellObservers() {
    if (m_observer != nullptr) {
        m_observer->OnTransformChanged(*this);
    }
    // Indexed, with the size read again each round, because an observer may run code that changes
    // the child list and would invalidate iterators.
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        m_children[i]->TellObservers();
    }
}

void Transform::ForgetWorldPose() {
    m_worldPositionKnown = false;
    m_worldRotationKnown = false;
    // Goes down even when this pose was already unknown, since a child can remember its pose while
    // its parent does not.
    for (Transform* child : m_children) {
        child->ForgetWorldPose();
    }
}

// Passing null makes the transform a root, which keeps its current scene id. All refusals come
// before the first write, so a rejected call leaves the hierarchy untouched.
void Transform::SetParent(Transform* parent, bool keepWorldPose) {
    if (parent == m_parent) {
        return;
    }
    // A cycle would make every walk up the parents endless.
    if (parent != nullptr && parent->IsChildOf(*this)) {
        Debug::LogError("SetParent: '" + gameObject()->name + "' cannot become a child of its own descendant");
        return;
    }
    GameObject* go = gameObject();
    if (parent != nullptr && parent->gameObject()->isTemplate() != go->isTemplate()) {
        Debug::LogError("SetParent: '" + go->name + "' cannot move between a template and a scene");
        return;
    }
    // A destroyed object stays in the tree that is deleted with it, and that tree takes no new members,
    // so no live parent ever holds a child that is about to be freed.
    if (go->isDestroyed() || (parent != nullptr && parent->gameObject()->isDestroyed())) {
        Debug::LogError("SetParent: '" + go->name + "' was not moved because " +
                        (go->isDestroyed() ? "it is" : "'" + parent->gameObject()->name + "' is") +
                        " already destroyed");
        return;
    }
    // Read while the old parent is still linked, because the world pose depends on it.
    const Vector3 worldPosition = position();
    const Quaternion worldRotation = rotation();
    if (m_parent != nullptr) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_parent = parent;
    // The remembered pose belongs to the old parent and must not be read by anything that runs
    // before NotifyChanged.
    ForgetWorldPose();
    if (parent != nullptr) {
        parent->m_children.push_back(this);
        // Objects take the scene of their new parent.
        const int sceneId = parent->gameObject()->m_sceneId;
        // A std::function because the lambda calls itself to reach the whole subtree.
        std::function<void(Transform&)> setScene = [&](Transform& t) {
            t.gameObject()->m_sceneId = sceneId;
            for (Transform* child : t.m_children) {
                setScene(*child);
            }
        };
        setScene(*this);
    }
    if (keepWorldPose) {
        // Keeps position and rotation but not size: the local scale stays, so a child of scale 1
        // moved under a parent of scale 2 doubles.
        SetWorldPoseSilently(worldPosition, worldRotation);
    }
    go->RefreshActive();
    NotifyChanged();
}

} // namespace tolva
