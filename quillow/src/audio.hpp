#pragma once
// The game's sound: five effects and one looping music track. Scenes and entities play through
// the `Audio` they are handed; the game hands them its `Mixer`, tests a recording double.

#include <array>
#include <cstdint>
#include <memory>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

struct Mix_Chunk;
struct _Mix_Music;
struct SDL_RWops;

namespace quillow::audio {

enum class Slot {
    sound_grow,         // data/flower_grow.wav, volume 80
    sound_select,       // data/flower_select.wav, volume 80
    sound_grow_finish,  // data/flower_grow_finish.ogg
    sound_charge,       // data/flower_charge.wav
    sound_liftoff,      // data/flower_liftoff.ogg
};

// What scenes and entities ask of the sound.
class Audio {
public:
    virtual ~Audio() = default;
    // Plays the slot's effect once on the first free channel; does nothing if the slot is empty.
    virtual void play_sound(Slot slot) = 0;
    // Starts the track looping at music volume 64; a track that cannot be opened is fatal.
    virtual void play_music(std::string_view path) = 0;
    // Fades the current track out; a failure is ignored.
    virtual void fade_out_music(int milliseconds) = 0;
};

// The sound through SDL2_mixer, touched from the main thread only. The mixer's device is
// process-wide, so there is one per program, made before the engine starts SDL.
class Mixer final : public Audio {
public:
    // Opens the mixer, initialises its decoders and loads the five effects, or says why it could
    // not. Once it fails the process has no usable mixer and should end.
    static std::expected<Mixer, std::string> create();
    // Frees nothing: the effects and the last track stay with the mixer's audio thread until the
    // process ends, so it can never touch a released chunk.
    ~Mixer() override = default;
    Mixer(Mixer&&) = default;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void play_sound(Slot slot) override;
    void play_music(std::string_view path) override;
    void fade_out_music(int milliseconds) override;

private:
    Mixer() = default;

    std::array<Mix_Chunk*, 5> slots_{};
};

// The first step of a `Mixer`'s making: opens the output device and initialises the decoders, or
// says why it could not.
std::expected<void, std::string> open_device();

// Decodes a whole sound effect (WAV or Ogg) from `stream`, which stays open. Returns the reason in
// double quotes (SDL's error, or ours for bytes of another kind or a damaged WAV header) when the
// bytes are not a sound it can play.
std::expected<Mix_Chunk*, std::string> decode_effect(SDL_RWops* stream);

// A music track, and the decoded samples it plays from when it was a WAV file.
struct Track {
    _Mix_Music* music = nullptr;
    std::shared_ptr<const std::vector<std::uint8_t>> samples;
};

// Opens a music track from `stream`, which is used up (closed, also on failure). A WAV file goes
// through decode_effect, as the effects do, so any WAV that plays as an effect plays as music.
// Returns the reason in double quotes, as decode_effect does, when the bytes are not music it can play.
std::expected<Track, std::string> open_music(SDL_RWops* stream);

}  // namespace quillow::audio
