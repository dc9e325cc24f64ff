// X errors under a real X server (a private Xvfb): a refused focus request is let pass, every
// other error still reaches the handler installed before.

#include <gtest/gtest.h>

#include "ostrel/src/x11_errors.hpp"
#include "tests/e2e/support/harness.hpp"

// Last: Xlib's macros (None, Status, Bool) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

std::vector<int> earlier_requests;  // what reached the handler installed before

TEST(X11Errors, AFocusRefusalPassesAndOtherErrorsGoOnToTheEarlierHandler)
{
    auto display = quillow::e2e::VirtualDisplay::start(320, 240);
    ASSERT_TRUE(display) << display.error();
    ::Display* x = XOpenDisplay(display->name().c_str());
    ASSERT_NE(x, nullptr);
    XSetErrorHandler([](::Display*, XErrorEvent* event) {
        earlier_requests.push_back(event->request_code);
        return 0;
    });
    ASSERT_TRUE(ostrel::x11::tolerate_focus_refusals());

    // A window never mapped cannot take the focus: X says BadMatch.
    const ::Window hidden = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    XSetInputFocus(x, hidden, RevertToNone, CurrentTime);
    XSync(x, False);
    EXPECT_TRUE(earlier_requests.empty());

    // No such window: BadWindow, for the handler before.
    XMapWindow(x, hidden + 1000);
    XSync(x, False);
    EXPECT_EQ(earlier_requests, std::vector<int>{X_MapWindow});
    XCloseDisplay(x);
}

}  // namespace
