/*
 * Turns the sampled cross-sections of a track into two meshes, a coloured one for drawing and a
 * bare one for collision. Both walk the sections strip by strip, so no triangle bridges the gap
 * between two strips, and both write through MeshWriter, which settles the winding from an outward
 * direction its caller supplies. The drawn mesh gets deck, end caps and walls for each strip, then
 * pillars and towers for the whole track, and its faces do not share vertices, so colours and
 * normals can change sharply at an edge. The collision mesh shares six vertices per section
 * instead. Bounds are computed last, once the vertices are in.
 */
#include "content/detail/track_mesher.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace tolva::detail {
namespace {

constexpr float kKerbWidth = 0.6f;
constexpr float kRoadTile = 8.0f;   // metres of road per texture repeat
constexpr float kStripeTile = 2.0f; // kerb and trim texture repeat
constexpr float kSideTile = 4.0f;
// Measured along the road's running distance, not in a straight line between pillars.
constexpr float kPillarSpacing = 18.0f;
constexpr float kMinPillarHeight = 1.0f;
constexpr float kPillarSize = 1.1f;
constexpr int kTowerSides = 12;

const Color kRoadColor = Color::FromBytes(222, 222, 230);
const Color kTrimColor = Color::FromBytes(235, 235, 235);
const Color kKerbRed = Color::FromBytes(214, 36, 36);
const Color kKerbWhite = Color::FromBytes(245, 245, 245);
const Color kRampOrange = Color::FromBytes(255, 138, 24);
const Color kRampYellow = Color::FromBytes(255, 208, 44);
const Color kWallBlue = Color::FromBytes(36, 92, 224);
const Color kWallWhite = Color::FromBytes(240, 240, 248);
const Color kConcrete = Color::FromBytes(168, 168, 176);
const Color kConcreteLow = Color::FromBytes(96, 96, 108);

// The enum value is the submesh index, so a writer used with these slots needs kTrackMaterialCount
// submeshes.
int Slot(TrackMaterial m) {
    return static_cast<int>(m);
}

// Collects vertices and per-submesh index lists. Vertices are only appended, so an index that was
// handed out stays valid. An undecorated writer leaves the uv and colour arrays empty; a decorated
// one keeps them the same length as the positions.
class MeshWriter {
public:
    explicit MeshWriter(int submeshes, bool decorated) : m_mesh(std::make_shared<Mesh>()), m_decorated(decorated) {
        m_mesh->submeshes.assign(static_cast<std::size_t>(submeshes), {});
    }

    std::uint32_t Vertex(const Vector3& p, const Vector3& n, Vector2 uv = {}, const Color& c = Color::white()) {
        m_mesh->vertices.push_back(p);
        m_mesh->normals.push_back(n);
        if (m_decorated) {
            m_mesh->uv.push_back(uv);
            m_mesh->colors.push_back(c);
        }
        // Consecutive calls return consecutive indices, which BuildCollisionMesh relies on when it
        // stores only the first index of each section.
        return static_cast<std::uint32_t>(m_mesh->vertices.size() - 1);
    }

    // Winds the triangle so it faces `outward`, whatever order its corners came in.
    void Triangle(int slot, std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vector3& outward) {
        const auto& v = m_mesh->vertices;
        // Corners (0,0,0), (1,0,0), (0,0,1) give the normal (0,-1,0). With an outward direction of
        // up the dot product is -1, so b and c change places and the triangle faces up. A dot
        // product of exactly zero keeps the given order.
        const Vector3 n = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
        if (Vector3::Dot(n, outward) < 0.0f) {
            std::swap(b, c);
        }
        auto& list = m_mesh->submeshes[static_cast<std::size_t>(slot)];
        list.insert(list.end(), {a, b, c});
    }

    // Corners: (0,0) and (0,1) across the back edge, (1,0) and (1,1) across the front edge.
    void Quad(int slot, std::uint32_t v00, std::uint32_t v01, std::uint32_t v10, std::uint32_t v11,
              const Vector3& outward) {
        // The halves share the diagonal from v01 to v10 and are wound separately, so both still
        // face outward when the quad is slightly twisted.
        Triangle(slot, v00, v10, v01, outward);
        Triangle(slot, v01, v10, v11, outward);
    }

