#pragma once

// GLSL 3.30 sources of the renderer's programs.

namespace tolva::shaders {

// Meshes: per-vertex position, normal, uv, colour; per-instance model and normal matrices.
inline constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModel;
layout(location = 8) in mat3 aNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = aNormalMatrix * aNormal;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * world;
}
)";

// Built in variants by prepending defines (after a "#version 330 core" line): TEXTURED (a material with a
// texture of its own; the others would sample a white texel), LIT (sun, ambient and specular), LAMPS (the
// point and spot lights), FOG_MODE (0 none, 1 linear, 2 exp, 3 exp2). The software rasteriser pays for
// every branch and loop on every pixel, so what a draw does not need is compiled out rather than
// switched off by a uniform.
inline constexpr const char* kMeshFragmentBody = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform vec4 uEmission;
uniform sampler2D uTexture;
uniform float uGlossiness;
uniform vec3 uCameraPosition;
uniform vec3 uSunDirection;   // towards the sun
uniform vec3 uSunColor;       // colour times intensity
uniform vec3 uAmbientSky;
uniform vec3 uAmbientEquator;
uniform vec3 uAmbientGround;
const int kMaxLights = 8;
uniform int uLightCount;
uniform vec4 uLightPosition[kMaxLights];  // xyz, range
uniform vec4 uLightColor[kMaxLights];     // rgb times intensity, cosine of half the spot cone (-2: point)
uniform vec3 uLightDirection[kMaxLights]; // spot axis
uniform vec3 uFogColor;
uniform vec3 uFogParams;                   // density, start, end
out vec4 fragColor;

void main() {
#if TEXTURED
    vec4 albedo = uColor * vColor * texture(uTexture, vUv);
#else
    vec4 albedo = uColor * vColor;
#endif
    vec3 rgb = albedo.rgb;
#if LIT || FOG_MODE != 0
    vec3 toEye = uCameraPosition - vWorld;
    float distance = length(toEye);
#endif
#if LIT
    vec3 view = toEye / max(distance, 1e-4);
    vec3 n = normalize(vNormal);
    // Both sides of a surface are lit as the side that faces the eye.
    n = dot(n, view) < 0.0 ? -n : n;
    float up = n.y;
    vec3 ambient = up >= 0.0 ? mix(uAmbientEquator, uAmbientSky, up) : mix(uAmbientEquator, uAmbientGround, -up);
    vec3 diffuse = uSunColor * max(dot(n, uSunDirection), 0.0);
    vec3 halfway = normalize(uSunDirection + view);
    float shininess = mix(8.0, 96.0, uGlossiness);
    vec3 specular = uSunColor * pow(max(dot(n, halfway), 0.0), shininess) * uGlossiness * 0.6;
#if LAMPS
    for (int i = 0; i < uLightCount; ++i) {
        vec3 toLight = uLightPosition[i].xyz - vWorld;
        float d = length(toLight);
        vec3 l = toLight / max(d, 1e-4);
        float reach = clamp(1.0 - d / max(uLightPosition[i].w, 1e-3), 0.0, 1.0);
        float attenuation = reach * reach;
        if (uLightColor[i].w > -1.5) {
            float c = dot(-l, uLightDirection[i]);
            attenuation *= smoothstep(uLightColor[i].w, mix(uLightColor[i].w, 1.0, 0.25), c);
        }
        diffuse += uLightColor[i].rgb * max(dot(n, l), 0.0) * attenuation;
    }
#endif
    rgb = albedo.rgb * (ambient + diffuse) + specular;
#endif
    rgb += uEmission.rgb;
#if FOG_MODE == 1
    float span = uFogParams.z - uFogParams.y;
    float visibility = span <= 0.0 ? step(distance, uFogParams.z - 1e-6) : clamp((uFogParams.z - distance) / span, 0.0, 1.0);
    rgb = mix(uFogColor, rgb, visibility);
#elif FOG_MODE == 2
    rgb = mix(uFogColor, rgb, clamp(exp(-uFogParams.x * distance), 0.0, 1.0));
#elif FOG_MODE == 3
    float x = uFogParams.x * distance;
    rgb = mix(uFogColor, rgb, clamp(exp(-x * x), 0.0, 1.0));
#endif
    fragColor = vec4(rgb, albedo.a);
}
)";

// The sky: a triangle over the whole viewport whose corners carry the view rays.
inline constexpr const char* kSkyVertex = R"(#version 330 core
uniform mat4 uInverseViewProjection;
out vec3 vRay;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vec4 nearPoint = uInverseViewProjection * vec4(corner, -1.0, 1.0);
    vec4 farPoint = uInverseViewProjection * vec4(corner, 1.0, 1.0);
    vRay = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
    // Just inside the far plane: drawn after the opaque things, the depth test leaves it the open sky.
    gl_Position = vec4(corner, 0.99999, 1.0);
}
)";

