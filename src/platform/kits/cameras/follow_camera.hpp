#pragma once

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/kits/input/drag_surface.hpp"

#include <cstdint>
#include <functional>

namespace tolva {

class Camera;

// The chase camera on the scene's camera rig. It follows a target from behind (or orbits it, turned by
// a drag surface), widens its field of view with the target's speed unless a fixed field of view is set,
// and can swing its pivot to a prepared angle. It holds still while the player is out of play.
class FollowCamera : public Component {
public:
    enum class Mode { Chase, Orbit };

    Ref<GameObject> target;
    Mode mode = Mode::Chase;
    float distance = 6.0f;     // behind the target (chase) or from the aim point (orbit), in metres
    float height = 2.0f;       // above the target in chase mode, in metres
    float lookAtHeight = 1.0f; // the aim point above the target's origin, in metres
    // How quickly the camera settles into its pose, per second (0 jumps there at once). The camera
    // smooths its offset from the target, so a target at a steady speed is not left behind.
    float positionSmoothing = 8.0f;
    float rotationSmoothing = 10.0f;
    float pivotSmoothing = 5.0f;

    // Field of view from the target's speed: the minimum at a standstill, the maximum from this speed on.
    float minimumFieldOfView = 55.0f;
    float maximumFieldOfView = 70.0f;
    float speedForMaximumFieldOfView = 50.0f; // metres per second
    float fieldOfViewSmoothing = 4.0f;
    // The override: while set, the field of view goes to fixedFieldOfView whatever the speed.
    bool useFixedFieldOfView = false;
    float fixedFieldOfView = 60.0f; // degrees

    // Orbit mode: angles around the target, turned by drags on the surface and by Orbit().
    Ref<DragSurface> dragSurface;
    float orbitSensitivity = 0.2f; // degrees per pixel dragged
    float orbitX = 0.0f;           // degrees about the vertical, from behind the target
    float orbitY = 15.0f;          // degrees above the horizon
    float minimumOrbitY = -10.0f;
    float maximumOrbitY = 80.0f;
    float orbitSpeed = 0.0f;  // degrees per second of the latest automatic turn (see Orbit)
    float angleOffset = 0.0f; // degrees added about the vertical in orbit mode, to show the target from an angle

    // The target's velocity; when unset, the camera works it out from the target's movement.
    std::function<Vector3()> velocitySource;

    // Chase mode follows the road's slope (the target's pitch, up to this many degrees) so a steep drop
    // or climb does not bury the camera in the road behind the car.
    float maximumPitch = 35.0f;
    // While set, the chase view rides in the target's own frame (behind it along its forward, above it
    // along its up), as on the inside of a loop; the game sets it where the car leaves the ground plane.
    bool followTargetFrame = false;
    float targetFrameSmoothing = 8.0f;

    // Layers that block the view (the track). The camera is pulled in along the line from the target so
    // that nothing of these layers stands between them, and eases back out once the line is clear.
    int obstructionMask = 0;
    float obstructionMargin = 0.4f;  // metres kept between the camera and a blocking surface
    float sightOriginHeight = 0.6f;  // the line of sight starts this far above the target's origin, along the view's up
    float pullOutSmoothing = 3.0f;   // per second, once the line is clear again

    void LateUpdate() override;
    void Refs(RefVisitor& visitor) override { visitor(target, dragSurface); }

    // Follows a new target, jumping straight into place behind it.
    void SetTarget(GameObject* newTarget);
    // Jumps into place at the next update instead of easing there.
    void Snap() { m_state.hasPose = false; }

    void SetFixedFieldOfView(float degrees);
    void ReleaseFixedFieldOfView();
    // The camera is nearer the target than its pose asks, because something stood in the line of sight.
    bool pulledIn() const { return m_state.pulledIn; }
    // The field of view the camera has now.
    float fieldOfView() const { return m_state.fieldOfView; }
    // The target's speed as the camera sees it, in metres per second.
    float targetSpeed() const { return m_state.speed; }

    // Swings the camera to a prepared angle: a pose relative to the normal view. Zero and identity are
    // the normal view.
    void SetPivot(const Vector3& localPosition, const Quaternion& localRotation);
    // The local position and rotation of a prepared point.
    void SetPivot(const Transform& point) { SetPivot(point.localPosition(), point.localRotation()); }
    void ResetPivot() { SetPivot(Vector3::zero(), Quaternion::identity()); }
    const Vector3& pivotPosition() const { return m_pivotPosition; }
    const Quaternion& pivotRotation() const { return m_pivotRotation; }

    // Turns the orbit at this speed (degrees per second) in this frame; call it every frame it should turn.
    void Orbit(float speed);

    // The camera this rig drives (on its object or below), and its enabled switch.
    Camera* camera() const;
    void SetCameraEnabled(bool enabled);
    bool cameraEnabled() const;

private:
    // The target's heading, kept continuous through loops where the target turns upside down.
    float Heading(const Transform& target, float last) const;
    // The final pose pulled in along the line of sight wherever the obstruction layers block it.
    Vector3 ClearSight(const Vector3& sightOrigin, const Vector3& wanted, float dt);

    // Runtime state; a copy of the rig starts afresh.
    struct State {
        State() = default;
        State(const State& /*other*/) {}
        bool hasPose = false;
        Vector3 offset;      // camera position minus target position
        Quaternion rotation; // of the rig before the pivot
        Vector3 pivotPosition;
        Quaternion pivotRotation;
        bool hasLastTargetPosition = false;
        Vector3 lastTargetPosition;
        float speed = 0.0f;
        float heading = 0.0f; // the target's yaw in degrees
        float frameShare = 0.0f; // 0 upright chase view .. 1 in the target's own frame
        float sightDistance = -1.0f; // how far out the line of sight lets the camera; negative: all the way
        bool pulledIn = false;
        bool hasFieldOfView = false;
        float fieldOfView = 60.0f;
        std::uint64_t orbitFrame = ~std::uint64_t{0};
    };

    Vector3 m_pivotPosition;
    Quaternion m_pivotRotation;
    State m_state;
};

} // namespace tolva
