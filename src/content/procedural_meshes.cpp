#include "content/procedural_meshes.hpp"

#include <algorithm>
#include <array>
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

    // A convex block between a lower and an upper quad (corners in the same order round each), every
    // face turned away from the block's centre: a tapered cabin, a bumper with bevelled ends.
    void Hull(int submesh, const std::array<Vector3, 4>& lower, const std::array<Vector3, 4>& upper,
              const Color& color) {
        Vector3 centre;
        for (int i = 0; i < 4; ++i) {
            centre += lower[i] + upper[i];
        }
        centre = centre / 8.0f;
        auto face = [&](std::vector<Vector3> corners) {
            Vector3 mid;
            for (const Vector3& c : corners) {
                mid += c;
            }
            mid = mid / static_cast<float>(corners.size());
            Polygon(submesh, std::move(corners), mid - centre, color);
        };
        face({lower[0], lower[1], lower[2], lower[3]});
        face({upper[0], upper[1], upper[2], upper[3]});
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            face({lower[i], lower[j], upper[j], upper[i]});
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
        MeshWriter w("CarBody", kCarBodySubmeshes);
        const Color white = Color::white();
        // Lower body: a wedge, low at the nose, the underside rising towards both bumpers; it stays inside
        // the wheels so they show from behind and the side.
        w.Prism(0,
                {{-2.1f, 0.3f}, {-1.85f, 0.2f}, {1.85f, 0.2f}, {2.15f, 0.3f}, {2.1f, 0.52f}, {1.0f, 0.74f},
                 {-1.6f, 0.8f}, {-2.12f, 0.76f}},
                -0.86f, 0.86f, white);
        // Cabin: the glass house, tapering to a roof narrower than the shoulders, with a painted roof panel.
        const float base = 0.76f;
        const float roof = 1.2f;
        w.Hull(1, {Vector3{-0.76f, base, -1.35f}, Vector3{0.76f, base, -1.35f}, Vector3{0.76f, base, 0.85f},
                   Vector3{-0.76f, base, 0.85f}},
               {Vector3{-0.6f, roof, -0.95f}, Vector3{0.6f, roof, -0.95f}, Vector3{0.6f, roof, 0.2f},
                Vector3{-0.6f, roof, 0.2f}},
               white);
        w.Hull(0, {Vector3{-0.58f, roof, -0.9f}, Vector3{0.58f, roof, -0.9f}, Vector3{0.58f, roof, 0.15f},
                   Vector3{-0.58f, roof, 0.15f}},
               {Vector3{-0.55f, roof + 0.04f, -0.85f}, Vector3{0.55f, roof + 0.04f, -0.85f},
                Vector3{0.55f, roof + 0.04f, 0.1f}, Vector3{-0.55f, roof + 0.04f, 0.1f}},
               white);
        // Trim: bumpers, side skirts, spoiler on its posts, mirrors.
        const Color dark = Color::FromBytes(26, 26, 30);
        w.Box(2, {-0.9f, 0.18f, 2.0f}, {0.9f, 0.36f, 2.22f}, dark);
        w.Box(2, {-0.9f, 0.2f, -2.2f}, {0.9f, 0.42f, -1.98f}, dark);
        w.Box(2, {-0.88f, 0.2f, -1.0f}, {-0.84f, 0.34f, 0.95f}, dark);
        w.Box(2, {0.84f, 0.2f, -1.0f}, {0.88f, 0.34f, 0.95f}, dark);
        w.Box(2, {-0.88f, 1.0f, -2.2f}, {0.88f, 1.06f, -1.9f}, dark);
        w.Box(2, {-0.62f, 0.78f, -2.1f}, {-0.52f, 1.0f, -2.0f}, dark);
        w.Box(2, {0.52f, 0.78f, -2.1f}, {0.62f, 1.0f, -2.0f}, dark);
        w.Box(2, {-1.0f, 0.84f, 0.55f}, {-0.76f, 0.96f, 0.7f}, dark);
        w.Box(2, {0.76f, 0.84f, 0.55f}, {1.0f, 0.96f, 0.7f}, dark);
        // Head lights on the nose, tail lights across the back: their own submeshes, so they can glow.
        w.Box(3, {-0.8f, 0.4f, 2.08f}, {-0.4f, 0.52f, 2.17f}, white);
        w.Box(3, {0.4f, 0.4f, 2.08f}, {0.8f, 0.52f, 2.17f}, white);
        w.Box(4, {-0.84f, 0.56f, -2.17f}, {-0.4f, 0.7f, -2.1f}, white);
        w.Box(4, {0.4f, 0.56f, -2.17f}, {0.84f, 0.7f, -2.1f}, white);
        return w.Finish();
    });
}

MeshPtr Wheel() {
    static MeshPtr mesh;
    return Once(mesh, [] {
        MeshWriter w("Wheel", 2);
        // A tyre with a bright rim on its faces, and spokes that show the wheel turning.
        w.Cylinder(0, 1, 0.35f, 0.3f, 20, Color::FromBytes(28, 28, 30), Color::FromBytes(210, 214, 222));
        for (int spoke = 0; spoke < 5; ++spoke) {
            const float a = 2.0f * Mathf::PI * static_cast<float>(spoke) / 5.0f;
            const Vector3 along{0.0f, std::sin(a), std::cos(a)};
            const Vector3 across{0.0f, -along.z, along.y};
            for (float side : {-0.152f, 0.152f}) {
                const Vector3 x{side, 0.0f, 0.0f};
                w.Polygon(0,
                          {x + across * 0.035f, x + along * 0.27f + across * 0.035f,
                           x + along * 0.27f - across * 0.035f, x - across * 0.035f},
                          Vector3{side, 0.0f, 0.0f}, Color::FromBytes(60, 62, 70));
            }
        }
        return w.Finish();
    });
}

MeshPtr Coin() {
    static MeshPtr mesh;
    return Once(mesh, [] {
        MeshWriter w("Coin", 1);
        w.Cylinder(0, 0, 0.5f, 0.12f, 24, Color::FromBytes(240, 170, 20), Color::FromBytes(255, 216, 64));
        // A raised centre on each face catches the light as the coin turns.
        w.Cylinder(0, 0, 0.3f, 0.16f, 24, Color::FromBytes(255, 190, 30), Color::FromBytes(255, 236, 140));
        return w.Finish();
    });
}

Material CoinMaterial() {
    Material gold("Coin", Color::white());
    gold.shader = "Standard";
    gold.SetFloat("_Glossiness", 0.92f);
    gold.SetColor("_EmissionColor", Color(0.26f, 0.17f, 0.02f, 1.0f));
    return gold;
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