    // A quad with its own four vertices, one colour and a normal per edge.
    void FlatQuad(int slot, const std::array<Vector3, 4>& p, const Vector3& n0, const Vector3& n1,
                  const std::array<Vector2, 4>& uv, const Color& c0, const Color& c1, const Vector3& outward) {
        const std::uint32_t a = Vertex(p[0], n0, uv[0], c0);
        const std::uint32_t b = Vertex(p[1], n0, uv[1], c0);
        const std::uint32_t c = Vertex(p[2], n1, uv[2], c1);
        const std::uint32_t d = Vertex(p[3], n1, uv[3], c1);
        Quad(slot, a, b, c, d, outward);
    }

    // A convex polygon, fanned from its first corner.
    void Fan(int slot, const std::vector<Vector3>& points, const Vector3& normal, const Color& color) {
        // Fewer than three corners enclose no area, so nothing is written. The corners must follow
        // the outline in order, because each triangle joins two neighbours to the first one.
        if (points.size() < 3) {
            return;
        }
        Bounds box = Bounds::FromMinMax(points.front(), points.front());
        for (const Vector3& p : points) {
            box.Encapsulate(p);
        }
        const Vector3 size = box.size();
        std::vector<std::uint32_t> ids;
        for (const Vector3& p : points) {
            const Vector3 local = p - box.min();
            // The texture is stretched once over the bounding box: u runs along the wider of x and
            // z, v along the height. The 1e-3 floor prevents a division by zero when the polygon
            // is flat in y, as a tower's top is.
            const float u = size.x > size.z ? local.x / std::max(size.x, 1e-3f) : local.z / std::max(size.z, 1e-3f);
            ids.push_back(Vertex(p, normal, {u, local.y / std::max(size.y, 1e-3f)}, color));
        }
        for (std::size_t i = 1; i + 1 < ids.size(); ++i) {
            Triangle(slot, ids[0], ids[i], ids[i + 1], normal);
        }
    }

    // A closed box given by its centre, three unit axes and half sizes along them; colours by height.
    void Box(int slot, const Vector3& centre, const std::array<Vector3, 3>& axes, const Vector3& half, const Color& low,
             const Color& high) {
        const auto corner = [&](float sx, float sy, float sz) {
            return centre + axes[0] * (sx * half.x) + axes[1] * (sy * half.y) + axes[2] * (sz * half.z);
        };
        struct Face {
            int axis;
            float sign;
        };
        constexpr Face faces[] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}, {2, -1}};
        for (const Face& f : faces) {
            // The two axes that span the face, taken cyclically: for axis 1 they are 2 and 0.
            const int ua = (f.axis + 1) % 3;
            const int va = (f.axis + 2) % 3;
            std::array<Vector3, 4> p;
            std::array<Color, 4> c;
            int k = 0;
            // The loops yield the corners as (-,-), (-,+), (+,-), (+,+), which is the order Quad
            // expects.
            for (float s0 : {-1.0f, 1.0f}) {
                for (float s1 : {-1.0f, 1.0f}) {
                    float s[3] = {0, 0, 0};
                    s[f.axis] = f.sign;
                    s[ua] = s0;
                    s[va] = s1;
                    p[static_cast<std::size_t>(k)] = corner(s[0], s[1], s[2]);
                    // The colour follows the sign along axes[1], so it only shades by height when
                    // the caller passes an upward second axis, as Pillars does.
                    c[static_cast<std::size_t>(k)] = s[1] > 0.0f ? high : low;
                    ++k;
                }
            }
            const Vector3 n = axes[static_cast<std::size_t>(f.axis)] * f.sign;
            // Full side lengths in metres. The later factor 0.5 gives one texture repeat per two
            // metres, so a side 1.1 m wide shows 0.55 of a repeat.
            const float su = 2.0f * (ua == 0 ? half.x : (ua == 1 ? half.y : half.z));
            const float sv = 2.0f * (va == 0 ? half.x : (va == 1 ? half.y : half.z));
            std::uint32_t ids[4];
            const Vector2 uvs[4] = {{0, 0}, {0, sv}, {su, 0}, {su, sv}};
            for (int i = 0; i < 4; ++i) {
                ids[i] = Vertex(p[static_cast<std::size_t>(i)], n, uvs[i] * 0.5f, c[static_cast<std::size_t>(i)]);
            }
            Quad(slot, ids[0], ids[1], ids[2], ids[3], n);
        }
    }

    MeshPtr Finish() {
        // Has to follow the last vertex. The writer still holds the mesh it returns, so writing to
        // it afterwards would change the caller's mesh.
        m_mesh->RecalculateBounds();
        return m_mesh;
    }

