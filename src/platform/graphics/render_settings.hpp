#pragma once

// The scene-wide look: sky, fog and ambient light. Process-wide state that a scene change does not reset:
// each scene builder sets what its scene needs.

#include "platform/core/math.hpp"
#include "platform/core/ref.hpp"
#include "platform/graphics/light.hpp"
#include "platform/graphics/material.hpp"

#include <optional>
#include <string>

namespace tolva {

enum class FogMode { Linear, Exponential, ExponentialSquared };

// Where ambient light comes from: the sky material's colours, a three-colour gradient, or one colour.
enum class AmbientMode { Skybox, Trilight, Flat };

class RenderSettings {
    // Kept in one place so that ResetForTests and the initial values cannot drift apart.
    struct Defaults {
        static constexpr Color fogColor = Color::gray();
        static constexpr FogMode fogMode = FogMode::Exponential;
        static constexpr float fogDensity = 0.01f;
        static constexpr float fogStartDistance = 0.0f;
        static constexpr float fogEndDistance = 300.0f;
        static constexpr Color ambientSkyColor{0.21f, 0.23f, 0.26f};
        static constexpr Color ambientEquatorColor{0.11f, 0.13f, 0.13f};
        static constexpr Color ambientGroundColor{0.05f, 0.04f, 0.03f};
    };

public:
    // The sky drawn behind everything by cameras that clear to the sky. A "Sky" material: a gradient of
    // the colours "_SkyTint" (overhead), "_HorizonColor" and "_GroundColor" (below the horizon), or, when
    // it has a "_MainTex", that texture wrapped around the view. None: such cameras clear to their
    // background colour.
    static inline std::optional<Material> skybox;

    static inline bool fog = false;
    static inline Color fogColor = Defaults::fogColor;
    static inline FogMode fogMode = Defaults::fogMode;
    // For the exponential modes.
    static inline float fogDensity = Defaults::fogDensity;
    // For the linear mode, in metres from the camera.
    static inline float fogStartDistance = Defaults::fogStartDistance;
    static inline float fogEndDistance = Defaults::fogEndDistance;

    static inline AmbientMode ambientMode = AmbientMode::Skybox;
    static inline Color ambientSkyColor = Defaults::ambientSkyColor;
    static inline Color ambientEquatorColor = Defaults::ambientEquatorColor;
    static inline Color ambientGroundColor = Defaults::ambientGroundColor;
    // The flat ambient colour is the gradient's sky colour: the same setting under its other name.
    static inline Color& ambientLight = ambientSkyColor;
    static inline float ambientIntensity = 1.0f;

    // The light that stands for the sun (its direction shades the sky); unset: the renderer's choice.
    static inline Ref<Light> sun;

    // How much of a surface's own colour is left at `distance` metres (1 = no fog, 0 = only fog colour),
    // under the current fog settings; the renderer's shaders use the same formula.
    static float FogVisibility(float distance);

    // A gradient sky material with the property names above.
    static Material MakeSky(std::string name, const Color& skyTint, const Color& horizon, const Color& ground);

    // Back to the defaults above.
    static void ResetForTests();
};

} // namespace tolva
