// World windows and their views: the view's making and resizing, the window's camera, size and
// raycast, the world's window operations and camera list, and the host's fixed rate, callbacks
// and debug clock. Window managers come from the recording seam.
#include "fileformat/math/Matrix.h"
#include "render/device/View.h"
#include "scene/nodes/Dummy.h"
#include "scene/Object.h"
#include "support/render/RecordingWindowManager.h"
#include "nodes/CameraNode.h"
#include "world/ui/View.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using tvxtest::RecordingWindowManager;
using tvxtest::WindowManagerCall;
using tvxtest::WindowManagerSeam;
using tvxtest::window_record;

// Drives views, windows and a whole world, then checks the results through their getters and
// through the calls a recording manager has logged. A view gets its manager while it is being
// made, a window holds a view, and the world's window list makes, resizes and deletes windows. A
// WindowManagerSeam therefore has to exist before the first view that wants a manager, and
// seam.last() then gives the newest one. Logs are usually cleared after the set-up so that only
// the step under test is compared. The static_cast here holds only for windows whose manager came
// from a seam.
RecordingWindowManager* recording(SWwindow* w) { return static_cast<RecordingWindowManager*>(w->getwindowsmanager()); }

// ---- the view ----

TEST(WorldView, MakingSetsTimeAndSupersamplingThenHandsOverTheView) {
    // Declared before the view because the view asks for its manager in its constructor; last()
    // below then returns that very manager.
    WindowManagerSeam seam;
    Tvx_XWindow record = window_record(400, 300);
    SWview view(&record, false, 1);
    RecordingWindowManager* m = seam.last();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(view.getwindowsmanager(), m);
    EXPECT_EQ(m->device().GetTime(), 0u);
    // The order counts, since vectors compare element by element: supersampling of 1 x 1 has to be
    // logged before the view is handed over. The view pointer is the fourth field of the second
    // call.
    const std::vector<WindowManagerCall> expected = {{"SetSuperSampling", 1, 1}, {"SetView", 0, 0, view.getview()}};
    EXPECT_EQ(m->calls, expected);
    // The record says 400 x 300, yet the view reports 0 x 0: making a view does not size it, only
    // Resize does.
    EXPECT_EQ(view.getwidth(), 0);
    EXPECT_EQ(view.getheight(), 0);
}

TEST(WorldView, WithoutBitZeroThereIsNoManagerAndResizingStillSizesThePlane) {
    WindowManagerSeam seam;
    // 6 is binary 110, so other bits are set while bit zero is clear; that alone decides that no
    // manager is made.
    SWview view(nullptr, false, 6);
    EXPECT_EQ(view.getwindowsmanager(), nullptr);
    EXPECT_EQ(seam.made(), 0);
    EXPECT_TRUE(view.Resize(300, 400, false));
    // The longer side of the plane becomes 1 and the shorter one its share of it: 300 / 400 = 0.75
    // for the width.
    EXPECT_FLOAT_EQ(view.getview()->GetWidth(), 0.75f);
    EXPECT_FLOAT_EQ(view.getview()->GetHeight(), 1.0f);
}

// One resize of a view that already has a size. The field changes is both the expected return
// value and the switch between the two outcomes: new sizes with one SetRenderSize call, or the old
// 400 x 300 with none.
struct ResizeCase {
    const char* name;
    int32_t width, height;
    bool force;
    bool changes;
    float plane_width, plane_height;  // of a view first sized 400 x 300 (plane 1 x 0.75)
};

// Force lifts only the check for an unchanged size. The zero and negative rows pass force as true
// and are refused all the same, keeping the plane of the first sizing. For the Wide row the plane
// is 1 x 200 / 800 = 0.25.
const ResizeCase kResizeCases[] = {
    {"SameSizeWithoutForce", 400, 300, false, false, 1.0f, 0.75f},
    {"SameSizeWithForce", 400, 300, true, true, 1.0f, 0.75f},
    {"Taller", 300, 400, false, true, 0.75f, 1.0f},
    {"Square", 50, 50, false, true, 1.0f, 1.0f},
    {"Wide", 800, 200, false, true, 1.0f, 0.25f},
    {"ZeroWidth", 0, 300, true, false, 1.0f, 0.75f},
    {"NegativeHeight", 400, -1, true, false, 1.0f, 0.75f},
};

class WorldViewResize : public testing::TestWithParam<ResizeCase> {};

