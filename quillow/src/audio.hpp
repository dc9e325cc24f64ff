#pragma once
// The game's sound: five effect slots and one looping music track, through SDL2_mixer.
// All audio state is process-wide and touched from the main thread only.

#include <expected>
#include <string>
#include <string_view>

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

// Receives every request instead of SDL2_mixer while installed (tests of game logic).
class Listener {
public:
    virtual ~Listener() = default;
    virtual void play_sound(Slot slot) = 0;
    virtual void play_music(std::string_view path) = 0;
    virtual void fade_out_music(int milliseconds) = 0;
};

class Audio {
public:
    // Plays the slot's effect once on the first free channel; does nothing if the slot is empty.
    void play_sound(Slot slot);
    // Starts the track looping at music volume 64; a track that cannot be opened is fatal.
    void play_music(std::string_view path);
    // Fades the current track out; a failure is ignored.
    void fade_out_music(int milliseconds);

    void set_listener(Listener* listener) { listener_ = listener; }

private:
    Listener* listener_ = nullptr;
};

// The single `Audio` value, created on first use.
Audio& AUDIO();

// Opens the mixer, initialises its decoders and loads the five effects. Failures are fatal.
void setup();

// The first half of `setup`: opens the output device and initialises the decoders. Failures are
// fatal.
void open_device();

// Decodes a whole sound effect (WAV or Ogg) from `stream`, which stays open. Returns SDL's error
// text in double quotes when the bytes are not a sound it can play.
std::expected<Mix_Chunk*, std::string> decode_effect(SDL_RWops* stream);

// Opens a music track from `stream`, which the track takes over (it is closed on failure too).
// Returns SDL's error text in double quotes when the bytes are not music it can play.
std::expected<_Mix_Music*, std::string> open_music(SDL_RWops* stream);

}  // namespace quillow::audio
