/*
 * Tells a video driver SDL fell back to from one that was asked for, and words the reason for the
 * first case.
 */
#include "ostrel/src/display.hpp"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace ostrel::display {

namespace {

bool is_fallback_driver(const char* driver)
{
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool unset(const char* variable)
{
    const char* value = std::getenv(variable);
    return value == nullptr || *value == '\0';
}

}  // namespace

std::optional<std::string> missing_display()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // A non-empty hint means the driver was chosen on purpose, so even "dummy" is then no failure.
    if (!is_fallback_driver(driver) || (requested != nullptr && *requested != '\0')) {
        return std::nullopt;
    }
    if (unset("DISPLAY") && unset("WAYLAND_DISPLAY")) {
        return "no display available (DISPLAY and WAYLAND_DISPLAY are not set)";
    }
    // The driver can't be null here, as is_fallback_driver has matched its name.
    return std::string("no display available (SDL fell back to its \"") + driver + "\" video driver)";
}

}  // namespace ostrel::display
