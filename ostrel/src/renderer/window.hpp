#pragma once
// The game window and its OpenGL 3.1 core context on an sRGB framebuffer, plus what the driver
// tells about itself.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "ostrel/src/sdl.hpp"

namespace ostrel::renderer {

// The window opens centred on the screen.
struct WindowRequest {
    std::string title;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Linear RGBA the window shows from the moment it opens until the first frame: a large sheet
    // takes seconds to load, and a window should not stand black meanwhile.
    std::array<float, 4> backdrop = {0.0f, 0.0f, 0.0f, 1.0f};
};

// A version string in the standard GL form: "major.minor[.release][ vendor text]", or OpenGL
// ES's, which puts "OpenGL ES " (and for the shading language "GLSL ES ") before it.
struct GlVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::optional<std::uint32_t> release;
    std::string vendor_info;
    bool es = false;  // an OpenGL ES version: its numbers are not desktop OpenGL's
};

// Nullopt when the first two numbers do not parse.
std::optional<GlVersion> parse_gl_version(std::string_view text);

struct DriverInfo {
    std::string vendor;
    std::string renderer;
    GlVersion version;
    GlVersion shading_language_version;
    std::set<std::string, std::less<>> extensions;

    [[nodiscard]] bool has_extension(std::string_view name) const { return extensions.contains(name); }
    [[nodiscard]] bool version_at_least(std::uint32_t major, std::uint32_t minor) const;
};

// The three console lines, each ended by "\n".
std::string driver_report(const DriverInfo& info);

struct WindowAndContext {
    sdl::Window window;
    sdl::GlContext context;
};

// Sets the context attributes, creates the window, applies its display mode and creates the
// context, which stays current. Errors carry the text after "Renderer initialization failed: ".
std::expected<WindowAndContext, std::string> create_window(const WindowRequest& request);

// Loads the GL entry points from the current context and reads the driver information. Errors
// name a missing entry point or a string the driver does not give or that does not parse.
std::expected<DriverInfo, std::string> load_driver();

}  // namespace ostrel::renderer
