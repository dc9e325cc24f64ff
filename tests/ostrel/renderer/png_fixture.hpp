#pragma once
// Small PNG files made on the spot, and a scratch working directory to put them in, so that
// tests never depend on the shipped sprite sheet.

#include <spng.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/src/png.hpp"

namespace ostrel::test {

using Bytes = std::vector<std::uint8_t>;

// Where a scratch directory keeps its sheet, relative to it.
inline constexpr const char* sheet_file = "data/texture.png";

// An 8-bit RGBA PNG of the given pixels (rows from the top). `level`: zlib's, -1 its default.
inline Bytes encode_png(std::uint32_t width, std::uint32_t height, const Bytes& rgba, int level = -1)
{
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, level);
    spng_ihdr header{};
    header.width = width;
    header.height = height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(context, &header);
    if (spng_encode_image(context, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
        spng_ctx_free(context);
        throw std::runtime_error("could not encode the test PNG");
    }
    std::size_t size = 0;
    int error = 0;
    auto* buffer = static_cast<std::uint8_t*>(spng_get_png_buffer(context, &size, &error));
    Bytes png(buffer, buffer + size);
    std::free(buffer);
    spng_ctx_free(context);
    return png;
}

inline Bytes solid_png(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> pixel)
{
    Bytes rgba;
    for (std::uint32_t i = 0; i < width * height; ++i) rgba.insert(rgba.end(), pixel.begin(), pixel.end());
    return encode_png(width, height, rgba);
}

// The sheet at `from` scaled to size x size pixels (nearest pixel) as a PNG: a large sheet whose
// pictures stand where the game's regions say, made in seconds.
inline Bytes scaled_sheet(const std::filesystem::path& from, std::uint32_t size)
{
    const auto sheet = ostrel::png::load(from.string());
    if (!sheet) throw std::runtime_error(sheet.error().text);
    Bytes rgba(std::size_t{size} * size * 4);
    for (std::uint32_t y = 0; y < size; ++y) {
        const std::size_t row = std::size_t{y} * sheet->height / size * sheet->width;
        for (std::uint32_t x = 0; x < size; ++x) {
            const std::size_t from_pixel = (row + std::size_t{x} * sheet->width / size) * 4;
            std::copy_n(sheet->rgba.begin() + static_cast<std::ptrdiff_t>(from_pixel), 4,
                        rgba.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * size + x) * 4));
        }
    }
    return encode_png(size, size, rgba, 1);
}

// A PNG whose header is good and whose compressed pixels stop after a few bytes.
inline Bytes png_with_truncated_pixels()
{
    Bytes png = solid_png(64, 64, {1, 2, 3, 4});
    std::size_t idat = 8;
    while (std::string(png.begin() + long(idat) + 4, png.begin() + long(idat) + 8) != "IDAT") {
        idat += 12 + (std::size_t(png[idat]) << 24 | std::size_t(png[idat + 1]) << 16 |
                      std::size_t(png[idat + 2]) << 8 | std::size_t(png[idat + 3]));
    }
    png.resize(idat + 8 + 10);
    return png;
}

inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Rewrites the size in the IHDR chunk, with a matching CRC, so only the pixel data disagrees.
inline Bytes with_header_size(Bytes png, std::uint32_t width, std::uint32_t height)
{
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    put(29, crc32(png.data() + 12, 17));  // over "IHDR" and its 13 data bytes
    return png;
}

// A fresh directory made the working directory for the fixture's lifetime.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Writes data/texture.png (relative to the scratch directory).
    void write_sheet(const Bytes& png) const
    {
        const auto file = path_ / sheet_file;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}  // namespace ostrel::test
