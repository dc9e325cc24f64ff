/*
 * Builds each sound file completely in memory and writes it to disk in a single call, so a failed
 * encoder set-up throws before the path is touched. The WAV route lays a 44-byte header and
 * interleaved samples down through the little-endian helpers. The Ogg route feeds libvorbis in
 * chunks, gathers its packets into pages and appends the page bytes. Both take the frame count
 * from the left channel, so the right one must be at least as long.
 */
#include "tools/datagen/sound/encode.hpp"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace datagen::sound {
namespace {

void put16(std::vector<char>& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::vector<char>& out, std::uint32_t v)
{
    // Low half first keeps the whole value little-endian: 44100 is 0x0000AC44 and comes out as the
    // bytes 44 AC 00 00.
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

void save(const std::filesystem::path& path, const char* data, std::size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(data, static_cast<std::streamsize>(size));
    // A failed open leaves the stream in a failed state that the write does not clear, so this one
    // check covers both.
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void write_wav(const std::filesystem::path& path, const Stereo& s)
{
    const auto frames = static_cast<std::uint32_t>(s.frames());
    const std::uint32_t data_bytes = frames * 4;
    std::vector<char> out;
    out.reserve(44 + data_bytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own tag and length, eight bytes: 14112 frames give 56448 data
    // bytes, 56484 here and a file of 56492.
    put32(out, 36 + data_bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 2);
    put32(out, kRate);
    put32(out, kRate * 4);
    put16(out, 4);
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, data_bytes);
    auto sample = [](float v) {
        // Scaling by 32767 keeps both ends symmetric: -1.0 becomes -32767, and 0.5 gives 16383.5,
        // which rounds away from zero to 16384.
        const long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(q));
    };
    for (std::size_t i = 0; i < s.frames(); ++i) {
        put16(out, sample(s.l[i]));
        put16(out, sample(s.r[i]));
    }
    save(path, out.data(), out.size());
}

void write_ogg(const std::filesystem::path& path, const Stereo& s, float quality, std::string_view title)
{
    std::vector<char> bytes;
    // A page points into storage the stream reuses on later calls, so its bytes are copied out at
    // once.
    auto emit = [&](const ogg_page& page) {
        bytes.insert(bytes.end(), page.header, page.header + page.header_len);
        bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    };

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, kRate, quality) != 0)
        throw std::runtime_error("vorbis encoder set-up failed for " + path.string());
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    const std::string title_text(title);
    vorbis_comment_add_tag(&comment, "TITLE", title_text.c_str());
    vorbis_comment_add_tag(&comment, "ARTIST", "Quillow data generator");

    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x51554c4c);  // fixed serial: same bytes every run

    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    // Flushing ends the header pages early, because Vorbis in Ogg requires audio to begin on a
    // fresh page.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) emit(page);

    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) emit(page);
            }
        }
    };
    constexpr std::size_t kChunk = 4096;
    for (std::size_t at = 0; at < s.frames(); at += kChunk) {
        const std::size_t n = std::min(kChunk, s.frames() - at);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        std::copy_n(s.l.begin() + static_cast<long>(at), n, buffer[0]);
        std::copy_n(s.r.begin() + static_cast<long>(at), n, buffer[1]);
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain();
    }
    // Zero samples mark the end of the stream, so the encoder gives up the blocks it still holds
    // and the second drain collects them.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) emit(page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    save(path, bytes.data(), bytes.size());
}

}  // namespace datagen::sound
