// Tooltips in their world: read from the interactivity block, fixed when the simulation starts,
// shown, moved and hidden by the hover test over a scene of two triangles, faded by every step,
// hidden at once by a stop, and drawn by the world's own sprite layer into the software device.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"
#include "render/device/RenderDeviceSoft.h"
#include "render/overlay/LayerSprites.h"
#include "scene/Layer.h"
#include "scene/materials/Material.h"
#include "scene/mesh/Mesh.h"
#include "scene/Object.h"
#include "scene/textures/TexCI32.h"
#include "support/render/EngineTablesFixture.h"
#include "support/world/EventStandIns.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/MeshFixtures.h"
#include "support/world/RecordingHostWorld.h"
#include "support/render/RecordingWindowManager.h"
#include "support/world/TooltipRecords.h"
#include "nodes/Movable.h"
#include "world/ui/ToolTips.h"
#include "world/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using namespace tvxtest;

const std::vector<uint32_t> kPicture = {0xFF804020u, 0x80FF8000u, 0x7F102030u, 0x01FFFFFFu, 0x00FFFFFFu};
// The same padded to 8 x 1 with transparent texels: the renderer samples a picture whose sides
// are powers of two texel by texel.
const std::vector<uint32_t> kPicture8 = {0xFF804020u, 0x80FF8000u, 0x7F102030u, 0x01FFFFFFu,
                                         0x00FFFFFFu, 0u,          0u,          0u};

// Reads the tooltip record through the world's interactivity block, as a world file brings it.
bool load_tooltips(SWworld& world, std::initializer_list<Bytes> tooltips) {
    TaggedBlock block;
    for (const Bytes& t : tooltips) block.record("TTIP", t);
    auto* c = static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvx::fourcc("SMTN")));
    world.getobj()->AddChild(c);
    SizedRecord r(block.end().bytes());
    return c->Load(&r.record);
}

Tti1Fields tip_for(std::optional<std::string_view> name, const char* target, double fade_in = 0.0, double fade_out = 0.0) {
    Tti1Fields f;
    f.name = name;
    f.width = 5;
    f.height = 1;
    f.fade_in = fade_in;
    f.fade_out = fade_out;
    f.targets = {target};
    return f;
}

// A world with one 100 x 100 window through the default view: pixel (px, py) looks at the plane
// point (px / 100 - 0.5, 0.5 - py / 100). The triangle "Panel" covers the lower left half
// (px + 100 - py < 100); the triangle "Corner" the top right corner where x + y > 0.6 on the
// plane (pixel (90, 10) is on it). Pixel (70, 30) hits nothing.
struct HoverScene {
    TestClock clock{1000};
    WindowManagerSeam seam;
    RecordingHostWorld world;
    Tvx_XWindow record = window_record(100, 100);
    SWwindow* window = nullptr;
    CTvx_Material* material = nullptr;

    HoverScene() {
        material = new CTvx_Material();
        world.getobj()->AddMaterial(material);
        add_triangle("Panel", {{-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}});
        add_triangle("Corner", {{0.1f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, 0.1f, 0.0f}});
        window = world.windows().newwindow(&record, false, 1);
        world.windows().resizewindow(window, 0, 0, true);
        world.setinitialised();
    }

    void add_triangle(const char* name, const std::vector<CTvx_Vector>& corners) {
        CTvx_Mesh* mesh = make_mesh(corners, {}, {{{0, 1, 2}, {}, material, 7}}).release();
        world.getobj()->AddNode(mesh);
        auto* node = new SWmovable();
        node->setname(name);
        node->setmesh(mesh);
        node->add(world.getrootnode());
    }

    CTvx_ToolTip* tip(const char* name) const { return world.gettooltips()->Get(name); }

    // The hover test at a pixel, with the anti-aliasing countdown first set to 1: it reads 3
    // afterwards exactly when the test invalidated the picture.
    bool hover_invalidates(int32_t x, int32_t y) {
        world.windows().InvalidateAntialiasing(true);
        world.sethoverposition(x, y);
        world.hovertest();
        return world.windows().getantialiasingcountdown() == 3;
    }
};

bool at(const CTvx_ToolTip* t, float x, float y) { return t->GetPos().x == x && t->GetPos().y == y; }

