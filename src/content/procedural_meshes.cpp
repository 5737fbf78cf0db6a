#include "content/procedural_meshes.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tolva::meshes {

namespace {

// Appends geometry to one submesh of a mesh, facing each polygon outwards as asked.
class MeshWriter {
public:
    explicit MeshWriter(std::string name, int submeshes) : m_mesh(std::make_shared<Mesh>()) {
        m_mesh->name = std::move(name);
        m_mesh->submeshes.assign(static_cast<std::size_t>(submeshes), {});
    }

    // A flat polygon (convex, corners in order) whose face points along `outward`.
    void Polygon(int submesh, std::vector<Vector3> corners, const Vector3& outward, const Color& color,
                 float uvScale = 1.0f) {
        if (corners.size() < 3) {
            return;
        }
        const Vector3 n = Vector3::Cross(corners[1] - corners[0], corners[2] - corners[0]);
        if (Vector3::Dot(n, outward) < 0.0f) {
            std::reverse(corners.begin(), corners.end());
        }
        const Vector3 normal = outward.normalized();
        // Planar UVs in the polygon's own plane.
        const Vector3 uAxis = (corners[1] - corners[0]).normalized();
        const Vector3 vAxis = Vector3::Cross(normal, uAxis);
        const auto base = static_cast<std::uint32_t>(m_mesh->vertices.size());
        for (const Vector3& p : corners) {
            m_mesh->vertices.push_back(p);
            m_mesh->normals.push_back(normal);
            const Vector3 d = p - corners[0];
            m_mesh->uv.push_back({Vector3::Dot(d, uAxis) * uvScale, Vector3::Dot(d, vAxis) * uvScale});
            m_mesh->colors.push_back(color);
        }
        auto& tris = m_mesh->submeshes[static_cast<std::size_t>(submesh)];
        for (std::uint32_t i = 1; i + 1 < corners.size(); ++i) {
            tris.push_back(base);
            tris.push_back(base + i);
            tris.push_back(base + i + 1);
        }
    }