private:
    MeshPtr m_mesh;
    bool m_decorated;
};

// Lateral stations across the deck's top, left to right: trim, kerb, road, kerb, trim.
std::array<float, 6> Stations(const TrackSection& s) {
    const float hw = s.halfWidth;
    // On narrow road the kerb shrinks to a fifth of the half width. A half width of 5 keeps 0.6
    // and gives stations -5.3, -5, -4.4, 4.4, 5 and 5.3, while a half width of 2 gets a kerb of
    // 0.4.
    const float kerb = std::min(kKerbWidth, 0.2f * hw);
    return {-(hw + kEdgeBand), -hw, -(hw - kerb), hw - kerb, hw, hw + kEdgeBand};
}

// The offset runs along the section's own right vector, so a banked road keeps its full width.
Vector3 Top(const TrackSection& s, float x) {
    return s.position + s.right * x;
}

// A thin deck is offset against its own normal, while a filled one drops straight down to
// solidBaseY. The min keeps at least kDeckThickness of body: with the top at 0.2 and the base at 0
// the bottom lies at -0.3.
Vector3 Bottom(const TrackSection& s, float x) {
    const Vector3 top = Top(s, x);
    if (std::isnan(s.solidBaseY)) {
        return top - s.up * kDeckThickness;
    }
    return {top.x, std::min(s.solidBaseY, top.y - kDeckThickness), top.z};
}

Vector3 BottomNormal(const TrackSection& s) {
    return std::isnan(s.solidBaseY) ? -s.up : Vector3::down();
}

// Runs of consecutive sections on one strip: [first, last].
template <typename Fn>
void ForEachStrip(const std::vector<TrackSection>& sections, Fn&& fn) {
    std::size_t first = 0;
    // Running one step past the end closes the final strip, and the size test comes first so that
    // step never reads a section. Strip numbers 0 0 0 1 1 give the runs (0,2) and (3,4); an empty
    // list makes no call.
    for (std::size_t i = 1; i <= sections.size(); ++i) {
        if (i == sections.size() || sections[i].strip != sections[first].strip) {
            fn(first, i - 1);
            first = i;
        }
    }
}

// Builds the drawn mesh in a single pass. It keeps a reference to the geometry, which must outlive
// it, and a second Run would append everything again.
class RenderBuilder {
public:
    explicit RenderBuilder(const TrackGeometry& g) : m_geo(g), m_out(kTrackMaterialCount, true) {}

