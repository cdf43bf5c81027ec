// A world's own background, stepped into real X windows of every depth: the colour of the world's
// background record fills what the scene leaves from the first drawn frame on; a "Set background"
// action run later wins; a stop brings the world's own back. The pixels expected for a colour are
// those of a window at the same depth whose window manager is given that colour's background
// directly (the path the first-picture test pins down pixel by pixel at depths 24 and 16), and
// at depth 24 the colour itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fileformat/io/Bytes.h"
#include "render/device/View.h"
#include "render/display/WindowManagerX11.h"
#include "render/engineroot/Tarvex.h"
#include "scene/nodes/Background.h"
#include "support/scene/BoxMesh.h"
#include "support/world/ClickableWorld.h"
#include "support/interact/EventRecords.h"
#include "support/interact/InteractivityRecords.h"
#include "support/scene/MeshRecords.h"
#include "support/nodes/MovableRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/SceneRecords.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"
#include "support/render/XTestDisplay.h"
#include "nodes/CameraNode.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

namespace {

using namespace tvxtest;

// The size of the test server's screens.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr const char* kVersion = "0500";

// The world's own background colour, and the one its start event sets.
constexpr uint32_t kLoaded = 0x204060;
constexpr uint32_t kSet = 0xC08020;

// A file of version "0500": the camera "cam" at (0, 0, 10) looking down -z at a constant-shaded
// box of half side 1 around the origin, which covers the middle of the view (about 4.14 units to
// each side) and leaves the corners; a background record of kLoaded; and an interactivity block,
// so that the simulation starts, whose world-start event sets the background colour kSet.
Bytes background_world() {
    BoxMeshFields b;
    b.name = "box";
    b.centre = {0, 0, 0};
    b.half = {1, 1, 1};
    b.material = 1;
    b.version = kVersion;

    ActionList start;
    start.action(tag("7418"), ActionCommon{0, 1}, background_colour(kSet)).end();
    EventList events(0);
    events.event(0, EventRecord().data(EventData().handle(1).trailer(1, 1, "Start")).actions(start).end()).end();
    TaggedBlock block;
    block.record("72ES", events.bytes()).end();

    using tvx::fourcc;
    RecordList list;
    list.add(plain_record(fourcc("OBJ "), 0, node_group_record("scene", kVersion)));  // 1
    list.add(plain_record(fourcc("MAT "), 0, material_group_record()));                // 2
    list.add(plain_record(fourcc("MATN"), 2, material_record(constant_material(1, {1.0f, 0.5f, 0.25f}, "orange"), kVersion)));
    list.add(plain_record(fourcc("CMRA"), 1, cmra_old_payload(1, 0, "cam", translation16(0, 0, 10))));
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(2, 0, box_mesh_record(b))));
    // Parents are named by their 1-based place in the list.
    const int32_t background = int32_t(list.add(plain_record(fourcc("BGND"), 0, background_group_record()))) + 1;
    list.add(plain_record(fourcc("BGDI"), background, background_record(0, int32_t(kLoaded))));
    list.add(plain_record(fourcc("SMTN"), 0, block.bytes()));
    list.end();
    WorldFileOptions o;
    o.version = kVersion;
    return world_file(list.bytes(), o);
}

// The corners, which the box leaves, and the middle, which it covers.
constexpr std::pair<int, int> kCorners[] = {{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}};
constexpr std::pair<int, int> kMiddle{kWidth / 2, kHeight / 2};

using Corners = std::vector<unsigned long>;

Corners corners_of(const std::vector<unsigned long>& pixels) {
    Corners out;
    for (const auto& [x, y] : kCorners) out.push_back(pixels[size_t(y * kWidth + x)]);
    return out;
}

