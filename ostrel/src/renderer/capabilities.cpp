/*
 * Turns what a driver reports about itself into the drawing paths the renderer may take, or into a
 * sentence saying why it cannot draw. The decision starts with every option off and switches on
 * only what the version, extension list or renderer name supports. Both refusals end with the same
 * one-line driver description. Nothing here keeps state or calls the driver.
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
    if (driver.version.es) {
        // OpenGL ES 3.0 (WebGL 2) has instancing but no buffer storage and no mapping: batches
        // are copied into the ring.
        if (driver.version.major < 3) {
            return std::unexpected("The graphics driver offers OpenGL ES " + std::to_string(driver.version.major) +
                                   "." + std::to_string(driver.version.minor) +
                                   ", but the game needs OpenGL ES 3.0 to draw; driver: " + describe_driver(driver));
        }
        // Returning here keeps the ring unmapped and skips the checks below, whose version numbers
        // are those of desktop OpenGL.
        chosen.hide_covered = true;
        return chosen;
    }
    if (!driver.version_at_least(3, 3)) {
        if (!driver.has_extension("GL_ARB_instanced_arrays")) {
            return std::unexpected("The graphics driver lacks instanced vertex attributes (OpenGL 3.3 or "
                                   "GL_ARB_instanced_arrays), which the game needs to draw; driver: " +
                                   describe_driver(driver));
        }
        // Set only below 3.3: a newer driver that also lists the extension keeps the core entry
        // point.
        chosen.divisor_from_extension = true;
    }
    const bool sync = driver.version_at_least(3, 2) || driver.has_extension("GL_ARB_sync");
    const bool storage = driver.version_at_least(4, 4) || driver.has_extension("GL_ARB_buffer_storage");
    chosen.persistent_ring = sync && storage;
    // The name may stand anywhere in the renderer string, but its case must match.
    for (const std::string_view software : {"llvmpipe", "softpipe", "SwiftShader"}) {
        if (driver.renderer.find(software) != std::string::npos) chosen.hide_covered = true;
    }
    return chosen;
}

std::string instance_buffer_failure(std::size_t bytes, GLenum error, bool mapping_failed)
{
    // Rounds up to whole units of 2^20 bytes: 1 byte reads as 1 MB, 1048577 bytes as 2 MB.
    const std::string size = std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
    if (mapping_failed) {
        return "the graphics driver could not give the game write access to its " + size +
               " buffer of sprites (mapping the buffer failed)";
    }
    std::string text = "the graphics driver refused the game's " + size + " buffer of sprites";
    if (error == GL_OUT_OF_MEMORY) text += ": out of video memory";
    return text + " (" + gl::error_name(error) + ")";
}

}  // namespace ostrel::renderer
