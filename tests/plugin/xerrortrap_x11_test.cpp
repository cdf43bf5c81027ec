// The scoped X error trap: errors of requests made inside it are counted and never reach the
// browser's handler (here the test display's counting one); errors of earlier requests still do;
// the browser's handler is back once the trap ends, also after nested traps.
#include <gtest/gtest.h>

#include "plugin/XErrorTrap.h"
#include "support/XTestDisplay.h"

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
        CTvx_XErrorTrap trap(d);
        bad_request(d);
        bad_request(d);
        EXPECT_EQ(trap.Sync(), 2);
        EXPECT_EQ(trap.GetLastErrorCode(), BadWindow);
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
        CTvx_XErrorTrap outer(d);
        bad_request(d);  // before the inner trap: the outer one's
        {
            CTvx_XErrorTrap inner(d);
            bad_request(d);
            bad_request(d);
            EXPECT_EQ(inner.Sync(), 2);
        }
        EXPECT_EQ(outer.GetErrorCount(), 1);
        bad_request(d);
        EXPECT_EQ(outer.Sync(), 2);
    }
    EXPECT_EQ(XTestDisplay::errors(), 0);
    bad_request(d);
    XSync(d, False);
    EXPECT_EQ(XTestDisplay::errors(), 1);
}

TEST(XErrorTrap, WithoutADisplayItDoesNothing) {
    CTvx_XErrorTrap trap(nullptr);
    EXPECT_EQ(trap.Sync(), 0);
}

}  // namespace
