#include "platform/physics/detail/mesh_shape.hpp"

#include "platform/physics/detail/mesh_grid.hpp"
#include "platform/physics/detail/physics_internal.hpp"

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>

namespace tolva::detail {

namespace {

bool g_boundEnabled = true;

// Bullet's search reports an impact at once when it starts closer than a millimetre.
constexpr btScalar kTouching = 0.002f;
// Rounding in Bullet's arithmetic and in this file's, against the size of the coordinates in play: float
// rounding is below 1e-7 of them, so these are a hundred times that and more.
constexpr btScalar kAbsoluteSlack = 1e-3f;
constexpr btScalar kRelativeSlack = 1e-5f;
// GJK stops once its distance is within 1e-6 of its square: its contact normal is then within about
// 1.4e-3 radians of the true one.
constexpr btScalar kNormalError = 2e-3f;
// A turn Bullet works out between two poses that are the same up to rounding (the basis times its own
// inverse) comes out at a few times 6.9e-4 radians, the arc cosine's rounding near one.
constexpr btScalar kRoundingTurn = 4e-3f;

// The turn over the step that Bullet's search works out for a body going from `from` to `to`, bounded
// above. Exactly zero stays zero: a still identity basis, which Bullet's arithmetic keeps exact.
btScalar TurnBound(const btTransform& from, const btTransform& to) {
    btVector3 linear, angular;
    btTransformUtil::calculateVelocity(from, to, btScalar(1.), linear, angular);
    const btScalar turn = angular.length();
    return turn == btScalar(0.) ? btScalar(0.) : std::max(turn, kRoundingTurn) * 1.01f;
}

// The sphere keeps its basis through a sweep, so its turn is rounding alone, and the bound on rounding
// saves working it out.
btScalar SphereTurnBound(const btTransform& from, const btTransform& to) {
    const btMatrix3x3& a = from.getBasis();
    const btMatrix3x3& b = to.getBasis();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (a[r][c] != b[r][c]) {
                return TurnBound(from, to);
            }
        }
    }
    return kRoundingTurn * 1.01f;
}

bool SamePose(const btTransform& a, const btTransform& b) {
    for (int r = 0; r < 3; ++r) {
        if (a.getBasis()[r].x() != b.getBasis()[r].x() || a.getBasis()[r].y() != b.getBasis()[r].y() ||
            a.getBasis()[r].z() != b.getBasis()[r].z()) {
            return false;
        }
    }
    return a.getOrigin().x() == b.getOrigin().x() && a.getOrigin().y() == b.getOrigin().y() &&
           a.getOrigin().z() == b.getOrigin().z();
}

// A track stands still, so every sweep against it asks for the turn of the same pose; the last answer is
// kept for that pose.
btScalar MeshTurnBound(const btTransform& pose) {
    thread_local bool known = false;
    thread_local btTransform lastPose;
    thread_local btScalar lastTurn = 0;
    if (!known || !SamePose(pose, lastPose)) {
        lastPose = pose;
        lastTurn = TurnBound(pose, pose);
        known = true;
    }
    return lastTurn;
}

// Whether a triangle callback is a convex cast, by its type, remembered for the few types that come by:
// the cast itself costs more than the rest of a query's set-up.
bool IsConvexCast(btTriangleCallback* callback) {
    struct Seen {
        const std::type_info* type;
        bool cast;
    };
    thread_local std::array<Seen, 4> seen{};
    thread_local std::size_t next = 0;
    const std::type_info* type = &typeid(*callback);
    for (const Seen& s : seen) {
        if (s.type == type) {
            return s.cast;
        }
    }
    const bool cast = dynamic_cast<const btTriangleConvexcastCallback*>(callback) != nullptr;
    seen[next] = {type, cast};
    next = (next + 1) % seen.size();
    return cast;
}

btScalar LargestCoordinate(const btVector3& v) {
    return std::max({std::abs(v.x()), std::abs(v.y()), std::abs(v.z())});
}

// Below this, area against the longest edge's square, a triangle is a sliver: where its nearest point lies
// turns on differences of nearly equal products, in GJK's float arithmetic as in any other, so the bound
// leaves slivers to Bullet's search.
constexpr double kSliver = 1e-2;

