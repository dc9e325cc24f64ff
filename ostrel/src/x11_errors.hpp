#pragma once
// Where SDL's X11 backend sees no window manager it gives its new window the keyboard focus
// itself (XSetInputFocus). A window manager that starts, or takes the window, at that moment makes
// X refuse the call with BadMatch, and Xlib's handling of an X error (SDL's passes it on) ends the
// process: a game that dies at start, with no window and no box.

namespace ostrel::x11 {

// From here on, X refusing a focus request is let pass; every other X error goes on to the handler
// that was installed before (SDL's, after its video start). Call after SDL's video subsystem has
// started. False, doing nothing, where the process talks to no X server through Xlib.
bool tolerate_focus_refusals();

}  // namespace ostrel::x11