class WorldBackground : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        TVX_REQUIRE_X(x_);
        screen_ = x_.screen_of_depth(GetParam());
        TVX_REQUIRE_VISUAL(screen_ >= 0, "no screen of depth " + std::to_string(GetParam()));
        XTestDisplay::reset_errors();
    }

    // The corners of a window of this depth whose window manager is given a plain background of
    // the colour directly, the second frame presented with no scene.
    Corners plain(uint32_t colour) {
        const Window w = x_.create_window(screen_, kWidth, kHeight);
        std::unique_ptr<CTvx_WindowManager> manager(gTarvexBaseObject.CreateWindowManager(1));
        auto* x11 = dynamic_cast<CTvx_WindowManagerX11*>(manager.get());
        if (!x11) {
            ADD_FAILURE() << "no X11 window manager";
            return {};
        }
        CTvx_View view;
        CTvx_Background background{int32_t(colour)};
        Tvx_XWindow record = x_.record(w, kWidth, kHeight);
        EXPECT_TRUE(manager->SetSuperSampling(1, 1));
        EXPECT_TRUE(x11->SetWindow(&record));
        EXPECT_TRUE(manager->SetView(&view));
        EXPECT_TRUE(manager->SetRenderSize(kWidth, kHeight));
        EXPECT_TRUE(manager->SetBackground(&background));
        std::vector<unsigned long> pixels;
        {
            auto hold = x_.hold(w);
            for (int frame = 0; frame < 2; ++frame) {
                EXPECT_TRUE(manager->Clear());
                EXPECT_TRUE(manager->SceneBegin());
                EXPECT_TRUE(manager->SceneEnd());
                EXPECT_TRUE(manager->Blit());
            }
            pixels = x_.read_pixels(w, kWidth, kHeight);
        }
        manager.reset();
        x_.destroy_window(w);
        if (pixels.size() != size_t(kWidth * kHeight)) {
            ADD_FAILURE() << "no picture";
            return {};
        }
        return corners_of(pixels);
    }

    XTestDisplay x_;
    int screen_ = -1;
};

TEST_P(WorldBackground, TheLoadedColourShowsFromTheFirstFrameASetColourWinsAndAStopRestoresIt) {
    const Corners loaded = plain(kLoaded), set = plain(kSet), black = plain(0);
    ASSERT_EQ(loaded.size(), std::size(kCorners));
    // The three must tell apart at this depth for the test to mean anything.
    ASSERT_NE(loaded, black);
    ASSERT_NE(set, loaded);
    if (GetParam() == 24) {
        EXPECT_EQ(loaded, Corners(std::size(kCorners), kLoaded));
        EXPECT_EQ(set, Corners(std::size(kCorners), kSet));
    }
    // 5-6-5 under the 2 x 2 dither, [line AND 1][column AND 1]: 0x220C, 0x220B / 0x19EB, 0x220C
    // (the first-picture test's values for this colour).
    if (GetParam() == 16) { EXPECT_EQ(loaded, (Corners{0x220C, 0x220B, 0x19EB, 0x220C})); }

    const Window native = x_.create_window(screen_, kWidth, kHeight);
    Tvx_XWindow record = x_.record(native, kWidth, kHeight);
    SWworld world;
    SWwindow* window = world.windows().newwindow(&record, false, 1);
    ASSERT_NE(window->getwindowsmanager(), nullptr);
    ASSERT_EQ(load_as_front_end(world, background_world()), 0);
    auto* camera = static_cast<SWcameranode*>(world.getrootnode()->findbyname("cam"));
    ASSERT_NE(camera, nullptr);
    window->setcamera(camera);
    world.setsimulationstatus(true, false);  // as the front end starts a loaded world

    // Steps once, forced, and answers the window's pixels.
    const auto frame = [&] {
        auto hold = x_.hold(native);
        EXPECT_TRUE(world.step(true, true));
        return x_.read_pixels(native, kWidth, kHeight);
    };

    // The first drawn frame: the start event that sets the other colour runs after the drawing.
    std::vector<unsigned long> pixels = frame();
    ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
    EXPECT_EQ(corners_of(pixels), loaded) << "the first drawn frame";
    EXPECT_FALSE(std::count(loaded.begin(), loaded.end(), pixels[size_t(kMiddle.second * kWidth + kMiddle.first)]))
        << "the box covers the middle";
    EXPECT_TRUE(world.getsimulationstatus());

    // The colour the start event set, from the frame after the one it was set in.
    for (int k = 0; k < 2; ++k) pixels = frame();
    EXPECT_EQ(corners_of(pixels), set) << "after the start event's \"Set background\"";

    // A stop brings the world's own background back.
    world.setsimulationstatus(false, false);
    for (int k = 0; k < 3; ++k) pixels = frame();
    EXPECT_FALSE(world.getsimulationstatus());
    EXPECT_EQ(corners_of(pixels), loaded) << "after the stop";
    XSync(x_.display(), False);
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, WorldBackground, ::testing::Values(24, 16, 15, 8),
                         [](const ::testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); });

}  // namespace
