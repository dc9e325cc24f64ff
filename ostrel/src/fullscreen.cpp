#include "ostrel/src/fullscreen.hpp"

namespace ostrel::fullscreen {

void toggle(SDL_Window* window)
{
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace ostrel::fullscreen