TEST(TooltipHover, ShowsMovesAndHidesByTheNodeUnderThePointer) {
    HoverScene s;
    Tti1Fields fixed = tip_for("fixed", "Panel");
    fixed.follow = 0;
    fixed.x = 5.0f;
    fixed.y = 6.0f;
    ASSERT_TRUE(load_tooltips(s.world, {tooltip_payload(tip_for("follow", "Panel"), 5, 1, kPicture),
                                        tooltip_payload(fixed, 5, 1, kPicture),
                                        tooltip_payload(tip_for("corner", "Corner"), 5, 1, kPicture)}));
    s.world.setsimulationstatus(true, false);
    CTvx_ToolTip* follow = s.tip("follow");
    CTvx_ToolTip* fix = s.tip("fixed");
    CTvx_ToolTip* corner = s.tip("corner");
    ASSERT_NE(follow, nullptr);
    ASSERT_NE(follow->GetImageSprite(), nullptr) << "the start fixes the tooltips";

    // Both tooltips of the panel show: one at the pointer, one at its fixed place.
    EXPECT_TRUE(s.hover_invalidates(40, 60));
    EXPECT_TRUE(follow->IsVisible());
    EXPECT_TRUE(fix->IsVisible());
    EXPECT_FALSE(corner->IsVisible());
    EXPECT_TRUE(at(follow, 40, 60));
    EXPECT_TRUE(at(fix, 5, 6));
    EXPECT_EQ(follow->GetImageSprite()->GetPos().x, 40.0f);
    EXPECT_TRUE(follow->GetImageSprite()->GetVisible());

    // Shown where they belong: nothing to do, and the picture keeps its level.
    EXPECT_FALSE(s.hover_invalidates(40, 60));
    // The pointer moves on the panel: the following one moves, the fixed one stays.
    EXPECT_TRUE(s.hover_invalidates(41, 62));
    EXPECT_TRUE(at(follow, 41, 62));
    EXPECT_TRUE(at(fix, 5, 6));

    // Onto the corner: its tooltip shows, the panel's hide.
    EXPECT_TRUE(s.hover_invalidates(90, 10));
    EXPECT_TRUE(corner->IsVisible());
    EXPECT_FALSE(follow->IsVisible());
    EXPECT_FALSE(fix->IsVisible());
    EXPECT_FALSE(follow->GetImageSprite()->GetVisible());

    // Onto nothing: everything hides once; then there is nothing left to hide.
    EXPECT_TRUE(s.hover_invalidates(70, 30));
    EXPECT_FALSE(corner->IsVisible());
    EXPECT_FALSE(s.hover_invalidates(70, 30));
}

TEST(TooltipHover, ATargetNamingNoNodeNeverShows) {
    HoverScene s;
    ASSERT_TRUE(load_tooltips(s.world, {tooltip_payload(tip_for("lost", "Nowhere"), 5, 1, kPicture),
                                        tooltip_payload(tip_for(std::nullopt, "Panel"), 5, 1, kPicture)}));
    s.world.setsimulationstatus(true, false);
    EXPECT_TRUE(s.hover_invalidates(40, 60));
    EXPECT_FALSE(s.tip("lost")->IsVisible());
    ASSERT_NE(s.tip("Tooltip1"), nullptr) << "the unnamed one is named in the list";
    EXPECT_TRUE(s.tip("Tooltip1")->IsVisible());
}

TEST(TooltipStep, FadesInEveryRunningStepAndAFollowingOneTrailsThePointerOut) {
    HoverScene s;
    ASSERT_TRUE(load_tooltips(s.world, {tooltip_payload(tip_for("fade", "Panel", 100, 100), 5, 1, kPicture)}));
    CTvx_ToolTip* tip = s.tip("fade");
    s.world.sethoverposition(40, 60);
    s.world.step(true, false);
    EXPECT_FALSE(tip->IsVisible()) << "not running";

    s.world.setsimulationstatus(true, false);
    s.clock.advance(66);
    s.world.step(true, false);
    ASSERT_TRUE(tip->IsVisible()) << "the hover test of the step";
    EXPECT_TRUE(tip->IsFading());
    EXPECT_EQ(tip->GetOpacity(), 0.0f);
    // Every step advances the fade, between the hover tests too.
    s.clock.advance(30);
    s.world.step(true, false);
    EXPECT_FLOAT_EQ(tip->GetOpacity(), 0.3f);
    s.clock.advance(30);
    s.world.step(false, false);
    EXPECT_FLOAT_EQ(tip->GetOpacity(), 0.3f) << "not in a step that does not draw";
    s.world.step(true, false);
    EXPECT_FLOAT_EQ(tip->GetOpacity(), 0.6f);

    // The pointer leaves to nothing: the next hover test starts the fade-out from 0.6, and the
    // tooltip follows the pointer in every step of it.
    s.world.sethoverposition(70, 30);
    s.clock.advance(6);
    s.world.step(true, false);
    EXPECT_FALSE(tip->IsVisible());
    EXPECT_TRUE(tip->IsFading());
    EXPECT_FLOAT_EQ(tip->GetOpacity(), 0.6f);
    EXPECT_TRUE(at(tip, 70, 30));
    s.world.sethoverposition(72, 31);
    s.clock.advance(20);
    s.world.step(true, false);
    EXPECT_TRUE(at(tip, 72, 31)) << "20 ms after the hover test";
    EXPECT_EQ(tip->GetFaderSprite()->GetPos().x, 72.0f);
    EXPECT_FLOAT_EQ(tip->GetOpacity(), 0.4f);
    EXPECT_TRUE(tip->GetFaderSprite()->GetVisible());

    // A stop hides every tooltip at once.
    s.world.setsimulationstatus(false, false);
    EXPECT_FALSE(tip->IsFading());
    EXPECT_FALSE(tip->GetFaderSprite()->GetVisible());
    EXPECT_FALSE(tip->GetImageSprite()->GetVisible());
    const float left = tip->GetOpacity();
    s.clock.advance(30);
    s.world.step(true, false);
    EXPECT_EQ(tip->GetOpacity(), left) << "no fading while the stop is pending";
}

