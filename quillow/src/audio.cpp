#include "quillow/src/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/src/failure.hpp"

namespace quillow::audio {
namespace {

// What the mixer's audio thread may play. The effects and the last track are never released,
// also when the Mixer that loaded them has gone, so the thread can never touch a freed one; held
// here, they stay reachable until the process ends.
struct Kept {
    std::vector<Mix_Chunk*> effects;
    Mix_Music* music = nullptr;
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

std::string quoted_sdl_error() { return std::string("\"") + SDL_GetError() + "\""; }

// Discards SDL's error after a failure that the game deliberately ignores.
void drop_sdl_error() { SDL_ClearError(); }

std::uint32_t little_endian(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Sample rates a WAV may state. The mixer resamples everything to 44100 Hz, so a damaged header
// stating a few hertz would make a small file decode to gigabytes, slowly.
constexpr std::uint32_t lowest_wav_rate = 4000;
constexpr std::uint32_t highest_wav_rate = 384000;
// SDL keeps the channel count in a byte, so 256 channels would become none: SDL plays up to 8.
constexpr std::uint32_t highest_wav_channels = 8;

// What is wrong with a RIFF WAVE header that SDL2_mixer would not catch: no channels or more
// than SDL can count (its music reader divides by the count), a sample rate out of range, or a
// data chunk longer than the file (SDL allocates what the header claims before it reads).
// The stream stands just after "RIFF", its size and "WAVE".
std::optional<std::string> damaged_wav_header(SDL_RWops* stream)
{
    const Sint64 total = SDL_RWsize(stream);
    unsigned char chunk[8];
    while (SDL_RWread(stream, chunk, 1, sizeof chunk) == sizeof chunk) {
        const std::uint32_t size = little_endian(chunk + 4, 4);
        const Sint64 left = total - SDL_RWtell(stream);
        if (std::memcmp(chunk, "data", 4) == 0 && total >= 0 && Sint64{size} > left)
            return "damaged WAV header: its data claims " + std::to_string(size) + " bytes, the file holds " +
                   std::to_string(left);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char format[8];
            if (size < sizeof format || SDL_RWread(stream, format, 1, sizeof format) != sizeof format) break;
            const std::uint32_t rate = little_endian(format + 4, 4);
            const std::uint32_t channels = little_endian(format + 2, 2);
            if (channels == 0 || channels > highest_wav_channels)
                return "damaged WAV header: it describes " + std::to_string(channels) + " channels";
            if (rate < lowest_wav_rate || rate > highest_wav_rate)
                return "damaged WAV header: a sample rate of " + std::to_string(rate) + " Hz is outside " +
                       std::to_string(lowest_wav_rate) + " to " + std::to_string(highest_wav_rate) + " Hz";
            // Back to the end of the chunk header, so the skip below is the same for every chunk.
            SDL_RWseek(stream, -Sint64{sizeof format}, RW_SEEK_CUR);
        }
        // Chunks are padded to an even size.
        if (SDL_RWseek(stream, Sint64{size} + (size & 1), RW_SEEK_CUR) < 0) break;
    }
    return std::nullopt;
}

// Why SDL2_mixer should not be given these bytes. Our sounds are WAV and Ogg Vorbis files;
// SDL2_mixer would also try FLAC (bare or in Ogg), Opus, MP3, MOD, MIDI and more, decoders that
// hostile bytes can make leak or worse, so anything else is refused before it reaches them. The
// Vorbis decoder judges the rest of an Ogg stream; a WAV header is checked for what SDL would
// take on trust. The stream is left where it was.
std::optional<std::string> refused_sound(SDL_RWops* stream)
{
    const Sint64 start = SDL_RWtell(stream);
    // An Ogg stream opens with a page whose only packet is the codec's identification header,
    // right after the 27-byte page header and a one-entry segment table.
    constexpr std::size_t ogg_first_packet = 28;
    constexpr std::string_view vorbis_identification = "\x01vorbis";
    unsigned char magic[ogg_first_packet + vorbis_identification.size()] = {};
    const std::size_t got = SDL_RWread(stream, magic, 1, sizeof magic);
    const auto holds = [&](std::size_t at, std::string_view text) {
        return got >= at + text.size() && std::memcmp(magic + at, text.data(), text.size()) == 0;
    };
    std::optional<std::string> problem;
    if (holds(0, "OggS") && holds(ogg_first_packet, vorbis_identification)) {
        // Left to the Vorbis decoder.
    } else if (holds(0, "RIFF") && holds(8, "WAVE")) {
        SDL_RWseek(stream, start + 12, RW_SEEK_SET);
        problem = damaged_wav_header(stream);
    } else {
        problem = "neither a WAV nor an Ogg Vorbis file";
    }
    SDL_RWseek(stream, start, RW_SEEK_SET);
    return problem;
}

void init_decoders()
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
    if (got != 0) return;
    if (SDL_GetError()[0] == '\0') {
        std::string missing = "Could not init: ";
        for (const auto& d : decoders)
            if ((got & d.bit) == 0) missing += std::string(d.name) + " ";
        SDL_SetError("%s", missing.c_str());
    }
    ostrel::failure::fatal("SDL_Mixer init failed: " + quoted_sdl_error());
}

Mix_Chunk* load_effect(const Effect& effect)
{
    SDL_RWops* stream = SDL_RWFromFile(effect.path, "rb");
    if (stream == nullptr)
        ostrel::failure::fatal(std::string("Could not open sound effect \"") + effect.path +
                               "\": " + quoted_sdl_error());
    const auto decoded = decode_effect(stream);
    SDL_RWclose(stream);
    if (!decoded)
        ostrel::failure::fatal(std::string("Could not decode sound effect \"") + effect.path + "\": " +
                               decoded.error());
    Mix_Chunk* chunk = *decoded;
    if (effect.volume != MIX_MAX_VOLUME) Mix_VolumeChunk(chunk, effect.volume);
    return chunk;
}

}  // namespace

void open_device()
{
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) != 0)
        ostrel::failure::fatal("SDL_Mixer device open failed: " + quoted_sdl_error());
    init_decoders();
    Mix_AllocateChannels(16);
}

