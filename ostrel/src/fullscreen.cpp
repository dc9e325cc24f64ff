#include "ostrel/src/fullscreen.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

namespace ostrel::fullscreen {

void toggle(SDL_Window* window)
{
#ifdef __EMSCRIPTEN__
    // A page's own button may also put the canvas in fullscreen, unknown to SDL's window: the
    // browser's state decides, and the canvas (SDL's, "#canvas") is asked for as such a button
    // asks, the page's style making it fill the screen. Outside a key or click handler the browser
    // would refuse; the request then waits for the next one.
    (void)window;
    EmscriptenFullscreenChangeEvent status{};
    if (emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isFullscreen) {
        emscripten_exit_fullscreen();
    } else {
        emscripten_request_fullscreen("#canvas", EM_TRUE);
    }
#else
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
#endif
}

}  // namespace ostrel::fullscreen
