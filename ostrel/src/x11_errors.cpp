#include "ostrel/src/x11_errors.hpp"

#if !defined(__EMSCRIPTEN__) && __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>
#define OSTREL_X11 1
#endif

namespace ostrel::x11 {

#ifdef OSTREL_X11
namespace {

using Handler = int (*)(Display*, XErrorEvent*);
Handler earlier = nullptr;

int handle(Display* display, XErrorEvent* event)
{
    if (event->request_code == X_SetInputFocus && event->error_code == BadMatch) return 0;
    return earlier != nullptr ? earlier(display, event) : 0;
}

}  // namespace

bool tolerate_focus_refusals()
{
    // SDL loads Xlib itself, privately: reach the copy already loaded, if there is one, without
    // linking it.
    void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return false;
    const auto set_handler = reinterpret_cast<Handler (*)(Handler)>(::dlsym(xlib, "XSetErrorHandler"));
    ::dlclose(xlib);  // still loaded by whoever loaded it first
    if (set_handler == nullptr) return false;
    const Handler before = set_handler(handle);
    if (before != handle) earlier = before;
    return true;
}
#else
bool tolerate_focus_refusals() { return false; }
#endif

}  // namespace ostrel::x11