std::expected<Mix_Chunk*, std::string> decode_effect(SDL_RWops* stream)
{
    if (const auto problem = refused_sound(stream)) return std::unexpected("\"" + *problem + "\"");
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 0);
    if (chunk == nullptr) return std::unexpected(quoted_sdl_error());
    return chunk;
}

std::expected<Mix_Music*, std::string> open_music(SDL_RWops* stream)
{
    if (const auto problem = refused_sound(stream)) {
        SDL_RWclose(stream);
        return std::unexpected("\"" + *problem + "\"");
    }
    Mix_Music* track = Mix_LoadMUS_RW(stream, 1);
    if (track == nullptr) return std::unexpected(quoted_sdl_error());
    return track;
}

Mixer::Mixer()
{
    open_device();
    for (const Effect& effect : effects) {
        Mix_Chunk* chunk = load_effect(effect);
        kept().effects.push_back(chunk);
        slots_[static_cast<std::size_t>(effect.slot)] = chunk;
    }
    // Decoded chunks and the open device outlive the decoder libraries' initialisation.
    Mix_Quit();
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
    SDL_RWops* stream = SDL_RWFromFile(file.c_str(), "rb");
    if (stream == nullptr) ostrel::failure::fatal("Could not open music: " + quoted_sdl_error());
    const auto opened = open_music(stream);
    if (!opened) ostrel::failure::fatal("Could not open music: " + opened.error());
    Mix_Music* track = *opened;
    Mix_VolumeMusic(64);
    if (Mix_PlayMusic(track, -1) == -1) drop_sdl_error();
    // The mixer already plays the new track, so the old one is no longer in use.
    if (kept().music != nullptr) Mix_FreeMusic(kept().music);
    kept().music = track;
}

void Mixer::fade_out_music(int milliseconds)
{
    Mix_FadeOutMusic(milliseconds);
}

}  // namespace quillow::audio