    MeshPtr Run() {
        const auto& s = m_geo.sections;
        ForEachStrip(s, [&](std::size_t first, std::size_t last) {
            Cap(s[first], -s[first].forward);
            for (std::size_t i = first; i < last; ++i) {
                // The index counts through the whole track, so the colour patterns do not restart
                // with each strip.
                Segment(s[i], s[i + 1], static_cast<int>(i));
            }
            Cap(s[last], s[last].forward);
            Walls(first, last);
        });
        Pillars();
        for (const TrackColumn& c : m_geo.columns) {
            Tower(c);
        }
        return m_out.Finish();
    }

private:
    void Segment(const TrackSection& a, const TrackSection& b, int index) {
        const auto xa = Stations(a);
        const auto xb = Stations(b);
        const float va = a.distance;
        const float vb = b.distance;
        // Kerbs change colour every segment and ramps every second one: segments 0 and 1 are
        // orange, 2 and 3 yellow. Ramp and kerb flags come from the far section b, so the first
        // section of a strip has no say in them.
        const bool stripe = (index % 2) == 0;
        const int roadSlot = Slot(b.ramp ? TrackMaterial::Ramp : TrackMaterial::Road);
        const Color road = b.ramp ? (((index / 2) % 2) == 0 ? kRampOrange : kRampYellow) : kRoadColor;
        // Lays one lengthwise band between two stations. Its v comes from the road distance, so
        // the texture runs on across segment joints, and each end takes its own section's normal
        // for smooth shading over crests.
        const auto top = [&](int k0, int k1, int slot, const Color& c, float u0, float u1, float tile) {
            m_out.FlatQuad(
                slot, {Top(a, xa[k0]), Top(a, xa[k1]), Top(b, xb[k0]), Top(b, xb[k1])}, a.up, b.up,
                {Vector2{u0, va / tile}, Vector2{u1, va / tile}, Vector2{u0, vb / tile}, Vector2{u1, vb / tile}}, c, c,
                a.up + b.up);
        };
        // Without kerbs the two kerb bands take the road's colour, submesh and tile length, so the
        // same five bands serve both cases.
        const Color kerb = b.kerbs ? (stripe ? kKerbRed : kKerbWhite) : road;
        const int kerbSlot = b.kerbs ? Slot(TrackMaterial::Kerb) : roadSlot;
        top(0, 1, Slot(TrackMaterial::Kerb), kTrimColor, 0.0f, 1.0f, kStripeTile);
        top(1, 2, kerbSlot, kerb, 0.0f, 1.0f, b.kerbs ? kStripeTile : kRoadTile);
        top(2, 3, roadSlot, road, 0.0f, 1.0f, kRoadTile);
        // On the right side u runs backwards, so the texture mirrors the left side.
        top(3, 4, kerbSlot, kerb, 1.0f, 0.0f, b.kerbs ? kStripeTile : kRoadTile);
        top(4, 5, Slot(TrackMaterial::Kerb), kTrimColor, 1.0f, 0.0f, kStripeTile);

        const int support = Slot(TrackMaterial::Support);
        // Closes the deck's flank at station k, which is 0 or 5, from the surface down to whatever
        // depth Bottom gives.
        const auto side = [&](int k, const Vector3& na, const Vector3& nb) {
            m_out.FlatQuad(support, {Top(a, xa[k]), Bottom(a, xa[k]), Top(b, xb[k]), Bottom(b, xb[k])}, na, nb,
                           {Vector2{va / kSideTile, 1}, Vector2{va / kSideTile, 0}, Vector2{vb / kSideTile, 1},
                            Vector2{vb / kSideTile, 0}},
                           kConcrete, kConcrete, na + nb);
        };
        side(0, -a.right, -b.right);
        side(5, a.right, b.right);
        const Vector3 na = BottomNormal(a);
        const Vector3 nb = BottomNormal(b);
        m_out.FlatQuad(support, {Bottom(a, xa[0]), Bottom(a, xa[5]), Bottom(b, xb[0]), Bottom(b, xb[5])}, na, nb,
                       {Vector2{0, va / kRoadTile}, Vector2{1, va / kRoadTile}, Vector2{0, vb / kRoadTile},
                        Vector2{1, vb / kRoadTile}},
                       kConcreteLow, kConcreteLow, na + nb);
    }

    void Cap(const TrackSection& s, const Vector3& outward) {
        const auto x = Stations(s);
        // Starting at a bottom corner matters for the fan: the six top points lie on one line, and
        // fanning from one of them would produce triangles with no area.
        std::vector<Vector3> points{Bottom(s, x[0])};
        for (float xi : x) {
            points.push_back(Top(s, xi));
        }
        points.push_back(Bottom(s, x[5]));
        m_out.Fan(Slot(TrackMaterial::Support), points, outward, kConcrete);
    }

    // Walls stand on the trim, one closed box per run of walled segments on each side.
    void Walls(std::size_t first, std::size_t last) {
        const auto& s = m_geo.sections;
        for (int sideSign : {-1, 1}) {
            bool open = false;
            for (std::size_t i = first; i < last; ++i) {
                const TrackSection& a = s[i];
                const TrackSection& b = s[i + 1];
                // The flag on b decides the segment from a to b. With walls set on sections 2 and
                // 3 only, the box starts with a cap at section 1 and ends with one at section 3.
                if (!b.walls) {
                    if (open) {
                        WallCap(a, sideSign, a.forward);
                    }
                    open = false;
                    continue;
                }
                if (!open) {
                    WallCap(a, sideSign, -a.forward);
                    open = true;
                }
                WallSegment(a, b, sideSign, static_cast<int>(i));
            }
            // A run that reaches the end of the strip meets no unwalled segment, so its end cap is
            // added here.
            if (open) {
                WallCap(s[last], sideSign, s[last].forward);
            }
        }
    }

    struct WallCorners {
        Vector3 innerLow, outerLow, innerHigh, outerHigh;
    };

    static WallCorners Corners(const TrackSection& s, int sideSign) {
        const auto x = Stations(s);
        // The wall fills the 0.3 m trim band, between stations 0 and 1 on the left and 4 and 5 on
        // the right, and takes nothing from the drivable width.
        const float inner = sideSign < 0 ? x[1] : x[4];
        const float outer = sideSign < 0 ? x[0] : x[5];
        const Vector3 lift = s.up * kWallHeight;
        return {Top(s, inner), Top(s, outer), Top(s, inner) + lift, Top(s, outer) + lift};
    }