// ---- drawing by the world's sprite layer ----

class TooltipPicture : public EngineTablesTest {
protected:
    static constexpr int32_t kW = 64;
    static constexpr int32_t kH = 32;

    TooltipPicture() {
        dev.Init();
        dev.SetRenderSize(kW, kH);
    }
    // The tooltip of the 8 x 1 picture with the record's size, fixed, shown at (10, 5).
    CTvx_ToolTip* shown(int32_t width, int32_t height, double fade_in = 0.0, double fade_out = 0.0) {
        Tti1Fields f = tip_for(std::nullopt, "x", fade_in, fade_out);
        f.width = width;
        f.height = height;
        EXPECT_TRUE(load_tooltips(world, {tooltip_payload(f, 8, 1, kPicture8)}));
        CTvx_ToolTip* tip = world.gettooltips()->GetFirst();
        world.gettooltips()->FixTooltips();
        tip->Show(false);
        tip->SetPos({10.0f, 5.0f});
        return tip;
    }
    void draw() {
        dev.SceneBegin();
        world.getobj()->Render(&dev);
        dev.SceneEnd();
    }
    uint32_t pixel(int32_t x, int32_t y) { return dev.GetFBPtr()[y * kW + x] & 0xFFFFFFu; }
    // Whether the layer reports a sprite under the centre of the pixel.
    bool hit(int32_t x, int32_t y) {
        CTvxItemHit h;
        return world.getlayersprites()->Hittest(&dev, 2.0f * (float(x) + 0.5f) / kW - 1.0f,
                                                2.0f * (float(y) + 0.5f) / kH - 1.0f, &h);
    }
    int32_t lit_pixels() {
        int32_t n = 0;
        for (int32_t i = 0; i < kW * kH; ++i) n += (dev.GetFBPtr()[i] & 0xFFFFFFu) != 0;
        return n;
    }

    TestClock clock{1000};
    SWworld world;
    CTvx_RenderDeviceSoft dev;
};

TEST_F(TooltipPicture, TheFaderIsDrawnAtItsOpacity) {
    CTvx_ToolTip* tip = shown(5, 1, 100, 100);
    clock.advance(50);
    world.gettooltips()->ProgressFaders();
    ASSERT_FLOAT_EQ(tip->GetOpacity(), 0.5f);
    draw();
    // The fader texels at 0.5 are 0x7F3F1F0F, 0x40402000, 0x3F03070B, 0 and 0. The sprite
    // multiplies each channel t by its white colour, floor(t x 255 / 256), and adds the black
    // frame below scaled by 255 - alpha, which stays 0.
    const uint32_t expected[] = {0x3E1E0Eu, 0x3F1F00u, 0x02060Au, 0u, 0u};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(pixel(10 + i, 5), expected[i]) << "texel " << i;
    EXPECT_EQ(pixel(9, 5), 0u);
    EXPECT_EQ(pixel(10, 4), 0u);
    EXPECT_EQ(pixel(10, 6), 0u);
    EXPECT_EQ(lit_pixels(), 3);
}

TEST_F(TooltipPicture, ARecordLargerThanThePictureStaysInsideItsTexels) {
    // 40 x 20 pixels of an 8 x 1 picture: drawn and hit-tested far outside the picture's own
    // texels (the sampler wraps inside the texture).
    shown(40, 20);
    draw();
    // The first texel, 0xFF804020, drawn opaque: floor(t x 255 / 256) per channel.
    EXPECT_EQ(pixel(10, 5), 0x7F3F1Fu);
    EXPECT_GT(lit_pixels(), 5);
    EXPECT_EQ(pixel(50, 5), 0u);
    EXPECT_EQ(pixel(10, 25), 0u);
    EXPECT_TRUE(hit(10, 5));
    EXPECT_TRUE(hit(49, 24));
    EXPECT_FALSE(hit(50, 25));
}

TEST_F(TooltipPicture, SizesOfZeroOrBelowGiveASpriteWithoutArea) {
    const struct {
        const char* label;
        int32_t width, height;
    } cases[] = {{"zero width", 0, 1}, {"negative height", 5, -3}, {"both negative", -5, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CTvx_ToolTip* tip = shown(c.width, c.height);
        ASSERT_TRUE(tip->GetImageSprite()->GetVisible());
        draw();
        EXPECT_EQ(lit_pixels(), 0);
        EXPECT_FALSE(hit(10, 5));
        EXPECT_FALSE(hit(12, 5));
        world.gettooltips()->Remove(tip);
    }
}

}  // namespace