TEST_P(WorldViewResize, ChangesOnlyForPositiveNewOrForcedSizes) {
    const ResizeCase& c = GetParam();
    WindowManagerSeam seam;
    SWview view(nullptr, false, 1);
    // Gives the baseline that the refused rows must still show afterwards, so a failure here ends
    // the test at once.
    ASSERT_TRUE(view.Resize(400, 300, false));
    // Drops the calls of the view's making and of the first sizing, which leaves only the second
    // resize to compare.
    seam.last()->calls.clear();
    EXPECT_EQ(view.Resize(c.width, c.height, c.force), c.changes);
    EXPECT_FLOAT_EQ(view.getview()->GetWidth(), c.plane_width);
    EXPECT_FLOAT_EQ(view.getview()->GetHeight(), c.plane_height);
    EXPECT_EQ(view.getwidth(), c.changes ? c.width : 400);
    EXPECT_EQ(view.getheight(), c.changes ? c.height : 300);
    // The manager receives the size in pixels, not the plane's proportions, and a refused resize
    // must not reach it at all.
    const std::vector<WindowManagerCall> sized = {{"SetRenderSize", c.width, c.height}};
    EXPECT_EQ(seam.last()->calls, c.changes ? sized : std::vector<WindowManagerCall>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldViewResize, testing::ValuesIn(kResizeCases),
                         [](const testing::TestParamInfo<ResizeCase>& i) { return std::string(i.param.name); });

// ---- the window ----

TEST(WorldWindowAlone, PositionAndRectComeFromTheNativeWindow) {
    WindowManagerSeam seam;
    Tvx_XWindow record = window_record(640, 480);
    SWwindow w(nullptr, &record, false, 1);
    // None of the expected values is 9, so an output that getposition left unwritten would show.
    int32_t x = 9, y = 9, width = 9, height = 9;
    w.getposition(&x, &y, &width, &height);
    EXPECT_EQ(std::vector<int32_t>({x, y, width, height}), std::vector<int32_t>({0, 0, 640, 480}));
    SWrect r{9, 9, 9, 9};
    w.getrect(r);
    EXPECT_EQ(std::vector<int32_t>({r.top, r.bottom, r.left, r.right}), std::vector<int32_t>({0, 480, 0, 640}));
    w.setposition(5, 5, 5, 5);  // the native window decides
    w.getrect(r);
    // Had setposition stored its arguments, the right edge would have changed; 640 is still the
    // record's width.
    EXPECT_EQ(r.right, 640);
    // The rectangle r still holds the numbers of the other window, so the zeros below prove that
    // getrect writes all four fields even when there is no native window to ask.
    SWwindow none(nullptr, nullptr, false, 1);
    none.getrect(r);
    EXPECT_EQ(std::vector<int32_t>({r.top, r.bottom, r.left, r.right}), std::vector<int32_t>({0, 0, 0, 0}));
}

TEST(WorldWindowAlone, TheViewGoesWithTheWindowWhetherOrNotItHasANativeWindow) {
    WindowManagerSeam seam;
    Tvx_XWindow record = window_record(10, 10);
    { SWwindow with(nullptr, &record, false, 1); }
    { SWwindow without(nullptr, nullptr, false, 1); }
    // Both windows pass 1 as the last argument, and its bit zero asks for a manager; the missing
    // native window of the second makes no difference. The braces end each window at once, so both
    // managers must be gone as well.
    EXPECT_EQ(seam.made(), 2);
    EXPECT_EQ(seam.destroyed(), 2);
}

TEST(WorldWindowAlone, ANewNativeWindowGetsAFreshViewButTheManagerKeepsItsWindow) {
    WindowManagerSeam seam;
    Tvx_XWindow first = window_record(400, 300);
    Tvx_XWindow second = window_record(200, 100);
    SWwindow w(nullptr, &first, false, 1);
    // Gives the view a size other than 0 x 0, so that the zeros read after the change of window
    // mean something.
    ASSERT_TRUE(w.getswview()->Resize(400, 300, false));
    const CTvx_View* old = w.getview();
    seam.last()->calls.clear();
    // The replacement happens inside the window: pointers to the view fetched before this call
    // must be fetched again through getview() or getswview().
    w.setwindowhandle(&second);
    EXPECT_EQ(w.getwindowhandle(), &second);
    EXPECT_NE(w.getview(), nullptr);
    EXPECT_EQ(w.getswview()->getwidth(), 0);
    EXPECT_EQ(w.getswview()->getheight(), 0);
    // Exactly one call is expected. A newly made manager would have logged SetSuperSampling before
    // SetView, so this also shows that the manager from the window's making is still in use.
    const std::vector<WindowManagerCall> expected = {{"SetView", 0, 0, w.getview()}};
    EXPECT_EQ(seam.last()->calls, expected);
    // The device has to follow as well, or it would go on working with the replaced view.
    EXPECT_EQ(seam.last()->device().GetView(), w.getview());
    // The size is forgotten, so the same size sizes the fresh view again.
    EXPECT_TRUE(w.getswview()->Resize(400, 300, false));
    (void)old;
}

// Two cameras are set one after the other. The list modes holds the argument of each SetMode call
// the second one causes: 1 for turning stereo on, 0 for turning it off, and nothing where both
// cameras agree.
struct StereoCase {
    const char* name;
    bool first_stereo;
    bool second_stereo;
    std::vector<int32_t> modes;  // SetMode calls of the second setcamera
};

class WorldWindowStereo : public testing::TestWithParam<StereoCase> {};

TEST_P(WorldWindowStereo, TheModeFollowsOnlyAChangeOfStereo) {
    const StereoCase& c = GetParam();
    WindowManagerSeam seam;
    SWwindow w(nullptr, nullptr, false, 1);
    SWcameranode a, b;
    a.setstereo(c.first_stereo);
    b.setstereo(c.second_stereo);
    // The far distance belongs to the second camera only, so reading 80 from the view proves that
    // its settings arrive even in the rows where no mode call is made.
    b.setyon(80.0f);
    w.setcamera(&a);
    // Setting the first camera may switch the mode by itself; clearing the log here keeps that out
    // of the comparison.
    seam.last()->calls.clear();
    w.setcamera(&b);
    std::vector<int32_t> modes;
    for (const auto& call : seam.last()->calls_of("SetMode")) modes.push_back(call.a);
    EXPECT_EQ(modes, c.modes);
    EXPECT_EQ(w.getcamera(), &b);
    EXPECT_FLOAT_EQ(w.getview()->GetFarClipPlane(), 80.0f);
    // Each setcamera call with a camera counts as one change, whether or not the mode was
    // switched, so MonoToMono gives 2 as well.
    EXPECT_EQ(w.getchanges(), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldWindowStereo,
                         testing::Values(StereoCase{"MonoToStereo", false, true, {1}},
                                         StereoCase{"StereoToStereo", true, true, {}},
                                         StereoCase{"StereoToMono", true, false, {0}},
                                         StereoCase{"MonoToMono", false, false, {}}),
                         [](const testing::TestParamInfo<StereoCase>& i) { return std::string(i.param.name); });

TEST(WorldWindowAlone, NoCameraChangesNothingAndADestroyedCameraLeavesNone) {
    WindowManagerSeam seam;
    SWwindow w(nullptr, nullptr, false, 1);
    // Made with new because the test deletes it further down while the window still shows it.
    auto* cam = new SWcameranode();
    cam->setstereo(true);
    w.setcamera(cam);
    // Null is ignored and does not clear the camera: the window keeps the old one and its change
    // count stays at 1.
    w.setcamera(nullptr);
    EXPECT_EQ(w.getcamera(), cam);
    EXPECT_EQ(w.getchanges(), 1);
    delete cam;
    // The window has to learn of the deletion, since a pointer it kept would now lead to freed
    // memory.
    EXPECT_EQ(w.getcamera(), nullptr);
    // The first camera after a destroyed stereo one: no stereo before it, so mono asks nothing.
    SWcameranode mono;
    seam.last()->calls.clear();
    w.setcamera(&mono);
    EXPECT_TRUE(seam.last()->calls_of("SetMode").empty());
}

TEST(WorldWindowAlone, WithoutAManagerTheCameraStillSetsTheFarPlane) {
    // With the last argument 0 there is no manager, so a stereo camera has nothing to switch and
    // setcamera must not call through the null pointer. The far plane belongs to the view and is
    // set regardless.
    SWwindow w(nullptr, nullptr, false, 0);
    SWcameranode cam;
    cam.setstereo(true);
    cam.setyon(12.0f);
    w.setcamera(&cam);
    EXPECT_EQ(w.getwindowsmanager(), nullptr);
    EXPECT_FLOAT_EQ(w.getview()->GetFarClipPlane(), 12.0f);
}

// Applies the viewing matrix to a point: the raycast's answer must map back to the pixel's
// (a, b, k) worked out from the window's size.
CTvx_MonoMatrix forward(const CTvx_View& view, const CTvx_Vector& p) {
    // The matrix is kept in a local so that the pointer taken from data() stays valid for the
    // whole return expression. Its elements are read row by row, with the fourth of each row being
    // the translation.
    const CTvx_Matrix m = view.CreateMatrix();
    const float* e = m.data();
    // The result is not divided by its w; the caller does that before comparing.
    return {e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3], e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7],
            e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11], e[12] * p.x + e[13] * p.y + e[14] * p.z + e[15]};
}

