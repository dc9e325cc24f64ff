#pragma once
// F11: between the window and borderless fullscreen (in the browser, the canvas and the screen).

#include <SDL.h>

namespace ostrel::fullscreen {

// Switches `window` between windowed and desktop fullscreen. The size change that follows
// letterboxes the picture anew; a failed switch leaves things as they were.
void toggle(SDL_Window* window);

}  // namespace ostrel::fullscreen
