#include "render/sdl_audio_backend.hpp"

#include "platform/io/log.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

namespace tolva {

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open() {
    if ((SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Debug::LogWarning(std::string("sound: no audio: ") + SDL_GetError());
        return nullptr;
    }
    if (Mix_OpenAudioDevice(44100, AUDIO_F32SYS, 2, 1024, nullptr, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
        Debug::LogWarning(std::string("sound: no audio device: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (format != AUDIO_F32SYS || channels != 2) {
        Debug::LogWarning("sound: the device did not take 32-bit float stereo");
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlAudioBackend> backend(new SdlAudioBackend(rate));
    Mix_HookMusic(&SdlAudioBackend::Fill, backend.get());
    Debug::Log("sound: " + std::string(SDL_GetCurrentAudioDriver()) + " at " + std::to_string(rate) + " Hz");
    return backend;
}

SdlAudioBackend::~SdlAudioBackend() {
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::Fill(void* self, unsigned char* stream, int bytes) {
    auto* backend = static_cast<SdlAudioBackend*>(self);
    backend->mixer().Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

} // namespace tolva
