#pragma once

// One thing the scene renderer draws: a submesh of a mesh renderer with its material, as seen this frame.

#include "platform/graphics/material.hpp"
#include "platform/graphics/mesh.hpp"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace tolva {

// What decides how a material draws; two materials with equal keys draw alike and can share a draw call.
struct MaterialKey {
    std::string shader;
    float color[4] = {1, 1, 1, 1};
    float emission[4] = {0, 0, 0, 0};
    float glossiness = 0.0f;
    const Texture2D* texture = nullptr;
    bool transparent = false;

    auto tie() const {
        return std::tie(shader, color[0], color[1], color[2], color[3], emission[0], emission[1], emission[2],
                        emission[3], glossiness, texture, transparent);
    }
    bool operator==(const MaterialKey& o) const { return tie() == o.tie(); }
    bool operator<(const MaterialKey& o) const { return tie() < o.tie(); }
};

MaterialKey KeyOf(const Material& material);
// Drawn with blending, after the opaque things and sorted back to front.
bool IsBlended(const Material& material);

struct DrawItem {
    std::uint64_t rendererId = 0; // the renderer's instance id
    MeshPtr mesh;
    std::size_t submesh = 0;
    const Material* material = nullptr; // the renderer's own; valid for the render step that gathered it
    MaterialKey key;
    Matrix4x4 model;
    Bounds bounds; // world space
    int layer = 0;
};

// The box in the frame `m` takes `local` to, holding all of it.
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m);

// The inverse transpose of the upper 3x3 of `m`, column-major, for normals under non-uniform scale.
void NormalMatrix(const Matrix4x4& m, float out[9]);

// The enabled mesh renderers of the active objects of the loaded scenes, one item per drawable submesh.
std::vector<DrawItem> GatherDrawItems();

} // namespace tolva
