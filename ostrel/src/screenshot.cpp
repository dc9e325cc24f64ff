/*
 * Holds what the desktop and browser versions of Screenshots share: naming a picture, turning its
 * pixels into PNG bytes, and printing outcomes. A frame passes through encode_png, its name comes
 * from file_name, and the resulting path or error reaches print through report. Encoding and
 * naming touch no shared state, so the desktop writer thread can run them while the main thread
 * prints.
 */
#include "ostrel/src/screenshot.hpp"

#include <array>
#include <ostream>
#include <utility>

#include "ostrel/src/pictures.hpp"
#include "ostrel/src/png.hpp"

namespace ostrel::screenshot {

namespace fs = std::filesystem;

std::string file_name(std::string_view prefix, const std::tm& taken, int n)
{
    // The pattern gives 15 characters for a four-digit year, so 32 bytes leave room for the
    // terminating NUL.
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &taken);
    // Appended piece by piece: g++ 12 warns (-Wrestrict, wrongly) on "-" + std::string in release
    // builds.
    std::string name(prefix);
    name += '-';
    name += stamp.data();
    if (n > 0) {
        name += '-';
        name += std::to_string(n);
    }
    name += ".png";
    return name;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const renderer::FramePixels& pixels)
{
    const std::size_t width = pixels.width;
    const std::size_t height = pixels.height;
    if (width == 0 || height == 0) return std::unexpected("the frame is empty");
    // GL reads rows from the bottom; PNG stores them from the top, and without alpha.
    std::vector<std::uint8_t> rgb(width * height * 3);
    for (std::size_t y = 0; y < height; ++y) {
        // Rows are flipped here: with width 2 and height 3, output row 0 reads from byte (3 - 1 -
        // 0) * 2 * 4 = 16, the last row stored.
        const std::uint8_t* from = pixels.rgba.get() + (height - 1 - y) * width * 4;
        std::uint8_t* to = rgb.data() + y * width * 3;
        for (std::size_t x = 0; x < width; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }

    // The framebuffer holds sRGB values, so the file says so.
    return png::encode_srgb(pixels.width, pixels.height, rgb);
}

Screenshots::Folder pictures_subfolder(std::string name)
{
    // The callable owns its copy of the name, so it may outlive this call.
    return [name = std::move(name)]() -> std::expected<fs::path, std::string> {
        auto pictures = pictures::folder(pictures::Environment::current());
        if (!pictures) return pictures;
        return *pictures / name;
    };
}

void Screenshots::print(std::span<const Result> done) const
{
    for (const auto& result : done) {
        if (result) {
            out_ << "Screenshot saved: " << result->string() << "\n" << std::flush;
        } else {
            err_ << "Could not save the screenshot: " << result.error() << "\n" << std::flush;
        }
    }
}

}  // namespace ostrel::screenshot
