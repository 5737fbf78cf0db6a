#pragma once

// The audio model's device side: SDL2_mixer opens the sound device and hands us its stream, which the
// software mixer fills with the voices the model says are sounding.

#include "render/mixer_audio_backend.hpp"

#include <memory>

namespace tolva {

class SdlAudioBackend final : public MixerAudioBackend {
public:
    // Opens the device; nothing (and a warning) when there is none, so the game runs on silently.
    static std::unique_ptr<SdlAudioBackend> Open();
    ~SdlAudioBackend() override;

    // The window lost focus: the device goes quiet without the game knowing.
    void SetSuspended(bool suspended) { mixer().SetSuspended(suspended); }

private:
    explicit SdlAudioBackend(int rate) : MixerAudioBackend(rate) {}
    static void Fill(void* self, unsigned char* stream, int bytes);
};

} // namespace tolva
