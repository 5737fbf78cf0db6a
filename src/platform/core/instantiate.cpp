// Instantiate: deep copies of objects and templates, with references remapped to the copy.

#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolva {

// Clones an object with its whole subtree in two passes. Copy builds the new objects and records
// original-to-copy pairs in remap, then RemapReferences rewrites the references held by the copied
// components. The second pass has to wait for the full subtree, because a component may refer to a
// child that is copied after it. The Instantiate overloads and InstantiateComponent all go through
// CloneInBatch, which runs both passes and then the caller's placement between BeginBatch and
// EndBatch.
struct CloneContext {
    std::unordered_map<const Object*, Object*> remap;
    std::vector<Component*> copies;

    // Recurses depth first, finishing an object's own components before its children. The returned
    // object is the root of the copy; a null parent leaves it without one.
    GameObject* Copy(const GameObject& source, Transform* parent) {
        const Transform& sourceTransform = *source.m_transform;
        std::unique_ptr<Component> transformCopy = sourceTransform.m_clone(sourceTransform);
        // The cast relies on a Transform's m_clone producing a Transform. Ownership is released
        // here and taken up again by the unique_ptr on the next line.
        auto* transform = static_cast<Transform*>(transformCopy.release());
        GameObject* go = GameObject::CreateWith(source.name, parent, std::unique_ptr<Transform>(transform),
                                                sourceTransform.m_clone);
        go->tag = source.tag;
        go->layer = source.layer;
        go->m_activeSelf = source.m_activeSelf;
        const GameObject* goParent = go->parentObject();
        // An active child under an inactive parent keeps m_activeSelf true but is inactive in the
        // hierarchy. Children are copied later, so they read a parent state that is already
        // settled.
        go->SetActiveInHierarchy(go->m_activeSelf && (goParent == nullptr || goParent->m_activeInHierarchy));
        detail::SceneChanged();
        remap[&source] = go;
        remap[&sourceTransform] = transform;
        copies.push_back(transform);
        // Starts at 1 because the transform was already cloned above.
        for (std::size_t i = 1; i < source.m_components.size(); ++i) {
            const Component& original = *source.m_components[i];
            if (original.isDestroyed()) {
                continue;
            }
            std::unique_ptr<Component> copy = original.m_clone(original);
            // Taken before the move below, which leaves copy empty.
            Component* raw = copy.get();
            go->Attach(std::move(copy), original.m_clone);
            remap[&original] = raw;
            copies.push_back(raw);
        }
        for (const Transform* child : sourceTransform.m_children) {
            if (!child->gameObject()->isDestroyed()) {
                Copy(*child->gameObject(), go->m_transform);
            }
        }
        return go;
    }

    // A reference to something outside the copied subtree has no entry in remap, so it keeps its
    // target and is shared with the original.
    void RemapReferences() {
        struct Remapper final : RefVisitor {
            const std::unordered_map<const Object*, Object*>* map = nullptr;
            void Visit(RefBase& ref) override {
                if (auto it = map->find(ref.object()); it != map->end()) {
                    ref.Reset(it->second);
                }
            }
        } remapper;
        remapper.map = &remap;
        for (Component* copy : copies) {
            copy->Refs(remapper);
        }
    }

    // After remapping, a reference that still leads into the template the copy came from names a part
    // the copy did not take (an ancestor of the copied object, a component destroyed this frame): the
    // copy would be driven by an object that never runs.
    void ReportReferencesInto(const GameObject& templateRoot, const GameObject& copyRoot) const {
        struct Checker final : RefVisitor {
            const GameObject* root = nullptr;
            const Component* owner = nullptr;
            std::vector<std::string> found;
            void Visit(RefBase& ref) override {
                const Object* target = ref.object();
                // Stays null for an empty reference or a target that is neither a game object nor
                // a component, and such references are skipped.
                const GameObject* go = dynamic_cast<const GameObject*>(target);
                if (const auto* component = dynamic_cast<const Component*>(target)) {
                    go = component->gameObject();
                }
                if (go != nullptr && go->transform()->root()->gameObject() == root) {
                    found.push_back(go->name);
                }
            }
        } checker;
        checker.root = &templateRoot;
        for (Component* copy : copies) {
            // The checker is reused, so names left from the previous component would be reported
            // against this one.
            checker.found.clear();
            copy->Refs(checker);
            for (const std::string& name : checker.found) {
                Debug::LogError("Instantiate: a component of '" + copy->gameObject()->name + "' in '" + copyRoot.name +
                                "' points into its template at '" + name + "'");
            }
        }
    }
};

namespace {

// Both pointers stay null when the original is null or destroyed.
struct CloneResult {
    GameObject* root = nullptr;
    Component* wanted = nullptr;
};

CloneResult CloneInBatch(const GameObject* original, Transform* parent, const Component* wanted,
                         const std::function<void(GameObject&)>& place) {
    if (original == nullptr || original->isDestroyed()) {
        return {};
    }
    Engine& engine = Engine::Get();
    engine.BeginBatch();
    CloneContext context;
    CloneResult result;
    result.root = context.Copy(*original, parent);
    result.root->name += "(Clone)";
    context.RemapReferences();
    if (engine.debugChecks()) {
        const GameObject* templateRoot = original->transform()->root()->gameObject();
        // A copy that itself belongs to a template is exempt from the check.
        if (templateRoot->isTemplate() && !result.root->isTemplate()) {
            context.ReportReferencesInto(*templateRoot, *result.root);
        }
    }
    // Translates the caller's component into its counterpart in the copy.
    if (wanted != nullptr) {
        if (auto it = context.remap.find(wanted); it != context.remap.end()) {
            result.wanted = static_cast<Component*>(it->second);
        }
    }
    // Runs before EndBatch, so the copy already has its requested pose when the batch closes.
    place(*result.root);
    engine.EndBatch();
    return result;
}

} // namespace

GameObject* Instantiate(const GameObject* original) {
    return CloneInBatch(original, nullptr, nullptr, [](GameObject&) {}).root;
}

GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    return CloneInBatch(original, parent, nullptr, [&](GameObject& copy) {
               // Reading original is fine here: CloneInBatch returns before calling this when it
               // is null.
               if (worldPositionStays) {
                   copy.transform()->SetWorldPoseSilently(original->transform()->position(),
                                                          original->transform()->rotation());
               }
           }).root;
}

GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    return CloneInBatch(original, parent, nullptr, [&](GameObject& copy) {
               // The pose is in world space even when a parent is given.
               copy.transform()->SetWorldPoseSilently(position, rotation);
           }).root;
}

namespace detail {

Component* InstantiateComponent(const Component& original, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
    // Copy skips destroyed components, so without this test a whole object would be created and
    // the caller would still get null.
    if (original.isDestroyed()) {
        return nullptr;
    }
    return CloneInBatch(original.gameObject(), parent, &original, [&](GameObject& copy) {
               copy.transform()->SetWorldPoseSilently(position, rotation);
           }).wanted;
}

} // namespace detail

} // namespace tolva
