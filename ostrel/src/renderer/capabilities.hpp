#pragma once
// What the renderer may use of a driver, decided from its version and extension strings only: a
// non-null entry point is no promise that the feature works.

#include <cstddef>
#include <expected>
#include <string>

#include "ostrel/src/renderer/gl.hpp"
#include "ostrel/src/renderer/window.hpp"

namespace ostrel::renderer {

struct Capabilities {
    // Per-instance attributes come through glVertexAttribDivisorARB rather than the core name.
    bool divisor_from_extension = false;
    // A batch whose full-alpha sprites' opaque parts cover much of the screen marks them in depth
    // first and then shades only what they leave uncovered (`GlSink`). That pays where every
    // fragment costs the CPU: on the software rasterisers it was measured on (llvmpipe, softpipe,
    // SwiftShader) and in the browser, whose WebGL names no driver and which draws in software
    // where it was measured. Elsewhere it is untried and left out.
    bool hide_covered = false;
};

// Instanced attribute divisors (OpenGL 3.3 or GL_ARB_instanced_arrays) are indispensable; their
// absence is an error naming the feature and the driver.
std::expected<Capabilities, std::string> decide_capabilities(const DriverInfo& driver);

// The driver in a line a player can pass on: vendor, renderer and OpenGL version.
std::string describe_driver(const DriverInfo& driver);

// Why the instance buffer could not be made, in words a player can pass on.
std::string instance_buffer_failure(std::size_t bytes, GLenum error);

}  // namespace ostrel::renderer
