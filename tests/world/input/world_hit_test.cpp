// The world's hit test through the engine object's own: pixels mapped to the view's square,
// hotspots on a mesh's texture before the mesh's twin, overlay records passed over; which nodes
// the click events make interactive; the queued-click drain of a drawing step; the generic click
// entry; the viewer's pointer entries; and the hover test's cursor.
#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionTrackball.h"
#include "render/device/View.h"
#include "scene/Layer.h"
#include "scene/materials/Material.h"
#include "scene/mesh/Mesh.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "scene/textures/TexCI32.h"
#include "support/AllocationCounter.h"
#include "support/fileformat/MathExpect.h"
#include "support/scene/MeshFixtures.h"
#include "support/world/RecordingHostWorld.h"
#include "support/render/RecordingWindowManager.h"
#include "support/TestNames.h"
#include "anim/input/Devices.h"
#include "world/input/HitHandler.h"
#include "world/nodes/Hotspot.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "world/ui/Window.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tvx::anim;
using tvxtest::HostCall;
using tvxtest::NameByLabel;
using tvxtest::RecordingHostWorld;
using tvxtest::RecordingWindowManager;
using tvxtest::WindowManagerSeam;
using tvxtest::window_record;

// A world with one 100 x 100 window looking through the default view: the eye at (0, 0, 1)
// looking down -z onto the view plane z = 0, which shows x and y from -0.5 to 0.5. So pixel
// (px, py) looks at the plane point (px / 100 - 0.5, 0.5 - py / 100).
//
// On that plane lies the one-triangle mesh "Panel", corners (-0.5, -0.5), (-0.5, 0.5),
// (0.5, -0.5) with texture coordinates (0, 0), (0, 1), (1, 0): at a plane point (x, y) inside it
// u = x + 0.5 and v = y + 0.5, that is u = px / 100 and v = 1 - py / 100. It covers the pixels
// with px + (100 - py) < 100, the lower left half. Its material carries the texture "Wall"; its
// twin is the movable "Panel" under the root.
struct HitScene {
    WindowManagerSeam seam;
    RecordingHostWorld world;
    Tvx_XWindow record = window_record(100, 100);
    SWwindow* window = nullptr;
    CTvx_TexCI32* wall = nullptr;
    CTvx_TexCI32* other_texture = nullptr;
    CTvx_Material* material = nullptr;
    CTvx_Mesh* panel = nullptr;
    SWmovable* panel_node = nullptr;

    HitScene() {
        const uint32_t texels[4] = {1, 2, 3, 4};
        wall = new CTvx_TexCI32("Wall", 2, 2, texels);
        other_texture = new CTvx_TexCI32("Floor", 2, 2, texels);
        world.getobj()->AddTexture(wall);
        world.getobj()->AddTexture(other_texture);
        material = new CTvx_Material();
        material->SetTexture(wall);
        // The renderer makes an attached texture the active one before it draws, and clicks come
        // after a drawn frame.
        material->InitOnNeed();
        world.getobj()->AddMaterial(material);
        panel = add_mesh(material);
        panel_node = twin_of(panel, "Panel");
        window = world.windows().newwindow(&record, false, 1);
        world.windows().resizewindow(window, 0, 0, true);
    }

    CTvx_Mesh* add_mesh(CTvx_Material* m) {
        const std::vector<CTvx_Vector> corners = {{-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}};
        const std::vector<CTvx_Vector2D> uvs = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}};
        CTvx_Mesh* mesh = tvxtest::make_mesh(corners, uvs, {{{0, 1, 2}, {0, 1, 2}, m, 7}}).release();
        world.getobj()->AddNode(mesh);
        return mesh;
    }

    SWmovable* twin_of(CTvx_Node* engine, const char* name, SWnode* parent = nullptr) {
        auto* node = new SWmovable();
        node->setname(name);
        node->setmesh(engine);
        node->add(parent ? parent : world.getrootnode());
        return node;
    }

    SWhotspot* hotspot(CTvx_Texture* texture, float u, float v, float w, float h, SWnode* parent = nullptr) {
        auto* spot = new SWhotspot();
        spot->settex(texture);
        spot->setrect(u, v, w, h);
        spot->SWnode::add(parent ? parent : world.getrootnode());
        return spot;
    }

    RecordingWindowManager* manager() const { return static_cast<RecordingWindowManager*>(window->getwindowsmanager()); }
};

// ---- the hit test over a textured mesh and hotspots ----

enum class Setup {
    SpotOnWall,           // hotspot A on "Wall" at (0.1, 0.3), 0.2 by 0.2
    SpotOnOtherTexture,   // the same rectangle on "Floor"
    SpotUnderThePanel,    // the same rectangle on "Wall", but a child of the panel's twin
    TwoSpotsSecondHolds,  // A at (0.5, 0.5) misses, B at (0.1, 0.3) holds the point
    TwoSpotsBothHold,     // A and B both at (0.1, 0.3)
    MaterialWithoutTexture,  // the material loses its texture; a hotspot without one stands by
    PanelWithoutTwin,        // the twin is taken out of the scene graph
};

