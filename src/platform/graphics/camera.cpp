/*
 * Keeps a list of enabled cameras, converts points between world, viewport and screen space, and
 * renders the cameras that have a target texture. OnEnable and OnDisable maintain the list, from
 * which the main camera and the depth-sorted drawing order are picked. The conversions all build
 * on pixelRect, the camera's share of its texture or the screen, and on the transform's world
 * pose. Once a frame an engine system calls Render on each texture camera, which hands over to the
 * render hook if one is set and otherwise only clears the viewport.
 */
#include "platform/graphics/camera.hpp"

#include "platform/core/engine.hpp"
#include "platform/io/application.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {

// Cameras between their OnEnable and OnDisable; Camera::main is asked every frame, so no scene walk.
std::vector<Camera*>& Enabled() {
    // A local static is built on first use, so the list exists whichever file's code asks for it
    // first.
    static std::vector<Camera*> cameras;
    return cameras;
}

std::function<void(Camera&)>& RenderHook() {
    static std::function<void(Camera&)> hook;
    return hook;
}

// Does nothing for a camera that is not listed, so OnDisable and the destructor can both call it.
void Unregister(Camera* camera) {
    auto& cameras = Enabled();
    cameras.erase(std::remove(cameras.begin(), cameras.end(), camera), cameras.end());
}

bool Drawable(const Camera* camera) {
    return camera->isActiveAndEnabled();
}

std::uint64_t CreationOrder(const Camera* camera) {
    return camera->gameObject()->GetInstanceID();
}

// Avoids a division by zero for points in the camera's own plane; they land far off to the side.
float SafeDepth(float depth) {
    constexpr float kMin = 1e-6f;
    // The sign is kept so that a point just behind the camera stays behind: -1e-9 becomes -1e-6,
    // and 0 becomes 1e-6.
    if (std::fabs(depth) < kMin) {
        return depth < 0.0f ? -kMin : kMin;
    }
    return depth;
}

} // namespace

namespace detail {

// Renders the texture cameras once a frame, after LateUpdate, so their textures show this frame's state.
class CameraTextureRendering final : public EngineSystem {
public:
    void Render() override {
        // allCameras returns its own list, so a render hook that enables or disables a camera does
        // not upset this loop.
        for (Camera* camera : Camera::allCameras()) {
            if (camera->targetTexture) {
                camera->Render();
            }
        }
    }
};

} // namespace detail

Camera::~Camera() {
    // Covers a camera destroyed without an OnDisable, which would leave a dangling pointer in the
    // list.
    Unregister(this);
}

void Camera::OnEnable() {
    auto& cameras = Enabled();
    if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
        cameras.push_back(this);
    }
    Engine::Get().System<detail::CameraTextureRendering>();
}

void Camera::OnDisable() {
    Unregister(this);
}

// Among several tagged cameras the lowest instance id wins, so the answer does not change when
// cameras are switched off and on in another order. Null when none qualifies.
Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* camera : Enabled()) {
        if (Drawable(camera) && camera->gameObject()->CompareTag("MainCamera") &&
            (best == nullptr || CreationOrder(camera) < CreationOrder(best))) {
            best = camera;
        }
    }
    return best;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* camera : Enabled()) {
        if (Drawable(camera)) {
            out.push_back(camera);
        }
    }
    std::sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
        if (a->depth != b->depth) {
            return a->depth < b->depth;
        }
        // std::sort does not keep the order of equal elements; the id makes cameras of equal depth
        // draw in the same order every frame.
        return CreationOrder(a) < CreationOrder(b);
    });
    return out;
}

Rect Camera::pixelRect() const {
    const float fullW = static_cast<float>(targetTexture ? targetTexture->width() : Screen::width());
    const float fullH = static_cast<float>(targetTexture ? targetTexture->height() : Screen::height());
    // The edges are clamped rather than the size, so a rect partly outside loses just that part: x
    // from 0.5 to 1.5 on a width of 800 gives 400 pixels starting at 400.
    const float x0 = Mathf::Clamp01(rect.xMin());
    const float y0 = Mathf::Clamp01(rect.yMin());
    const float x1 = Mathf::Clamp01(rect.xMax());
    const float y1 = Mathf::Clamp01(rect.yMax());
    return {x0 * fullW, y0 * fullH, std::max(0.0f, x1 - x0) * fullW, std::max(0.0f, y1 - y0) * fullH};
}

int Camera::pixelWidth() const {
    return Mathf::RoundToInt(pixelRect().width);
}

