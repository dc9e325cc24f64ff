/*
 * Opens the window with its GL context and then finds out what the driver can do. create_window
 * sets the context attributes, checks the request, and creates the window and the context in that
 * order, stopping at the first failure with its text. load_driver must follow while that context
 * is current: it loads the entry points, then reads the identity strings, the two versions and the
 * extension names into a DriverInfo. Other renderer code asks that record which optional features
 * it may use, and driver_report prints it.
 */
#include "ostrel/src/renderer/window.hpp"

#include <charconv>
#include <limits>

#include "ostrel/src/renderer/gl.hpp"

namespace ostrel::renderer {

namespace {

struct Attribute {
    SDL_GLattr attribute;
    int value;
    // Used in the error text when SDL refuses the attribute.
    const char* name;
};

// Order matters to some drivers; this is the order the context is always requested in.
constexpr Attribute context_attributes[] = {
#ifdef __EMSCRIPTEN__
    // The browser offers OpenGL ES 3.0 as WebGL 2, whose own framebuffer is never sRGB (asking
    // for one fails): the renderer draws into an sRGB target instead.
    {SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES, "SDL_GL_CONTEXT_PROFILE_MASK"},
    {SDL_GL_CONTEXT_MAJOR_VERSION, 3, "SDL_GL_CONTEXT_MAJOR_VERSION"},
    {SDL_GL_CONTEXT_MINOR_VERSION, 0, "SDL_GL_CONTEXT_MINOR_VERSION"},
#else
    {SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE, "SDL_GL_CONTEXT_PROFILE_MASK"},
    {SDL_GL_CONTEXT_MAJOR_VERSION, 3, "SDL_GL_CONTEXT_MAJOR_VERSION"},
    {SDL_GL_CONTEXT_MINOR_VERSION, 1, "SDL_GL_CONTEXT_MINOR_VERSION"},
    {SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1, "SDL_GL_FRAMEBUFFER_SRGB_CAPABLE"},
#endif
    {SDL_GL_ALPHA_SIZE, 8, "SDL_GL_ALPHA_SIZE"},
    {SDL_GL_DEPTH_SIZE, 24, "SDL_GL_DEPTH_SIZE"},
    {SDL_GL_STENCIL_SIZE, 8, "SDL_GL_STENCIL_SIZE"},
    {SDL_GL_CONTEXT_FLAGS, 0, "SDL_GL_CONTEXT_FLAGS"},
};

// SDL takes window sizes as signed ints, so 2147483647 is the largest that converts without
// overflow.
constexpr std::uint32_t max_window_extent = std::numeric_limits<std::int32_t>::max();

std::string window_error(const std::string& cause)
{
    return "Could not create game window: " + cause;
}

// Accepts digits only, and the whole text must be used: "31" gives 31, while "", "+3", "3a" and
// numbers over 32 bits give nullopt.
std::optional<std::uint32_t> parse_number(std::string_view text)
{
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::expected<std::string, std::string> gl_string(GLenum name, const char* label)
{
    const auto* text = gl::api.GetString(name);
    if (text == nullptr) {
        return std::unexpected(std::string("glGetString(") + label + ") returned null");
    }
    return reinterpret_cast<const char*>(text);
}

std::expected<GlVersion, std::string> gl_version(GLenum name, const char* label)
{
    const auto text = gl_string(name, label);
    if (!text) return std::unexpected(text.error());
    auto version = parse_gl_version(*text);
    if (!version) {
        return std::unexpected(std::string("could not parse ") + label + " \"" + *text + "\"");
    }
    return *version;
}

}  // namespace

// Strips an ES prefix, splits at the first space, then splits the numbers at the dots. "3.1.2 some
// text" gives major 3, minor 1, release 2 and vendor text "some text"; "1.40" gives minor 40 and
// no release.
std::optional<GlVersion> parse_gl_version(std::string_view text)
{
    GlVersion version;
    // The longer prefix is tried first because the shorter one also matches it and would leave
    // "GLSL ES 3.00", which does not parse.
    for (const std::string_view es : {"OpenGL ES GLSL ES ", "OpenGL ES "}) {
        if (text.starts_with(es)) {
            text.remove_prefix(es.size());
            version.es = true;
            break;
        }
    }
    const auto space = text.find(' ');
    std::string_view numbers = text.substr(0, space);
    if (space != std::string_view::npos) {
        version.vendor_info = std::string(text.substr(space + 1));
    }
    std::string_view parts[3];
    std::size_t count = 0;
    // Takes at most three parts, so anything after a third dot is ignored. Without a dot there is
    // one part, which is rejected below.
    while (count < 3) {
        const auto dot = numbers.find('.');
        parts[count++] = numbers.substr(0, dot);
        if (dot == std::string_view::npos) {
            break;
        }
        numbers.remove_prefix(dot + 1);
    }
    if (count < 2) {
        return std::nullopt;
    }
    const auto major = parse_number(parts[0]);
    const auto minor = parse_number(parts[1]);
    if (!major || !minor) {
        return std::nullopt;
    }
    version.major = *major;
    version.minor = *minor;
    if (count == 3) {
        // A third part that is not a number leaves release empty but does not fail the parse.
        version.release = parse_number(parts[2]);
    }
    return version;
}

bool DriverInfo::version_at_least(std::uint32_t major, std::uint32_t minor) const
{
    // Asked of desktop OpenGL versions; OpenGL ES's numbers count other things.
    if (version.es) return false;
    // The minor number counts only when the majors are equal: asked for 3.3, version 4.0 passes
    // and 3.1 does not.
    return version.major > major || (version.major == major && version.minor >= minor);
}

std::string driver_report(const DriverInfo& info)
{
    // Prints major and minor only; the release number is left out.
    auto version_line = [](const char* what, const GlVersion& v) {
        return std::string(what) + std::to_string(v.major) + "." + std::to_string(v.minor) + " " +
               v.vendor_info + "\n";
    };
    return "Renderer: " + info.vendor + " " + info.renderer + "\n" +
           version_line("Using OpenGL version ", info.version) +
           version_line("Using GLSL version ", info.shading_language_version);
}

std::expected<WindowAndContext, std::string> create_window(const WindowRequest& request)
{
    // SDL reads these when it creates the window and the context, so they have to be set before
    // either exists.
    for (const auto& a : context_attributes) {
        if (SDL_GL_SetAttribute(a.attribute, a.value) != 0) {
            return std::unexpected(std::string("couldn't set attribute ") + a.name + ": " + sdl::error());
        }
    }

    const std::string build = "unable to build a window: ";
    // c_str() would end the title at an embedded nul and silently shorten it, so such a title is
    // refused. The position in the message counts from zero.
    if (const auto nul = request.title.find('\0'); nul != std::string::npos) {
        return std::unexpected(window_error(
            build + "InvalidTitle(nul byte found in provided data at position: " + std::to_string(nul) + ")"));
    }
    if (request.width > max_window_extent) {
        return std::unexpected(window_error(build + "WidthOverflows(" + std::to_string(request.width) + ")"));
    }
    if (request.height > max_window_extent) {
        return std::unexpected(window_error(build + "HeightOverflows(" + std::to_string(request.height) + ")"));
    }

    // Owns the window from here on, also on the early returns. The context is declared after the
    // window in this struct, so it is destroyed first.
    WindowAndContext result;
    result.window.reset(SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         static_cast<int>(request.width), static_cast<int>(request.height),
                                         request.flags | SDL_WINDOW_OPENGL));
    if (!result.window) {
        return std::unexpected(window_error(build + "SdlError(\"" + sdl::error() + "\")"));
    }

#ifndef __EMSCRIPTEN__  // a page has no display modes to choose from
    // Only matters for exclusive full-screen, which the game never uses; set for completeness.
    SDL_DisplayMode mode;
    // Starts from the window's current mode so that only the pixel format changes.
    if (SDL_GetWindowDisplayMode(result.window.get(), &mode) != 0) {
        return std::unexpected(window_error("SDL error: " + sdl::error()));
    }
    mode.format = SDL_PIXELFORMAT_RGBA8888;
    if (SDL_SetWindowDisplayMode(result.window.get(), &mode) < 0) {
        return std::unexpected(window_error("SDL error: " + sdl::error()));
    }
#endif

