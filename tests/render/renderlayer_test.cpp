// Overlay render layers: the record, one TL list per top-level item with one Flush per layer, and
// the first-hit rule.
#include "render/overlay/RenderLayer.h"

#include <gtest/gtest.h>

#include <memory>

#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"
#include "render/overlay/StretchGroup.h"
#include "render/overlay/StretchItem.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/OverlayRecords.h"
#include "support/render/RecordingDevice.h"

using tvx::fourcc;

namespace {

// Counts Flush calls and passes them on, so the recording underneath still takes place. The
// constructor sets up a 400 x 200 render area, on which the layout numbers below depend.
class CountingDevice : public tvxtest::RecordingDevice {
public:
    CountingDevice() {
        Init();
        SetRenderSize(400, 200);
    }
    bool Flush() override {
        ++flushes;
        return RecordingDevice::Flush();
    }
    // Lists on the chain, and the polygons each holds, before the frame ends.
    std::vector<int> polygons_per_list() {
        std::vector<int> out;
        // Both chains end in a node whose next pointer is null, and that node is not counted. A
        // device with no lists in use therefore yields an empty vector.
        for (CTvx_TLPolygonList* l = GetTLPolygonList(); l->GetNextList() != nullptr; l = l->GetNextList()) {
            int n = 0;
            for (CTvx_TLPolygon* p = l->GetTLPolygonList(); p->next != nullptr; p = p->next) ++n;
            out.push_back(n);
        }
        return out;
    }
    int flushes = 0;
};

// An item that counts the hit tests it is asked.
class AskedItem : public CTvxStretchItem {
public:
    // Counts first and then defers to the real test, so the answers are those of a plain item.
    bool Hittest(CTvx_RenderDevice* d, float x, float y, CTvxItemHit* hit) override {
        ++asked;
        return CTvxStretchItem::Hittest(d, x, y, hit);
    }
    int asked = 0;
};

TEST(RenderLayer, Defaults) {
    CTvxRenderLayer l;
    EXPECT_EQ(l.GetID(), fourcc("RLYR"));
    EXPECT_EQ(l.GetDepth(), 8234);
    EXPECT_TRUE(l.GetVisible());
    EXPECT_FALSE(l.GetHittest());
    EXPECT_EQ(l.GetType(), 1);
    EXPECT_EQ(l.GetName(), nullptr);
    EXPECT_EQ(l.GetPriority(), 229);
    EXPECT_TRUE(l.GetSaveable());
    // Making the layer from its four-letter id shows that the class is registered with the
    // persistence base. The cast then checks that the object has the right type.
    std::unique_ptr<CTvx_Container> made(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(fourcc("RLYR"))));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CTvxRenderLayer*>(made.get()), nullptr);
}

TEST(RenderLayer, RecordFlags) {
    struct Case {
        int32_t flags;
        bool visible, hittest;
    };
    // Bit 0 of the flags is visibility and bit 1 the hit test. The case -4 has both low bits clear
    // and all higher ones set, so it shows that the higher bits are ignored.
    for (const Case& c : {Case{3, true, true}, Case{0, false, false}, Case{1, true, false}, Case{2, false, true},
                          Case{-4, false, false}}) {
        SCOPED_TRACE(c.flags);
        tvxtest::MemoryReader r(tvxtest::render_layer_record(-17, "hud", 5, c.flags));
        CTvxRenderLayer l;
        ASSERT_TRUE(l.Load(&r.hunk));
        EXPECT_EQ(r.hunk.IsError(), 0);
        EXPECT_EQ(l.GetDepth(), -17);
        EXPECT_STREQ(l.GetName(), "hud");
        EXPECT_EQ(l.GetType(), 5);
        EXPECT_EQ(l.GetVisible(), c.visible);
        EXPECT_EQ(l.GetHittest(), c.hittest);
    }
    CTvxRenderLayer l;
    // A null hunk is refused with false rather than read.
    EXPECT_FALSE(l.Load(nullptr));
}

