#pragma once

#include "core/scenes.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/image.hpp"

namespace tolva {

enum class BlinkType { onlyOnce = 0, inLoop = 1 };

struct SplashProperties {
    Ref<Image> splashImage;          // blinks: its colour becomes white with a varying alpha
    Ref<Image> fillBar;              // filled image that runs from 0 to 1 over waitTime; optional
    bool canBlink = true;
    BlinkType blinkType = BlinkType::onlyOnce;
    float blinkSpeed = 0.0f;         // shortens the delay between alpha steps
    float blinkDuration = 0.0f;      // kept with the settings; nothing reads it
    float waitTime = 3.0f;           // seconds until the next scene loads
    Scenes nextScene = Scenes::MyMainMenu;
    bool playBgMusic = true;
    Ref<AudioSource> bgMusic;
    bool sameBGMInNextScene = true;  // the music object survives scene loads

    void VisitRefs(RefVisitor& v) { v(splashImage, fillBar, bgMusic); }
};

// The splash: loads the progress once per process, blinks the splash image, runs the bar, starts the
// music and then loads the next scene.
class Tolva_SplashScreen : public Component {
public:
    SplashProperties splashProps;
    float maxAlpha = 1.0f;
    float alphaDifference = 0.015f;
    float splashDelay = 0.0f;
    float coroutineDelay = 0.0f;
    float maxValue = 76.0f;
    bool fillNow = false;

    void Start() override;
    void Update() override;
    void Refs(RefVisitor& v) override { v(splashProps); }

private:
    void InitializeGame();
    Sequence BlinkManager();
    Sequence BlinkEffect();
    Sequence LoadNextScene();
};

} // namespace tolva
