#include "render/sdl_audio_backend.hpp"

#include "platform/io/log.hpp"

#include <SDL2/SDL.h>

#include <type_traits>

namespace tolva {

static_assert(std::is_same_v<SDL_AudioDeviceID, std::uint32_t>);

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open() {
    if ((SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Debug::LogWarning(std::string("sound: no audio: ") + SDL_GetError());
        return nullptr;
    }
    auto feed = std::make_unique<Feed>();
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioBackend::Fill;
    want.userdata = feed.get();
    SDL_AudioSpec have{};
    // Only the rate may differ from what we ask: SDL converts our float stereo to anything else the
    // device wants. The device opens paused.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        Debug::LogWarning(std::string("sound: no audio device: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Feed* target = feed.get();
    std::unique_ptr<SdlAudioBackend> backend(new SdlAudioBackend(have.freq, device, std::move(feed)));
    target->backend = backend.get();
    SDL_PauseAudioDevice(device, 0);
    Debug::Log("sound: " + std::string(SDL_GetCurrentAudioDriver()) + " at " + std::to_string(have.freq) + " Hz");
    return backend;
}

SdlAudioBackend::~SdlAudioBackend() {
    // Waits for a callback under way to return.
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::Fill(void* feed, unsigned char* stream, int bytes) {
    // Render writes every frame it is given, silence included: SDL hands the buffer over uncleared.
    SdlAudioBackend* backend = static_cast<Feed*>(feed)->backend;
    backend->mixer().Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

} // namespace tolva