// A pixel and a depth go in and the view coordinates (a, b, k) are expected. With a far distance
// of 50, k = -depth / 50, a = (x - width / 2) * |k| / width, and b is found the same way from y
// and height. The halves are whole-number divisions.
struct RaycastCase {
    const char* name;
    int32_t width, height, x, y;
    float depth;
    float a, b, k;  // by hand: far 50
};

const RaycastCase kRaycastCases[] = {
    // k = -10/50; x' = 150 - 100 = 50, y' = 75 - 50 = 25; a = 50 * 0.2 / 200, b = 25 * 0.2 / 100.
    {"OffCentre", 200, 100, 150, 75, 10.0f, 0.05f, 0.05f, -0.2f},
    // Halves in whole pixels: 201 / 2 = 100 and 101 / 2 = 50, so (100, 50) is the centre.
    {"OddSizeCentre", 201, 101, 100, 50, 10.0f, 0.0f, 0.0f, -0.2f},
    // A depth behind the eye: |k| scales, k keeps its sign; x' = -100, y' = -50.
    {"NegativeDepth", 200, 100, 0, 0, -25.0f, -0.25f, -0.25f, 0.5f},
    {"CentreAtDepthZero", 200, 100, 100, 50, 0.0f, 0.0f, 0.0f, 0.0f},
};

