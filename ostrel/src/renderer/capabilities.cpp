/*
 * Turns what the driver reports about itself into the choices the renderer draws by, or into an
 * error text that ends with the driver's description.
 */
#include "ostrel/src/renderer/capabilities.hpp"

namespace ostrel::renderer {

std::string describe_driver(const DriverInfo& driver)
{
    std::string text = driver.vendor + " " + driver.renderer + (driver.version.es ? ", OpenGL ES " : ", OpenGL ") + std::to_string(driver.version.major) +
                       "." + std::to_string(driver.version.minor);
    if (!driver.version.vendor_info.empty()) text += " " + driver.version.vendor_info;
    return text;
}

std::expected<Capabilities, std::string> decide_capabilities(const DriverInfo& driver)
{
    Capabilities chosen;
    // Settled before the desktop test below, which ES 3.0 would fail on its number alone and then
    // be asked for a desktop extension.
    if (driver.version.es) {
        // OpenGL ES 3.0 (WebGL 2) has instancing.
        if (driver.version.major < 3) {
            return std::unexpected("The graphics driver offers OpenGL ES " + std::to_string(driver.version.major) +
                                   "." + std::to_string(driver.version.minor) +
                                   ", but the game needs OpenGL ES 3.0 to draw; driver: " + describe_driver(driver));
        }
        chosen.hide_covered = true;
        return chosen;
    }
    // From 3.3 on the flag stays false, even if the extension is listed too.
    if (!driver.version_at_least(3, 3)) {
        if (!driver.has_extension("GL_ARB_instanced_arrays")) {
            return std::unexpected("The graphics driver lacks instanced vertex attributes (OpenGL 3.3 or "
                                   "GL_ARB_instanced_arrays), which the game needs to draw; driver: " +
                                   describe_driver(driver));
        }
        chosen.divisor_from_extension = true;
    }
    // Matched as case-sensitive substrings, since the renderer string can carry more than the
    // name, such as version details.
    for (const std::string_view software : {"llvmpipe", "softpipe", "SwiftShader"}) {
        if (driver.renderer.find(software) != std::string::npos) chosen.hide_covered = true;
    }
    return chosen;
}

std::string instance_buffer_failure(std::size_t bytes, GLenum error)
{
    // Rounds up to whole units of 1,048,576 bytes: 4,456,380 bytes (65,535 records of 68) reads "5
    // MB", where plain division would give 4.
    const std::string size = std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
    std::string text = "the graphics driver refused the game's " + size + " buffer of sprites";
    if (error == GL_OUT_OF_MEMORY) text += ": out of video memory";
    return text + " (" + gl::error_name(error) + ")";
}

}  // namespace ostrel::renderer
