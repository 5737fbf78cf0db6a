#include "content/car_bodies.hpp"

#include "content/detail/mesh_writer.hpp"

#include <array>
#include <cmath>

namespace tolva::meshes {

namespace {

using detail::MeshWriter;

constexpr int kPaint = 0;
constexpr int kGlass = 1;
constexpr int kTrim = 2;
constexpr int kHead = 3;
constexpr int kTail = 4;

const Color kWhite = Color::white();
const Color kDark = Color::FromBytes(26, 26, 30);

// A box on the right of the car (lo.x, hi.x > 0) and its mirror on the left.
void Pair(MeshWriter& w, int submesh, const Vector3& lo, const Vector3& hi, const Color& color = kWhite) {
    w.Box(submesh, lo, hi, color);
    w.Box(submesh, {-hi.x, lo.y, lo.z}, {-lo.x, hi.y, hi.z}, color);
}

// A block with a rectangular foot and a smaller rectangular top, centred on x = 0.
void Taper(MeshWriter& w, int submesh, float y0, float z0, float z1, float halfWidth0, float y1, float z2, float z3,
           float halfWidth1, const Color& color = kWhite) {
    w.Hull(submesh,
           {Vector3{-halfWidth0, y0, z0}, Vector3{halfWidth0, y0, z0}, Vector3{halfWidth0, y0, z1},
            Vector3{-halfWidth0, y0, z1}},
           {Vector3{-halfWidth1, y1, z2}, Vector3{halfWidth1, y1, z2}, Vector3{halfWidth1, y1, z3},
            Vector3{-halfWidth1, y1, z3}},
           color);
}

// The glass house from its foot to the roof, with a painted roof panel on top.
void Cabin(MeshWriter& w, float base, float footBack, float footFront, float footHalf, float roof, float roofBack,
           float roofFront, float roofHalf) {
    Taper(w, kGlass, base, footBack, footFront, footHalf, roof, roofBack, roofFront, roofHalf);
    Taper(w, kPaint, roof, roofBack + 0.05f, roofFront - 0.05f, roofHalf - 0.02f, roof + 0.04f, roofBack + 0.1f,
          roofFront - 0.1f, roofHalf - 0.05f);
}

// A tube of square section `r` from a to b, for the slanted bars of a cage (both ends level squares, so
// it suits bars that rise more than they run).
void Strut(MeshWriter& w, int submesh, const Vector3& a, const Vector3& b, float r) {
    w.Hull(submesh,
           {Vector3{a.x - r, a.y, a.z - r}, Vector3{a.x + r, a.y, a.z - r}, Vector3{a.x + r, a.y, a.z + r},
            Vector3{a.x - r, a.y, a.z + r}},
           {Vector3{b.x - r, b.y, b.z - r}, Vector3{b.x + r, b.y, b.z - r}, Vector3{b.x + r, b.y, b.z + r},
            Vector3{b.x - r, b.y, b.z + r}},
           kDark);
}

// A wheel standing across the car's length (a spare on the tailgate), its faces towards +-z.
void SpareWheel(MeshWriter& w, const Vector3& centre, float radius, float depth) {
    constexpr int kSides = 12;
    std::vector<Vector3> back, front;
    for (int i = 0; i < kSides; ++i) {
        const float a = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(kSides);
        back.push_back(centre + Vector3{std::cos(a) * radius, std::sin(a) * radius, -depth * 0.5f});
        front.push_back(centre + Vector3{std::cos(a) * radius, std::sin(a) * radius, depth * 0.5f});
    }
    w.Polygon(kTrim, back, Vector3::back(), kDark);
    w.Polygon(kTrim, front, Vector3::forward(), kDark);
    for (int i = 0; i < kSides; ++i) {
        const int j = (i + 1) % kSides;
        const Vector3 out = (back[static_cast<std::size_t>(i)] + back[static_cast<std::size_t>(j)]) * 0.5f - centre;
        w.Polygon(kTrim,
                  {back[static_cast<std::size_t>(i)], back[static_cast<std::size_t>(j)],
                   front[static_cast<std::size_t>(j)], front[static_cast<std::size_t>(i)]},
                  Vector3{out.x, out.y, 0.0f}, kDark);
    }
    // The hub, bright, so it reads as a wheel and not a barrel.
    w.Box(kTrim, centre + Vector3{-0.12f, -0.12f, -depth * 0.5f - 0.02f},
          centre + Vector3{0.12f, 0.12f, -depth * 0.5f}, Color::FromBytes(210, 214, 222));
}

// Flares over the four wheels: what makes a tall car look wide and planted.
void Flares(MeshWriter& w, float y, float halfWidth, float outboard) {
    for (float z : {-1.35f, 1.35f}) {
        Pair(w, kTrim, {halfWidth - 0.02f, y, z - 0.58f}, {outboard, y + 0.08f, z + 0.58f}, kDark);
    }
}

void Coupe(MeshWriter& w) {
    // A wedge, low at the nose, its underside rising towards both bumpers; it stays inside the wheels
    // so they show from behind and the side.
    w.Prism(kPaint,
            {{-2.1f, 0.3f}, {-1.85f, 0.2f}, {1.85f, 0.2f}, {2.15f, 0.3f}, {2.1f, 0.52f}, {1.0f, 0.74f},
             {-1.6f, 0.8f}, {-2.12f, 0.76f}},
            -0.86f, 0.86f, kWhite);
    Cabin(w, 0.76f, -1.35f, 0.85f, 0.76f, 1.2f, -0.95f, 0.2f, 0.6f);
    w.Box(kTrim, {-0.9f, 0.18f, 2.0f}, {0.9f, 0.36f, 2.22f}, kDark);
    w.Box(kTrim, {-0.9f, 0.2f, -2.2f}, {0.9f, 0.42f, -1.98f}, kDark);
    Pair(w, kTrim, {0.84f, 0.2f, -1.0f}, {0.88f, 0.34f, 0.95f}, kDark);
    // Spoiler on its posts, and the mirrors.
    w.Box(kTrim, {-0.88f, 1.0f, -2.2f}, {0.88f, 1.06f, -1.9f}, kDark);
    Pair(w, kTrim, {0.52f, 0.78f, -2.1f}, {0.62f, 1.0f, -2.0f}, kDark);
    Pair(w, kTrim, {0.76f, 0.84f, 0.55f}, {1.0f, 0.96f, 0.7f}, kDark);
    Pair(w, kHead, {0.4f, 0.4f, 2.08f}, {0.8f, 0.52f, 2.17f});
    Pair(w, kTail, {0.4f, 0.56f, -2.17f}, {0.84f, 0.7f, -2.1f});
}

void Hatch(MeshWriter& w) {
    // Short, with a tall glass house that runs almost to a near-upright tail.
    w.Prism(kPaint,
            {{-1.85f, 0.26f}, {-1.72f, 0.18f}, {1.7f, 0.18f}, {1.98f, 0.3f}, {1.95f, 0.58f}, {1.15f, 0.8f},
             {-1.85f, 0.84f}},
            -0.84f, 0.84f, kWhite);
    Cabin(w, 0.82f, -1.8f, 1.0f, 0.8f, 1.45f, -1.72f, 0.05f, 0.68f);
    // A roof spoiler over the hatch.
    w.Box(kTrim, {-0.66f, 1.42f, -1.92f}, {0.66f, 1.49f, -1.6f}, kDark);
    w.Box(kTrim, {-0.86f, 0.16f, 1.86f}, {0.86f, 0.36f, 2.04f}, kDark);
    w.Box(kTrim, {-0.86f, 0.16f, -1.92f}, {0.86f, 0.4f, -1.78f}, kDark);
    Pair(w, kTrim, {0.82f, 0.2f, -0.9f}, {0.86f, 0.34f, 0.9f}, kDark);
    Pair(w, kTrim, {0.8f, 0.9f, 0.8f}, {1.0f, 1.0f, 0.92f}, kDark);
    Pair(w, kHead, {0.42f, 0.44f, 1.92f}, {0.78f, 0.56f, 2.0f});
    // Tall lamps up the rear corners.
    Pair(w, kTail, {0.6f, 0.52f, -1.9f}, {0.84f, 0.98f, -1.83f});
}

void Muscle(MeshWriter& w) {
    // Long and square: a long bonnet with a scoop, the cabin set back, a flat deck behind it.
    w.Prism(kPaint,
            {{-2.35f, 0.3f}, {-2.25f, 0.2f}, {2.3f, 0.2f}, {2.5f, 0.3f}, {2.5f, 0.74f}, {1.0f, 0.82f},
             {-2.35f, 0.84f}},
            -0.88f, 0.88f, kWhite);
    Cabin(w, 0.84f, -1.5f, 0.55f, 0.8f, 1.3f, -0.95f, 0.0f, 0.7f);
    Taper(w, kPaint, 0.8f, 1.0f, 1.8f, 0.28f, 0.95f, 1.05f, 1.6f, 0.22f);
    // Twin stripes over the bonnet and the deck, following their slope.
    for (float x : {0.1f, -0.24f}) {
        w.Prism(kTrim, {{1.0f, 0.78f}, {2.5f, 0.70f}, {2.5f, 0.755f}, {1.0f, 0.835f}}, x, x + 0.14f, kDark);
        w.Box(kTrim, {x, 0.8f, -2.35f}, {x + 0.14f, 0.85f, -1.45f}, kDark);
    }
    // A ducktail, bright bumpers and a wide grille.
    w.Box(kTrim, {-0.86f, 0.84f, -2.35f}, {0.86f, 0.93f, -2.15f}, kDark);
    const Color chrome = Color::FromBytes(200, 204, 212);
    w.Box(kTrim, {-0.92f, 0.22f, 2.45f}, {0.92f, 0.38f, 2.62f}, chrome);
    w.Box(kTrim, {-0.92f, 0.22f, -2.47f}, {0.92f, 0.4f, -2.3f}, chrome);
    w.Box(kTrim, {-0.58f, 0.45f, 2.49f}, {0.58f, 0.68f, 2.54f}, kDark);
    Pair(w, kTrim, {0.86f, 0.86f, 0.4f}, {1.02f, 0.98f, 0.52f}, kDark);
    // Twin round lamps each side; one lamp bar across the tail.
    Pair(w, kHead, {0.62f, 0.5f, 2.48f}, {0.72f, 0.66f, 2.55f});
    Pair(w, kHead, {0.75f, 0.5f, 2.48f}, {0.85f, 0.66f, 2.55f});
    w.Box(kTail, {-0.84f, 0.55f, -2.4f}, {0.84f, 0.68f, -2.33f}, kWhite);
}

void Wedge(MeshWriter& w) {
    // Very low, the cabin pushed forward over a long engine deck, a wing on tall posts.
    w.Prism(kPaint,
            {{-2.2f, 0.3f}, {-2.0f, 0.17f}, {1.9f, 0.17f}, {2.3f, 0.24f}, {2.25f, 0.4f}, {0.7f, 0.7f},
             {-1.2f, 0.8f}, {-2.2f, 0.74f}},
            -0.9f, 0.9f, kWhite);
    Cabin(w, 0.7f, -0.9f, 0.8f, 0.76f, 1.08f, -0.55f, 0.2f, 0.56f);
    for (float z = -2.0f; z < -1.05f; z += 0.2f) {
        w.Box(kTrim, {-0.6f, 0.77f, z}, {0.6f, 0.82f, z + 0.09f}, kDark);
    }
    w.Box(kTrim, {-0.95f, 1.1f, -2.2f}, {0.95f, 1.16f, -1.8f}, kDark);
    Pair(w, kTrim, {0.45f, 0.74f, -2.1f}, {0.55f, 1.1f, -2.0f}, kDark);
    // Intakes in the flanks and a splitter under the nose.
    Pair(w, kTrim, {0.88f, 0.3f, -1.1f}, {0.92f, 0.6f, -0.3f}, kDark);
    w.Box(kTrim, {-0.92f, 0.14f, 2.1f}, {0.92f, 0.19f, 2.38f}, kDark);
    Pair(w, kTrim, {0.74f, 0.74f, 0.55f}, {0.96f, 0.84f, 0.68f}, kDark);
    Pair(w, kHead, {0.45f, 0.33f, 2.1f}, {0.82f, 0.39f, 2.28f});
    Pair(w, kTail, {0.3f, 0.6f, -2.24f}, {0.86f, 0.68f, -2.17f});
}

void OffRoader(MeshWriter& w) {
    // Tall and square on big tyres: a boxy cabin to the tail, a roof rack with a lamp bar, a bull bar,
    // flares over the wheels and a spare on the back.
    w.Prism(kPaint,
            {{-2.1f, 0.5f}, {-1.95f, 0.38f}, {1.9f, 0.38f}, {2.15f, 0.5f}, {2.15f, 0.98f}, {1.35f, 1.08f},
             {-2.1f, 1.1f}},
            -0.88f, 0.88f, kWhite);
    Cabin(w, 1.08f, -2.02f, 1.15f, 0.84f, 1.72f, -1.98f, 0.8f, 0.8f);
    Pair(w, kTrim, {0.64f, 1.76f, -1.6f}, {0.7f, 1.84f, 0.6f}, kDark);
    for (float z : {-1.4f, -0.4f, 0.4f}) {
        w.Box(kTrim, {-0.7f, 1.84f, z}, {0.7f, 1.88f, z + 0.06f}, kDark);
    }
    w.Box(kHead, {-0.6f, 1.84f, 0.55f}, {0.6f, 1.94f, 0.65f}, kWhite);
    Pair(w, kTrim, {0.52f, 0.35f, 2.2f}, {0.6f, 1.0f, 2.28f}, kDark);
    w.Box(kTrim, {-0.7f, 0.85f, 2.2f}, {0.7f, 0.93f, 2.3f}, kDark);
    w.Box(kTrim, {-0.7f, 0.45f, 2.2f}, {0.7f, 0.53f, 2.3f}, kDark);
    w.Box(kTrim, {-0.92f, 0.36f, 2.1f}, {0.92f, 0.54f, 2.22f}, kDark);
    w.Box(kTrim, {-0.9f, 0.36f, -2.2f}, {0.9f, 0.52f, -2.05f}, kDark);
    w.Box(kTrim, {-0.45f, 0.6f, 2.13f}, {0.45f, 0.95f, 2.18f}, kDark);
    Flares(w, 0.86f, 0.88f, 1.14f);
    Pair(w, kTrim, {0.86f, 1.2f, 0.9f}, {1.06f, 1.34f, 1.02f}, kDark);
    SpareWheel(w, {0.0f, 1.0f, -2.2f}, 0.38f, 0.22f);
    Pair(w, kHead, {0.5f, 0.72f, 2.12f}, {0.78f, 0.9f, 2.19f});
    Pair(w, kTail, {0.68f, 0.7f, -2.14f}, {0.88f, 1.05f, -2.08f});
}

void Pickup(MeshWriter& w) {
    // A cab behind a tall bonnet and an open load bed behind it.
    w.Prism(kPaint, {{-2.55f, 0.45f}, {-2.45f, 0.36f}, {2.4f, 0.36f}, {2.55f, 0.46f}, {2.55f, 0.62f}, {-2.55f, 0.62f}},
            -0.9f, 0.9f, kWhite);
    w.Prism(kPaint, {{-0.75f, 0.6f}, {2.55f, 0.6f}, {2.55f, 0.98f}, {1.1f, 1.06f}, {-0.75f, 1.06f}}, -0.9f, 0.9f,
            kWhite);
    Cabin(w, 1.06f, -0.72f, 1.0f, 0.86f, 1.66f, -0.7f, 0.45f, 0.8f);
    // The bed: its walls, tailgate and a dark liner.
    Pair(w, kPaint, {0.8f, 0.62f, -2.55f}, {0.9f, 1.04f, -0.75f});
    w.Box(kPaint, {-0.9f, 0.62f, -2.55f}, {0.9f, 1.04f, -2.45f}, kWhite);
    w.Box(kTrim, {-0.8f, 0.62f, -2.45f}, {0.8f, 0.64f, -0.75f}, kDark);
    const Color chrome = Color::FromBytes(200, 204, 212);
    w.Box(kTrim, {-0.6f, 0.62f, 2.53f}, {0.6f, 0.95f, 2.58f}, chrome);
    w.Box(kTrim, {-0.94f, 0.36f, 2.5f}, {0.94f, 0.6f, 2.66f}, chrome);
    w.Box(kTrim, {-0.94f, 0.38f, -2.62f}, {0.94f, 0.56f, -2.5f}, chrome);
    Pair(w, kTrim, {0.86f, 1.14f, 0.8f}, {1.08f, 1.3f, 0.94f}, kDark);
    Flares(w, 0.86f, 0.9f, 1.1f);
    Pair(w, kHead, {0.62f, 0.76f, 2.53f}, {0.86f, 0.92f, 2.6f});
    Pair(w, kTail, {0.74f, 0.66f, -2.59f}, {0.9f, 1.0f, -2.53f});
}

void Buggy(MeshWriter& w) {
    // An open tub between exposed wheels, a roll cage over the seat and the engine bare at the back.
    w.Prism(kPaint,
            {{-1.7f, 0.38f}, {-1.5f, 0.28f}, {1.3f, 0.28f}, {2.0f, 0.45f}, {1.95f, 0.58f}, {0.5f, 0.72f},
             {-1.7f, 0.7f}},
            -0.62f, 0.62f, kWhite);
    constexpr float r = 0.035f;
    // Front hoop, leaning back over the driver.
    for (float x : {-1.0f, 1.0f}) {
        Strut(w, kTrim, {x * 0.56f, 0.7f, 0.45f}, {x * 0.5f, 1.48f, -0.05f}, r);
        w.Box(kTrim, {x * 0.55f - r, 0.7f, -0.75f}, {x * 0.55f + r, 1.51f, -0.68f}, kDark);
        w.Box(kTrim, {x * 0.5f - r, 1.45f, -0.75f}, {x * 0.5f + r, 1.51f, -0.05f}, kDark);
        Strut(w, kTrim, {x * 0.4f, 0.7f, -1.5f}, {x * 0.5f, 1.46f, -0.72f}, r);
    }
    w.Box(kTrim, {-0.56f, 1.45f, -0.75f}, {0.56f, 1.51f, -0.68f}, kDark);
    w.Box(kTrim, {-0.5f, 1.42f, -0.1f}, {0.5f, 1.48f, -0.03f}, kDark);
    // Seat, engine and exhausts.
    w.Box(kTrim, {-0.34f, 0.7f, -0.7f}, {0.34f, 0.8f, -0.1f}, kDark);
    w.Box(kTrim, {-0.34f, 0.8f, -0.75f}, {0.34f, 1.25f, -0.6f}, kDark);
    const Color metal = Color::FromBytes(150, 154, 164);
    w.Box(kTrim, {-0.42f, 0.7f, -1.55f}, {0.42f, 1.0f, -0.95f}, metal);
    Pair(w, kTrim, {0.2f, 0.84f, -1.8f}, {0.3f, 0.95f, -1.5f}, metal);
    // A low screen, a lamp bar on the cage, side bars between the wheels.
    Taper(w, kGlass, 0.72f, 0.48f, 0.54f, 0.46f, 1.02f, 0.33f, 0.38f, 0.44f);
    w.Box(kHead, {-0.45f, 1.51f, -0.1f}, {0.45f, 1.6f, -0.02f}, kWhite);
    Pair(w, kTrim, {0.62f, 0.32f, -0.85f}, {0.72f, 0.4f, 0.85f}, kDark);
    Pair(w, kHead, {0.25f, 0.48f, 1.88f}, {0.45f, 0.58f, 1.98f});
    Pair(w, kTail, {0.4f, 0.5f, -1.74f}, {0.6f, 0.62f, -1.68f});
}

void Prototype(MeshWriter& w) {
    // Long, flat and wide: a bubble canopy, a fin down the spine, a wing across the tail.
    w.Prism(kPaint,
            {{-2.4f, 0.3f}, {-2.15f, 0.15f}, {2.0f, 0.15f}, {2.45f, 0.22f}, {2.4f, 0.36f}, {1.3f, 0.58f},
             {-0.4f, 0.7f}, {-2.4f, 0.72f}},
            -0.92f, 0.92f, kWhite);
    Cabin(w, 0.66f, -0.8f, 1.25f, 0.56f, 1.06f, -0.35f, 0.55f, 0.4f);
    w.Prism(kPaint, {{-2.35f, 0.7f}, {-0.4f, 0.7f}, {-0.4f, 1.0f}, {-2.35f, 1.2f}}, -0.03f, 0.03f, kWhite);
    w.Box(kTrim, {-0.95f, 1.12f, -2.45f}, {0.95f, 1.18f, -2.05f}, kDark);
    Pair(w, kPaint, {0.91f, 0.72f, -2.45f}, {0.97f, 1.25f, -2.0f});
    w.Box(kTrim, {-0.95f, 0.12f, 2.05f}, {0.95f, 0.17f, 2.5f}, kDark);
    w.Box(kTrim, {-0.8f, 0.15f, -2.46f}, {0.8f, 0.3f, -2.2f}, kDark);
    Pair(w, kTrim, {0.9f, 0.3f, -1.4f}, {0.94f, 0.55f, -0.5f}, kDark);
    Pair(w, kHead, {0.5f, 0.3f, 2.28f}, {0.85f, 0.36f, 2.42f});
    w.Box(kTail, {-0.9f, 0.55f, -2.45f}, {0.9f, 0.62f, -2.38f}, kWhite);
}

} // namespace

MeshPtr CarBody(BodyStyle style) {
    static std::array<MeshPtr, kBodyStyleCount> made;
    MeshPtr& slot = made[static_cast<std::size_t>(style)];
    if (slot) {
        return slot;
    }
    MeshWriter w("CarBody", kCarBodySubmeshes);
    switch (style) {
    case BodyStyle::Coupe:
        Coupe(w);
        break;
    case BodyStyle::Hatch:
        Hatch(w);
        break;
    case BodyStyle::Muscle:
        Muscle(w);
        break;
    case BodyStyle::Wedge:
        Wedge(w);
        break;
    case BodyStyle::OffRoader:
        OffRoader(w);
        break;
    case BodyStyle::Pickup:
        Pickup(w);
        break;
    case BodyStyle::Buggy:
        Buggy(w);
        break;
    case BodyStyle::Prototype:
        Prototype(w);
        break;
    }
    slot = w.Finish();
    return slot;
}

BodyExtent CarBodyExtent(BodyStyle style) {
    switch (style) {
    case BodyStyle::Coupe:
        return {2.22f, -2.2f, 0.46f, 1.24f};
    case BodyStyle::Hatch:
        return {2.04f, -1.92f, 0.5f, 1.49f};
    case BodyStyle::Muscle:
        return {2.62f, -2.47f, 0.58f, 1.34f};
    case BodyStyle::Wedge:
        return {2.38f, -2.24f, 0.36f, 1.16f};
    case BodyStyle::OffRoader:
        return {2.3f, -2.31f, 0.81f, 1.94f};
    case BodyStyle::Pickup:
        return {2.66f, -2.62f, 0.84f, 1.7f};
    case BodyStyle::Buggy:
        return {2.0f, -1.8f, 0.53f, 1.6f};
    case BodyStyle::Prototype:
        return {2.5f, -2.46f, 0.33f, 1.25f};
    }
    return {};
}

} // namespace tolva::meshes
