#pragma once

// The audio model's device side: SDL opens the sound device and pulls its stream from a callback on its
// own thread, which the software mixer fills with the voices the model says are sounding. The device
// takes 32-bit float stereo at whatever rate it likes; SDL converts the rest.

#include "render/mixer_audio_backend.hpp"

#include <cstdint>
#include <memory>

namespace tolva {

class SdlAudioBackend final : public MixerAudioBackend {
public:
    // Opens the device; nothing (and a warning) when there is none, so the game runs on silently.
    static std::unique_ptr<SdlAudioBackend> Open();
    // The device closes first: its thread must not pull from a mixer that is going away.
    ~SdlAudioBackend() override;

    // The window lost focus: the device goes quiet without the game knowing.
    void SetSuspended(bool suspended) { mixer().SetSuspended(suspended); }

private:
    // SDL takes the callback's target when the device opens, before its rate is known and so before the
    // backend exists: it points here, and the device stays paused until the backend is filled in.
    struct Feed {
        SdlAudioBackend* backend = nullptr;
    };

    SdlAudioBackend(int rate, std::uint32_t device, std::unique_ptr<Feed> feed)
        : MixerAudioBackend(rate), m_device(device), m_feed(std::move(feed)) {}
    static void Fill(void* feed, unsigned char* stream, int bytes);

    std::uint32_t m_device; // SDL_AudioDeviceID
    std::unique_ptr<Feed> m_feed;
};

} // namespace tolva
