// The world's user arcball and mouse entry points: drag steps accumulated on the target with the
// current action's modes and speeds, the hand-over to the trackball channels, the target and
// action settings, mouse moves, releases and clicks, the click queue, and the radius that
// scales pan and zoom.
#include "world/core/World.h"

#include "anim/channels/MotionTrackball.h"
#include "scene/mesh/MovableMesh.h"
#include "support/render/EngineTablesFixture.h"
#include "support/fileformat/TurnMatrices.h"
#include "world/nodes/Hotspot.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "world/nodes/NamedSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using tvxtest::Mat16;
using tvxtest::kIdentity16;
using tvxtest::kQuarterTurnX;
using tvxtest::matrix_near;
using tvxtest::vector_near;
using namespace tvx::anim;


// A world whose scene graph holds meshes of chosen sizes (a mesh's size is its largest extent),
// a movable target, and a trackball among the world's running channels.
class Arcball : public tvxtest::EngineTablesTest {
protected:
    void SetUp() override {
        target = new SWmovable();
        target->setname("Target");
        target->add(world.getrootnode());
        trackball = new CTvx_MotionTrackball();
        world.getmotionchannels()->add(trackball);
    }

    // A mesh node under the parent (the root for none) spanning `size` along y.
    SWmeshnode* add_mesh(float size, SWnode* parent = nullptr) {
        auto mesh = std::make_unique<CTvx_MovableMesh>();
        CTvx_Vector verts[2] = {{0, 0, 0}, {1, size, 0}};
        mesh->SetVertices(verts, 2);
        auto* node = new SWmeshnode();
        node->setmesh(mesh.get());
        node->add(parent ? parent : world.getrootnode());
        meshes.push_back(std::move(mesh));
        return node;
    }

    // Engine meshes outlive the world's nodes that capture them.
    std::vector<std::unique_ptr<CTvx_MovableMesh>> meshes;
    SWworld world;
    SWmovable* target = nullptr;
    CTvx_MotionTrackball* trackball = nullptr;
};

// ---- radius ----

TEST_F(Arcball, RadiusIsHalfTheMeshSizesSummedOverTheTree) {
    SWmovable* group = new SWmovable();
    group->add(world.getrootnode());
    add_mesh(4.0f);
    add_mesh(10.0f, group);
    // 4/2 + 10/2; the movable target and the group add nothing.
    EXPECT_FLOAT_EQ(world.getradius(), 7.0f);
}

TEST_F(Arcball, RadiusIsKeptUntilMarkedStale) {
    add_mesh(4.0f);
    EXPECT_FLOAT_EQ(world.getradius(), 2.0f);
    add_mesh(6.0f);
    EXPECT_FLOAT_EQ(world.getradius(), 2.0f);
    world.setradiusstale();
    EXPECT_FLOAT_EQ(world.getradius(), 5.0f);
}

TEST_F(Arcball, MeshInANamedSelectionCountsTwice) {
    SWmeshnode* mesh = add_mesh(4.0f);
    auto* selection = new SWnamedselection();
    selection->SWnode::add(world.getrootnode());
    selection->add(mesh);
    // Once in the tree, once more through the selection that stands for it.
    EXPECT_FLOAT_EQ(world.getradius(), 4.0f);
}

TEST_F(Arcball, EmptySceneHasRadiusZero) { EXPECT_EQ(world.getradius(), 0.0f); }

// ---- drag steps on the target ----

