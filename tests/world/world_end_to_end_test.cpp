// A written world through the real loader into a running world: a camera looks at a triangle
// whose left-click event triggers an action; the frame step draws it into the software device,
// hit-tests the click queued through mouseclick, tells the host and runs the event.
#include "fileformat/Bytes.h"
#include "fileformat/Stream.h"
#include "render/device/RenderDeviceSoft.h"
#include "scene/Object.h"
#include "support/Delivery.h"
#include "support/EventRecords.h"
#include "support/EventStandIns.h"
#include "support/InteractivityRecords.h"
#include "support/MeshRecords.h"
#include "support/MovableRecords.h"
#include "support/RecordWriter.h"
#include "support/RecordingHostWorld.h"
#include "support/RecordingWindowManager.h"
#include "support/SceneRecords.h"
#include "support/WorldFile.h"
#include "support/WorldTwinScene.h"
#include "world/CameraNode.h"
#include "world/Window.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::fourcc;

constexpr int kSize = 64;

// The constant-shaded material of the triangle: trunc(255 x (1, 0.5, 0.25) + 0.5) per channel.
constexpr uint32_t kTriangleColour = 0xFF8040;

// The one-triangle mesh "tri" in the plane z = 0 around the middle of the picture, of material 1;
// its corners run clockwise as the camera sees them.
Bytes triangle_mesh() {
    MrawFields raw;
    raw.corner_counts = {3};
    raw.vertex_ids = {0, 1, 2};
    raw.verts = {Vec3{-5, -5, 0}, Vec3{0, 5, 0}, Vec3{5, -5, 0}};
    const uint32_t materials[] = {1};
    const Bytes hunks[] = {hunk("NODE", node_record("tri", translation16(0, 0, 0), 0)), hunk("MRAW", mraw_payload(raw)),
                           hunk("MMAT", mmat_payload(materials))};
    return mesh3_record(0, hunks);
}

// The camera at (0, 0, 10) looks down -z at the triangle. A left click on "tri" fires the event
// "Click", whose action triggers with the text "hit".
Bytes clickable_world() {
    MaterialFields orange;
    orange.render_method = 2;  // constant shading: no light takes part
    orange.material_id = 1;
    orange.k_diffuse = 1;
    orange.diffuse = {1.0f, 0.5f, 0.25f};
    orange.name = "orange";
    RecordList list;
    list.add(plain_record(fourcc("OBJ "), 0, node_group_record("scene", "0500")));  // 1
    list.add(plain_record(fourcc("MAT "), 0, material_group_record()));              // 2
    list.add(plain_record(fourcc("MATN"), 2, material_record(orange, "0500")));
    list.add(plain_record(fourcc("CMRA"), 1, cmra_old_payload(1, 0, "cam", translation16(0, 0, 10))));
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(2, 0, triangle_mesh())));
    ActionList actions;
    actions.action(tag("7410"), ActionCommon{0, 1}, ActionBody().texts({"hit"}).bytes()).end();
    EventList events(0);
    events.event(5, EventRecord()
                        .data(EventData().handle(1).hit_targets(0, {"tri"}).trailer(1, 1, "Click"))
                        .actions(actions)
                        .end())
        .end();
    TaggedBlock block;
    block.record("72ES", events.bytes()).end();
    list.add(plain_record(fourcc("SMTN"), 0, block.bytes()));
    list.end();
    WorldFileOptions o;
    o.version = "0500";
    return world_file(list.bytes(), o);
}

TEST(WorldEndToEnd, AClickOnTheDrawnTriangleReachesTheHostAndFiresItsEvent) {
    TestClock clock{1000};
    WindowManagerSeam seam;
    RecordingHostWorld world;
    RecordingCatalogue catalogue{&world};
    Tvx_XWindow record = window_record(kSize, kSize);
    SWwindow* window = world.newwindow(&record, false, 1);

    // As the front end loads a file: a fresh download, the bytes through the pipe, the end.
    world.begindownload(fourcc("0940"));
    CTvx_Stream pipe;
    feed_pipe(pipe, clickable_world(), 1000);
    ASSERT_EQ(world.getobj()->Load(&pipe, fourcc("0940"), fourcc("TvxF")), 0);
    world.enddownload(true);
    auto* camera = static_cast<SWcameranode*>(world.getrootnode()->findbyname("cam"));
    SWnode* triangle = world.getrootnode()->findbyname("tri");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(triangle, nullptr);
    window->setcamera(camera);
    world.setsimulationstatus(true, false);

    EXPECT_TRUE(world.step(true, false));
    EXPECT_EQ(world.getclonemanager(), nullptr) << "the load ended in the first step";
    auto* m = static_cast<RecordingWindowManager*>(window->getwindowsmanager());
    const uint32_t* picture = m->device().GetRBPtr();
    ASSERT_NE(picture, nullptr);
    const uint32_t corner = picture[0];
    const uint32_t middle = picture[(kSize / 2) * kSize + kSize / 2];
    EXPECT_EQ(middle & 0xFFFFFFu, kTriangleColour);
    EXPECT_NE(corner & 0xFFFFFFu, kTriangleColour) << "the background around it";
    EXPECT_TRUE(catalogue.texts().empty());

    world.clear();
    world.mouseclick(tvx::world::kMouseLeft, 2, 2);  // beside the triangle
    world.step(true, false);
    EXPECT_TRUE(catalogue.texts().empty());
    EXPECT_EQ(world.gethitbutton(), tvx::world::kMouseLeft);
    for (const HostCall& c : world.calls()) EXPECT_NE(c.op, "NotifyObjectHit");

    world.mouseclick(tvx::world::kMouseLeft, kSize / 2, kSize / 2);
    world.step(true, false);
    std::vector<const HostCall*> hits;
    for (const HostCall& c : world.calls())
        if (c.op == "NotifyObjectHit") hits.push_back(&c);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->objects, (std::vector<const void*>{triangle}));
    EXPECT_EQ(hits[0]->numbers, (std::vector<int64_t>{tvx::world::kMouseLeft}));
    EXPECT_EQ(catalogue.texts(), (std::vector<std::string>{"hit"}));
    EXPECT_EQ(world.gethit(), triangle);
}

}  // namespace
