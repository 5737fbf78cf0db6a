#pragma once

// The skies a stunt level is played under, chosen in the level selection: each with its own sky
// colours, sun, ambient light and fog, and the level of the mode that opens it.

#include "platform/graphics/material.hpp"

#include <vector>

namespace tolva {

class Light;

struct StuntSky {
    const char* name;  // the sky material's name
    const char* label; // the level selection's button, "Sky" + label
    Color swatch;      // the button's colour
    int levelToUnlock;
    Color tint, horizon, ground; // the sky dome, top to bottom
    Color fog;
    float fogDensity;
    Color sunColor;
    float sunIntensity;
    float sunPitch, sunYaw; // degrees: how high and from where the sun shines
    bool carLamps;          // dark enough that the cars drive with their lamps up
};

// In button order; the session's selectedSky indexes it.
const std::vector<StuntSky>& StuntSkies();
// The sky of that index, clamped to the list.
const StuntSky& StuntSkyAt(int index);

// Makes the scene's sun for the sky and sets the fog and ambient light to it.
Light* LightScene(const StuntSky& sky);

} // namespace tolva