class WorldWindowRaycast : public testing::TestWithParam<RaycastCase> {};

TEST_P(WorldWindowRaycast, ThePointMapsBackToThePixelsViewCoordinates) {
    const RaycastCase& c = GetParam();
    Tvx_XWindow record = window_record(c.width, c.height);
    // The raycast needs only the record's size and the view, so the window is made without a
    // manager and the test without a seam.
    SWwindow w(nullptr, &record, false, 0);
    // Must stay equal to the 50 the table was worked out with; a different value here would change
    // k, a and b in the rows whose depth is not 0.
    w.getview()->SetFarClipPlane(50.0f);
    // Moves the view off the origin, so that a raycast which ignored the view's position would not
    // map back to the expected coordinates.
    w.getview()->SetViewReferencePoint(CTvx_Vector(1.0f, 2.0f, 3.0f));
    CTvx_Vector p(99.0f, 99.0f, 99.0f);
    w.raycast(c.x, c.y, c.depth, &p);
    const CTvx_MonoMatrix back = forward(*w.getview(), p);
    // The tolerance is fine enough to tell rounding apart. If half of 201 were taken as 100.5, the
    // OddSizeCentre row would give a = -0.5 * 0.2 / 201, about -0.0005, and fail.
    EXPECT_NEAR(back.x / back.w, c.a, 1e-4f);
    EXPECT_NEAR(back.y / back.w, c.b, 1e-4f);
    EXPECT_NEAR(back.z / back.w, c.k, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldWindowRaycast, testing::ValuesIn(kRaycastCases),
                         [](const testing::TestParamInfo<RaycastCase>& i) { return std::string(i.param.name); });

TEST(WorldWindowAlone, TheRaycastWritesNothingForAnEmptyWindowOrNoFarDistance) {
    // Named far like the plane it sets; the sizes go into the record and far goes into the view.
    struct Guard {
        int32_t width, height;
        float far;
    };
    // Each row breaks one condition and keeps the others valid: width 0, height 0, a negative
    // width, far 0 and a negative far. A guard missing for any of them makes its own row fail.
    for (const Guard g : {Guard{0, 100, 50.0f}, Guard{100, 0, 50.0f}, Guard{-4, 100, 50.0f}, Guard{100, 100, 0.0f},
                          Guard{100, 100, -3.0f}}) {
        Tvx_XWindow record = window_record(g.width, g.height);
        SWwindow w(nullptr, &record, false, 0);
        w.getview()->SetFarClipPlane(g.far);
        // These values stand for whatever the caller had there. The raycast reports nothing when
        // it gives up, so an unchanged point is the only sign of it.
        CTvx_Vector p(7.0f, 8.0f, 9.0f);
        w.raycast(3, 4, 10.0f, &p);
        EXPECT_EQ(std::vector<float>({p.x, p.y, p.z}), std::vector<float>({7.0f, 8.0f, 9.0f}))
            << g.width << " x " << g.height << ", far " << g.far;
    }
    // Without a native window the rectangle is all zeros, so this window counts as empty too.
    SWwindow none(nullptr, nullptr, false, 0);
    CTvx_Vector p(7.0f, 8.0f, 9.0f);
    none.raycast(0, 0, 1.0f, &p);
    EXPECT_EQ(p.x, 7.0f);
}

// ---- the world's windows ----

class WorldWindows : public testing::Test {
protected:
    // The order of the members matters. The seam is made before the world and destroyed after it,
    // so windows still listed when a test ends are torn down with their world while the seam
    // exists.
    WindowManagerSeam seam;
    SWworld world;
    Tvx_XWindow record = window_record(400, 300);
};

TEST_F(WorldWindows, NewWindowsShowTheEngineObjectInOrder) {
    SWwindow* a = world.windows().newwindow(&record, false, 1);
    SWwindow* b = world.windows().newwindow(&record, true, 1);
    // The window takes its object from the world that made it; the lone windows above pass null in
    // that place.
    EXPECT_EQ(a->getobject(), world.getobj());
    EXPECT_EQ(a->getworld(), &world);
    EXPECT_EQ(world.windows().getfirstwindow(), a);
    EXPECT_EQ(world.windows().getnextwindow(a), b);
    // The last window has no successor, which is what ends a walk over the list. A null argument
    // also gives null and does not start again at the first window.
    EXPECT_EQ(world.windows().getnextwindow(b), nullptr);
    EXPECT_EQ(world.windows().getnextwindow(nullptr), nullptr);
    world.windows().refreshwindows();
    world.windows().refreshwindows();
    // Each refresh adds one change to each listed window, and being made adds none, so two
    // refreshes give 2.
    EXPECT_EQ(a->getchanges(), 2);
    EXPECT_EQ(b->getchanges(), 2);
}

TEST_F(WorldWindows, ANewWindowStartsAtTheHighLevelOnlyInModeTwo) {
    for (int16_t mode : {0, 1, 2}) {
        world.windows().SetAntiAliasing(mode);
        SWwindow* w = world.windows().newwindow(&record, false, 1);
        // Modes 0 and 1 both start at 1 x 1; only mode 2 gives 2 x 2. The mode has to be set
        // before newwindow, since the level is checked right after the window is made.
        const int32_t level = mode == 2 ? 2 : 1;
        EXPECT_EQ(recording(w)->supersampling_x(), level) << "mode " << mode;
        EXPECT_EQ(recording(w)->supersampling_y(), level) << "mode " << mode;
        // Removes the window before the next pass, so that changing the mode does not act on a
        // window left from an earlier one.
        world.windows().deletewindow(w);
    }
}

TEST_F(WorldWindows, ResizingFollowsTheNativeWindowAndStartsAntialiasingOver) {
    SWwindow* w = world.windows().newwindow(&record, false, 1);
    // Brings the countdown to 1, which can be told apart from the 3 that a restart gives.
    world.windows().InvalidateAntialiasing(true);
    ASSERT_EQ(world.windows().getantialiasingcountdown(), 1);
    world.windows().resizewindow(w, 5, 5, false);  // the sizes given are not used
    EXPECT_EQ(w->getswview()->getwidth(), 400);
    EXPECT_EQ(w->getswview()->getheight(), 300);
    EXPECT_EQ(world.windows().getantialiasingcountdown(), 3) << "a changed view starts over";
    world.windows().InvalidateAntialiasing(true);
    // The record is still 400 x 300 and the view already has that size, so nothing changes and the
    // countdown stays at 1.
    world.windows().resizewindow(w, 400, 300, false);
    EXPECT_EQ(world.windows().getantialiasingcountdown(), 1) << "an unchanged view changes nothing";
    // The zeros do no harm because the size is read from the record. Force makes the unchanged 400
    // x 300 count as a change, and the countdown goes back to 3.
    world.windows().resizewindow(w, 0, 0, true);
    EXPECT_EQ(world.windows().getantialiasingcountdown(), 3) << "forced";
    // The window reads the record at each resize, so writing to the fixture's struct is enough to
    // make the native window empty. Force does not override that, as in the ZeroWidth case of the
    // view.
    record.width = 0;
    world.windows().InvalidateAntialiasing(true);
    world.windows().resizewindow(w, 400, 300, true);
    EXPECT_EQ(world.windows().getantialiasingcountdown(), 1) << "an empty window does not resize";
    // A null window must be ignored; getting past this line is the whole check.
    world.windows().resizewindow(nullptr, 1, 1, true);
}

TEST_F(WorldWindows, DeletingDestroysTheWindowAndItsManagerAndIgnoresOthers) {
    SWwindow* a = world.windows().newwindow(&record, false, 1);
    SWwindow* b = world.windows().newwindow(nullptr, false, 1);
    // Has a window list of its own. A world deletes only windows from its own list, so the foreign
    // window must survive being passed to the wrong one.
    SWworld other;
    SWwindow* foreign = other.windows().newwindow(&record, false, 1);
    world.windows().deletewindow(nullptr);
    world.windows().deletewindow(foreign);
    EXPECT_EQ(other.windows().getfirstwindow(), foreign);
    EXPECT_EQ(seam.destroyed(), 0);
    world.windows().deletewindow(a);
    // With the first window unlinked, the next one has to become the start of the list.
    EXPECT_EQ(world.windows().getfirstwindow(), b);
    EXPECT_EQ(seam.destroyed(), 1);
    world.windows().deletewindow(b);
    EXPECT_EQ(world.windows().getfirstwindow(), nullptr);
    // This window had no native window but did have a manager, so its deletion counts too. The
    // manager of the foreign window is still alive and is not in the total.
    EXPECT_EQ(seam.destroyed(), 2);
}

TEST_F(WorldWindows, WindowsWithoutAManagerAreKeptAndSkipped) {
    // Put first in the list on purpose: a loop over the windows must step past the missing manager
    // to reach the second one.
    SWwindow* none = world.windows().newwindow(&record, false, 0);
    SWwindow* some = world.windows().newwindow(&record, false, 1);
    EXPECT_EQ(none->getwindowsmanager(), nullptr);
    world.windows().SetAntiAliasing(2);
    world.windows().resizewindow(none, 0, 0, false);
    // The view is sized from the record although there is no manager to pass the size on to.
    EXPECT_EQ(none->getswview()->getwidth(), 400);
    // Setting the mode also reaches windows that already exist, here the one listed behind the
    // window without a manager.
    EXPECT_EQ(recording(some)->supersampling_x(), 2);
    SWcameranode cam;
    cam.setstereo(true);
    // A stereo camera would switch the manager's mode, and the call below acts on the windows as
    // well. Neither may follow the null manager; the test passes by getting through.
    none->setcamera(&cam);
    world.windows().InvalidateAntialiasing(false);
}

// ---- the camera list ----

class WorldCameras : public testing::Test {
protected:
    SWworld world;
    SWcameranode* camera(const char* name) {
        auto* c = new SWcameranode();
        // A null name leaves the camera unnamed, which the search by name uses as a case of its
        // own.
        if (name) c->setname(name);
        // A null parent places the camera under the world's root node, so the tests can count the
        // children of the root.
        world.windows().addcamera(c, nullptr);
        return c;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        // Walks the list just as a caller would, so a lost link shows up as a missing name and a
        // wrong one as a wrong order.
        for (SWcameranode* c = world.windows().getfirstcamera(); c; c = world.windows().getnextcamera(c)) out.push_back(c->getname());
        return out;
    }
};

TEST_F(WorldCameras, ListedInOrderOnceAndWalkedBothWays) {
    SWcameranode* a = camera("a");
    SWcameranode* b = camera("b");
    SWcameranode* c = camera("c");
    // The camera b is listed already. Adding it again must neither list it twice nor move it
    // behind c.
    world.windows().addcamera(b);
    world.windows().addcamera(nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(world.windows().getprevcamera(a), nullptr);
    EXPECT_EQ(world.windows().getprevcamera(c), b);
    EXPECT_EQ(world.windows().getnextcamera(c), nullptr);
    // A camera that was never added has no neighbours: both directions give null instead of
    // falling back to an end of the list.
    SWcameranode stranger;
    EXPECT_EQ(world.windows().getnextcamera(&stranger), nullptr);
    EXPECT_EQ(world.windows().getprevcamera(&stranger), nullptr);
    EXPECT_EQ(world.windows().getnextcamera(nullptr), nullptr);
}

TEST_F(WorldCameras, AddingWithAParentMovesTheCameraButListsItOnce) {
    SWcameranode* a = camera("a");
    SWcameranode* parent = camera("parent");
    // The camera is listed already, so this only moves it in the node tree; its place in the list
    // is left alone.
    world.windows().addcamera(a, parent);
    EXPECT_EQ(a->getparent(), parent);
    EXPECT_EQ(names().size(), 2u);
    world.windows().addcamera(a, nullptr);
    EXPECT_EQ(a->getparent(), world.getrootnode());
    // The two children are a and parent. A third would mean that moving a back had left an extra
    // entry under the root.
    EXPECT_EQ(world.getrootnode()->getnumchildren(), 2);
}

TEST_F(WorldCameras, FindByNameIsExactAndFirstListedWins) {
    SWcameranode* first = camera("Eye");
    // Has the same name but is listed later, so the search must never return it.
    camera("Eye");
    camera("eye");
    EXPECT_EQ(world.windows().findcamerabyname("Eye"), first);
    EXPECT_STREQ(world.windows().findcamerabyname("eye")->getname(), "eye");
    // The comparison respects case: neither "Eye" nor "eye" matches.
    EXPECT_EQ(world.windows().findcamerabyname("EYE"), nullptr);
    EXPECT_EQ(world.windows().findcamerabyname(nullptr), nullptr);
    camera(nullptr);  // unnamed: never found
    EXPECT_EQ(world.windows().findcamerabyname(""), nullptr);
}

struct RemoveCase {
    const char* name;
    int32_t listed;   // cameras a, b, c, ... listed
    int32_t removed;  // index of the one removed
    std::vector<std::string> left;
};

// Uses WithParamInterface because WorldCameras already derives from testing::Test; TestWithParam
// would bring in a second Test base.
class WorldCameraRemoval : public WorldCameras, public testing::WithParamInterface<RemoveCase> {};

TEST_P(WorldCameraRemoval, TheRestStayListedInOrder) {
    const RemoveCase& c = GetParam();
    std::vector<SWcameranode*> cams;
    const char* kNames[] = {"a", "b", "c"};
    // There are three names to choose from, so a row may list at most three cameras.
    for (int32_t i = 0; i < c.listed; ++i) cams.push_back(camera(kNames[i]));
    world.windows().removecamera(cams[size_t(c.removed)]);
    EXPECT_EQ(names(), c.left);
    // Removal takes the camera out of the node tree as well as out of the list; in the Only row
    // the root is left with 0 children.
    EXPECT_EQ(world.getrootnode()->getnumchildren(), c.listed - 1);
    // In the Only row no first camera is left to ask. In the others the first one must have no
    // predecessor, which matters when "a" was removed and "b" has taken its place.
    if (!c.left.empty()) {
        EXPECT_EQ(world.windows().getprevcamera(world.windows().getfirstcamera()), nullptr);
        EXPECT_STREQ(world.windows().getfirstcamera()->getname(), c.left.front().c_str());
    }
    // A camera added afterwards is last.
    SWcameranode* d = camera("d");
    // Matters most for the LastOfThree and Only rows, where the camera removed was the end of the
    // list: if the end were not updated, d would be attached to a camera that is gone.
    EXPECT_EQ(world.windows().getnextcamera(d), nullptr);
    EXPECT_EQ(names().back(), "d");
    EXPECT_EQ(names().size(), c.left.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldCameraRemoval,
                         testing::Values(RemoveCase{"FirstOfThree", 3, 0, {"b", "c"}},
                                         RemoveCase{"MiddleOfThree", 3, 1, {"a", "c"}},
                                         RemoveCase{"LastOfThree", 3, 2, {"a", "b"}},
                                         RemoveCase{"Only", 1, 0, {}}),
                         [](const testing::TestParamInfo<RemoveCase>& i) { return std::string(i.param.name); });

TEST_F(WorldCameras, RemovalDestroysTheEngineNodeAndFreesEveryWindowOfTheCamera) {
    // The fixture has no seam of its own, so one is made here before the first window.
    WindowManagerSeam seam;
    SWcameranode* a = camera("a");
    SWcameranode* b = camera("b");
    auto* child = new SWcameranode();
    child->setname("child");
    // Placed under a and not under the root, to see where a child ends up when its parent is
    // removed.
    world.windows().addcamera(child, a);
    auto* engine = new CTvx_Dummy;
    world.getobj()->AddNode(engine);
    a->setmesh(engine);
    // Makes sure that the node was there before, so that the null read after the removal means it
    // was taken out of the object.
    ASSERT_EQ(world.getobj()->GetNode(), engine);
    SWwindow* w1 = world.windows().newwindow(nullptr, false, 1);
    SWwindow* w2 = world.windows().newwindow(nullptr, false, 1);
    SWwindow* w3 = world.windows().newwindow(nullptr, false, 1);
    // The camera a is shown by the first and the last window with b in between, so the release has
    // to go through the whole list and not stop at its first match.
    w1->setcamera(a);
    w2->setcamera(b);
    w3->setcamera(a);
    world.windows().removecamera(a);
    world.windows().removecamera(nullptr);
    EXPECT_EQ(world.getobj()->GetNode(), nullptr);
    EXPECT_EQ(w1->getcamera(), nullptr);
    EXPECT_EQ(w2->getcamera(), b);
    EXPECT_EQ(w3->getcamera(), nullptr);
    EXPECT_EQ(child->getparent(), world.getrootnode()) << "the camera's children move up";
    // Only a leaves the list: its child stays listed although the parent it was added under no
    // longer exists.
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "child"}));
}