    void WallSegment(const TrackSection& a, const TrackSection& b, int sideSign, int index) {
        const WallCorners ca = Corners(a, sideSign);
        const WallCorners cb = Corners(b, sideSign);
        const Color c = ((index / 2) % 2) == 0 ? kWallBlue : kWallWhite;
        const int slot = Slot(TrackMaterial::Kerb);
        const float ua = a.distance / kSideTile;
        const float ub = b.distance / kSideTile;
        const std::array<Vector2, 4> uv{Vector2{ua, 0}, Vector2{ua, 1}, Vector2{ub, 0}, Vector2{ub, 1}};
        // Points towards the road on both sides: sideSign is -1 on the left, which gives +right
        // there.
        const Vector3 inwardA = a.right * static_cast<float>(-sideSign);
        const Vector3 inwardB = b.right * static_cast<float>(-sideSign);
        m_out.FlatQuad(slot, {ca.innerLow, ca.innerHigh, cb.innerLow, cb.innerHigh}, inwardA, inwardB, uv, c, c,
                       inwardA + inwardB);
        m_out.FlatQuad(slot, {ca.outerLow, ca.outerHigh, cb.outerLow, cb.outerHigh}, -inwardA, -inwardB, uv, c, c,
                       -inwardA - inwardB);
        m_out.FlatQuad(slot, {ca.innerHigh, ca.outerHigh, cb.innerHigh, cb.outerHigh}, a.up, b.up, uv, c, c,
                       a.up + b.up);
        m_out.FlatQuad(slot, {ca.innerLow, ca.outerLow, cb.innerLow, cb.outerLow}, -a.up, -b.up, uv, c, c,
                       -a.up - b.up);
    }

    void WallCap(const TrackSection& s, int sideSign, const Vector3& outward) {
        const WallCorners c = Corners(s, sideSign);
        // Fan needs the corners in outline order, unlike Quad, which takes them edge by edge.
        m_out.Fan(Slot(TrackMaterial::Kerb), {c.innerLow, c.outerLow, c.outerHigh, c.innerHigh}, outward, kWallWhite);
    }

