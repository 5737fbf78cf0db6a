#pragma once

// Cameras: where the world is seen from, and into what. The windowed renderer draws the screen cameras
// itself; cameras with a target texture render into it once a frame, at the render step, in depth order.
// Headless (no render hook) a render fills the target texture with the background colour.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/graphics/render_texture.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace tolva {

enum class ClearFlags {
    Skybox,     // the sky, or the background colour where no sky is drawn (headless)
    SolidColor, // the background colour
    Depth,      // keep the colour, clear only depth
    Nothing,    // keep both
};

class Camera : public Component {
public:
    using ClearFlags = tolva::ClearFlags;

    // Vertical field of view in degrees.
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
    // Cameras draw in increasing depth; a later camera draws over an earlier one.
    float depth = 0.0f;
    ClearFlags clearFlags = ClearFlags::Skybox;
    // Bit i set: objects on layer i are drawn.
    int cullingMask = ~0;
    // Set: the camera draws only into this texture, not to the screen.
    std::shared_ptr<RenderTexture> targetTexture;
    // The part of the screen or target texture drawn into, normalised 0..1.
    Rect rect{0.0f, 0.0f, 1.0f, 1.0f};

    ~Camera() override;
    void OnEnable() override;
    void OnDisable() override;

    // The enabled camera on an active object tagged "MainCamera"; the first such object in creation
    // order when there are several. nullptr when there is none.
    static Camera* main();
    // Every enabled camera on an active object, in drawing order: by depth, then creation order.
    static std::vector<Camera*> allCameras();

    // Size in pixels of what the camera draws into: its rect of the target texture, else of the screen.
    int pixelWidth() const;
    int pixelHeight() const;
    Rect pixelRect() const;
    float aspect() const;

    // Camera space looks down -z with x right and y up (the convention projection matrices expect).
    Matrix4x4 projectionMatrix(float aspect) const;
    Matrix4x4 worldToCameraMatrix() const;

    // Pixels from the lower-left corner of the screen (or target texture); z is the distance in front
    // of the camera along its forward axis, negative behind it.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // The same in 0..1 over the camera's rect.
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    // Inverses of the two: z is the distance in front of the camera.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;

    // Draws now: through the render hook when one is installed, else headless (fills the target texture
    // with the background colour unless the clear flags keep the colour). Renders also when disabled.
    void Render();

    // The windowed renderer installs the function that really draws a camera; an empty one restores the
    // headless behaviour.
    static void SetRenderHook(std::function<void(Camera&)> hook);

private:
    Vector3 ViewportFromCameraSpace(const Vector3& view) const;
};

} // namespace tolva
