/*
 * Derives a mesh's bounds, smooth normals and triangle count from its vertex and index lists. Both
 * recalculations raise the version, so users of the mesh know to rebuild.
 */
#include "platform/graphics/mesh.hpp"

#include <algorithm>

namespace tolva {

void Bounds::Encapsulate(const Vector3& p) {
    Vector3 lo = min(), hi = max();
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    *this = FromMinMax(lo, hi);
}

std::size_t Mesh::triangleCount() const {
    std::size_t count = 0;
    for (const auto& sub : submeshes) {
        // Indices left over after the last full triple are not counted: 8 indices make 2
        // triangles.
        count += sub.size() / 3;
    }
    return count;
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        m_bounds = {};
    } else {
        // Start from a real vertex, because Encapsulate can only grow the box: x values 5 and 7
        // give centre 6 and extent 1.
        m_bounds = Bounds::FromMinMax(vertices.front(), vertices.front());
        for (const Vector3& v : vertices) {
            m_bounds.Encapsulate(v);
        }
    }
    MarkChanged();
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3::zero());
    for (const auto& sub : submeshes) {
        for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
            const std::uint32_t a = sub[i], b = sub[i + 1], c = sub[i + 2];
            if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) {
                continue;
            }
            // Clockwise triangles seen from the front face the viewer in this engine's left-handed view.
            const Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            // The cross product is not normalised yet, so larger faces pull a shared normal more
            // strongly.
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
    }
    for (Vector3& n : normals) {
        n = n.normalized();
    }
    MarkChanged();
}

} // namespace tolva