TEST_F(WorldCameras, ACameraDestroyedElsewhereLeavesTheList) {
    SWcameranode* a = camera("a");
    SWcameranode* b = camera("b");
    SWcameranode* c = camera("c");
    // Deletes the camera directly and not through removecamera. The list has to drop it on its
    // own, or the next walk would step into freed memory.
    delete b;
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "c"}));
    // The link backwards has to be mended as well as the one forwards, which names() has already
    // walked.
    EXPECT_EQ(world.windows().getprevcamera(c), a);
    EXPECT_EQ(world.windows().findcamerabyname("b"), nullptr);
}

// ---- the host's settings ----

TEST(WorldHostSettings, FixedRateKeepsTheOldRateForNoRate) {
    SWworld world;
    EXPECT_FALSE(world.GetUnrestrained());
    EXPECT_DOUBLE_EQ(world.GetUnrestrainedFPS(), 30.0);
    EXPECT_DOUBLE_EQ(world.getfixedstep(), 1000.0 / 30.0);
    // The first two fields go into SetUnrestrained; rate and step are what the world must report
    // afterwards.
    struct Step {
        bool on;
        double fps;
        double rate, step;
    };
    // The rows run in order on one world, so each starts from the rate before it. A rate of 0
    // keeps 30, 25 gives a step of 1000 / 25 = 40, -5 keeps 25 while the flag still turns off, and
    // 200 gives 1000 / 200 = 5.
    for (const Step s : {Step{true, 0.0, 30.0, 1000.0 / 30.0}, Step{true, 25.0, 25.0, 40.0},
                         Step{false, -5.0, 25.0, 40.0}, Step{true, 200.0, 200.0, 5.0}}) {
        world.SetUnrestrained(s.on, s.fps);
        EXPECT_EQ(world.GetUnrestrained(), s.on) << s.fps;
        EXPECT_DOUBLE_EQ(world.GetUnrestrainedFPS(), s.rate) << s.fps;
        EXPECT_DOUBLE_EQ(world.getfixedstep(), s.step) << s.fps;
    }
}

