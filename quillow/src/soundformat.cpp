#include "quillow/src/soundformat.hpp"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillow::soundformat {
namespace {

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

}  // namespace

std::optional<std::string> refused(SDL_RWops* stream)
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

bool is_wav(SDL_RWops* stream)
{
    const Sint64 start = SDL_RWtell(stream);
    unsigned char header[12] = {};
    const bool whole = SDL_RWread(stream, header, 1, sizeof header) == sizeof header;
    SDL_RWseek(stream, start, RW_SEEK_SET);
    return whole && std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0;
}

std::vector<std::uint8_t> wav_file(int rate, std::uint16_t format, int channels, std::span<const std::uint8_t> samples)
{
    std::vector<std::uint8_t> file;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // Byte by byte: g++ 12 warns falsely (-Wstringop-overflow) about a range insert into the
    // empty vector in a release build.
    const auto text = [&](std::string_view four) {
        for (const char c : four) file.push_back(static_cast<std::uint8_t>(c));
    };
    const auto bits = static_cast<std::uint32_t>(SDL_AUDIO_BITSIZE(format));
    const auto block = static_cast<std::uint32_t>(channels) * bits / 8;
    const auto size = static_cast<std::uint32_t>(samples.size());
    file.reserve(44 + samples.size());
    text("RIFF");
    put(36 + size, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(SDL_AUDIO_ISFLOAT(format) ? 3 : 1, 2);  // IEEE float or integer PCM
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate) * block, 4);
    put(block, 2);
    put(bits, 2);
    text("data");
    put(size, 4);
    file.insert(file.end(), samples.begin(), samples.end());
    return file;
}

}  // namespace quillow::soundformat
