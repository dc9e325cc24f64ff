#include "ostrel/src/renderer/sheet.hpp"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ostrel/src/failure.hpp"

namespace ostrel::renderer {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct ContextFreer {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

constexpr std::size_t read_buffer_bytes = 32768;

std::string png_error(int code) { return spng_strerror(code); }

void set_filtering(GLuint sampler)
{
    gl::api.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl::api.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::api.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::api.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::api.SamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    gl::api.SamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, 0.0f);
    gl::api.SamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, -1000.0f);
    gl::api.SamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, 1000.0f);
    gl::api.SamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_NONE);
}

void set_texture_filtering()
{
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    gl::api.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, -1000.0f);
    gl::api.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, 1000.0f);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
}

}  // namespace

namespace {

// Everything after the source is set: the header (with the pixel limit), the chunks ahead of
// IDAT, then the pixels.
std::expected<Image, PngError> decode(spng_ctx* context)
{
    const auto header_error = [](std::string cause) {
        return std::unexpected(PngError{false, "Failed to read PNG: " + std::move(cause)});
    };
    spng_ihdr header{};
    if (const int e = spng_get_ihdr(context, &header); e != 0) {
        return header_error(png_error(e));
    }
    if (static_cast<std::uint64_t>(header.width) * header.height > max_sheet_pixels) {
        return header_error("image of " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                            " pixels exceeds the limit of " + std::to_string(max_sheet_pixels) + " pixels");
    }
    if (const int e = spng_decode_chunks(context); e != 0) {
        return header_error(png_error(e));
    }

    // Every layout (palette, grey, 16-bit, tRNS) comes out as 8-bit RGBA.
    std::size_t size = 0;
    if (const int e = spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size); e != 0) {
        return header_error(png_error(e));
    }
    Image image;
    image.width = header.width;
    image.height = header.height;
    image.rgba.resize(size);
    if (const int e = spng_decode_image(context, image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        e != 0) {
        return std::unexpected(PngError{true, "Failed to decode PNG: " + png_error(e)});
    }
    return image;
}

}  // namespace

std::expected<Image, PngError> decode_png(std::span<const std::uint8_t> bytes)
{
    std::unique_ptr<spng_ctx, ContextFreer> context(spng_ctx_new(0));
    if (!context) {
        return std::unexpected(PngError{false, "Failed to read PNG: out of memory"});
    }
    if (const int e = spng_set_png_buffer(context.get(), bytes.data(), bytes.size()); e != 0) {
        return std::unexpected(PngError{false, "Failed to read PNG: " + png_error(e)});
    }
    return decode(context.get());
}

std::expected<Image, std::string> load_png(const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        const int code = errno;
        return std::unexpected(std::string("Could not load texture.png: ") + std::strerror(code) + " (os error " +
                               std::to_string(code) + ")");
    }
    std::setvbuf(file.get(), nullptr, _IOFBF, read_buffer_bytes);

    std::unique_ptr<spng_ctx, ContextFreer> context(spng_ctx_new(0));
    if (!context) {
        return std::unexpected("Failed to read PNG: out of memory");
    }
    if (const int e = spng_set_png_file(context.get(), file.get()); e != 0) {
        return std::unexpected("Failed to read PNG: " + png_error(e));
    }
    auto image = decode(context.get());
    if (!image) {
        if (image.error().in_pixels) failure::fatal(image.error().text);
        return std::unexpected(std::move(image.error().text));
    }
    return std::move(*image);
}

Sheet create_sheet(const Image& image, const DriverInfo& driver)
{
    GLint max_size = 0;
    gl::api.GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (image.width > static_cast<std::uint32_t>(max_size) || image.height > static_cast<std::uint32_t>(max_size)) {
        failure::fatal("Failed to create texture: the image is " + std::to_string(image.width) + "x" +
                       std::to_string(image.height) + " pixels, the GL limit is " + std::to_string(max_size));
    }
    while (gl::api.GetError() != GL_NO_ERROR) {
    }

    Sheet sheet;
    sheet.texture = gl::make_texture();
    gl::api.ActiveTexture(GL_TEXTURE0);
    gl::api.BindTexture(GL_TEXTURE_2D, sheet.texture.get());
    const auto width = static_cast<GLsizei>(image.width);
    const auto height = static_cast<GLsizei>(image.height);
    const bool storage = gl::api.TexStorage2D != nullptr &&
                         (driver.version_at_least(4, 2) || driver.has_extension("GL_ARB_texture_storage"));
    if (storage) {
        gl::api.TexStorage2D(GL_TEXTURE_2D, 1, GL_SRGB8_ALPHA8, width, height);
    } else {
        gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl::api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::api.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    if (const GLenum e = gl::api.GetError(); e != GL_NO_ERROR) {
        failure::fatal("Failed to create texture: upload failed with " + gl::error_name(e));
    }

    const bool samplers = gl::api.GenSamplers != nullptr && gl::api.BindSampler != nullptr &&
                          (driver.version_at_least(3, 3) || driver.has_extension("GL_ARB_sampler_objects"));
    if (samplers) {
        sheet.sampler = gl::make_sampler();
        set_filtering(sheet.sampler.get());
    } else {
        set_texture_filtering();
    }
    return sheet;
}

}  // namespace ostrel::renderer