    // An axis-aligned box between two corners.
    void Box(int submesh, const Vector3& lo, const Vector3& hi, const Color& color, float uvScale = 1.0f) {
        const Vector3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                              {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        Polygon(submesh, {c[0], c[1], c[2], c[3]}, Vector3::back(), color, uvScale);
        Polygon(submesh, {c[4], c[5], c[6], c[7]}, Vector3::forward(), color, uvScale);
        Polygon(submesh, {c[0], c[4], c[7], c[3]}, Vector3::left(), color, uvScale);
        Polygon(submesh, {c[1], c[5], c[6], c[2]}, Vector3::right(), color, uvScale);
        Polygon(submesh, {c[3], c[2], c[6], c[7]}, Vector3::up(), color, uvScale);
        Polygon(submesh, {c[0], c[1], c[5], c[4]}, Vector3::down(), color, uvScale);
    }

    // A prism along x from a convex side profile given in (z, y), from x0 to x1.
    void Prism(int submesh, const std::vector<Vector2>& profile, float x0, float x1, const Color& color) {
        std::vector<Vector3> left, right;
        for (const Vector2& p : profile) {
            left.push_back({x0, p.y, p.x});
            right.push_back({x1, p.y, p.x});
        }
        Polygon(submesh, left, Vector3::left(), color);
        Polygon(submesh, right, Vector3::right(), color);
        Vector2 centre;
        for (const Vector2& p : profile) {
            centre += p;
        }
        centre = centre / static_cast<float>(profile.size());
        for (std::size_t i = 0; i < profile.size(); ++i) {
            const Vector2 a = profile[i];
            const Vector2 b = profile[(i + 1) % profile.size()];
            const Vector2 mid = (a + b) * 0.5f;
            const Vector3 outward{0.0f, mid.y - centre.y, mid.x - centre.x};
            Polygon(submesh, {{x0, a.y, a.x}, {x1, a.y, a.x}, {x1, b.y, b.x}, {x0, b.y, b.x}}, outward, color);
        }
    }

    // A cylinder along x.
    void Cylinder(int sideSubmesh, int capSubmesh, float radius, float width, int segments, const Color& side,
                  const Color& cap) {
        const float h = width * 0.5f;
        std::vector<Vector3> leftCap, rightCap;
        for (int i = 0; i < segments; ++i) {
            const float a0 = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(segments);
            const float a1 = 2.0f * Mathf::PI * static_cast<float>(i + 1) / static_cast<float>(segments);
            const Vector3 p0{0.0f, std::sin(a0) * radius, std::cos(a0) * radius};
            const Vector3 p1{0.0f, std::sin(a1) * radius, std::cos(a1) * radius};
            const Vector3 outward = (p0 + p1) * 0.5f;
            Polygon(sideSubmesh, {p0 + Vector3{-h, 0, 0}, p0 + Vector3{h, 0, 0}, p1 + Vector3{h, 0, 0},
                                  p1 + Vector3{-h, 0, 0}},
                    outward, side);
            leftCap.push_back(p0 + Vector3{-h, 0, 0});
            rightCap.push_back(p0 + Vector3{h, 0, 0});
        }
        Polygon(capSubmesh, leftCap, Vector3::left(), cap);
        Polygon(capSubmesh, rightCap, Vector3::right(), cap);
    }

    MeshPtr Finish() {
        m_mesh->RecalculateBounds();
        return m_mesh;
    }

private:
    MeshPtr m_mesh;
};

template <class Build>
MeshPtr Once(MeshPtr& slot, Build build) {
    if (!slot) {
        slot = build();
    }
    return slot;
}

} // namespace

MeshPtr Box(const Vector3& size, const Color& color) {
    MeshWriter w("Box", 1);
    w.Box(0, size * -0.5f, size * 0.5f, color);
    return w.Finish();
}

MeshPtr Cylinder(float radius, float width, int segments, const Color& color) {
    MeshWriter w("Cylinder", 1);
    w.Cylinder(0, 0, radius, width, segments, color, color);
    return w.Finish();
}

MeshPtr CarBody() {
    static MeshPtr mesh;
    return Once(mesh, [] {
        MeshWriter w("CarBody", 3);
        const Color white = Color::white();
        // Lower body: a wedge, low at the nose, the underside rising towards both bumpers.
        w.Prism(0,
                {{-2.2f, 0.28f}, {-1.9f, 0.12f}, {1.9f, 0.12f}, {2.2f, 0.26f}, {2.15f, 0.5f}, {1.0f, 0.72f},
                 {-1.6f, 0.78f}, {-2.2f, 0.74f}},
                -0.9f, 0.9f, white);
        // Cabin: the glass house, narrower than the body.
        w.Prism(1, {{-1.3f, 0.74f}, {0.85f, 0.7f}, {0.2f, 1.18f}, {-0.95f, 1.2f}}, -0.72f, 0.72f,
                Color::FromBytes(30, 40, 60));
        // Spoiler, head and tail lights.
        w.Box(2, {-0.85f, 0.95f, -2.25f}, {0.85f, 1.02f, -1.95f}, Color::FromBytes(20, 20, 24));
        w.Box(2, {-0.8f, 0.8f, -2.15f}, {-0.7f, 0.95f, -2.05f}, Color::FromBytes(20, 20, 24));
        w.Box(2, {0.7f, 0.8f, -2.15f}, {0.8f, 0.95f, -2.05f}, Color::FromBytes(20, 20, 24));
        w.Box(2, {-0.8f, 0.38f, 2.13f}, {-0.45f, 0.48f, 2.2f}, Color::FromBytes(255, 250, 220));
        w.Box(2, {0.45f, 0.38f, 2.13f}, {0.8f, 0.48f, 2.2f}, Color::FromBytes(255, 250, 220));
        w.Box(2, {-0.85f, 0.55f, -2.24f}, {-0.5f, 0.65f, -2.18f}, Color::FromBytes(230, 20, 30));
        w.Box(2, {0.5f, 0.55f, -2.24f}, {0.85f, 0.65f, -2.18f}, Color::FromBytes(230, 20, 30));
        return w.Finish();
    });
}

MeshPtr Wheel() {
    static MeshPtr mesh;
    return Once(mesh, [] {
        MeshWriter w("Wheel", 2);
        w.Cylinder(0, 1, 0.35f, 0.28f, 16, Color::FromBytes(28, 28, 30), Color::FromBytes(200, 204, 210));
        return w.Finish();
    });
}

MeshPtr Coin() {
    static MeshPtr mesh;
    return Once(mesh, [] {
        MeshWriter w("Coin", 1);
        w.Cylinder(0, 0, 0.5f, 0.12f, 20, Color::FromBytes(214, 150, 0), Color::FromBytes(255, 214, 40));
        return w.Finish();
    });
}

MeshPtr NitroCanister() {
    static MeshPtr mesh;
    return Once(mesh, [] {
        MeshWriter w("Nitro", 2);
        w.Cylinder(0, 1, 0.35f, 1.2f, 12, Color::FromBytes(30, 120, 255), Color::FromBytes(230, 240, 255));
        return w.Finish();
    });
}

MeshPtr Gate(float width, float height) {
    MeshWriter w("Gate", 2);
    const float half = width * 0.5f;
    w.Box(0, {-half - 0.6f, 0.0f, -0.3f}, {-half, height, 0.3f}, Color::white());
    w.Box(0, {half, 0.0f, -0.3f}, {half + 0.6f, height, 0.3f}, Color::white());
    w.Box(1, {-half - 0.6f, height - 1.4f, -0.2f}, {half + 0.6f, height, 0.2f}, Color::white());
    return w.Finish();
}

MeshPtr Tree() {
    static MeshPtr mesh;
    return Once(mesh, [] {
        MeshWriter w("Tree", 2);
        w.Box(0, {-0.25f, 0.0f, -0.25f}, {0.25f, 2.0f, 0.25f}, Color::FromBytes(110, 70, 40));
        w.Box(1, {-1.4f, 1.8f, -1.4f}, {1.4f, 3.6f, 1.4f}, Color::FromBytes(60, 150, 60));
        w.Box(1, {-0.9f, 3.6f, -0.9f}, {0.9f, 4.8f, 0.9f}, Color::FromBytes(80, 175, 70));
        return w.Finish();
    });
}

MeshPtr BoxSet(std::string name, int submeshCount, const std::vector<BoxPart>& parts, float uvScale) {
    MeshWriter w(std::move(name), std::max(1, submeshCount));
    for (const BoxPart& part : parts) {
        w.Box(std::clamp(part.submesh, 0, std::max(1, submeshCount) - 1), part.lo, part.hi, part.color, uvScale);
    }
    return w.Finish();
}

} // namespace tolva::meshes