// Built in two variants after a "#version 330 core" line: TEXTURED 1 for a sky picture wrapped round the
// view, 0 for the painted gradient. A uniform switch would make every pixel pay for both, arc tangent,
// arc sine and texture fetch included.
inline constexpr const char* kSkyFragmentBody = R"(
in vec3 vRay;
uniform vec3 uSkyTint;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform sampler2D uTexture;
uniform vec4 uTint;
out vec4 fragColor;
void main() {
    vec3 d = normalize(vRay);
#if TEXTURED
    vec2 uv = vec2(atan(d.x, d.z) / 6.2831853 + 0.5, asin(clamp(d.y, -1.0, 1.0)) / 3.1415927 + 0.5);
    vec3 rgb = texture(uTexture, uv).rgb * uTint.rgb;
#else
    // Above the horizon the square root of the height, below it the 0.35th power: one power serves both.
    bool above = d.y >= 0.0;
    vec3 rgb = mix(uHorizon, above ? uSkyTint : uGround, pow(abs(d.y), above ? 0.5 : 0.35));
#endif
    // The glow by multiplying out s^12, and the disc only near the sun: elsewhere s^900 is below 1e-8.
    // Every pixel of open sky runs this, and each pow costs a logarithm and an exponential.
    float s = max(dot(d, uSunDirection), 0.0);
    float s2 = s * s;
    float s4 = s2 * s2;
    float glow = s4 * s4 * s4;
    float disc = 0.0;
    if (s > 0.98) {
        disc = pow(s, 900.0);
    }
    rgb += uSunColor * (disc * 1.5 + glow * 0.18);
    fragColor = vec4(rgb, 1.0);
}
)";

// Camera-facing quads for particles, one instance per particle.
inline constexpr const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterSize;   // xyz, size
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vec3 world = aCenterSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * aCenterSize.w;
    vUv = aCorner + 0.5;
    vColor = aColor;
    vWorld = world;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Built in variants after a "#version 330 core" line, like the meshes: TEXTURED and FOG_MODE.
inline constexpr const char* kParticleFragmentBody = R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTexture;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
#if TEXTURED
    c *= texture(uTexture, vUv);
#else
    // A soft round blob: no texture needed for flames and sparks.
    float r = length(vUv - 0.5) * 2.0;
    c.a *= clamp(1.0 - r * r, 0.0, 1.0);
#endif
#if FOG_MODE != 0
    float d = length(uCameraPosition - vWorld);
#endif
#if FOG_MODE == 1
    float span = uFogParams.z - uFogParams.y;
    c.a *= span <= 0.0 ? (d < uFogParams.z ? 1.0 : 0.0) : clamp((uFogParams.z - d) / span, 0.0, 1.0);
#elif FOG_MODE == 2
    c.a *= clamp(exp(-uFogParams.x * d), 0.0, 1.0);
#elif FOG_MODE == 3
    float x = uFogParams.x * d;
    c.a *= clamp(exp(-x * x), 0.0, 1.0);
#endif
    if (c.a < 0.003) {
        discard;
    }
    fragColor = c;
}
)";

// UI: window-pixel positions, uv, colour, one texture: a sprite, or an atlas page whose single
// channel reads as white with coverage, so labels and plain panels share one draw call.
inline constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
out vec2 vPixel;
void main() {
    vUv = aUv;
    vColor = aColor;
    vPixel = aPosition;
    gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

// A light frost in four filtered taps, for a blur of at most one pixel (the nitro's is half a pixel): each
// tap at 0.6 of the size along both axes averages four texels, and the four of them weigh the 3 x 3
// texels around the pixel exactly as the 25 taps of the full blur below do at that size, for a sixth of
// the fetches over the whole screen.
inline constexpr const char* kUiBlurSmallFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vPixel;
uniform sampler2D uTexture;
uniform float uBlurSize;    // in pixels, at most 1
uniform vec2 uViewport;
out vec4 fragColor;
void main() {
    vec2 texel = 1.0 / uViewport;
    vec2 uv = vPixel * texel;
    vec2 t = texel * (0.6 * uBlurSize);
    vec4 sum = texture(uTexture, uv + vec2(-t.x, -t.y)) + texture(uTexture, uv + vec2(t.x, -t.y)) +
               texture(uTexture, uv + vec2(-t.x, t.y)) + texture(uTexture, uv + vec2(t.x, t.y));
    fragColor = vec4((sum * 0.25).rgb, 1.0) * vColor;
}
)";

// A frosted panel: what lies behind it (copied into uTexture), blurred, under the panel's colour.
// A program of its own: the software rasteriser would run the blur's loop for every UI pixel otherwise.
inline constexpr const char* kUiBlurFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vPixel;
uniform sampler2D uTexture;
uniform float uBlurSize;    // in pixels
uniform vec2 uViewport;
out vec4 fragColor;
void main() {
    vec2 texel = 1.0 / uViewport;
    vec2 uv = vPixel * texel;
    vec4 sum = vec4(0.0);
    for (int y = -2; y <= 2; ++y) {
        for (int x = -2; x <= 2; ++x) {
            sum += texture(uTexture, uv + vec2(x, y) * texel * uBlurSize * 0.5);
        }
    }
    fragColor = vec4((sum / 25.0).rgb, 1.0) * vColor;
}
)";

// Copies a texture over the viewport (the scaled scene onto the window).
inline constexpr const char* kBlitVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vUv = corner * 0.5 + 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

inline constexpr const char* kBlitFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(uTexture, vUv).rgb, 1.0);
}
)";

} // namespace tolva::shaders
