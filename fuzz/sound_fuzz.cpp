// Sound bytes through the audio module on SDL's dummy output: a WAV or Ogg effect decodes to a
// playable chunk or SDL's error, and music opens to a track or SDL's error; never a crash.

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/check.hpp"
#include "quillow/src/audio.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    quillow::fuzz::require(quillow::audio::open_device().has_value(), "the dummy output opens");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quillow::fuzz::require;
    // SDL refuses to wrap no bytes at all; the game never reads from memory.
    if (size == 0) return 0;
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    require(stream != nullptr, "SDL wraps the bytes in a stream");
    const auto effect = quillow::audio::decode_effect(stream);
    SDL_RWclose(stream);
    if (effect) {
        // The mixer's output is 16-bit stereo: whole frames of four bytes.
        require((*effect)->alen % 4 == 0, "a decoded effect holds whole frames");
        Mix_FreeChunk(*effect);
    } else {
        require(effect.error().size() >= 2 && effect.error().front() == '"', "a refused effect carries SDL's error");
    }

    stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    require(stream != nullptr, "SDL wraps the bytes in a stream");
    const auto track = quillow::audio::open_music(stream);
    if (track) {
        Mix_FreeMusic(track->music);
    } else {
        require(track.error().size() >= 2 && track.error().front() == '"', "a refused track carries SDL's error");
    }
    return 0;
}
