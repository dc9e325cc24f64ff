/*
 * Moves 8-bit RGBA images between memory and PNG files, with libspng working on memory buffers and
 * the standard streams doing the file access. Each call makes its own context, and every libspng
 * error becomes an exception, so the context is released by its owner on all paths.
 */
#include "tools/datagen/sheet/png.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include <spng.h>

namespace datagen::sheet {
namespace {

struct CtxDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxDeleter>;

void check(int err, const char* what)
{
    if (err != 0) throw std::runtime_error(std::string(what) + ": " + spng_strerror(err));
}

}  // namespace

void write_png(const std::filesystem::path& path, const Rgba8Image& img)
{
    const Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) throw std::runtime_error("spng_ctx_new failed");
    // Must come before encoding, so that the output gathers in a buffer that libspng allocates.
    check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1), "PNG encoder option");
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(img.w);
    ihdr.height = static_cast<std::uint32_t>(img.h);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    check(spng_set_ihdr(ctx.get(), &ihdr), "PNG header");
    check(spng_set_srgb(ctx.get(), 0), "PNG sRGB chunk");
    check(spng_encode_image(ctx.get(), img.px.data(), img.px.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
          "PNG encode");
    std::size_t size = 0;
    int err = 0;
    // Ownership of the encoded bytes passes to the caller, and they come from malloc, hence
    // std::free.
    const std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(ctx.get(), &size, &err), &std::free);
    check(err, "PNG buffer");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(buffer.get()), static_cast<std::streamsize>(size));
    // Catches a failed open too, since writing to an unopened stream leaves it in a failed state.
    if (!out) throw std::runtime_error("could not write " + path.string());
}

Rgba8Image read_png(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("could not open " + path.string());
    // The context reads from these bytes without copying them, so they are declared first and
    // outlive it. The extra parentheses stop this from parsing as a function declaration.
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Ctx ctx(spng_ctx_new(0));
    if (!ctx) throw std::runtime_error("spng_ctx_new failed");
    check(spng_set_png_buffer(ctx.get(), file.data(), file.size()), "PNG buffer");
    spng_ihdr ihdr{};
    check(spng_get_ihdr(ctx.get(), &ihdr), "PNG header");
    std::size_t size = 0;
    // Sized for the output format, not the file's own: 3 × 2 pixels need 24 bytes whatever the
    // stored colour type.
    check(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size), "PNG size");
    Rgba8Image img{static_cast<int>(ihdr.width), static_cast<int>(ihdr.height), std::vector<std::uint8_t>(size)};
    check(spng_decode_image(ctx.get(), img.px.data(), size, SPNG_FMT_RGBA8, 0), "PNG decode");
    return img;
}

}  // namespace datagen::sheet
