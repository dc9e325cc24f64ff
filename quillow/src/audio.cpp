#include "quillow/src/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/src/failure.hpp"
#include "quillow/src/soundformat.hpp"

namespace quillow::audio {
namespace {

// What the mixer's audio thread may play. The effects and the last track are never released,
// also when the Mixer that loaded them has gone, so the thread can never touch a freed one; held
// here, they stay reachable until the process ends.
struct Kept {
    std::vector<Mix_Chunk*> effects;
    Track music;
};

Kept& kept()
{
    static auto* all = new Kept;  // never destroyed: the audio thread may outlive exit's destructors
    return *all;
}

struct Effect {
    Slot slot;
    const char* path;
    int volume;  // MIX_MAX_VOLUME leaves the mixer default
};

// Loaded in this order at set-up.
constexpr std::array<Effect, 5> effects{{
    {Slot::sound_grow, "data/flower_grow.wav", 80},
    {Slot::sound_select, "data/flower_select.wav", 80},
    {Slot::sound_grow_finish, "data/flower_grow_finish.ogg", MIX_MAX_VOLUME},
    {Slot::sound_charge, "data/flower_charge.wav", MIX_MAX_VOLUME},
    {Slot::sound_liftoff, "data/flower_liftoff.ogg", MIX_MAX_VOLUME},
}};

// Built by appending: g++ 12 warns falsely (-Wrestrict) about "\"" + std::string in a release build.
std::string in_quotes(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string quoted_sdl_error() { return in_quotes(SDL_GetError()); }

// Discards SDL's error after a failure that the game deliberately ignores.
void drop_sdl_error() { SDL_ClearError(); }

std::expected<void, std::string> init_decoders()
{
    struct Decoder {
        int bit;
        const char* name;
    };
    constexpr std::array<Decoder, 6> decoders{{
        {0x01, "INIT_FLAC"},
        {0x02, "INIT_MOD"},
        {0x04, "INIT_MODPLUG"},
        {0x08, "INIT_MP3"},
        {0x10, "INIT_OGG"},
        {0x20, "INIT_FLUIDSYNTH"},
    }};
    const int wanted = 0x3f;
    const int got = Mix_Init(wanted) & wanted;
    // One decoder is enough to go on with.
    if (got != 0) return {};
    if (SDL_GetError()[0] == '\0') {
        std::string missing = "Could not init: ";
        for (const auto& d : decoders)
            if ((got & d.bit) == 0) missing += std::string(d.name) + " ";
        SDL_SetError("%s", missing.c_str());
    }
    return std::unexpected("SDL_Mixer init failed: " + quoted_sdl_error());
}

// A data file's path made absolute, in double quotes: the game reads data/ relative to the folder
// it was started from, which a player who started it from a menu cannot see.
std::string quoted_absolute(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return in_quotes(error ? path.string() : absolute.string());
}

// Opens a data file for reading, or says why not in the system's words, in double quotes.
std::expected<SDL_RWops*, std::string> open_file(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::unexpected(in_quotes(std::strerror(errno)));
    // A folder opens like a file and reads as nothing.
    if (struct stat about{}; ::fstat(::fileno(file), &about) == 0 && S_ISDIR(about.st_mode)) {
        std::fclose(file);
        return std::unexpected(in_quotes(std::strerror(EISDIR)));
    }
    SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
    if (stream == nullptr) {
        std::fclose(file);
        return std::unexpected(quoted_sdl_error());
    }
    return stream;
}

std::expected<Mix_Chunk*, std::string> load_effect(const Effect& effect)
{
    const auto stream = open_file(effect.path);
    if (!stream)
        return std::unexpected("Could not open sound effect " + quoted_absolute(effect.path) + ": " + stream.error() +
                               "\nData folder searched: " + quoted_absolute(std::filesystem::path(effect.path).parent_path()));
    const auto decoded = decode_effect(*stream);
    SDL_RWclose(*stream);
    if (!decoded)
        return std::unexpected("Could not decode sound effect " + quoted_absolute(effect.path) + ": " + decoded.error());
    Mix_Chunk* chunk = *decoded;
    if (effect.volume != MIX_MAX_VOLUME) Mix_VolumeChunk(chunk, effect.volume);
    return chunk;
}

}  // namespace

std::expected<void, std::string> open_device()
{
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) != 0)
        return std::unexpected("SDL_Mixer device open failed: " + quoted_sdl_error());
    if (auto decoders = init_decoders(); !decoders) return decoders;
    Mix_AllocateChannels(16);
    return {};
}