TEST(RenderLayer, EachTopLevelItemGetsItsOwnListAndTheDeviceFlushesOnce) {
    CountingDevice dev;
    CTvxRenderLayer layer;
    auto* group = new CTvxStretchGroup();
    group->AddChild(new CTvxStretchItem());
    group->AddChild(new CTvxStretchItem());
    layer.AddChild(group);
    layer.AddChild(new CTvx_Container());  // not an item: ignored
    auto* single = new CTvxStretchItem();
    layer.AddChild(single);
    layer.SetVisible(false);  // the caller's to test, not the layer's
    ASSERT_TRUE(layer.Render(&dev));
    // Each stretch item draws two polygons. The group's two children share the group's list,
    // giving 4, and the single item has a list with 2. The plain container adds no list.
    EXPECT_EQ(dev.polygons_per_list(), (std::vector<int>{4, 2}));
    EXPECT_EQ(dev.flushes, 1);
    // Laid out over the whole render area.
    EXPECT_FLOAT_EQ(single->GetX0(), -1.0f);
    // The right and bottom edges stop 1/32 pixel short of the border. A pixel is 2/400 = 1/200
    // wide in these units, and 1/6400 is 1/32 of that; down the screen it is 1/100 and 1/3200.
    EXPECT_FLOAT_EQ(single->GetX1(), 1.0f - 1.0f / 6400);
    EXPECT_FLOAT_EQ(single->GetY0(), -1.0f);
    EXPECT_FLOAT_EQ(single->GetY1(), 1.0f - 1.0f / 3200);
    dev.SceneEnd();
    ASSERT_EQ(dev.calls.size(), 1u);
    // Both lists reach the device in one recorded call: 4 + 2 polygons.
    EXPECT_EQ(dev.calls[0].polygons.size(), 6u);
}

// The flush does not depend on whether a list was made, so a layer holding nothing drawable still
// ends with exactly one.
TEST(RenderLayer, WithoutItemsItStillFlushes) {
    CountingDevice dev;
    CTvxRenderLayer layer;
    layer.AddChild(new CTvx_Container());
    ASSERT_TRUE(layer.Render(&dev));
    EXPECT_TRUE(dev.polygons_per_list().empty());
    EXPECT_EQ(dev.flushes, 1);
}

TEST(RenderLayer, HitTestOffAsksNoItem) {
    CountingDevice dev;
    CTvxRenderLayer layer;
    auto* item = new AskedItem();
    layer.AddChild(item);
    // Rendering lays the item out over the whole area, which gives the later hit test its
    // rectangle.
    layer.Render(&dev);
    CTvxItemHit hit;
    // The flag is off by default and is tested before the children, so the item's counter stays at
    // 0.
    EXPECT_FALSE(layer.Hittest(&dev, 0, 0, &hit));
    EXPECT_EQ(item->asked, 0);
    layer.SetHittest(true);
    EXPECT_TRUE(layer.Hittest(&dev, 0, 0, &hit));
    EXPECT_EQ(item->asked, 1);
    EXPECT_EQ(hit.item, item);
}

TEST(RenderLayer, TheEarlierOfTwoOverlappingItemsWins) {
    CountingDevice dev;
    CTvxRenderLayer layer;
    layer.SetHittest(true);
    auto* first = new AskedItem();
    auto* second = new AskedItem();
    layer.AddChild(first);
    layer.AddChild(second);
    // Both items are laid out over the same full area, so the point lies in both and child order
    // alone decides. The search stops at the first hit, which leaves the second item's counter at
    // 0.
    layer.Render(&dev);
    CTvxItemHit hit;
    ASSERT_TRUE(layer.Hittest(&dev, 0.25f, -0.25f, &hit));
    EXPECT_EQ(hit.item, first);
    EXPECT_EQ(second->asked, 0);
}

}  // namespace
