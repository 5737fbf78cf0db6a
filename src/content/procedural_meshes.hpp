#pragma once

// Meshes made in code: wheels, pickups, gates and scenery (the car bodies are in car_bodies.hpp). Each
// is built once per process and shared by every object that shows it.

#include "platform/graphics/material.hpp"
#include "platform/graphics/mesh.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tolva::meshes {

// An axis-aligned box centred on the origin, with per-face normals and UVs.
MeshPtr Box(const Vector3& size, const Color& color = Color::white());
// A cylinder along the x axis (a wheel, a coin on its side), centred on the origin.
MeshPtr Cylinder(float radius, float width, int segments, const Color& color = Color::white());

// A wheel of radius 0.35 m: submesh 0 tyre, 1 rim.
MeshPtr Wheel();
// The same wheel on a knobbly off-road tyre: tread blocks stand out round its face.
MeshPtr KnobblyWheel();
// A spinning coin standing upright, 1 m across.
MeshPtr Coin();
// Polished gold for the coin: glossy, with a warm glow so it stays gold in shade and through haze.
Material CoinMaterial();
// A nitro canister pickup.
MeshPtr NitroCanister();
// A gate the car drives through: two posts and a banner, `width` apart; submesh 0 posts, 1 banner.
MeshPtr Gate(float width, float height);
// A low-poly tree: submesh 0 trunk, 1 crown.
MeshPtr Tree();

// Many axis-aligned boxes in one mesh, so scenery of one material is one draw. UVs run `uvScale` per
// metre, so a tiling texture repeats along a long box instead of stretching.
struct BoxPart {
    Vector3 lo;
    Vector3 hi;
    int submesh = 0;
    Color color = Color::white();
};
MeshPtr BoxSet(std::string name, int submeshCount, const std::vector<BoxPart>& parts, float uvScale = 1.0f);

} // namespace tolva::meshes
