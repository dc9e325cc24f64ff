// PNG bytes to a sheet image or a clear error: never a crash, a hang or an image whose buffer
// disagrees with its size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/check.hpp"
#include "ostrel/src/png.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quillow::fuzz::require;
    const auto image = ostrel::png::decode(std::span(data, size));
    if (image) {
        const std::uint64_t pixels = std::uint64_t{image->width} * image->height;
        require(pixels <= ostrel::png::max_pixels, "a decoded sheet stays within the pixel limit");
        require(image->rgba.size() == pixels * 4, "a decoded sheet holds four bytes per pixel");
        return 0;
    }
    const std::string& text = image.error().text;
    const std::string prefix = image.error().in_pixels ? "Failed to decode PNG: " : "Failed to read PNG: ";
    require(text.starts_with(prefix) && text.size() > prefix.size(), "a refused sheet says why, after its prefix");
    return 0;
}
