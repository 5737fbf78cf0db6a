/*
 * Recycles a fixed list of road patches. A trigger finds its regenerator among its parents in
 * Start, is armed by the car's entry, and on the exit that follows calls Regenerate, which places
 * the rearmost patch one patch length beyond the foremost.
 */
#include "endless/environment_regenerator.hpp"

#include "endless/endless_contact.hpp"
#include "platform/io/log.hpp"

#include <algorithm>

namespace tolva {

int SortListByTransformZ::Compare(const GameObject& a, const GameObject& b) const {
    const float za = a.transform()->position().z;
    const float zb = b.transform()->position().z;
    return za > zb ? 1 : (za < zb ? -1 : 0);
}

void EnvironmentRegenerator::Regenerate() {
    // Destroyed patches go first, because the sort's comparison dereferences its entries.
    std::erase_if(patches, [](const Ref<GameObject>& patch) { return !patch; });
    if (patches.empty()) {
        return;
    }
    std::stable_sort(patches.begin(), patches.end(), SortListByTransformZAscending());
    // Relies on the sort: front() is now the rearmost patch and back() the foremost. With patches
    // at z 0, 300 and 600 and a length of 300, the one at 0 moves to 900.
    patches.front()->transform()->SetPosition(FindNextPatchPosition());
    // The moved patch goes to the end of the list, where the next sort would put it anyway.
    std::rotate(patches.begin(), patches.begin() + 1, patches.end());
}

Vector3 EnvironmentRegenerator::FindNextPatchPosition() const {
    if (patches.empty() || !patches.back()) {
        return Vector3::zero();
    }
    return patches.back()->transform()->position() + Vector3::forward() * patchLengthZ;
}

void PatchEndTrigger::Start() {
    environmentRegenerator = GetComponentInParent<EnvironmentRegenerator>();
}

void PatchEndTrigger::OnTriggerEnter(Collider& other) {
    if (IsPlayerCar(other)) {
        m_armed = true;
    }
}

void PatchEndTrigger::OnTriggerExit(Collider& other) {
    if (!IsPlayerCar(other) || !m_armed) {
        return;
    }
    if (!environmentRegenerator) {
        Debug::LogError("PatchEndTrigger on '" + gameObject()->name + "' has no EnvironmentRegenerator above it");
        return;
    }
    m_armed = false;
    environmentRegenerator->Regenerate();
}

} // namespace tolva
