#pragma once

// Triangle meshes: what the renderer draws and what mesh colliders collide with. Content builds them
// in code; a mesh is shared between the objects that show it (copies of a template share it too).

#include "platform/core/math.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolva {

struct Bounds {
    Vector3 center;
    Vector3 extents; // half the size

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    bool Contains(const Vector3& p) const {
        const Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    bool Intersects(const Bounds& o) const {
        const Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
    }
    void Encapsulate(const Vector3& p);
    static Bounds FromMinMax(const Vector3& lo, const Vector3& hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
};

class Mesh {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<Color> colors; // per-vertex colours; empty means white
    // One list of triangle indices per submesh; submesh i is drawn with material i of the renderer.
    std::vector<std::vector<std::uint32_t>> submeshes{{}};

    std::vector<std::uint32_t>& triangles() { return submeshes.front(); }
    const std::vector<std::uint32_t>& triangles() const { return submeshes.front(); }
    std::size_t triangleCount() const;
    Bounds bounds() const { return m_bounds; }

    // Recomputes the bounds; call after changing vertices.
    void RecalculateBounds();
    // Smooth normals from the triangles (shared vertices average their faces).
    void RecalculateNormals();
    // Bumped on every change, so a renderer or collider knows to rebuild what it made from the mesh.
    std::uint64_t version() const { return m_version; }
    void MarkChanged() { ++m_version; }

private:
    Bounds m_bounds;
    std::uint64_t m_version = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

} // namespace tolva
