#pragma once

// The writer every procedural mesh is made with: polygons, boxes, prisms, hulls and cylinders appended
// to the submeshes of one mesh, each face turned outwards.

#include "platform/graphics/mesh.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tolva::meshes::detail {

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

} // namespace tolva::meshes::detail