struct Point {
    double x, y, z;
};
Point Sub(const btVector3& a, const btVector3& b) {
    return {double(a.x()) - double(b.x()), double(a.y()) - double(b.y()), double(a.z()) - double(b.z())};
}
Point Sub(const Point& a, const Point& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point Scaled(const Point& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
Point Add(const Point& a, const Point& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
double Dot(const Point& a, const Point& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point Cross(const Point& a, const Point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// From the point of triangle abc nearest to p to p, by the regions of its vertices, edges and face, in
// double precision; nothing for a sliver.
std::optional<Point> AwayFromTriangle(const btVector3& pf, const btVector3& af, const btVector3& bf, const btVector3& cf) {
    const Point ab = Sub(bf, af), ac = Sub(cf, af), bc = Sub(cf, bf);
    const double longest = std::max({Dot(ab, ab), Dot(ac, ac), Dot(bc, bc)});
    const Point n = Cross(ab, ac);
    if (!(Dot(n, n) >= kSliver * kSliver * longest * longest)) {
        return std::nullopt;
    }
    const Point ap = Sub(pf, af);
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) {
        return ap;
    }
    const Point bp = Sub(pf, bf);
    const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) {
        return bp;
    }
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        return Sub(ap, Scaled(ab, d1 / (d1 - d3)));
    }
    const Point cp = Sub(pf, cf);
    const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) {
        return cp;
    }
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        return Sub(ap, Scaled(ac, d2 / (d2 - d6)));
    }
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        return Sub(bp, Scaled(bc, (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    }
    const double denominator = 1 / (va + vb + vc);
    return Sub(ap, Add(Scaled(ab, vb * denominator), Scaled(ac, vc * denominator)));
}

// Hands on the triangles the bound cannot rule out.
class BoundedCallback final : public btTriangleCallback {
public:
    BoundedCallback(const SphereSweepBound& bound, btTriangleCallback& target) : m_bound(bound), m_target(target) {}
    void processTriangle(btVector3* triangle, int part, int index) override {
        if (!m_bound.CannotReach(triangle)) {
            m_target.processTriangle(triangle, part, index);
        }
    }

private:
    const SphereSweepBound& m_bound;
    btTriangleCallback& m_target;
};

// Scales the grid's triangles into the shape's frame, as the scaled shape does the tree walk's.
class ScaledCallback final : public btTriangleCallback {
public:
    ScaledCallback(btTriangleCallback& target, const btVector3& scaling) : m_target(target), m_scaling(scaling) {}
    void processTriangle(btVector3* triangle, int part, int index) override {
        btVector3 scaled[3] = {triangle[0] * m_scaling, triangle[1] * m_scaling, triangle[2] * m_scaling};
        m_target.processTriangle(scaled, part, index);
    }

private:
    btTriangleCallback& m_target;
    const btVector3& m_scaling;
};

} // namespace

const MeshGrid* GridFor(CachedMesh& mesh) {
    if (!MeshGrid::enabled()) {
        return nullptr;
    }
    if (!mesh.gridTried) {
        mesh.gridTried = true;
        mesh.grid = MeshGrid::Build(*mesh.bvh, mesh);
    }
    return mesh.grid.get();
}

MeshShape::MeshShape(std::shared_ptr<CachedMesh> mesh, const btVector3& scaling)
    : btScaledBvhTriangleMeshShape(mesh->bvh.get(), scaling), m_mesh(std::move(mesh)) {}

void MeshShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const {
    const std::optional<SphereSweepBound> bound = SphereSweepBound::For(callback);
    std::optional<BoundedCallback> bounded;
    btTriangleCallback* target = callback;
    if (bound) {
        target = &bounded.emplace(*bound, *callback);
    }
    if (const MeshGrid* grid = GridFor(*m_mesh)) {
        // The box in the mesh's own frame, worked out as the scaled shape works it out for the tree.
        const btVector3& scaling = getLocalScaling();
        const btVector3 inverse(1.f / scaling.getX(), 1.f / scaling.getY(), 1.f / scaling.getZ());
        btVector3 lo, hi;
        for (int i = 0; i < 3; ++i) {
            lo[i] = scaling[i] >= 0. ? aabbMin[i] * inverse[i] : aabbMax[i] * inverse[i];
            hi[i] = scaling[i] <= 0. ? aabbMin[i] * inverse[i] : aabbMax[i] * inverse[i];
        }
        lo[3] = 0.f;
        hi[3] = 0.f;
        ScaledCallback scaled(*target, scaling);
        if (grid->Query(scaled, lo, hi)) {
            return;
        }
    }
    btScaledBvhTriangleMeshShape::processAllTriangles(target, aabbMin, aabbMax);
}

void SphereSweepBound::SetEnabledForTests(bool enabled) {
    g_boundEnabled = enabled;
}

std::optional<SphereSweepBound> SphereSweepBound::For(btTriangleCallback* callback) {
    if (!g_boundEnabled) {
        return std::nullopt;
    }
    // Bullet's sweeps against concave shapes come through its convex-cast triangle callback, whose
    // subclasses only choose what to do with a hit; a sphere is what its continuous collision sweeps.
    if (!IsConvexCast(callback)) {
        return std::nullopt;
    }
    const auto* cast = static_cast<const btTriangleConvexcastCallback*>(callback);
    if (cast->m_convexShape == nullptr || cast->m_convexShape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
        return std::nullopt;
    }
    return SphereSweepBound(*cast);
}

SphereSweepBound::SphereSweepBound(const btTriangleConvexcastCallback& cast) {
    const btTransform& mesh = cast.m_triangleToWorld;
    const btVector3& from = cast.m_convexShapeFrom.getOrigin();
    const btVector3& to = cast.m_convexShapeTo.getOrigin();
    m_centre = mesh.invXform(from);
    // The search's relative motion is the triangle's less the sphere's: the mesh stands still.
    m_towards = (from - to) * mesh.getBasis();
    m_motion = (from - to).length();
    m_margin = cast.m_triangleCollisionMargin;
    // GJK measures between the sphere's centre and the bare triangle, less both margins (a sphere's
    // margin is its radius); the search adds the allowed penetration to that.
    m_reach = cast.m_convexShape->getMargin() + m_margin - cast.m_allowedPenetration;
    m_spin = SphereTurnBound(cast.m_convexShapeFrom, cast.m_convexShapeTo) * cast.m_convexShape->getAngularMotionDisc();
    m_meshSpin = MeshTurnBound(mesh);
    m_worldSize = std::max({LargestCoordinate(from), LargestCoordinate(to), LargestCoordinate(mesh.getOrigin())});
}

bool SphereSweepBound::CannotReach(const btVector3* triangle) const {
    const btVector3& a = triangle[0];
    const btVector3& b = triangle[1];
    const btVector3& c = triangle[2];
    const btScalar size = std::max({m_worldSize, LargestCoordinate(m_centre), LargestCoordinate(a), LargestCoordinate(b),
                                    LargestCoordinate(c)});
    const btScalar slack = kAbsoluteSlack + kRelativeSlack * size;

    const std::optional<Point> away = AwayFromTriangle(m_centre, a, b, c);
    if (!away) {
        return false;
    }
    const btScalar gap = static_cast<btScalar>(std::sqrt(Dot(*away, *away)));
    // GJK's distance is never below the true one, up to rounding.
    const btScalar distance = gap - m_reach - slack;
    if (!(distance > kTouching)) {
        return false; // a NaN lands here too
    }
    // The search closes in at the motion along its normal (either way round: GJK may turn it over) plus
    // the turning of both sides times their motion discs; it gives up at once when that is less than the
    // distance. The triangle's disc is that of its box, which Bullet widens by twice the margin.
    const btVector3 normal(static_cast<btScalar>(away->x / gap), static_cast<btScalar>(away->y / gap),
                           static_cast<btScalar>(away->z / gap));
    const btScalar normalError = kNormalError + kRelativeSlack * size / gap;
    const btScalar along = std::abs(m_towards.dot(normal)) + m_motion * normalError;
    btVector3 lo = a, hi = a;
    lo.setMin(b);
    lo.setMin(c);
    hi.setMax(b);
    hi.setMax(c);
    const btVector3 widen(2 * m_margin + slack, 2 * m_margin + slack, 2 * m_margin + slack);
    lo -= widen;
    hi += widen;
    const btScalar disc = ((hi - lo).length() * btScalar(0.5) + ((hi + lo) * btScalar(0.5)).length()) * (1 + kRelativeSlack) + slack;
    const btScalar closing = (along + m_spin * 1.01f + m_meshSpin * disc) * (1 + 1e-4f) + 1e-6f;
    return distance > closing;
}

} // namespace tolva::detail