enum class Found { None, Panel, SpotA, SpotB };

struct HitCase {
    const char* label;
    Setup setup;
    short px, py;
    Found found;
};

void PrintTo(const HitCase& c, std::ostream* out) { *out << c.label; }

class WorldHit : public testing::TestWithParam<HitCase> {};

TEST_P(WorldHit, FindsTheHotspotBeforeTheMeshTwin) {
    const HitCase& c = GetParam();
    HitScene s;
    SWnode* a = nullptr;
    SWnode* b = nullptr;
    switch (c.setup) {
        case Setup::SpotOnWall: a = s.hotspot(s.wall, 0.1f, 0.3f, 0.2f, 0.2f); break;
        case Setup::SpotOnOtherTexture: a = s.hotspot(s.other_texture, 0.1f, 0.3f, 0.2f, 0.2f); break;
        case Setup::SpotUnderThePanel: a = s.hotspot(s.wall, 0.1f, 0.3f, 0.2f, 0.2f, s.panel_node); break;
        case Setup::TwoSpotsSecondHolds:
            a = s.hotspot(s.wall, 0.5f, 0.5f, 0.2f, 0.2f);
            b = s.hotspot(s.wall, 0.1f, 0.3f, 0.2f, 0.2f);
            break;
        case Setup::TwoSpotsBothHold:
            a = s.hotspot(s.wall, 0.1f, 0.3f, 0.2f, 0.2f);
            b = s.hotspot(s.wall, 0.1f, 0.3f, 0.2f, 0.2f);
            break;
        case Setup::MaterialWithoutTexture:
            s.material->SetTexture(nullptr);
            s.material->InitOnNeed();
            a = s.hotspot(nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
            break;
        case Setup::PanelWithoutTwin:
            s.panel_node->removeall();
            delete s.panel_node;
            s.panel_node = nullptr;
            break;
    }
    const SWnode* expected = nullptr;
    switch (c.found) {
        case Found::None: break;
        case Found::Panel: expected = s.panel_node; break;
        case Found::SpotA: expected = a; break;
        case Found::SpotB: expected = b; break;
    }
    EXPECT_EQ(s.world.testhit(s.window, c.px, c.py), expected);
}

// Pixel (20, 60) has u = 0.2, v = 0.4: inside (0.1 .. 0.3) x (0.3 .. 0.5). Pixel (40, 60) has
// u = 0.4, v = 0.4: on the panel, outside that rectangle. Pixel (80, 20) lies off the triangle.
const HitCase kHitCases[] = {
    {"HotspotUnderThePoint", Setup::SpotOnWall, 20, 60, Found::SpotA},
    {"BesideTheHotspotTheMeshTwin", Setup::SpotOnWall, 40, 60, Found::Panel},
    {"OffTheMeshNothing", Setup::SpotOnWall, 80, 20, Found::None},
    {"HotspotOnAnotherTexture", Setup::SpotOnOtherTexture, 20, 60, Found::Panel},
    {"HotspotNotADirectChildOfTheRoot", Setup::SpotUnderThePanel, 20, 60, Found::Panel},
    {"SecondHotspotHoldsThePoint", Setup::TwoSpotsSecondHolds, 20, 60, Found::SpotB},
    {"FirstOfTwoHoldingHotspots", Setup::TwoSpotsBothHold, 20, 60, Found::SpotA},
    {"NoTextureNoHotspot", Setup::MaterialWithoutTexture, 20, 60, Found::Panel},
    {"MeshWithoutTwin", Setup::PanelWithoutTwin, 40, 60, Found::None},
};
INSTANTIATE_TEST_SUITE_P(Cases, WorldHit, testing::ValuesIn(kHitCases), NameByLabel());

TEST(WorldHit, HiddenMeshIsNotHitAndNoWindowHitsNothing) {
    HitScene s;
    s.panel->SetHiddenFlag(true, true);
    EXPECT_EQ(s.world.testhit(s.window, 40, 60), nullptr);
    s.panel->SetHiddenFlag(false, true);
    EXPECT_EQ(s.world.testhit(s.window, 40, 60), s.panel_node);
    EXPECT_EQ(s.world.testhit(nullptr, 40, 60), nullptr);
}

// ---- the pixel mapping ----

// An engine node that records what the hit test asks of it and hits nothing.
class ProbeNode : public CTvx_Node {
public:
    CTvx_NodeHit HitTest(const CTvx_Matrix& m, float x, float y, float front) override {
        ++asked;
        matrix = m;
        this->x = x;
        this->y = y;
        this->front = front;
        return CTvx_NodeHit{};
    }
    int asked = 0;
    CTvx_Matrix matrix;
    float x = 0, y = 0, front = 1;
};

// A world whose only engine node is a probe, with one window of the size (resized to it unless
// told not to).
struct ProbeWorld {
    WindowManagerSeam seam;
    RecordingHostWorld world;
    ProbeNode* probe = new ProbeNode();
    Tvx_XWindow record;
    SWwindow* window = nullptr;

    ProbeWorld(int32_t width, int32_t height, int32_t flags = 1, bool resize = true)
        : record(window_record(width, height)) {
        world.getobj()->AddNode(probe);
        window = world.windows().newwindow(&record, false, flags);
        if (resize) world.windows().resizewindow(window, 0, 0, true);
    }
};

struct MapCase {
    const char* label;
    int32_t width, height;
    short px, py;
    float x, y;  // expected, worked out from 2 px / width - 1 and 1 - 2 py / height
};

void PrintTo(const MapCase& c, std::ostream* out) { *out << c.label; }

class WorldHitMapping : public testing::TestWithParam<MapCase> {};

TEST_P(WorldHitMapping, PixelsGoToTheViewsSquare) {
    const MapCase& c = GetParam();
    ProbeWorld p(c.width, c.height);
    EXPECT_EQ(p.world.testhit(p.window, c.px, c.py), nullptr);
    ASSERT_EQ(p.probe->asked, 1);
    EXPECT_FLOAT_EQ(p.probe->x, c.x);
    EXPECT_FLOAT_EQ(p.probe->y, c.y);
}

const MapCase kMapCases[] = {
    {"TopLeftCorner", 100, 100, 0, 0, -1.0f, 1.0f},
    {"BottomRightCorner", 100, 100, 100, 100, 1.0f, -1.0f},
    {"CentreOfAnEvenWindow", 100, 100, 50, 50, 0.0f, 0.0f},
    {"WideWindow", 200, 100, 50, 75, -0.5f, -0.5f},
    {"OddSizes", 64, 48, 48, 12, 0.5f, 0.5f},
    {"LeftOfTheWindow", 100, 100, -10, 0, -1.2f, 1.0f},
    {"BelowTheWindow", 100, 100, 0, 150, -1.0f, -2.0f},
};
INSTANTIATE_TEST_SUITE_P(Cases, WorldHitMapping, testing::ValuesIn(kMapCases), NameByLabel());

TEST(WorldHitMapping, TheViewMatrixAndTheDevicesNearDistanceAreHandedOn) {
    ProbeWorld p(100, 100);
    // The device takes its near distance from the view when it builds its projection: the default
    // view's near plane at 0.15 and far plane at 50 give -0.15 / 50.
    static_cast<RecordingWindowManager*>(p.window->getwindowsmanager())->device().CreateMatrix();
    p.world.testhit(p.window, 10, 10);
    ASSERT_EQ(p.probe->asked, 1);
    EXPECT_FLOAT_EQ(p.probe->front, -0.003f);
    EXPECT_TRUE(tvxtest::matrix_near(p.probe->matrix, p.window->getview()->CreateMatrix(), 0.0f));
}

// Windows that cannot be hit-tested answer none without asking the scene.
TEST(WorldHitMapping, UnsizedOrManagerlessWindowsAnswerNone) {
    struct Case {
        const char* label;
        int32_t width, height, flags;
        bool resize;
    };
    const Case cases[] = {
        {"never resized", 100, 100, 1, false},
        {"zero width", 0, 100, 1, true},
        {"negative height", 100, -5, 1, true},
        {"no window manager", 100, 100, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProbeWorld p(c.width, c.height, c.flags, c.resize);
        EXPECT_EQ(p.world.testhit(p.window, 0, 0), nullptr);
        EXPECT_EQ(p.probe->asked, 0);
    }
}

// ---- the hit handler's records ----

TEST(HitHandler, TakesOnlySceneRecordsThatNameAnEngineNode) {
    HitScene s;
    CTvx_NodeHit scene_hit;
    scene_hit.hit = true;
    scene_hit.mesh = s.panel;
    scene_hit.material = s.material;
    CTvx_NodeHit overlay_like = scene_hit;
    overlay_like.mesh = nullptr;
    CTvxItemHit item;
    struct Case {
        const char* label;
        int32_t message, param;
        void* data;
        int32_t answer;
        SWnode* node;
    };
    const Case cases[] = {
        {"overlay record", tvx::kMsgHitResult, 1, &item, 0, nullptr},
        {"scene record without engine node", tvx::kMsgHitResult, 0, &overlay_like, 0, nullptr},
        {"no record", tvx::kMsgHitResult, 0, nullptr, 0, nullptr},
        {"another message", tvx::kMsgLoaded, 0, &scene_hit, 0, nullptr},
        {"scene record", tvx::kMsgHitResult, 0, &scene_hit, 1, s.panel_node},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CTvx_HitHandler handler(&s.world);
        EXPECT_EQ(handler.MessageHandler(c.message, c.param, c.data, s.world.getobj()), c.answer);
        EXPECT_EQ(handler.getnode(), c.node);
    }
}

TEST(HitHandler, EachTakenRecordReplacesTheNodeBefore) {
    HitScene s;
    CTvx_Mesh* loose = s.add_mesh(s.material);  // no twin
    CTvx_NodeHit first;
    first.hit = true;
    first.mesh = s.panel;
    CTvx_NodeHit second = first;
    second.mesh = loose;
    CTvx_HitHandler handler(&s.world);
    ASSERT_EQ(handler.MessageHandler(tvx::kMsgHitResult, 0, &first, nullptr), 1);
    ASSERT_EQ(handler.getnode(), s.panel_node);
    EXPECT_EQ(handler.MessageHandler(tvx::kMsgHitResult, 0, &second, nullptr), 1);
    EXPECT_EQ(handler.getnode(), nullptr) << "a record without a twin still replaces the node";
    // An overlay record afterwards leaves the node alone.
    CTvxItemHit item;
    ASSERT_EQ(handler.MessageHandler(tvx::kMsgHitResult, 0, &first, nullptr), 1);
    EXPECT_EQ(handler.MessageHandler(tvx::kMsgHitResult, 1, &item, nullptr), 0);
    EXPECT_EQ(handler.getnode(), s.panel_node);
}

TEST(HitHandler, TheFirstTwinFromTheRootInPreOrderIsFound) {
    // The search runs from the root in pre-order: a twin of the same engine node inside a later
    // child's subtree is found only once the earlier twin is gone.
    HitScene s;
    SWmovable* holder = s.twin_of(nullptr, "Holder");
    SWmovable* deep = s.twin_of(s.panel, "Deep", holder);
    CTvx_NodeHit hit;
    hit.hit = true;
    hit.mesh = s.panel;
    CTvx_HitHandler handler(&s.world);
    handler.MessageHandler(tvx::kMsgHitResult, 0, &hit, nullptr);
    EXPECT_EQ(handler.getnode(), s.panel_node);
    s.panel_node->removeall();
    delete s.panel_node;
    handler.MessageHandler(tvx::kMsgHitResult, 0, &hit, nullptr);
    EXPECT_EQ(handler.getnode(), deep);
}

// ---- interactivity ----

struct EventSpec {
    int32_t kind;
    bool enabled;
    // Names of the hit-target list; `list` false: no list at all.
    bool list;
    std::vector<const char*> targets;
};

struct InteractiveCase {
    const char* label;
    std::vector<EventSpec> events;
    int32_t mask;
    bool interactive;
};

void PrintTo(const InteractiveCase& c, std::ostream* out) { *out << c.label; }

class WorldInteractive : public testing::TestWithParam<InteractiveCase> {};

// The node asked about is "Panel"; the scene also holds "Other" and "panel", so that lists can
// name them.
TEST_P(WorldInteractive, EnabledClickEventsOfTheButtonsDecide) {
    const InteractiveCase& c = GetParam();
    HitScene s;
    s.twin_of(nullptr, "Other");
    s.twin_of(nullptr, "panel");
    for (const EventSpec& spec : c.events) {
        SWevent* e = s.world.events().addevent(spec.kind);
        e->setstatus(spec.enabled);
        if (spec.list) {
            // A list is made by its first name; an empty one by taking that name out again.
            e->addhittarget("Other");
            SWlist* list = e->gethittargets();
            ASSERT_NE(list, nullptr);
            list->remove(list->getfirst());
            for (const char* name : spec.targets) e->addhittarget(name);
            ASSERT_EQ(e->gethittargets()->getnumelements(), int32_t(spec.targets.size()));
        }
    }
    EXPECT_EQ(s.world.isinteractive(s.panel_node, SWmousebutton(c.mask)), c.interactive);
}

const InteractiveCase kInteractiveCases[] = {
    {"NoEvents", {}, 15, false},
    {"LeftEventLeftMask", {{5, true, false, {}}}, 2, true},
    {"LeftEventRightMask", {{5, true, false, {}}}, 1, false},
    {"LeftEventMiddleMask", {{5, true, false, {}}}, 4, false},
    {"RightEventRightMask", {{6, true, false, {}}}, 1, true},
    {"RightEventLeftMask", {{6, true, false, {}}}, 2, false},
    {"MiddleEventMiddleMask", {{7, true, false, {}}}, 4, true},
    {"MiddleEventLeftMask", {{7, true, false, {}}}, 2, false},
    {"AnyButtonMask", {{7, true, false, {}}}, 15, true},
    {"DisabledLeftEvent", {{5, false, false, {}}}, 15, false},
    {"EmptyList", {{5, true, true, {}}}, 15, false},
    {"EmptyListDoesNotEndTheSearch", {{5, true, true, {}}, {5, true, false, {}}}, 2, true},
    {"ListNamingTheNode", {{5, true, true, {"Other", "Panel"}}}, 2, true},
    {"ListNamingOthers", {{5, true, true, {"Other"}}}, 2, false},
    {"NamesCompareWithCase", {{5, true, true, {"panel"}}}, 2, false},
    {"ListOfOthersThenAnOpenRightEvent", {{5, true, true, {"Other"}}, {6, true, false, {}}}, 3, true},
    {"OpenRightEventOutsideTheMask", {{5, true, true, {"Other"}}, {6, true, false, {}}}, 2, false},
    {"OtherKindsNeverCount", {{0, true, false, {}}, {15, true, false, {}}, {16, true, false, {}}}, 15, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, WorldInteractive, testing::ValuesIn(kInteractiveCases), NameByLabel());

TEST(WorldInteractive, NoNodeOrANamelessNode) {
    HitScene s;
    SWevent* open = s.world.events().addevent(5);
    open->setstatus(true);
    EXPECT_FALSE(s.world.isinteractive(nullptr, SWmousebutton(15)));
    SWmovable* nameless = s.twin_of(nullptr, nullptr);
    EXPECT_TRUE(s.world.isinteractive(nameless, kMouseLeft)) << "an event without a list takes any node";
    open->addhittarget("Panel");
    EXPECT_FALSE(s.world.isinteractive(nameless, kMouseLeft)) << "a list never names a nameless node";
    EXPECT_TRUE(s.world.isinteractive(s.panel_node, kMouseLeft));
}

// ---- the queued clicks of a drawing step ----

std::vector<HostCall> notifications(const RecordingHostWorld& world) {
    std::vector<HostCall> out;
    for (const HostCall& c : world.calls())
        if (c.op == "NotifyObjectHit") out.push_back(c);
    return out;
}

TEST(WorldClicks, QueuedClicksAreTakenOneAtATimeInArrivalOrder) {
    HitScene s;
    SWhotspot* spot = s.hotspot(s.wall, 0.1f, 0.3f, 0.2f, 0.2f);
    s.world.mouseclick(kMouseLeft, 20, 60);   // the hotspot
    s.world.mouseclick(kMouseRight, 80, 20);  // nothing
    s.world.mouseclick(kMouseMiddle, 40, 60); // the panel

    s.world.takequeuedclick(s.window);
    EXPECT_EQ(s.world.events().geteventhitnode(), spot);
    EXPECT_EQ(s.world.events().gethitbutton(), kMouseLeft);
    EXPECT_EQ(s.world.getclickqueue()->getnumelements(), 2);
    ASSERT_EQ(notifications(s.world).size(), 1u);
    EXPECT_EQ(notifications(s.world)[0].objects, std::vector<const void*>{spot});
    EXPECT_EQ(notifications(s.world)[0].numbers, std::vector<int64_t>{kMouseLeft});

    s.world.takequeuedclick(s.window);
    EXPECT_EQ(s.world.events().geteventhitnode(), spot) << "a miss leaves the last hit node";
    EXPECT_EQ(s.world.events().gethitbutton(), kMouseRight) << "a miss still records its button";
    EXPECT_EQ(s.world.getclickqueue()->getnumelements(), 1);
    EXPECT_EQ(notifications(s.world).size(), 1u);

    s.world.takequeuedclick(s.window);
    EXPECT_EQ(s.world.events().geteventhitnode(), s.panel_node);
    EXPECT_EQ(s.world.events().gethitbutton(), kMouseMiddle);
    EXPECT_EQ(s.world.getclickqueue()->getnumelements(), 0);
    ASSERT_EQ(notifications(s.world).size(), 2u);
    EXPECT_EQ(notifications(s.world)[1].objects, std::vector<const void*>{s.panel_node});
    EXPECT_TRUE(s.world.getclickpending()) << "only a drain that finds nothing clears it";

    s.world.takequeuedclick(s.window);
    EXPECT_FALSE(s.world.getclickpending());
    EXPECT_EQ(s.world.events().gethitbutton(), kMouseMiddle);
    // The two last-hit fields: gethit reads and clears its own, the event engine's stays.
    EXPECT_EQ(s.world.gethit(), s.panel_node);
    EXPECT_EQ(s.world.gethit(), nullptr);
    EXPECT_EQ(s.world.events().geteventhitnode(), s.panel_node);
}

TEST(WorldClicks, EachWindowTakesOneClickInItsOwnView) {
    HitScene s;
    // A second window twice as wide: pixel (80, 60) there is the plane point (-0.1, -0.1), on the
    // panel; in the first window (80, 60) lies off it.
    Tvx_XWindow wide = window_record(200, 100);
    SWwindow* second = s.world.windows().newwindow(&wide, false, 1);
    s.world.windows().resizewindow(second, 0, 0, true);
    s.world.mouseclick(kMouseLeft, 40, 60);
    s.world.mouseclick(kMouseRight, 80, 60);
    s.world.takequeuedclick(s.window);
    s.world.takequeuedclick(second);
    EXPECT_EQ(s.world.events().gethitbutton(), kMouseRight);
    EXPECT_EQ(s.world.getclickqueue()->getnumelements(), 0);
    ASSERT_EQ(notifications(s.world).size(), 2u);
    EXPECT_EQ(notifications(s.world)[0].objects, std::vector<const void*>{s.panel_node});
    EXPECT_EQ(notifications(s.world)[1].objects, std::vector<const void*>{s.panel_node});
    EXPECT_EQ(notifications(s.world)[1].numbers, std::vector<int64_t>{kMouseRight});
}

TEST(WorldClicks, NothingIsTakenWithoutEngineObjectOrPendingFlag) {
    HitScene s;
    s.world.mouseclick(kMouseLeft, 40, 60);
    s.window->setobject(nullptr);
    s.world.takequeuedclick(s.window);
    s.window->setobject(s.world.getobj());
    s.world.setclickpending(false);
    s.world.takequeuedclick(s.window);
    EXPECT_EQ(s.world.getclickqueue()->getnumelements(), 1);
    EXPECT_EQ(s.world.events().gethitbutton(), 0);
    EXPECT_EQ(s.world.events().geteventhitnode(), nullptr);
    EXPECT_TRUE(notifications(s.world).empty());
}

// ---- the generic click entry ----

struct ClickCase {
    const char* label;
    int32_t button, changed;
    bool queued;
    bool trackball_pressed;
    uint16_t device_buttons;  // of a device holding the right button (1) before
    bool moves_last_position;
};

void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.label; }

class WorldMouseClick : public testing::TestWithParam<ClickCase> {};

TEST_P(WorldMouseClick, QueuesPressesOfTheChangedButtonOnly) {
    const ClickCase& c = GetParam();
    HitScene s;
    auto* trackball = new CTvx_MotionTrackball();
    s.world.getmotionchannels()->add(trackball);
    auto* mouse = new CTvx_MouseDevice();
    mouse->buttons = 1;
    s.world.getdevices()->add(mouse);

    s.world.MouseClick(17, 23, SWmousebutton(c.button), SWmousebutton(c.changed));

    EXPECT_EQ(s.world.getclickpending(), c.queued);
    if (c.queued) {
        ASSERT_EQ(s.world.getclickqueue()->getnumelements(), 1);
        const TCheckHit* click = s.world.getclickqueue()->getfirst();
        EXPECT_EQ(click->x, 17);
        EXPECT_EQ(click->y, 23);
        EXPECT_EQ(click->button, c.button);
        EXPECT_FALSE(click->taken);
    } else {
        EXPECT_EQ(s.world.getclickqueue()->getnumelements(), 0);
    }
    EXPECT_EQ(trackball->GetPressX(), c.trackball_pressed ? 17 : 0);
    EXPECT_EQ(trackball->GetPressY(), c.trackball_pressed ? 23 : 0);
    EXPECT_EQ(mouse->buttons, c.device_buttons);
    EXPECT_EQ(mouse->x, c.moves_last_position ? 17 : 0);
    EXPECT_EQ(s.world.getlastmousex(), c.moves_last_position ? 17 : 0);
    EXPECT_EQ(s.world.getlastmousey(), c.moves_last_position ? 23 : 0);
}

const ClickCase kClickCases[] = {
    {"LeftPress", 2, 2, true, true, 3, true},
    {"RightPress", 1, 1, true, false, 1, true},
    {"MiddlePress", 4, 4, true, false, 5, true},
    {"RightChangesWhileLeftIsTheButton", 2, 1, false, false, 1, true},
    {"TwoButtonsAtOnce", 3, 3, true, false, 3, true},
    {"NothingChanged", 2, 0, false, false, 1, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, WorldMouseClick, testing::ValuesIn(kClickCases), NameByLabel());

// ---- the viewer's pointer entries ----

// A scene whose left-click event takes any node, with a trackball channel and a mouse device
// that holds the right button before every case.
struct PointerScene : HitScene {
    CTvx_MotionTrackball* trackball = new CTvx_MotionTrackball();
    CTvx_MouseDevice* mouse = new CTvx_MouseDevice();
    PointerScene() {
        world.events().addevent(5)->setstatus(true);
        world.getmotionchannels()->add(trackball);
        mouse->buttons = kMouseRight;
        world.getdevices()->add(mouse);
    }
    // The queued clicks, (button, x, y) in queue order.
    std::vector<std::vector<int32_t>> clicks() {
        std::vector<std::vector<int32_t>> out;
        for (TCheckHit* c = world.getclickqueue()->getfirst(); c; c = c->getnext()) out.push_back({c->button, c->x, c->y});
        return out;
    }
};

// Pixels of the 100 x 100 window: (40, 60) shows the panel, (80, 20) nothing.
constexpr int32_t kPanelX = 40, kPanelY = 60, kNothingX = 80, kNothingY = 20;

TEST(WorldPointer, APressQueuesClicksForANodeThatReactsAndStartsTheTrackballOnALeftPressAlone) {
    struct Case {
        const char* label;
        int32_t x, y, pressed, held;
        bool kept;
        std::vector<int32_t> clicked;  // the buttons queued, in order, at (x, y)
        bool trackball;
    };
    const Case cases[] = {
        {"LeftOnTheNode", kPanelX, kPanelY, 2, 2, true, {2}, true},
        {"RightWithoutARightEvent", kPanelX, kPanelY, 1, 1, false, {}, false},
        {"LeftAndRightAtOnceLeftFirst", kPanelX, kPanelY, 3, 3, true, {2, 1}, false},
        {"LeftWhileRightIsHeld", kPanelX, kPanelY, 2, 3, true, {2}, true},
        {"AllThreeLeftRightMiddle", kPanelX, kPanelY, 7, 7, true, {2, 1, 4}, false},
        {"LeftOnNothing", kNothingX, kNothingY, 2, 2, false, {}, true},
        // 65536 further would wrap onto the panel's pixel.
        {"FarBeyondTheWindow", 65536 + kPanelX, 65536 + kPanelY, 2, 2, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PointerScene s;
        SWnode* node = s.world.pointerpress(s.window, c.x, c.y, SWmousebutton(c.pressed), SWmousebutton(c.held));
        EXPECT_EQ(node, c.kept ? static_cast<SWnode*>(s.panel_node) : nullptr);
        std::vector<std::vector<int32_t>> queued;
        for (int32_t b : c.clicked) queued.push_back({b, c.x, c.y});
        EXPECT_EQ(s.clicks(), queued);
        EXPECT_EQ(s.world.getclickpending(), !c.clicked.empty());
        EXPECT_EQ(s.trackball->GetPressX(), c.trackball ? c.x : 0);
        EXPECT_EQ(s.mouse->x, c.x);
        EXPECT_EQ(s.mouse->y, c.y);
        EXPECT_EQ(s.mouse->buttons, c.held);
    }
}

TEST(WorldPointer, WithoutAWindowAPressFindsNothingButStillReachesTheTrackballAndTheDevices) {
    PointerScene s;
    EXPECT_EQ(s.world.pointerpress(nullptr, kPanelX, kPanelY, kMouseLeft, kMouseLeft), nullptr);
    EXPECT_EQ(s.world.getclickqueue()->getfirst(), nullptr);
    EXPECT_EQ(s.trackball->GetPressX(), kPanelX);
    EXPECT_EQ(s.mouse->buttons, kMouseLeft);
}

// The default arcball action turns the target for the left button, pushes it along z for the
// right one and pans it for the middle one, so the target's pending step shows which dragged. A
// mesh node 500 units tall gives the drag steps a radius to scale by.
TEST(WorldPointer, AMoveWithButtonsDragsWithLeftThenRightThenMiddle) {
    enum class Step { None, Rotation, AlongZ, InPlane };
    struct Case {
        const char* label;
        int32_t buttons, held;
        Step step;
        bool dragged;  // the window became the last mouse window
    };
    const Case cases[] = {
        {"NoButton", 0, 0, Step::None, false},
        {"Left", 2, 2, Step::Rotation, true},
        {"LeftAndRight", 3, 3, Step::Rotation, true},
        {"RightAndMiddle", 5, 5, Step::AlongZ, true},
        {"Middle", 4, 4, Step::InPlane, true},
        // The event's own mask, not the held buttons, picks the button.
        {"MiddleWhileLeftIsHeld", 4, 6, Step::InPlane, true},
        {"NoneOfTheThree", 8, 8, Step::None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PointerScene s;
        auto* tall = new CTvx_MovableMesh();
        const CTvx_Vector verts[2] = {{0.0f, 0.0f, 0.0f}, {1.0f, 500.0f, 0.0f}};
        tall->SetVertices(verts, 2);
        s.world.getobj()->AddNode(tall);
        auto* tall_node = new SWmeshnode();
        tall_node->setmesh(tall);
        tall_node->add(s.world.getrootnode());
        ASSERT_GT(s.world.getradius(), 0.0f);
        s.world.setarcball(true);
        s.world.setarcballtarget(s.panel_node);
        s.world.pointermove(s.window, 20, 40, 10.0f, -10.0f, SWmousebutton(c.buttons), SWmousebutton(c.held));
        EXPECT_EQ(s.world.getlastmousewindow(), c.dragged ? s.window : nullptr);
        EXPECT_EQ(s.world.getarcballmoved(), c.step != Step::None);
        const CTvx_Matrix& m = s.panel_node->getarcballmatrix();
        EXPECT_EQ(m(0, 0) != 1.0f || m(1, 1) != 1.0f, c.step == Step::Rotation);
        EXPECT_EQ(m(2, 3) != 0.0f, c.step == Step::AlongZ);
        EXPECT_EQ(m(0, 3) != 0.0f || m(1, 3) != 0.0f, c.step == Step::InPlane);
        EXPECT_EQ(s.mouse->x, 20);
        EXPECT_EQ(s.mouse->y, 40);
        EXPECT_EQ(s.mouse->buttons, c.held);
    }
}

// A trackball that hears a release after a drag spins on: that is how a release shows.
TEST(WorldPointer, AReleaseEndsTheTrackballDragOnlyForTheLeftButtonOfADragItStarted) {
    struct Case {
        const char* label;
        int32_t x, y, released, held;
        bool drag;  // the drag was the trackball's
        bool spins;
        bool reacts;  // the node under the release reacts to the released buttons
    };
    const Case cases[] = {
        {"LeftOfTheDrag", kPanelX, kPanelY, 2, 0, true, true, true},
        {"LeftOfADragItDidNotStart", kPanelX, kPanelY, 2, 0, false, false, true},
        {"RightOfTheDrag", kPanelX, kPanelY, 1, 2, true, false, false},
        {"LeftAndRightOfTheDrag", kPanelX, kPanelY, 3, 0, true, true, true},
        {"LeftOverNothing", kNothingX, kNothingY, 2, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PointerScene s;
        s.trackball->Play();
        s.trackball->SetTime(100.0f);
        s.trackball->SetTime(350.0f);
        s.trackball->DeviceButtonPressed(50, 50, kMouseLeft);
        s.world.pointermove(s.window, 50, 40, 0.0f, 10.0f, kMouseLeft, kMouseLeft);
        ASSERT_FALSE(s.trackball->IsSpinning());
        SWnode* node =
            s.world.pointerrelease(s.window, c.x, c.y, SWmousebutton(c.released), SWmousebutton(c.held), c.drag);
        EXPECT_EQ(s.trackball->IsSpinning(), c.spins);
        EXPECT_EQ(node, c.reacts ? static_cast<SWnode*>(s.panel_node) : nullptr);
        EXPECT_EQ(s.world.getclickqueue()->getfirst(), nullptr) << "a release queues nothing";
        EXPECT_EQ(s.mouse->x, c.x);
        EXPECT_EQ(s.mouse->buttons, c.held);
    }
}

// The press's own test decides what is queued; the drawn frame's test of the queued click sets
// the hit node, once.
TEST(WorldPointer, AClickQueuedByAPressIsHitOnceByTheNextDrawingStep) {
    PointerScene s;
    ASSERT_EQ(s.world.pointerpress(s.window, kPanelX, kPanelY, kMouseLeft, kMouseLeft), s.panel_node);
    s.world.takequeuedclick(s.window);
    s.world.takequeuedclick(s.window);
    ASSERT_EQ(notifications(s.world).size(), 1u);
    EXPECT_EQ(notifications(s.world)[0].objects, std::vector<const void*>{s.panel_node});
    EXPECT_EQ(s.world.events().geteventhitnode(), s.panel_node);
    EXPECT_EQ(s.world.events().gethitbutton(), kMouseLeft);
    EXPECT_EQ(s.world.gethit(), s.panel_node);
    EXPECT_EQ(s.world.gethit(), nullptr);
    EXPECT_FALSE(s.world.getclickpending());
}

// ---- the hover test's cursor ----

std::vector<int64_t> cursor_calls(const RecordingHostWorld& world) {
    std::vector<int64_t> out;
    for (const HostCall& c : world.calls())
        if (c.op == "SetInteractiveCursor") out.push_back(c.numbers.at(0));
    return out;
}

TEST(WorldHover, TheCursorFollowsTheInteractivityOfTheNodeUnderThePointer) {
    struct Case {
        const char* label;
        int32_t x, y;
        bool open_left_event;
        int64_t cursor;
    };
    const Case cases[] = {
        {"interactive node", 40, 60, true, 1},
        {"node without events", 40, 60, false, 0},
        {"nothing under the pointer", 80, 20, true, 0},
        {"position kept to 16 bits", 65536 + 40, 60, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HitScene s;
        if (c.open_left_event) s.world.events().addevent(5)->setstatus(true);
        s.world.sethoverposition(c.x, c.y);
        s.world.hovertest();
        EXPECT_EQ(cursor_calls(s.world), std::vector<int64_t>{c.cursor});
    }
}

TEST(WorldHover, AnyButtonCountsAndNoWindowDoesNothing) {
    HitScene s;
    s.world.events().addevent(7)->setstatus(true);
    s.world.sethoverposition(40, 60);
    s.world.hovertest();
    EXPECT_EQ(cursor_calls(s.world), std::vector<int64_t>{1});
    s.world.clear();
    s.world.windows().deletewindow(s.window);
    s.world.hovertest();
    EXPECT_TRUE(cursor_calls(s.world).empty());
}

}  // namespace

namespace {

// The hover test hit-tests every few frames while a world runs: once warmed up, a hit test
// allocates nothing (the host's own cursor call is the host's business).
TEST(WorldHover, SteadyHitTestsAllocateNothing) {
    HitScene s;
    s.hotspot(s.wall, 0.1f, 0.3f, 0.2f, 0.2f);
    s.world.events().addevent(5)->setstatus(true);
    s.world.sethoverposition(20, 60);
    s.world.hovertest();
    uint64_t allocations = 0;
    {
        tvxtest::AllocationCounter counter;
        SWnode* hit = s.world.testhit(s.window, 20, 60);
        allocations = counter.count();
        EXPECT_NE(hit, nullptr);
    }
    EXPECT_EQ(allocations, 0u);
}

}  // namespace
