/*
 * Sorts contact normals into sides and repaints cars. Both setters share one walk over the
 * renderers' materials and differ only in the change they pass to it.
 */
#include "core/helper.hpp"

#include "platform/graphics/renderer.hpp"

#include <functional>

namespace tolva {

namespace {

void ForEachBodyMaterial(GameObject* root, const std::function<void(Material&)>& change) {
    if (root == nullptr) {
        return;
    }
    for (Renderer* renderer : root->GetComponentsInChildren<Renderer>()) {
        // By reference, so the change reaches the renderer's own material and not a copy.
        for (Material& material : renderer->materials) {
            // Case-sensitive on purpose: "body" alone is not a body material.
            if (material.name.find("_Body") != std::string::npos) {
                change(material);
            }
        }
    }
}

} // namespace

CollisionDirection Helper::FindCollisionDirection(const Vector3& hitNormal) {
    // The sign of z decides before x is looked at, whatever their sizes: (0.9, 0, 0.1) gives
    // FRONT, not RIGHT.
    if (hitNormal.z > 0.0f) {
        return CollisionDirection::FRONT;
    }
    if (hitNormal.z < 0.0f) {
        return CollisionDirection::BACK;
    }
    if (hitNormal.x > 0.0f) {
        return CollisionDirection::RIGHT;
    }
    if (hitNormal.x < 0.0f) {
        return CollisionDirection::LEFT;
    }
    // A normal straight up or down, such as (0, 1, 0), ends here.
    return CollisionDirection::NONE;
}

void Helper::SetTextures(GameObject* refObject, const TexturePtr& refTextures) {
    ForEachBodyMaterial(refObject, [&](Material& m) { m.mainTexture = refTextures; });
}

void Helper::SetColors(GameObject* refObject, const Color& refColor) {
    ForEachBodyMaterial(refObject, [&](Material& m) { m.color = refColor; });
}

} // namespace tolva