TEST_F(Arcball, DefaultActionDragsWithSphereZoomAndPan) {
    add_mesh(4.0f);  // radius 2
    world.setarcballtarget(target);
    world.setarcball(true);
    struct Case {
        const char* label;
        SWmousebutton button;
        float dx, dy;
        Mat16 want;
    };
    // Left: the sphere, 1024*sqrt(3) pixels upwards are two thirds of a turn about x. Right:
    // zoom -R*dy/500. Middle: pan -R*dx/500, R*dy/500.
    const Case cases[] = {
        {"Left", kMouseLeft, 0, tvxtest::kSixtyDegreeDrag, tvxtest::two_thirds_turn_x()},
        {"Right", kMouseRight, 40, -250, tvxtest::translation16(0, 0, 1)},
        {"Middle", kMouseMiddle, 125, 250, tvxtest::translation16(-0.5f, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        target->setarcballmatrix(CTvx_Matrix());
        target->cleararcball();
        world.setarcballmoved(false);
        world.movearcball(c.button, c.dx, c.dy);
        EXPECT_TRUE(target->getarcball());
        EXPECT_TRUE(world.getarcballmoved());
        EXPECT_TRUE(matrix_near(target->getarcballmatrix(), c.want, 2e-6f));
    }
}

TEST_F(Arcball, NewestStepGoesOnTheLeft) {
    add_mesh(4.0f);  // radius 2
    SWarcballactionnode action;
    action.buttonmodes[0] = 0;  // left: turn about x
    action.buttonmodes[1] = 6;  // right: zoom
    world.setarcballaction(&action);
    world.setarcballtarget(target);
    world.setarcball(true);
    world.movearcball(kMouseLeft, 0, -250);   // a quarter turn about x
    world.movearcball(kMouseRight, 0, -250);  // then 2*250/500 = 1 along z
    // Zoom * turn: the zoom is not turned, which it would be the other way round.
    Mat16 want = kQuarterTurnX;
    want[11] = 1;
    EXPECT_TRUE(matrix_near(target->getarcballmatrix(), want, 1e-6f));
}

TEST_F(Arcball, PanScalesWithRadiusAndSpeed) {
    SWarcballactionnode action;
    action.buttonmodes[2] = 7;
    action.speeds[0] = 50.0f;
    action.speeds[1] = 300.0f;
    world.setarcballaction(&action);
    world.setarcballtarget(target);
    world.setarcball(true);
    SWmeshnode* mesh = add_mesh(10.0f);  // radius 5: one pixel is 1/100
    world.movearcball(kMouseMiddle, 100, 100);
    EXPECT_TRUE(matrix_near(target->getarcballmatrix(), tvxtest::translation16(-0.5f, 3, 0), 1e-6f));
    // Doubling every mesh's size doubles the step of the same drag.
    target->setarcballmatrix(CTvx_Matrix());
    meshes[0]->GetVerts()[1] = CTvx_Vector(1, 20, 0);
    mesh->CreateOriginalVerts(2);
    world.setradiusstale();
    world.movearcball(kMouseMiddle, 100, 100);
    EXPECT_TRUE(matrix_near(target->getarcballmatrix(), tvxtest::translation16(-1, 6, 0), 1e-6f));
}

TEST_F(Arcball, ModeTenLeavesTheIdentityStep) {
    SWarcballactionnode action;
    action.buttonmodes[0] = 10;
    world.setarcballaction(&action);
    world.setarcballtarget(target);
    world.setarcball(true);
    world.movearcball(kMouseLeft, 300, 300);
    EXPECT_TRUE(target->getarcball());
    EXPECT_TRUE(matrix_near(target->getarcballmatrix(), kIdentity16, 0.0f));
}

TEST_F(Arcball, DragsThatNeverReachTheTarget) {
    add_mesh(4.0f);
    struct Case {
        const char* label;
        bool on;
        bool with_target;
        SWmousebutton button;
        // Whether the trackball takes the drag (it too ignores button combinations).
        bool trackball_moves;
    };
    const Case cases[] = {
        {"Off", false, true, kMouseLeft, true},
        {"NoTarget", true, false, kMouseRight, true},
        {"TwoButtons", true, true, SWmousebutton(3), false},
        {"NoButton", true, true, kMouseNone, false},
        {"UnknownBit", true, true, SWmousebutton(8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A press starts the trackball's step afresh; the drag shows in it or not.
        trackball->DeviceButtonPressed(0, 0, kMouseLeft);
        world.setarcball(c.on);
        world.setarcballtarget(c.with_target ? target : nullptr);
        world.movearcball(c.button, 0, -250);
        EXPECT_FALSE(target->getarcball());
        EXPECT_TRUE(matrix_near(target->getarcballmatrix(), kIdentity16, 0.0f));
        EXPECT_FALSE(world.getarcballmoved());
        const bool stepped = !matrix_near(trackball->GetStep(), kIdentity16, 0.0f);
        EXPECT_EQ(stepped, c.trackball_moves);
    }
}

// ---- arcball settings ----

TEST_F(Arcball, OnlyMovableNodesBecomeTheTarget) {
    world.setarcballtarget(target);
    EXPECT_EQ(world.getarcballtarget(), target);
    SWmeshnode* mesh = add_mesh(1.0f);
    world.setarcballtarget(mesh);
    EXPECT_EQ(world.getarcballtarget(), mesh);

    auto* hotspot = new SWhotspot();
    hotspot->add(world.getrootnode());
    auto* selection = new SWnamedselection();
    selection->SWnode::add(world.getrootnode());
    SWnode* refused[] = {hotspot, selection, world.getrootnode(), nullptr};
    for (SWnode* n : refused) {
        world.setarcballtarget(target);
        world.setarcballtarget(n);
        EXPECT_EQ(world.getarcballtarget(), nullptr);
    }
}

TEST_F(Arcball, DestroyedTargetIsForgotten) {
    world.setarcballtarget(target);
    world.setarcball(true);
    target->removeall();
    delete target;
    target = nullptr;
    EXPECT_EQ(world.getarcballtarget(), nullptr);
    world.movearcball(kMouseLeft, 10, 10);  // no target: nothing to touch
    EXPECT_FALSE(world.getarcballmoved());
}

TEST_F(Arcball, ActionDefaultsAndRestore) {
    EXPECT_FALSE(world.getarcball());
    SWarcballactionnode* own = world.getarcballaction();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->buttonmodes[0], 3);
    EXPECT_EQ(own->buttonmodes[1], 6);
    EXPECT_EQ(own->buttonmodes[2], 7);
    for (float s : own->speeds) EXPECT_EQ(s, 100.0f);
    SWarcballactionnode bound;
    world.setarcballaction(&bound);
    EXPECT_EQ(world.getarcballaction(), &bound);
    world.setarcballaction(nullptr);
    EXPECT_EQ(world.getarcballaction(), own);
}

int g_calls = 0;
void count_call(void* data) { g_calls += *static_cast<int*>(data); }

TEST_F(Arcball, CallbackIsStoredWithItsData) {
    EXPECT_EQ(world.getarcballcallback(), nullptr);
    int step = 3;
    world.setarcballcallback(count_call, &step);
    ASSERT_EQ(world.getarcballcallback(), &count_call);
    EXPECT_EQ(world.getarcballcallbackdata(), &step);
    g_calls = 0;
    world.getarcballcallback()(world.getarcballcallbackdata());
    EXPECT_EQ(g_calls, 3);
}

// ---- mouse entry points ----

class Mouse : public Arcball {
protected:
    void SetUp() override {
        Arcball::SetUp();
        mouse = new CTvx_MouseDevice();
        world.getdevices()->add(mouse);
        // A device of another kind, which the mouse entry points pass over.
        other = new CTvx_Device();
        world.getdevices()->add(other);
        // Radius 250: one pixel pans by 1/2 in the default middle mode.
        add_mesh(500.0f);
        world.setarcballtarget(target);
        world.setarcball(true);
    }

    CTvx_MouseDevice* mouse = nullptr;
    CTvx_Device* other = nullptr;
    // The world only remembers which window the pointer moved in; it never looks inside here.
    char window_tag = 0;
    SWwindow* const window = reinterpret_cast<SWwindow*>(&window_tag);
};

TEST_F(Mouse, MoveWithoutButtonsOnlyFeedsTheDevices) {
    world.MouseMove(window, 12, -7, kMouseNone);
    EXPECT_EQ(mouse->x, 12);
    EXPECT_EQ(mouse->y, -7);
    EXPECT_EQ(mouse->buttons, 0);
    EXPECT_EQ(world.getlastmousewindow(), nullptr);
    EXPECT_EQ(world.getlastmousex(), 0);
    EXPECT_EQ(world.getlastmousey(), 0);
    EXPECT_FALSE(target->getarcball());
}

TEST_F(Mouse, DragsByLastMinusNewPosition) {
    SWarcballactionnode action;
    action.buttonmodes[0] = 7;  // left pans: (-dx/2, dy/2, 0) at radius 250
    world.setarcballaction(&action);
    world.MouseMove(window, 10, 20, kMouseLeft);  // from (0, 0): dx -10, dy -20: (5, -10, 0)
    EXPECT_EQ(world.getlastmousewindow(), window);
    EXPECT_EQ(world.getlastmousex(), 10);
    EXPECT_EQ(world.getlastmousey(), 20);
    world.MouseMove(window, 4, 30, kMouseLeft);  // dx 6, dy -10: (-3, -5, 0)
    EXPECT_TRUE(matrix_near(target->getarcballmatrix(), tvxtest::translation16(2, -15, 0), 1e-5f));
    EXPECT_EQ(mouse->x, 4);
    EXPECT_EQ(mouse->y, 30);
    EXPECT_EQ(mouse->buttons, kMouseLeft);
}

TEST_F(Mouse, ButtonCombinationsDragAsTheMiddleButton) {
    SWarcballactionnode action;
    action.buttonmodes[0] = 4;  // left: x only
    action.buttonmodes[1] = 5;  // right: y only
    action.buttonmodes[2] = 7;  // middle: both
    world.setarcballaction(&action);
    world.MouseMove(window, -2, -4, SWmousebutton(kMouseLeft | kMouseRight));  // dx 2, dy 4
    EXPECT_TRUE(matrix_near(target->getarcballmatrix(), tvxtest::translation16(-1, 2, 0), 1e-6f));
    EXPECT_EQ(mouse->buttons, 3);
    // The trackball hears the middle button too: its middle mode 7 pans likewise.
    EXPECT_TRUE(matrix_near(trackball->GetStep(), tvxtest::translation16(-1, 2, 0), 1e-6f));
}

TEST_F(Mouse, ReleaseClearsOnlyTheMaskedBits) {
    mouse->buttons = kMouseLeft | kMouseRight;
    world.MouseRelease(33, 44, kMouseLeft, kMouseLeft);
    EXPECT_EQ(mouse->x, 33);
    EXPECT_EQ(mouse->y, 44);
    EXPECT_EQ(mouse->buttons, kMouseRight);
    world.MouseRelease(1, 2, kMouseNone, SWmousebutton(7));
    EXPECT_EQ(mouse->x, 33);  // no button: nothing at all
    EXPECT_EQ(mouse->buttons, kMouseRight);
}

TEST_F(Mouse, ReleaseEndsTheTrackballDrag) {
    trackball->Play();
    trackball->SetTime(100.0f);
    trackball->SetTime(350.0f);  // 250 ms on the channel's own clock
    trackball->DeviceButtonPressed(50, 50, kMouseLeft);
    world.MouseMove(window, 50, 40, kMouseLeft);  // the sphere turns the trackball
    ASSERT_NE(trackball->GetSpinAngle(), 0.0f);
    world.MouseRelease(50, 40, kMouseNone, kMouseLeft);
    EXPECT_FALSE(trackball->IsSpinning());
    world.MouseRelease(50, 40, kMouseLeft, kMouseLeft);
    EXPECT_TRUE(trackball->IsSpinning());
    EXPECT_EQ(trackball->GetSpinStartTime(), 250.0f);
}

// ---- clicks ----

TEST_F(Mouse, ClicksAreQueuedForTheNextFrame) {
    world.mouseclick(kMouseNone, 3, 4);
    EXPECT_FALSE(world.getclickpending());
    EXPECT_EQ(world.getclickqueue()->getfirst(), nullptr);
    world.mouseclick(kMouseLeft, 5, -3);
    world.mouseclick(SWmousebutton(3), 7, 8);
    EXPECT_TRUE(world.getclickpending());
    TCheckHit* first = world.getclickqueue()->getfirst();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->taken);
    EXPECT_EQ(first->x, 5);
    EXPECT_EQ(first->y, -3);
    EXPECT_EQ(first->button, kMouseLeft);
    ASSERT_NE(first->getnext(), nullptr);
    EXPECT_EQ(first->getnext()->button, 3);
    // A press reports no drag: the arcball position stays.
    EXPECT_EQ(world.getlastmousex(), 0);
}

TEST(ClickQueue, HandsOutCopiesOnceEachInArrivalOrder) {
    TCheckHitList queue;
    EXPECT_EQ(queue.getnext(), nullptr);
    queue.push(1, 2, kMouseLeft);
    queue.push(-3, 4, kMouseMiddle);
    std::unique_ptr<TCheckHit> a(queue.getnext());
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.get(), queue.getfirst());
    EXPECT_FALSE(a->taken);
    EXPECT_EQ(a->x, 1);
    EXPECT_EQ(a->y, 2);
    EXPECT_EQ(a->button, kMouseLeft);
    EXPECT_TRUE(queue.getfirst()->taken);
    EXPECT_FALSE(queue.getfirst()->getnext()->taken);
    std::unique_ptr<TCheckHit> b(queue.getnext());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->x, -3);
    EXPECT_EQ(b->button, kMouseMiddle);
    EXPECT_EQ(queue.getnext(), nullptr);
    EXPECT_EQ(queue.getnumelements(), 2);
    queue.push(9, 9, kMouseRight);
    queue.removetaken();
    ASSERT_EQ(queue.getnumelements(), 1);
    EXPECT_EQ(queue.getfirst()->x, 9);
    EXPECT_FALSE(queue.getfirst()->taken);
}

TEST_F(Arcball, HitIsReadOnceAndApartFromTheEventEngines) {
    EXPECT_EQ(world.gethit(), nullptr);
    world.sethitnode(target);
    world.events().seteventhitnode(target);
    EXPECT_EQ(world.gethit(), target);
    EXPECT_EQ(world.gethit(), nullptr);
    EXPECT_EQ(world.events().geteventhitnode(), target);
}

}  // namespace

TEST_F(Mouse, DeletingTheLastMouseWindowForgetsIt) {
    SWwindow* shown = world.windows().newwindow(nullptr, false, 0);
    SWwindow* other = world.windows().newwindow(nullptr, false, 0);
    world.MouseMove(shown, 3, 4, kMouseLeft);
    ASSERT_EQ(world.getlastmousewindow(), shown);
    world.windows().deletewindow(other);
    EXPECT_EQ(world.getlastmousewindow(), shown);
    world.windows().deletewindow(shown);
    EXPECT_EQ(world.getlastmousewindow(), nullptr);
}
