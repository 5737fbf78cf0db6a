#pragma once

// What is drawn: a mesh filter names the mesh of an object, a renderer draws it with its own materials.
// The materials are values, one per submesh, owned by the renderer: copying an object copies them, so
// a change to a template reaches later copies and a change to one copy stays with that copy.

#include "platform/core/object.hpp"
#include "platform/graphics/material.hpp"
#include "platform/graphics/mesh.hpp"

#include <string_view>
#include <vector>

namespace tolva {

class MeshFilter : public Component {
public:
    // Shared with every copy of the object; meshes are built once by content.
    MeshPtr sharedMesh;

    ~MeshFilter() override;
};

class Renderer : public Component {
public:
    // Appended to the names of a copy's materials, once, so that the copy's instances can be told from
    // the template's (name tests match on parts of the name and still find them).
    static constexpr std::string_view kInstanceSuffix = " (Instance)";

    Renderer() = default;
    // Copies the materials, marking their names as instances.
    Renderer(const Renderer& other);
    ~Renderer() override;

    // The renderer's own material instances; material i draws submesh i.
    std::vector<Material> materials;

    // The first material, or nullptr when there is none.
    Material* material();
    const Material* material() const;
    // Replaces the first material (adds it when there is none).
    void SetMaterial(Material value);

    // The world axis-aligned box of what is drawn; a zero-size box at the object's position when there is
    // nothing to draw.
    virtual Bounds bounds() const;
};

class MeshRenderer : public Renderer {
public:
    bool castShadows = true;
    bool receiveShadows = true;

    // The mesh filter's mesh bounds, carried through the object's transform.
    Bounds bounds() const override;
};

} // namespace tolva