    // Elevated road stands on pillars, except where other road runs underneath.
    void Pillars() {
        if (!m_geo.supports) {
            return;
        }
        const auto& s = m_geo.sections;
        // Far enough back that the first suitable section always passes the spacing test.
        float last = -1e9f;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const TrackSection& at = s[i];
            // An up.y under 0.9 means a tilt of more than about 26 degrees, which rules out steep
            // ramps, strong banks and the turned-over part of a loop.
            if (!at.pillars || at.up.y < 0.9f || at.distance - last < kPillarSpacing) {
                continue;
            }
            const float deckBottom = (at.position - at.up * kDeckThickness).y;
            if (deckBottom - m_geo.groundHeight < kMinPillarHeight) {
                continue;
            }
            // Set before the Blocked test, so a spot with road beneath it is skipped and the next
            // attempt comes a full spacing later.
            last = at.distance;
            // Narrow road gets one central pillar, wider road a pair; a half width of 5 puts them
            // at -2.75 and 2.75.
            const std::vector<float> offsets = at.halfWidth < 3.0f
                                                   ? std::vector<float>{0.0f}
                                                   : std::vector<float>{-0.55f * at.halfWidth, 0.55f * at.halfWidth};
            for (float offset : offsets) {
                const Vector3 under = Top(at, offset) - at.up * kDeckThickness;
                if (Blocked(under, at.distance)) {
                    continue;
                }
                // Flattened so the pillar stands upright while still turning with the road. The
                // tilt test above guarantees that a usable horizontal part remains.
                const Vector3 forward = Vector3{at.forward.x, 0.0f, at.forward.z}.normalized();
                const Vector3 right = Vector3::Cross(Vector3::up(), forward);
                // The extra 0.1 m sinks the pillar's top into the deck, so no slit shows on
                // sloping road.
                const float top = under.y + 0.1f;
                const float height = top - m_geo.groundHeight;
                m_out.Box(Slot(TrackMaterial::Support), {under.x, m_geo.groundHeight + 0.5f * height, under.z},
                          {right, Vector3::up(), forward}, {0.5f * kPillarSize, 0.5f * height, 0.5f * kPillarSize},
                          kConcreteLow, kConcrete);
            }
        }
    }

    bool Blocked(const Vector3& column, float distance) const {
        for (const TrackSection& other : m_geo.sections) {
            // Sections within 12 m along the road belong to the deck being held up, and those
            // above the pillar's top cannot be in its way.
            if (std::fabs(other.distance - distance) < 12.0f || other.position.y > column.y) {
                continue;
            }
            const float dx = other.position.x - column.x;
            const float dz = other.position.z - column.z;
            // Half the other road plus trim, the pillar's size and a metre to spare: 5 + 0.3 + 1.1
            // + 1 = 7.4 m for a half width of 5, compared as squares in plan view.
            const float reach = other.halfWidth + kEdgeBand + kPillarSize + 1.0f;
            if (dx * dx + dz * dz < reach * reach) {
                return true;
            }
        }
        return false;
    }

    void Tower(const TrackColumn& c) {
        const int slot = Slot(TrackMaterial::Support);
        std::vector<Vector3> low;
        std::vector<Vector3> high;
        for (int k = 0; k < kTowerSides; ++k) {
            const float a = 2.0f * Mathf::PI * static_cast<float>(k) / static_cast<float>(kTowerSides);
            const Vector3 rim{c.radius * std::cos(a), 0.0f, c.radius * std::sin(a)};
            low.push_back(c.base + rim);
            high.push_back(c.base + rim + Vector3::up() * c.height);
        }
        for (int k = 0; k < kTowerSides; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            // The modulo joins side 11 back to corner 0 and closes the ring.
            const std::size_t j = static_cast<std::size_t>((k + 1) % kTowerSides);
            const Vector3 mid = (low[i] + low[j]) * 0.5f - c.base;
            const Vector3 n = Vector3{mid.x, 0.0f, mid.z}.normalized();
            // Four repeats round the tower whatever its radius, while v follows the height in
            // metres.
            const float u0 = static_cast<float>(k) / static_cast<float>(kTowerSides) * 4.0f;
            const float u1 = static_cast<float>(k + 1) / static_cast<float>(kTowerSides) * 4.0f;
            const float v = c.height / kSideTile;
            m_out.FlatQuad(slot, {low[i], high[i], low[j], high[j]}, n, n,
                           {Vector2{u0, 0}, Vector2{u0, v}, Vector2{u1, 0}, Vector2{u1, v}}, kConcreteLow, kConcrete,
                           n);
        }
        m_out.Fan(slot, high, Vector3::up(), kConcrete);
        m_out.Fan(slot, low, Vector3::down(), kConcreteLow);
    }

    const TrackGeometry& m_geo;
    MeshWriter m_out;
};

} // namespace

MeshPtr BuildRenderMesh(const TrackGeometry& geometry) {
    return RenderBuilder(geometry).Run();
}

MeshPtr BuildCollisionMesh(const TrackGeometry& geometry) {
    MeshWriter out(1, false);
    const auto& s = geometry.sections;
    ForEachStrip(s, [&](std::size_t first, std::size_t last) {
        // Per section: the road's two edges, then each wall's foot and top, facing the road.
        std::vector<std::uint32_t> base;
        for (std::size_t i = first; i <= last; ++i) {
            const TrackSection& at = s[i];
            const Vector3 left = Top(at, -at.halfWidth);
            const Vector3 right = Top(at, at.halfWidth);
            const Vector3 lift = at.up * kWallHeight;
            // Only the first of six indices is kept: +1 is the right edge, +2 and +3 the left
            // wall's foot and top, +4 and +5 the right wall's. The feet repeat the edge positions
            // because they carry sideways normals.
            base.push_back(out.Vertex(left, at.up));
            out.Vertex(right, at.up);
            out.Vertex(left, at.right);
            out.Vertex(left + lift, at.right);
            out.Vertex(right, -at.right);
            out.Vertex(right + lift, -at.right);
        }
        // base restarts with each strip, hence the subtraction of first. Wall vertices exist for
        // every section, but only walled segments index them, by the same far-section rule as the
        // drawn walls.
        for (std::size_t i = first; i < last; ++i) {
            const std::uint32_t a = base[i - first];
            const std::uint32_t b = base[i + 1 - first];
            const TrackSection& next = s[i + 1];
            out.Quad(0, a, a + 1, b, b + 1, s[i].up + next.up);
            if (next.walls) {
                out.Quad(0, a + 2, a + 3, b + 2, b + 3, s[i].right + next.right);
                out.Quad(0, a + 4, a + 5, b + 4, b + 5, -s[i].right - next.right);
            }
        }
    });
    return out.Finish();
}

} // namespace tolva::detail
