/*
 * Keeps one fixed table of skies and turns a chosen entry into scene lighting. An index goes
 * through StuntSkyAt to get an entry, and LightScene then builds a sun from it and writes the
 * shared RenderSettings. The dome colours and lamp flag are not applied here, apart from horizon
 * and ground, which also feed the ambient light.
 */
#include "content/skies.hpp"

#include "platform/core/object.hpp"
#include "platform/graphics/light.hpp"
#include "platform/graphics/render_settings.hpp"

#include <algorithm>

namespace tolva {

// The table is built on the first call and never changes, so references to its entries stay valid
// afterwards.
const std::vector<StuntSky>& StuntSkies() {
    // Sky 2 is the night: the level controller also dims the sun under it, so its own sun is already low.
    static const std::vector<StuntSky> skies = {
        {"Sky_Day", "DAY", Color::FromBytes(60, 140, 255), 1, Color::FromBytes(60, 140, 255),
         Color::FromBytes(200, 230, 255), Color::FromBytes(90, 110, 80), Color::FromBytes(190, 220, 250), 0.0025f,
         Color::FromBytes(255, 246, 228), 1.1f, 48.0f, -35.0f, false},
        {"Sky_Sunset", "SUNSET", Color::FromBytes(255, 150, 80), 2, Color::FromBytes(70, 60, 150),
         Color::FromBytes(255, 150, 80), Color::FromBytes(80, 50, 60), Color::FromBytes(250, 160, 110), 0.0035f,
         Color::FromBytes(255, 170, 110), 1.05f, 14.0f, -70.0f, false},
        {"Sky_Night", "NIGHT", Color::FromBytes(44, 54, 130), 3, Color::FromBytes(8, 12, 40),
         Color::FromBytes(40, 50, 110), Color::FromBytes(10, 12, 20), Color::FromBytes(30, 36, 80), 0.004f,
         Color::FromBytes(170, 190, 255), 0.6f, 35.0f, 20.0f, true},
        // Low cloud and rain haze: a grey-green light from high up and fog that closes in.
        {"Sky_Storm", "STORM", Color::FromBytes(96, 110, 120), 4, Color::FromBytes(70, 80, 92),
         Color::FromBytes(150, 160, 168), Color::FromBytes(52, 62, 56), Color::FromBytes(126, 136, 146), 0.0075f,
         Color::FromBytes(196, 210, 222), 0.75f, 68.0f, 10.0f, true},
    };
    return skies;
}

const StuntSky& StuntSkyAt(int index) {
    const auto& skies = StuntSkies();
    // With four skies, -1 gives entry 0 and 9 gives entry 3. The size is cast to int first so that
    // negative indices compare as signed.
    return skies[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(skies.size()) - 1))];
}

// Each call creates a new light object and points RenderSettings at it, replacing the previous sun
// there.
Light* LightScene(const StuntSky& sky) {
    GameObject* sunObject = GameObject::Create("Directional Light");
    sunObject->transform()->SetRotation(Quaternion::Euler(sky.sunPitch, sky.sunYaw, 0.0f));
    auto* sun = sunObject->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->color = sky.sunColor;
    sun->intensity = sky.sunIntensity;
    RenderSettings::sun = sun;
    RenderSettings::fog = true;
    RenderSettings::fogColor = sky.fog;
    RenderSettings::fogDensity = sky.fogDensity;
    // Storm's density is three times day's, so equal haze comes at a third of the distance.
    RenderSettings::fogMode = FogMode::Exponential;
    // Ambient is a dimmed copy of the sky's colours: sunset's red of 255 becomes about 140.
    RenderSettings::ambientSkyColor = sky.horizon * 0.55f;
    RenderSettings::ambientGroundColor = sky.ground * 0.5f;
    return sun;
}

} // namespace tolva