// Both hooks are empty because only their addresses are compared; they are never called here.
void loop_hook(void*) {}
void draw_hook(CTvx_View*) {}

TEST(WorldHostSettings, CallbacksUserDataAndHotSpotAreKept) {
    SWworld world;
    EXPECT_EQ(world.getloopcallback(), nullptr);
    EXPECT_EQ(world.getdrawcallback(), nullptr);
    EXPECT_EQ(world.getuserdata(), nullptr);
    // Both coordinates are -1 until a hot spot is set.
    EXPECT_EQ(world.getcursorhotspotx(), -1);
    EXPECT_EQ(world.getcursorhotspoty(), -1);
    int data = 0;
    // The callback's data and the world's user data get different pointers, so a mix-up between
    // the two would show.
    world.setloopcallback(&loop_hook, &data);
    world.setdrawcallback(&draw_hook);
    world.setuserdata(&world);
    world.SetCursorHotspot(3, 7);
    EXPECT_EQ(world.getloopcallback(), &loop_hook);
    EXPECT_EQ(world.getloopcallbackdata(), &data);
    EXPECT_EQ(world.getdrawcallback(), &draw_hook);
    EXPECT_EQ(world.getuserdata(), &world);
    EXPECT_EQ(world.getcursorhotspotx(), 3);
    EXPECT_EQ(world.getcursorhotspoty(), 7);
}

TEST(WorldHostSettings, TheDebugClockResetsOnlyWhenEnteredFromOutside) {
    SWworld world;
    EXPECT_EQ(world.getdebugcount(), 0);
    // Set while the count is 0, so the enter below comes from outside and must bring the time back
    // to 0.
    world.debug_setcurtime(50.0);
    world.debug_enter();
    EXPECT_EQ(world.getdebugtime(), 0.0);
    world.debug_setcurtime(70.0);
    // The count is already 1, so this enter only raises it to 2 and leaves the 70 in place.
    world.debug_enter();
    EXPECT_EQ(world.getdebugtime(), 70.0) << "a nested enter keeps the time";
    EXPECT_EQ(world.getdebugcount(), 2);
    world.debug_exit();
    world.debug_exit();
    // One exit more than there were enters; the count has to stop at 0 instead of reaching -1.
    world.debug_exit();
    EXPECT_EQ(world.getdebugcount(), 0) << "never below 0";
    EXPECT_EQ(world.getdebugframe(), 0);
}

}  // namespace
