/*
 * Measures built tracks without relying on how the builder made them: mesh faults, open edges,
 * distances to a mesh or to the racing line, and points inside marker boxes. The mesh checks
 * return text, empty when nothing is wrong, so that a test can print what it found. MeshDistance
 * sorts triangles into a grid once and then answers many point queries through ClosestOnTriangle.
 * The marker helpers build on InBox, which LineCrosses applies along the racing line. Nothing here
 * changes the mesh or track it is given.
 */
#pragma once

// Checks of built tracks shared by the content tests: mesh sanity, closed shells, distance from a
// point to a triangle mesh, and whether a point lies in a marker's box.

#include "content/track_builder.hpp"
#include "platform/graphics/mesh.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tolva::test {

inline bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Everything that would make a renderer or a collider choke; empty when the mesh is sound.
inline std::vector<std::string> MeshFaults(const Mesh& mesh) {
    // The count checks do not return early, so one call can report several kinds of fault.
    // Coordinates and colours for texturing are optional: an empty list is accepted, a partly
    // filled one is not.
    std::vector<std::string> faults;
    const std::size_t n = mesh.vertices.size();
    if (mesh.normals.size() != n) {
        faults.push_back("normals and vertices differ in number");
    }
    if (!mesh.uv.empty() && mesh.uv.size() != n) {
        faults.push_back("uvs and vertices differ in number");
    }
    if (!mesh.colors.empty() && mesh.colors.size() != n) {
        faults.push_back("colours and vertices differ in number");
    }
    // Stops after about ten faults, since one broken formula would otherwise list every vertex.
    for (std::size_t i = 0; i < n && faults.size() < 10; ++i) {
        if (!Finite(mesh.vertices[i])) {
            faults.push_back("vertex " + std::to_string(i) + " is not finite");
        }
        // The index test is needed because the loop still runs when there are fewer normals than
        // vertices.
        if (i < mesh.normals.size() && std::fabs(mesh.normals[i].magnitude() - 1.0f) > 1e-3f) {
            faults.push_back("normal " + std::to_string(i) + " is not a unit vector");
        }
    }
    for (std::size_t s = 0; s < mesh.submeshes.size(); ++s) {
        const auto& list = mesh.submeshes[s];
        if (list.size() % 3 != 0) {
            faults.push_back("submesh " + std::to_string(s) + " is not whole triangles");
        }
        for (std::uint32_t index : list) {
            // One bad index is enough to report a submesh, so the rest of its list is skipped.
            if (index >= n) {
                faults.push_back("submesh " + std::to_string(s) + " indexes past the vertices");
                break;
            }
        }
    }
    return faults;
}

// A closed, consistently wound surface uses every edge once in each direction. Vertices are welded by
// position, since faces with their own normals and colours do not share vertices. Returns "" when closed.
inline std::string OpenEdge(const Mesh& mesh) {
    // Rounds to whole millimetres, so copies of a corner that differ by tiny float errors normally
    // share a key: 1.20001 and 1.19998 both become 1200.
    const auto key = [](const Vector3& p) {
        return std::make_tuple(std::lround(p.x * 1000.0), std::lround(p.y * 1000.0), std::lround(p.z * 1000.0));
    };
    std::map<std::tuple<long, long, long>, int> ids;
    std::vector<int> welded(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        // A new position gets the next free number, and a known one keeps the number it already
        // has because emplace does not overwrite. Every vertex thus maps to the first id given to
        // its position.
        welded[i] = ids.emplace(key(mesh.vertices[i]), static_cast<int>(ids.size())).first->second;
    }
    std::map<std::pair<int, int>, int> edges;
    for (const auto& list : mesh.submeshes) {
        for (std::size_t t = 0; t + 2 < list.size(); t += 3) {
            for (int k = 0; k < 3; ++k) {
                const int a = welded[list[t + static_cast<std::size_t>(k)]];
                const int b = welded[list[t + static_cast<std::size_t>((k + 1) % 3)]];
                // An edge whose ends weld together has no length and is skipped. The triangle's
                // two other edges then run to and fro between the same points and cancel out.
                if (a != b) {
                    ++edges[{a, b}];
                }
            }
        }
    }
    for (const auto& [edge, count] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        // Counts are compared, not required to be 1, because two closed bodies may share an edge,
        // which is then used twice in each direction.
        if (back == edges.end() || back->second != count) {
            // Welding keeps only ids, so the first vertex with this id is looked up to give a
            // position that can be found in the track.
            for (std::size_t i = 0; i < welded.size(); ++i) {
                if (welded[i] == edge.first) {
                    const Vector3 p = mesh.vertices[i];
                    return "open edge at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                           std::to_string(p.z) + ")";
                }
            }
        }
    }
    return "";
}