    // SDL also makes the new context current on this thread, which load_driver relies on.
    result.context.reset(SDL_GL_CreateContext(result.window.get()));
    if (!result.context) {
        return std::unexpected(window_error("SDL error: " + sdl::error()));
    }
    return result;
}

std::expected<DriverInfo, std::string> load_driver()
{
    // Must come first, since every query below goes through the loaded table.
    if (const auto missing = gl::load(); !missing.empty()) {
        return std::unexpected("the GL driver does not provide " + missing);
    }
    DriverInfo info;
    const auto vendor = gl_string(GL_VENDOR, "GL_VENDOR");
    const auto renderer = gl_string(GL_RENDERER, "GL_RENDERER");
    const auto version = gl_version(GL_VERSION, "GL_VERSION");
    const auto shading = gl_version(GL_SHADING_LANGUAGE_VERSION, "GL_SHADING_LANGUAGE_VERSION");
    // All four strings are read before any is checked; if several fail, the first in this order is
    // reported.
    if (!vendor) return std::unexpected(vendor.error());
    if (!renderer) return std::unexpected(renderer.error());
    if (!version) return std::unexpected(version.error());
    if (!shading) return std::unexpected(shading.error());
    info.vendor = *vendor;
    info.renderer = *renderer;
    info.version = *version;
    info.shading_language_version = *shading;
    GLint count = 0;
    // A core context does not offer the extensions as one string, so they are counted and read by
    // index.
    gl::api.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        // A null name is skipped and does not fail the load.
        if (const auto* name = gl::api.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))) {
            info.extensions.emplace(reinterpret_cast<const char*>(name));
        }
    }
    return info;
}

}  // namespace ostrel::renderer
