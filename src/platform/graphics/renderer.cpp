#include "platform/graphics/renderer.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

MeshFilter::~MeshFilter() = default;

Renderer::Renderer(const Renderer& other) : Component(other), materials(other.materials) {
    for (Material& m : materials) {
        // A copy of a copy is still one instance of the same material, not an instance of an instance.
        if (!EndsWith(m.name, kInstanceSuffix)) {
            m.name += kInstanceSuffix;
        }
    }
}

Renderer::~Renderer() = default;

Material* Renderer::material() {
    return materials.empty() ? nullptr : &materials.front();
}

const Material* Renderer::material() const {
    return materials.empty() ? nullptr : &materials.front();
}

void Renderer::SetMaterial(Material value) {
    if (materials.empty()) {
        materials.push_back(std::move(value));
    } else {
        materials.front() = std::move(value);
    }
}

Bounds Renderer::bounds() const {
    const Transform* t = transform();
    return {t != nullptr ? t->position() : Vector3::zero(), Vector3::zero()};
}

Bounds MeshRenderer::bounds() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    const Transform* t = transform();
    if (filter == nullptr || !filter->sharedMesh || t == nullptr) {
        return Renderer::bounds();
    }
    const Bounds local = filter->sharedMesh->bounds();
    const Matrix4x4 m = t->localToWorldMatrix();
    // The world box of a transformed box: the centre moves as a point, each extent spreads over the
    // absolute values of the matrix's rotation-and-scale part.
    const Vector3 center = m.MultiplyPoint(local.center);
    float extents[3];
    for (int r = 0; r < 3; ++r) {
        extents[r] = std::fabs(m.at(r, 0)) * local.extents.x + std::fabs(m.at(r, 1)) * local.extents.y +
                     std::fabs(m.at(r, 2)) * local.extents.z;
    }
    return {center, {extents[0], extents[1], extents[2]}};
}

} // namespace tolva