int Camera::pixelHeight() const {
    return Mathf::RoundToInt(pixelRect().height);
}

float Camera::aspect() const {
    const Rect r = pixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix(float aspectRatio) const {
    return Matrix4x4::Perspective(fieldOfView, aspectRatio > 0.0f ? aspectRatio : 1.0f, nearClipPlane, farClipPlane);
}

// Turns world points into camera space; a camera without a transform sits unrotated at the origin.
Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    const Quaternion rotation = t != nullptr ? t->rotation() : Quaternion::identity();
    const Vector3 eye = t != nullptr ? t->position() : Vector3::zero();
    // The rows are the camera's axes in the world; the third is its back, since camera space looks down -z.
    const Vector3 rows[3] = {rotation * Vector3::right(), rotation * Vector3::up(), rotation * Vector3::back()};
    Matrix4x4 out;
    for (int r = 0; r < 3; ++r) {
        out.at(r, 0) = rows[r].x;
        out.at(r, 1) = rows[r].y;
        out.at(r, 2) = rows[r].z;
        // Moves the eye to the origin. For an unrotated camera at z = -10, the world origin gets
        // view z = -10, which is 10 units in front.
        out.at(r, 3) = -Vector3::Dot(rows[r], eye);
    }
    return out;
}

Vector3 Camera::ViewportFromCameraSpace(const Vector3& view) const {
    const float distance = -view.z;
    // The cotangent of half the vertical field of view. At 90 degrees it is 1, so a point 5 up and
    // 10 ahead has ndcY 0.5 and viewport y 0.75.
    const float f = 1.0f / std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    const float d = SafeDepth(distance);
    const float ndcX = f / aspect() * view.x / d;
    const float ndcY = f * view.y / d;
    // The true distance is returned, not the adjusted depth; a negative z tells callers that the
    // point is behind the camera.
    return {ndcX * 0.5f + 0.5f, ndcY * 0.5f + 0.5f, distance};
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    return ViewportFromCameraSpace(worldToCameraMatrix().MultiplyPoint(world));
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 viewport = WorldToViewportPoint(world);
    const Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

// Undoes ViewportFromCameraSpace. The z is the distance along the view axis, not along the ray: at
// 90 degrees, viewport y 0.75 and z 10 give a point 5 up and 10 ahead.
Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    const float f = 1.0f / std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    const float distance = viewport.z;
    // In the camera's own frame (z forward), then out to the world.
    const Vector3 local{(viewport.x * 2.0f - 1.0f) * distance * aspect() / f, (viewport.y * 2.0f - 1.0f) * distance / f,
                        distance};
    const Transform* t = transform();
    return t != nullptr ? t->position() + t->rotation() * local : local;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const Rect r = pixelRect();
    // An empty viewport has no inside, so its points fall on the left or bottom edge instead of
    // dividing by zero.
    const float vx = r.width > 0.0f ? (screen.x - r.x) / r.width : 0.0f;
    const float vy = r.height > 0.0f ? (screen.y - r.y) / r.height : 0.0f;
    return ViewportToWorldPoint({vx, vy, screen.z});
}

void Camera::Render() {
    // A hook replaces the built-in clearing completely, and is also called for a camera without a
    // texture.
    if (const auto& hook = RenderHook()) {
        hook(*this);
        return;
    }
    if (!targetTexture || (clearFlags != ClearFlags::Skybox && clearFlags != ClearFlags::SolidColor)) {
        return;
    }
    const Rect r = pixelRect();
    // Edges are rounded instead of sizes, so two cameras that share an edge round it to the same
    // pixel and leave neither gap nor overlap.
    const int x0 = Mathf::RoundToInt(r.xMin());
    const int y0 = Mathf::RoundToInt(r.yMin());
    const int x1 = Mathf::RoundToInt(r.xMax());
    const int y1 = Mathf::RoundToInt(r.yMax());
    if (x0 == 0 && y0 == 0 && x1 == targetTexture->width() && y1 == targetTexture->height()) {
        targetTexture->Clear(backgroundColor);
        return;
    }
    // A camera clears only its own viewport, so split-screen cameras can share a texture.
    Texture2D& pixels = *targetTexture->texture();
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            pixels.SetPixel(x, y, backgroundColor);
        }
    }
}

// Passing an empty function brings back the built-in clearing.
void Camera::SetRenderHook(std::function<void(Camera&)> hook) {
    RenderHook() = std::move(hook);
}

} // namespace tolva
