#pragma once

// A small road builder for the vehicle tests and benchmarks: a ribbon of triangles (8 m wide by default)
// along a centre line made of straights, turns, climbs and loops, plus a waypoint line along it for the
// AI driver, with a target speed per piece.

#include "platform/graphics/mesh.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"
#include "platform/physics/collider.hpp"

#include <cmath>
#include <vector>

namespace tolva::test {

class TrackBuilder {
public:
    struct Frame {
        Vector3 position;
        Vector3 forward;
        Vector3 up;
        Vector3 right() const { return Vector3::Cross(up, forward).normalized(); }
    };

    float width = 8.0f;
    // Distance between waypoints, metres.
    float waypointSpacing = 6.0f;
    // Target speed given to the waypoints of the pieces added next, m/s.
    float speed = 20.0f;
    std::vector<Waypoint> waypoints;

    explicit TrackBuilder(const Vector3& start, const Vector3& forward = Vector3::forward()) {
        m_frame = {start, forward.normalized(), Vector3::up()};
        m_samples.push_back(m_frame);
        waypoints.push_back({start, speed, false});
    }

    const Frame& frame() const { return m_frame; }

    void Straight(float length, float step = 4.0f) {
        const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
        for (int i = 0; i < n; ++i) {
            m_frame.position += m_frame.forward * (length / static_cast<float>(n));
            Add();
        }
    }

    // Turns about the road's up; positive degrees turn right.
    void Turn(float radius, float degrees, int segments = 0) {
        const float angle = std::abs(degrees) * Mathf::Deg2Rad;
        segments = segments > 0 ? segments : std::max(4, static_cast<int>(angle * radius / 2.0f));
        const float step = degrees / static_cast<float>(segments);
        const float chord = 2.0f * radius * std::sin(angle / static_cast<float>(segments) * 0.5f);
        for (int i = 0; i < segments; ++i) {
            const Quaternion half = Quaternion::AngleAxis(step * 0.5f, m_frame.up);
            m_frame.position += (half * m_frame.forward) * chord;
            m_frame.forward = (Quaternion::AngleAxis(step, m_frame.up) * m_frame.forward).normalized();
            Add();
        }
    }

    // Bends the road up (positive degrees) or down over an arc of this radius.
    void Pitch(float radius, float degrees, int segments = 0) {
        const float angle = std::abs(degrees) * Mathf::Deg2Rad;
        segments = segments > 0 ? segments : std::max(4, static_cast<int>(angle * radius / 1.0f));
        const float step = -degrees / static_cast<float>(segments);
        const float chord = 2.0f * radius * std::sin(angle / static_cast<float>(segments) * 0.5f);
        for (int i = 0; i < segments; ++i) {
            const Vector3 axis = m_frame.right();
            m_frame.position += (Quaternion::AngleAxis(step * 0.5f, axis) * m_frame.forward) * chord;
            const Quaternion turn = Quaternion::AngleAxis(step, axis);
            m_frame.forward = (turn * m_frame.forward).normalized();
            m_frame.up = (turn * m_frame.up).normalized();
            Add();
        }
    }

    // A full loop of this radius that comes out `shift` metres to the right of where it went in.
    void Loop(float radius, float shift, int segments = 96) {
        const Frame entry = m_frame;
        const Vector3 r0 = entry.right();
        for (int k = 1; k <= segments; ++k) {
            const float theta = 2.0f * Mathf::PI * static_cast<float>(k) / static_cast<float>(segments);
            const float u = theta / (2.0f * Mathf::PI);
            const float sigma = u - std::sin(2.0f * Mathf::PI * u) / (2.0f * Mathf::PI);
            const float sigmaSlope = (1.0f - std::cos(2.0f * Mathf::PI * u)) / (2.0f * Mathf::PI);
            m_frame.position = entry.position + entry.forward * (radius * std::sin(theta)) +
                               entry.up * (radius * (1.0f - std::cos(theta))) + r0 * (shift * sigma);
            m_frame.up = (entry.up * std::cos(theta) - entry.forward * std::sin(theta)).normalized();
            m_frame.forward = (entry.forward * (radius * std::cos(theta)) + entry.up * (radius * std::sin(theta)) +
                               r0 * (shift * sigmaSlope))
                                  .normalized();
            Add();
        }
        m_frame.forward = entry.forward;
        m_frame.up = entry.up;
        m_frame.position = entry.position + r0 * shift;
    }

    // Ends a closed circuit on its first sample, so the ribbon has no gap.
    void Close() {
        m_samples.back().position = m_samples.front().position;
        if (waypoints.size() > 1 &&
            Vector3::Distance(waypoints.back().position, waypoints.front().position) < waypointSpacing * 0.5f) {
            waypoints.pop_back();
        }
    }

    MeshPtr BuildMesh() const {
        auto mesh = std::make_shared<Mesh>();
        for (const Frame& f : m_samples) {
            const Vector3 half = f.right() * (width * 0.5f);
            mesh->vertices.push_back(f.position - half); // left
            mesh->vertices.push_back(f.position + half); // right
            mesh->normals.push_back(f.up);
            mesh->normals.push_back(f.up);
        }
        for (std::uint32_t i = 0; i + 1 < static_cast<std::uint32_t>(m_samples.size()); ++i) {
            const std::uint32_t l0 = 2 * i, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
            // Facing the road's up: (l0, l1, r0) and (r0, l1, r1).
            mesh->triangles().insert(mesh->triangles().end(), {l0, l1, r0, r0, l1, r1});
        }
        mesh->RecalculateBounds();
        return mesh;
    }

    GameObject* BuildObject(const std::string& name = "Track") const {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<MeshCollider>()->sharedMesh = BuildMesh();
        return go;
    }

private:
    void Add() {
        m_samples.push_back(m_frame);
        m_sinceWaypoint += Vector3::Distance(m_samples[m_samples.size() - 2].position, m_frame.position);
        if (m_sinceWaypoint >= waypointSpacing) {
            waypoints.push_back({m_frame.position + m_frame.up * 0.5f, speed, false});
            m_sinceWaypoint = 0.0f;
        }
    }

    Frame m_frame;
    std::vector<Frame> m_samples;
    float m_sinceWaypoint = 0.0f;
};

} // namespace tolva::test
