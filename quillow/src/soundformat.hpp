#pragma once
// Which bytes may reach SDL2_mixer. Our sounds are WAV and Ogg Vorbis files; SDL2_mixer would also
// try FLAC (bare or in Ogg), Opus, MP3, MOD, MIDI and more, decoders that hostile bytes can make
// leak or worse, so anything else is refused before it reaches them. The Vorbis decoder judges
// the rest of an Ogg stream; a WAV header is checked for what SDL would take on trust.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct SDL_RWops;

namespace quillow::soundformat {

// Why SDL2_mixer should not be given the bytes of `stream`, or nullopt when it may. The stream is
// left where it was.
std::optional<std::string> refused(SDL_RWops* stream);

// Whether `stream` holds a RIFF WAVE file. The stream is left where it was.
bool is_wav(SDL_RWops* stream);

// A whole PCM WAV file holding `samples`, interleaved in SDL audio `format` (integer or float)
// with `channels` channels at `rate` Hz.
std::vector<std::uint8_t> wav_file(int rate, std::uint16_t format, int channels, std::span<const std::uint8_t> samples);

}  // namespace quillow::soundformat
