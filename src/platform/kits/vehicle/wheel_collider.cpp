/*
 * Answers questions about one wheel from the state Bullet's ray-cast vehicle keeps for it, and
 * simulates nothing itself. Live values come through m_link, which the car controller shares with
 * the wheel; without a usable link a wheel reads as not grounded, at zero rpm and with its spring
 * at rest length. GetWorldPose and bounds both rest on PoseOn.
 */
#include "platform/kits/vehicle/wheel_collider.hpp"

#include "platform/physics/detail/bullet_math.hpp"
#include "platform/physics/rigidbody.hpp"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>

namespace tolva {

using detail::FromBt;

namespace {

// Null means the wheel has no live vehicle slot. The pointer leads into the vehicle's wheel array,
// so fetch it anew in each call rather than keep it.
const btWheelInfo* InfoOf(const detail::WheelLink* link) {
    if (link == nullptr || link->vehicle == nullptr || link->index < 0 || link->index >= link->vehicle->getNumWheels()) {
        return nullptr;
    }
    return &link->vehicle->m_wheelInfo[link->index];
}

} // namespace

float WheelCollider::restLength() const {
    const float t = Mathf::Clamp01(targetPosition);
    return std::max(suspensionDistance + maxSuspensionTravel * (1.0f - 2.0f * t), 0.01f);
}

bool WheelCollider::isGrounded() const {
    const btWheelInfo* info = InfoOf(m_link.ptr);
    return info != nullptr && info->m_raycastInfo.m_isInContact;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    const btWheelInfo* info = InfoOf(m_link.ptr);
    if (info == nullptr || !info->m_raycastInfo.m_isInContact) {
        return false;
    }
    const btRigidBody* chassis = m_link.ptr->vehicle->getRigidBody();
    const btVector3 normal = info->m_raycastInfo.m_contactNormalWS;
    btVector3 side = info->m_raycastInfo.m_wheelAxleWS;
    // Dropping the part along the normal lays the axle in the contact plane, so a tilted wheel
    // still gets directions that run along the ground.
    side = (side - normal * side.dot(normal)).normalized();
    // The axle points left, so forward is normal x axle and sideways (to the right) is minus the axle.
    const btVector3 forward = normal.cross(side).normalized();
    const btVector3 velocity =
        chassis->getVelocityInLocalPoint(info->m_raycastInfo.m_contactPointWS - chassis->getCenterOfMassPosition());
    const float along = velocity.dot(forward);
    hit.point = FromBt(info->m_raycastInfo.m_contactPointWS);
    hit.normal = FromBt(normal);
    hit.forwardDir = FromBt(forward);
    hit.sidewaysDir = FromBt(-side);
    hit.force = info->m_wheelsSuspensionForce;
    hit.forwardSlip = Mathf::Clamp01(1.0f - info->m_skidInfo);
    // Rolling speed counts as at least 1 m/s: 2 m/s sideways at 10 m/s gives 0.2, and a standing
    // car does not divide by zero.
    hit.sidewaysSlip = velocity.dot(-side) / std::max(std::abs(along), 1.0f);
    hit.collider = m_link.ptr->ground;
    return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    PoseOn(BaseRotation(GetComponentInParent<Rigidbody>()), position, rotation);
}

Quaternion WheelCollider::BaseRotation(const Rigidbody* body) const {
    return body != nullptr ? body->rotation() : transform()->rotation();
}

void WheelCollider::PoseOn(const Quaternion& carRotation, Vector3& position, Quaternion& rotation) const {
    const Transform* t = transform();
    const btWheelInfo* info = InfoOf(m_link.ptr);
    const Vector3 up = carRotation * Vector3::up();
    const float roll = m_link.ptr != nullptr ? m_link.ptr->rollAngle : 0.0f;
    if (info != nullptr) {
        position = FromBt(info->m_raycastInfo.m_hardPointWS + info->m_raycastInfo.m_wheelDirectionWS *
                                                                  info->m_raycastInfo.m_suspensionLength);
    } else {
        position = t->TransformPoint(center) - up * restLength();
    }
    // Applied right to left: the wheel rolls about its axle, then steers, then takes the car's
    // rotation. With roll and steer swapped, the rolling would tilt the steering axis.
    rotation = carRotation * Quaternion::AngleAxis(steerAngle, Vector3::up()) * Quaternion::AngleAxis(roll, Vector3::right());
}

float WheelCollider::rpm() const {
    return m_link.ptr != nullptr ? m_link.ptr->rpm : 0.0f;
}

float WheelCollider::suspensionLength() const {
    const btWheelInfo* info = InfoOf(m_link.ptr);
    return info != nullptr ? info->m_raycastInfo.m_suspensionLength : restLength();
}

Bounds WheelCollider::bounds() const {
    Vector3 position;
    Quaternion rotation;
    GetWorldPose(position, rotation);
    return {position, Vector3{radius, radius, radius}};
}

} // namespace tolva