std::expected<Mix_Chunk*, std::string> decode_effect(SDL_RWops* stream)
{
    if (const auto problem = soundformat::refused(stream)) return std::unexpected(in_quotes(*problem));
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 0);
    if (chunk == nullptr) return std::unexpected(quoted_sdl_error());
    return chunk;
}

std::expected<Track, std::string> open_music(SDL_RWops* stream)
{
    if (const auto problem = soundformat::refused(stream)) {
        SDL_RWclose(stream);
        return std::unexpected(in_quotes(*problem));
    }
    if (!soundformat::is_wav(stream)) {
        Mix_Music* track = Mix_LoadMUS_RW(stream, 1);
        if (track == nullptr) return std::unexpected(quoted_sdl_error());
        return Track{track, nullptr};
    }
    // SDL2_mixer's own WAV music reader knows plain PCM only; a WAV track is decoded as an effect
    // is (ADPCM and all), and played from the decoded samples.
    const auto decoded = decode_effect(stream);
    SDL_RWclose(stream);
    if (!decoded) return std::unexpected(decoded.error());
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(
        soundformat::wav_file(rate, format, channels, {(*decoded)->abuf, (*decoded)->alen}));
    Mix_FreeChunk(*decoded);
    Mix_Music* track = Mix_LoadMUS_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
    if (track == nullptr) return std::unexpected(quoted_sdl_error());
    return Track{track, std::move(bytes)};
}

std::expected<Mixer, std::string> Mixer::create()
{
    if (auto device = open_device(); !device) return std::unexpected(device.error());
    Mixer mixer;
    for (const Effect& effect : effects) {
        auto chunk = load_effect(effect);
        if (!chunk) return std::unexpected(chunk.error());
        kept().effects.push_back(*chunk);
        mixer.slots_[static_cast<std::size_t>(effect.slot)] = *chunk;
    }
    // Decoded chunks and the open device outlive the decoder libraries' initialisation.
    Mix_Quit();
    return mixer;
}

void Mixer::play_sound(Slot slot)
{
    Mix_Chunk* chunk = slots_[static_cast<std::size_t>(slot)];
    if (chunk == nullptr) return;
    // All channels busy: the effect is simply not heard.
    if (Mix_PlayChannelTimed(-1, chunk, 0, -1) == -1) drop_sdl_error();
}

void Mixer::play_music(std::string_view path)
{
    if (path.find('\0') != std::string_view::npos)
        ostrel::failure::fatal("Could not open music: the path contains a NUL byte");
    const std::string file(path);
    const auto stream = open_file(file);
    if (!stream) ostrel::failure::fatal("Could not open music " + quoted_absolute(file) + ": " + stream.error());
    auto opened = open_music(*stream);
    if (!opened) ostrel::failure::fatal("Could not decode music " + quoted_absolute(file) + ": " + opened.error());
    // SDL2_mixer starts a track only once the last one has faded out, waiting in a loop for the
    // mix to get there. In the browser the mix runs between frames, never during that loop, so the
    // page would hang for good; on the desktop the game would stop for the rest of the fade. The
    // scene that asks for a new track comes after a white fade as long as the music's, so what is
    // left of the old track is its last, faintest moment, and it stops at once.
    if (Mix_FadingMusic() == MIX_FADING_OUT) Mix_HaltMusic();
    Mix_VolumeMusic(64);
    if (Mix_PlayMusic(opened->music, -1) == -1) drop_sdl_error();
    // The mixer already plays the new track, so the old one is no longer in use.
    if (kept().music.music != nullptr) Mix_FreeMusic(kept().music.music);
    kept().music = std::move(*opened);
}

void Mixer::fade_out_music(int milliseconds)
{
    Mix_FadeOutMusic(milliseconds);
}

}  // namespace quillow::audio
