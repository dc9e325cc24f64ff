/*
 * Turns PNG data into RGBA pixels and RGB pixels into PNG data, with a fresh libspng context for
 * each call. `load` and the public `decode` differ in the source they set; both then hand the
 * context to the internal `decode`, which must take the header, the chunks and the pixels in that
 * order. `load` also adds the file's name to whatever error comes back. `encode_srgb` runs the
 * other way and returns the finished bytes. Contexts and files are owned by unique_ptr, so early
 * returns release them.
 */
#include "ostrel/src/png.hpp"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace ostrel::png {

namespace {

// unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct ContextFreer {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFreer>;

constexpr std::size_t read_buffer_bytes = 32768;

std::string png_error(int code) { return spng_strerror(code); }

// The prefix must hold the text's first colon, since `load` inserts the file name just before it.
std::unexpected<DecodeError> header_error(std::string cause)
{
    return std::unexpected(DecodeError{false, "Failed to read PNG: " + std::move(cause)});
}

// Everything after the source is set: the header (with the pixel limit), the chunks ahead of
// IDAT, then the pixels.
std::expected<Image, DecodeError> decode(spng_ctx* context)
{
    spng_ihdr header{};
    if (const int e = spng_get_ihdr(context, &header); e != 0) {
        return header_error(png_error(e));
    }
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass. Exactly 8192
    // x 8192 is still accepted. Checking here, ahead of the resize, bounds the pixel buffer at
    // 268435456 bytes.
    if (static_cast<std::uint64_t>(header.width) * header.height > max_pixels) {
        return header_error("image of " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                            " pixels exceeds the limit of " + std::to_string(max_pixels) + " pixels");
    }
    if (const int e = spng_decode_chunks(context); e != 0) {
        return header_error(png_error(e));
    }

    std::size_t size = 0;
    if (const int e = spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size); e != 0) {
        return header_error(png_error(e));
    }
    Image image;
    image.width = header.width;
    image.height = header.height;
    image.rgba.resize(size);
    // SPNG_DECODE_TRNS applies the tRNS chunk to alpha; without it those pixels would come out
    // opaque.
    if (const int e = spng_decode_image(context, image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        e != 0) {
        return std::unexpected(DecodeError{true, "Failed to decode PNG: " + png_error(e)});
    }
    return image;
}

}  // namespace

std::expected<Image, DecodeError> decode(std::span<const std::uint8_t> bytes)
{
    Context context(spng_ctx_new(0));
    if (!context) {
        return header_error("out of memory");
    }
    if (const int e = spng_set_png_buffer(context.get(), bytes.data(), bytes.size()); e != 0) {
        return header_error(png_error(e));
    }
    return decode(context.get());
}

std::expected<Image, DecodeError> load(const std::string& path)
{
    // Errors name the file as an absolute path: the game reads it relative to the folder it was
    // started from, which a player who started it from a menu cannot see.
    std::error_code no_folder;
    const std::filesystem::path absolute = std::filesystem::absolute(path, no_folder);
    const std::string named = " \"" + (no_folder ? path : absolute.string()) + "\"";

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        // Saved at once, because building the message may change errno.
        const int code = errno;
        return std::unexpected(DecodeError{false, "Could not load" + named + ": " + std::strerror(code) +
                                                      " (os error " + std::to_string(code) + ")"});
    }
    // Has to come before the first read from the file.
    std::setvbuf(file.get(), nullptr, _IOFBF, read_buffer_bytes);

    // Stands as the result if no context can be made; otherwise it is overwritten below.
    std::expected<Image, DecodeError> image = header_error("out of memory");
    if (Context context(spng_ctx_new(0)); context) {
        const int e = spng_set_png_file(context.get(), file.get());
        image = e != 0 ? header_error(png_error(e)) : decode(context.get());
    }
    // "Failed to read PNG: cause" becomes "Failed to read PNG "/path/file.png": cause".
    if (!image) image.error().text.insert(image.error().text.find(':'), named);
    return image;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_srgb(std::uint32_t width, std::uint32_t height,
                                                                  std::span<const std::uint8_t> rgb)
{
    if (width == 0 || height == 0) return std::unexpected("the image is empty");
    Context context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) return std::unexpected("out of memory");
    spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = width;
    header.height = height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    // Each step runs only while `code` is 0, so the first failure is the one reported.
    int code = spng_set_ihdr(context.get(), &header);
    if (code == 0) code = spng_set_srgb(context.get(), 0);
    // SPNG_FMT_PNG takes the pixels in the header's own layout, three bytes each: a 2 x 2 image
    // needs 12 bytes. Finalizing writes the closing chunk.
    if (code == 0) code = spng_encode_image(context.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    // On success the buffer belongs to the caller, so it is copied out and then released with
    // free.
    void* buffer = code == 0 ? spng_get_png_buffer(context.get(), &size, &code) : nullptr;
    if (buffer == nullptr) return std::unexpected(std::string("cannot encode the PNG: ") + spng_strerror(code));
    std::vector<std::uint8_t> png(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
    std::free(buffer);
    return png;
}

}  // namespace ostrel::png