// Works through the regions around the triangle in turn: its corners, its edges and finally its
// inside. Each test relies on the earlier ones having failed, so their order matters.
inline Vector3 ClosestOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 ab = b - a;
    const Vector3 ac = c - a;
    const Vector3 ap = p - a;
    const float d1 = Vector3::Dot(ab, ap);
    const float d2 = Vector3::Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) {
        return a;
    }
    const Vector3 bp = p - b;
    const float d3 = Vector3::Dot(ab, bp);
    const float d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) {
        return b;
    }
    // vc, vb and va are the unscaled weights of corners c, b and a. A weight of zero or less means
    // the point lies on or beyond the edge opposite that corner.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        // d1 - d3 equals the squared length of ab, so the quotient is how far along the edge the
        // point projects, from 0 at a to 1 at b.
        return a + ab * (d1 / (d1 - d3));
    }
    const Vector3 cp = p - c;
    const float d5 = Vector3::Dot(ab, cp);
    const float d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) {
        return c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        return a + ac * (d2 / (d2 - d6));
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    // The point projects inside the triangle, and dividing by the sum makes the three weights add
    // up to 1.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Distance from points to a triangle mesh, up to `reach`; triangles are binned in a grid of cells.
class MeshDistance {
public:
    // Puts each triangle into every cell touched by its bounding box grown by reach, so a query
    // needs only the one cell that holds its point. With cells of 8 and a reach of 3, a triangle
    // spanning x from 0 to 5 grows to -3..8 and enters cells -1, 0 and 1. A larger reach costs
    // more memory. The mesh is kept by reference and must outlive this object unchanged.
    MeshDistance(const Mesh& mesh, float reach) : m_mesh(mesh), m_reach(reach) {
        for (const auto& list : mesh.submeshes) {
            for (std::size_t t = 0; t + 2 < list.size(); t += 3) {
                const Vector3& a = mesh.vertices[list[t]];
                const Vector3& b = mesh.vertices[list[t + 1]];
                const Vector3& c = mesh.vertices[list[t + 2]];
                Bounds box = Bounds::FromMinMax(a, a);
                box.Encapsulate(b);
                box.Encapsulate(c);
                const Vector3 lo = box.min() - Vector3::one() * reach;
                const Vector3 hi = box.max() + Vector3::one() * reach;
                for (long x = Cell(lo.x); x <= Cell(hi.x); ++x) {
                    for (long y = Cell(lo.y); y <= Cell(hi.y); ++y) {
                        for (long z = Cell(lo.z); z <= Cell(hi.z); ++z) {
                            m_cells[Key(x, y, z)].push_back({list[t], list[t + 1], list[t + 2]});
                        }
                    }
                }
            }
        }
    }

    // The distance, or `reach` when nothing is nearer.
    float operator()(const Vector3& p) const {
        const auto it = m_cells.find(Key(Cell(p.x), Cell(p.y), Cell(p.z)));
        float best = m_reach;
        // An empty cell means that no triangle's grown box comes near the point, so nothing lies
        // within reach.
        if (it == m_cells.end()) {
            return best;
        }
        for (const auto& t : it->second) {
            const Vector3 q = ClosestOnTriangle(p, m_mesh.vertices[t[0]], m_mesh.vertices[t[1]], m_mesh.vertices[t[2]]);
            // Starting from reach caps the result, since a triangle in the cell may still be
            // farther away than that.
            best = std::min(best, Vector3::Distance(p, q));
        }
        return best;
    }

private:
    static constexpr float kCell = 8.0f;
    // Rounds down and not towards zero, so that -1 falls into cell -1; otherwise cell 0 would be
    // twice as wide as the others.
    static long Cell(float v) { return static_cast<long>(std::floor(v / kCell)); }
    // Packs three cell numbers into 20 bits each. The mask lets negative numbers wrap, -1 becoming
    // 0xFFFFF, and keys stay distinct for cells from -524288 to 524287.
    static long long Key(long x, long y, long z) {
        return (static_cast<long long>(x) & 0xFFFFF) | ((static_cast<long long>(y) & 0xFFFFF) << 20) |
               ((static_cast<long long>(z) & 0xFFFFF) << 40);
    }
    const Mesh& m_mesh;
    float m_reach;
    std::unordered_map<long long, std::vector<std::array<std::uint32_t, 3>>> m_cells;
};

// Whether the point lies in the marker's box grown by `margin` on every side.
inline bool InBox(const TrackMarker& m, const Vector3& p, float margin = 0.0f) {
    // Turns the point into the box's own frame, where the test is three plain comparisons. The
    // size holds full lengths, hence the halves, and a point exactly on a face counts as inside.
    const Vector3 local = Quaternion::Inverse(m.rotation) * (p - m.position);
    return std::fabs(local.x) <= 0.5f * m.size.x + margin && std::fabs(local.y) <= 0.5f * m.size.y + margin &&
           std::fabs(local.z) <= 0.5f * m.size.z + margin;
}

// Returns copies in the track's marker order, so the result stays valid after the track is gone.
inline std::vector<TrackMarker> MarkersOf(const BuiltTrack& track, MarkerKind kind) {
    std::vector<TrackMarker> out;
    std::copy_if(track.markers.begin(), track.markers.end(), std::back_inserter(out),
                 [kind](const TrackMarker& m) { return m.kind == kind; });
    return out;
}

// Whether the racing line, sampled every half metre, passes through the marker's box.
inline bool LineCrosses(const BuiltTrack& track, const TrackMarker& m) {
    const auto& line = track.racingLine;
    for (std::size_t i = 1; i < line.size(); ++i) {
        // Takes steps of a tenth of each segment, which is 0.3 m for points 3 m apart. A box
        // thinner than one step could lie between two samples.
        for (float t = 0.0f; t <= 1.0f; t += 0.1f) {
            if (InBox(m, Vector3::Lerp(line[i - 1].position, line[i].position, t))) {
                return true;
            }
        }
    }
    return false;
}

// Nearest distance from a point to the racing line's polyline.
inline float DistanceToLine(const BuiltTrack& track, const Vector3& p) {
    // A line with fewer than two points has no segment and leaves this huge value, which fails any
    // upper limit in a test.
    float best = 1e30f;
    const auto& line = track.racingLine;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Vector3 a = line[i - 1].position;
        const Vector3 ab = line[i].position - a;
        const float len2 = ab.sqrMagnitude();
        // Clamping keeps the nearest point between the segment's ends, and two points at the same
        // place use t = 0 to avoid dividing by zero.
        const float t = len2 > 0 ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2) : 0.0f;
        best = std::min(best, Vector3::Distance(p, a + ab * t));
    }
    return best;
}

} // namespace tolva::test
