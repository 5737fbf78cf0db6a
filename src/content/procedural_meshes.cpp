/*
 * Builds simple shapes by adding boxes, cylinders, polygons and hulls to a MeshWriter and
 * finishing it into a mesh. The mesh functions without parameters go through Once and a static
 * slot, so their callers share one mesh, and a change made to it for one object would show on all.
 * Those with parameters build a new mesh on each call, so a caller that wants to share the result
 * has to keep it.
 */
#include "content/procedural_meshes.hpp"

#include "content/detail/mesh_writer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tolva::meshes {

namespace {

using detail::MeshWriter;

// Runs build only while the slot is empty and hands back the kept mesh after that. If build
// returned null, the next call would try again.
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

namespace {

// A tyre with a bright rim on its faces, and spokes that show the wheel turning.
void WheelInto(MeshWriter& w) {
    w.Cylinder(0, 1, 0.35f, 0.3f, 20, Color::FromBytes(28, 28, 30), Color::FromBytes(210, 214, 222));
    for (int spoke = 0; spoke < 5; ++spoke) {
        const float a = 2.0f * Mathf::PI * static_cast<float>(spoke) / 5.0f;
        const Vector3 along{0.0f, std::sin(a), std::cos(a)};
        // A quarter turn from along within the wheel's plane: for the first spoke along is (0, 0,
        // 1) and across is (0, -1, 0). Offsets of 0.035 to both sides make a strip 0.07 wide.
        const Vector3 across{0.0f, -along.z, along.y};
        // The tyre is 0.3 wide, so its faces lie at 0.15 to either side. The extra 0.002 lifts the
        // spokes off the rim; in the same plane the two would flicker.
        for (float side : {-0.152f, 0.152f}) {
            const Vector3 x{side, 0.0f, 0.0f};
            w.Polygon(0,
                      {x + across * 0.035f, x + along * 0.27f + across * 0.035f,
                       x + along * 0.27f - across * 0.035f, x - across * 0.035f},
                      Vector3{side, 0.0f, 0.0f}, Color::FromBytes(60, 62, 70));
        }
    }
}

} // namespace

MeshPtr Wheel() {
    static MeshPtr mesh;
    return Once(mesh, [] {
        MeshWriter w("Wheel", 2);
        WheelInto(w);
        return w.Finish();
    });
}

MeshPtr KnobblyWheel() {
    static MeshPtr mesh;
    return Once(mesh, [] {
        MeshWriter w("KnobblyWheel", 2);
        WheelInto(w);
        // Staggered blocks across the tread, each a little proud of the tyre.
        constexpr int kBlocks = 18;
        const Color rubber = Color::FromBytes(36, 36, 38);
        for (int i = 0; i < kBlocks; ++i) {
            const float a = 2.0f * Mathf::PI * (static_cast<float>(i) + 0.5f) / static_cast<float>(kBlocks);
            // Half a block's length along the tread. Divided by the radius it becomes an angle:
            // 0.055 / 0.35 is about 0.157 rad, so a block covers 18 of the 20 degrees that each of
            // the 18 blocks has.
            const float half = 0.055f;
            // Even blocks run from -0.15 to 0.05 and odd ones from -0.05 to 0.15, so they overlap
            // in the middle and reach opposite edges. An even number of blocks keeps the
            // alternation unbroken where the ring closes.
            const float x0 = i % 2 == 0 ? -0.15f : -0.05f;
            const float x1 = x0 + 0.2f;
            std::array<Vector3, 4> foot, top;
            for (int k = 0; k < 4; ++k) {
                const float da = (k == 0 || k == 3) ? -half : half;
                const float x = k < 2 ? x0 : x1;
                const Vector3 dir{0.0f, std::sin(a + da / 0.35f), std::cos(a + da / 0.35f)};
                // The foot starts 0.005 inside the tyre's radius of 0.35, so no gap shows under
                // the block.
                foot[static_cast<std::size_t>(k)] = Vector3{x, 0.0f, 0.0f} + dir * 0.345f;
                top[static_cast<std::size_t>(k)] = Vector3{x, 0.0f, 0.0f} + dir * 0.385f;
            }
            w.Hull(0, foot, top, rubber);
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
    // The posts stand outside the opening: at width 10 the left one spans -5.6 to -5, which leaves
    // the full 10 clear.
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
        // The crown starts 0.2 below the top of the trunk, so the two overlap without a gap.
        w.Box(1, {-1.4f, 1.8f, -1.4f}, {1.4f, 3.6f, 1.4f}, Color::FromBytes(60, 150, 60));
        w.Box(1, {-0.9f, 3.6f, -0.9f}, {0.9f, 4.8f, 0.9f}, Color::FromBytes(80, 175, 70));
        return w.Finish();
    });
}

MeshPtr BoxSet(std::string name, int submeshCount, const std::vector<BoxPart>& parts, float uvScale) {
    // A count of zero or less becomes 1, and part numbers are clamped to the range: with a count
    // of 2, a part asking for submesh 5 lands in 1.
    MeshWriter w(std::move(name), std::max(1, submeshCount));
    for (const BoxPart& part : parts) {
        w.Box(std::clamp(part.submesh, 0, std::max(1, submeshCount) - 1), part.lo, part.hi, part.color, uvScale);
    }
    return w.Finish();
}

} // namespace tolva::meshes
