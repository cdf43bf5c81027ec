// The scoped X error trap: errors of requests made inside it are counted and never reach the
// browser's handler (here the test display's counting one); errors of earlier requests still do;
// the browser's handler is back once the trap ends, also after nested traps.
#include <gtest/gtest.h>

#include "render/surface/XErrorTrap.h"
#include "support/render/XTestDisplay.h"

#include <X11/Xlib.h>

namespace {

using tvxtest::XTestDisplay;

// A window id that no client has: a request on it fails with BadWindow.
constexpr Window kNoWindow = 0x7FFFFFE;

void bad_request(Display* d) { XMapWindow(d, kNoWindow); }

TEST(XErrorTrap, TakesTheErrorsOfItsOwnRequestsOnly) {
    XTestDisplay x;
    TVX_REQUIRE_X(x);
    Display* d = x.display();
    XTestDisplay::reset_errors();

    // Made before the trap, its error arrives while the trap lives: the browser's.
    bad_request(d);
    {
        tvx::render::XErrorTrap trap(d);
        bad_request(d);
        bad_request(d);
        EXPECT_TRUE(trap.failed(true));
        EXPECT_EQ(trap.errors(), 2);
        EXPECT_EQ(trap.last_error_code(), BadWindow);
        bad_request(d);
    }
    EXPECT_EQ(XTestDisplay::errors(), 1);

    // The browser's handler is back.
    bad_request(d);
    XSync(d, False);
    EXPECT_EQ(XTestDisplay::errors(), 2);
}

TEST(XErrorTrap, NestedTrapsEachTakeTheirOwn) {
    XTestDisplay x;
    TVX_REQUIRE_X(x);
    Display* d = x.display();
    XTestDisplay::reset_errors();
    {
        tvx::render::XErrorTrap outer(d);
        bad_request(d);  // before the inner trap: the outer one's
        {
            tvx::render::XErrorTrap inner(d);
            bad_request(d);
            bad_request(d);
            EXPECT_TRUE(inner.failed(true));
            EXPECT_EQ(inner.errors(), 2);
        }
        EXPECT_EQ(outer.errors(), 1);
        bad_request(d);
        EXPECT_TRUE(outer.failed(true));
        EXPECT_EQ(outer.errors(), 2);
    }
    EXPECT_EQ(XTestDisplay::errors(), 0);
    bad_request(d);
    XSync(d, False);
    EXPECT_EQ(XTestDisplay::errors(), 1);
}

TEST(XErrorTrap, WithoutADisplayItDoesNothing) {
    tvx::render::XErrorTrap trap(nullptr);
    EXPECT_FALSE(trap.failed(true));
}

}  // namespace
