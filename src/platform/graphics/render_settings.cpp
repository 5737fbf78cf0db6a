/*
 * Computes how much of a surface shows through the fog, builds gradient sky materials and restores
 * the static settings, which FogVisibility reads afresh on each call.
 */
#include "platform/graphics/render_settings.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

float RenderSettings::FogVisibility(float distance) {
    if (!fog) {
        return 1.0f;
    }
    distance = std::max(0.0f, distance);
    switch (fogMode) {
    case FogMode::Linear: {
        const float span = fogEndDistance - fogStartDistance;
        // Also catches an end before the start, where the division would run the fade backwards.
        if (span <= 0.0f) {
            // A zero-width band is a hard edge at its distance.
            return distance < fogEndDistance ? 1.0f : 0.0f;
        }
        // With the default band of 0 to 300, a distance of 75 leaves 225 / 300 = 0.75.
        return Mathf::Clamp01((fogEndDistance - distance) / span);
    }
    case FogMode::Exponential:
        return Mathf::Clamp01(std::exp(-fogDensity * distance));
    // Stays clearer close by: at density 0.01 and 50 metres this leaves exp(-0.25), about 0.78,
    // where the plain exponential leaves exp(-0.5), about 0.61.
    case FogMode::ExponentialSquared: {
        const float x = fogDensity * distance;
        return Mathf::Clamp01(std::exp(-x * x));
    }
    }
    return 1.0f;
}

Material RenderSettings::MakeSky(std::string name, const Color& skyTint, const Color& horizon, const Color& ground) {
    Material sky(std::move(name));
    sky.shader = "Sky";
    sky.SetColor("_SkyTint", skyTint);
    sky.SetColor("_HorizonColor", horizon);
    sky.SetColor("_GroundColor", ground);
    return sky;
}

void RenderSettings::ResetForTests() {
    skybox.reset();
    fog = false;
    fogColor = Defaults::fogColor;
    fogMode = Defaults::fogMode;
    fogDensity = Defaults::fogDensity;
    fogStartDistance = Defaults::fogStartDistance;
    fogEndDistance = Defaults::fogEndDistance;
    ambientMode = AmbientMode::Skybox;
    // ambientLight is a reference to this colour, so it is restored along with it.
    ambientSkyColor = Defaults::ambientSkyColor;
    ambientEquatorColor = Defaults::ambientEquatorColor;
    ambientGroundColor = Defaults::ambientGroundColor;
    ambientIntensity = 1.0f;
    sun = nullptr;
}

} // namespace tolva
