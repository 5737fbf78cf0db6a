/*
 * Turns the active mesh renderers of the loaded objects into a flat list of draw items, one for
 * each submesh that has content. For each renderer it computes the world matrix through a per-call
 * cache, moves the mesh bounds to world space and reduces the material to a key that can be
 * compared for sharing draw calls. The list comes out in object order; nothing here sorts or
 * batches it.
 */
#include "render/draw_item.hpp"

#include "platform/core/object.hpp"
#include "platform/graphics/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tolva {

// Absent properties fall back to fixed values, so a material without _Glossiness gets the same key
// part as one set to 0.3, and one without _EmissionColor the same as one set to all zeros. The
// transparent field holds the IsBlended result, not the material's own flag.
MaterialKey KeyOf(const Material& material) {
    MaterialKey key;
    key.shader = material.shader;
    key.color[0] = material.color.r, key.color[1] = material.color.g;
    key.color[2] = material.color.b, key.color[3] = material.color.a;
    if (material.HasProperty("_EmissionColor")) {
        const Color e = material.GetColor("_EmissionColor");
        key.emission[0] = e.r, key.emission[1] = e.g, key.emission[2] = e.b, key.emission[3] = e.a;
    }
    key.glossiness = material.GetFloat("_Glossiness", 0.3f);
    key.texture = material.mainTexture.get();
    key.transparent = IsBlended(material);
    return key;
}

// The alpha limit leaves room for rounding: 0.9995 still counts as opaque, while 254/255, about
// 0.996, is blended.
bool IsBlended(const Material& material) {
    return material.transparent || material.color.a < 0.999f || material.shader == "Particle";
}

namespace {

// World matrices of the frame, each transform computed once however many renderers hang below it.
class MatrixCache {
public:
    const Matrix4x4& Get(const Transform& t) {
        // Entries are keyed by address and never refreshed, so a cache must not outlive a change
        // to the transforms or their deletion.
        if (auto it = m_cache.find(&t); it != m_cache.end()) {
            return it->second;
        }
        const Matrix4x4 local = Matrix4x4::TRS(t.localPosition(), t.localRotation(), t.localScale());
        Matrix4x4 world = t.parent() != nullptr ? Get(*t.parent()) * local : local;
        // References to unordered_map elements survive rehashing, so a matrix returned earlier
        // stays valid while later calls add more.
        return m_cache.emplace(&t, world).first->second;
    }

private:
    std::unordered_map<const Transform*, Matrix4x4> m_cache;
};

} // namespace

// The absolute values keep the box large enough under rotation. Extents (1, 2, 3) turned 90
// degrees about z have a first row of (0, -1, 0), which gives x = 2, then y = 1 and z = 3; with
// signs kept, x would come out as -2.
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
    const Vector3 center = m.MultiplyPoint(local.center);
    Vector3 extents;
    for (int r = 0; r < 3; ++r) {
        const float e = std::fabs(m.at(r, 0)) * local.extents.x + std::fabs(m.at(r, 1)) * local.extents.y +
                        std::fabs(m.at(r, 2)) * local.extents.z;
        (r == 0 ? extents.x : r == 1 ? extents.y : extents.z) = e;
    }
    return {center, extents};
}

// The inverse transpose of the upper 3x3, for normals under non-uniform scale.
void NormalMatrix(const Matrix4x4& m, float out[9]) {
    const float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
    const float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
    const float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
    // For a scale of (2, 1, 1) the determinant is 2 and the first entry is 1 * 0.5 = 0.5, which
    // keeps normals perpendicular to the stretched surface. The results are not of unit length in
    // general.
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // A matrix squashed flat has no inverse; a zero factor gives an all-zero result instead of
    // infinities.
    const float inv = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
    // Column-major 3x3 of the inverse transpose (the cofactor matrix over the determinant).
    out[0] = (e * i - f * h) * inv, out[1] = (f * g - d * i) * inv, out[2] = (d * h - e * g) * inv;
    out[3] = (c * h - b * i) * inv, out[4] = (a * i - c * g) * inv, out[5] = (b * g - a * h) * inv;
    out[6] = (b * f - c * e) * inv, out[7] = (c * d - a * f) * inv, out[8] = (a * e - b * d) * inv;
    // Rows of the cofactor matrix are the columns we want; transpose in place.
    std::swap(out[1], out[3]), std::swap(out[2], out[6]), std::swap(out[5], out[7]);
}

std::vector<DrawItem> GatherDrawItems() {
    std::vector<DrawItem> items;
    MatrixCache matrices;
    for (GameObject* go : detail::LoadedObjects()) {
        if (go == nullptr || go->isDestroyed() || !go->activeInHierarchy()) {
            continue;
        }
        for (MeshRenderer* renderer : go->GetComponents<MeshRenderer>()) {
            // The empty list has to be ruled out here: size() - 1 below would wrap round and the
            // index would run past the end.
            if (!renderer->enabled() || renderer->materials.empty()) {
                continue;
            }
            const MeshFilter* filter = go->GetComponent<MeshFilter>();
            if (filter == nullptr || !filter->sharedMesh || filter->sharedMesh->vertices.empty()) {
                continue;
            }
            // Looked up after the checks above, so skipped renderers cost no matrix work.
            const Matrix4x4& model = matrices.Get(*go->transform());
            // These bounds cover the whole mesh, and each of its submeshes gets the same box.
            const Bounds bounds = TransformBounds(filter->sharedMesh->bounds(), model);
            const std::size_t submeshes = filter->sharedMesh->submeshes.size();
            for (std::size_t s = 0; s < submeshes; ++s) {
                if (filter->sharedMesh->submeshes[s].empty()) {
                    continue;
                }
                // More submeshes than materials: the last material draws the rest.
                const Material& material = renderer->materials[std::min(s, renderer->materials.size() - 1)];
                DrawItem item;
                item.rendererId = renderer->GetInstanceID();
                item.mesh = filter->sharedMesh;
                item.submesh = s;
                // Points into the renderer's own materials, so changing that list before the item
                // is drawn can leave it dangling.
                item.material = &material;
                item.key = KeyOf(material);
                item.model = model;
                item.bounds = bounds;
                item.layer = go->layer;
                items.push_back(std::move(item));
            }
        }
    }
    return items;
}

} // namespace tolva
