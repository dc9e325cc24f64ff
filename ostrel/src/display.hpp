#pragma once
// Whether the video subsystem SDL started can show anything.

#include <optional>
#include <string>

namespace ostrel::display {

// SDL quietly falls back to a driver that shows nothing when there is no display; the game would
// then run unseen. Returns why there is no display, or nullopt when there is one or the user
// asked for such a driver. Call after the video subsystem has started.
std::optional<std::string> missing_display();

}  // namespace ostrel::display
