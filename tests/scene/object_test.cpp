// The world root: its own layers and progress bar, group records and the takeover by a second node
// group (by hand and through the loader), layers drawn by depth, the hit test from front to back
// with its 1010 reports, the material id table, background and header replacement.
#include "scene/Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "fileformat/io/Bytes.h"
#include "render/overlay/RenderLayer.h"
#include "render/overlay/StretchGroup.h"
#include "render/overlay/StretchItem.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "scene/nodes/Background.h"
#include "scene/nodes/BackgroundContainer.h"
#include "scene/Header.h"
#include "scene/materials/Material.h"
#include "scene/materials/MaterialContainer.h"
#include "scene/nodes/Node.h"
#include "scene/nodes/NodeContainer.h"
#include "scene/textures/TexCI24.h"
#include "scene/textures/TextureContainer.h"
#include "support/fileformat/Delivery.h"
#include "support/fileformat/Encoders.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/OverlayRecords.h"
#include "support/render/RecordingDevice.h"
#include "support/scene/SceneRecords.h"
#include "support/fileformat/TestContainers.h"
#include "support/fileformat/WorldFile.h"

using tvx::fourcc;
using tvxtest::Bytes;
using tvxtest::ByteWriter;

namespace {

// Both constants go unchanged into Load by way of load() below. The expected version stays 0940
// even for the tests that write 0100, 0200 and 0300 files.
constexpr uint32_t kExpectedVersion = fourcc("0940");
constexpr uint32_t kMagic = fourcc("TvxF");

struct Device {
    tvxtest::RecordingDevice dev;
    Device(int32_t w = 400, int32_t h = 200) {
        dev.Init();
        dev.SetRenderSize(w, h);
    }
    // Call this after Render: it ends the scene and hands out the polygons of the last recorded
    // call only. The reference points into the device, so it must not outlive it. The static empty
    // list gives a frame without calls something to refer to.
    const std::vector<tvxtest::RecordedPolygon>& frame() {
        dev.SceneEnd();
        static const std::vector<tvxtest::RecordedPolygon> none;
        return dev.calls.empty() ? none : dev.calls.back().polygons;
    }
};

// The load progress bar's two parts, which the renderer builds out of stretch items.
CTvxStretchItem* progress_item(const CTvx_Object& root) {
    return tvx::render::stretch_item_of(root.GetProgressItem());
}
CTvxStretchItem* remainder_item(const CTvx_Object& root) {
    return tvx::render::stretch_item_of(root.GetRemainderItem());
}

// Reads float f of vertex k from the raw words. The header word says how they are laid out: bits 5
// to 7 count the colour words in front, the low five bits the floats of a vertex. 0x60001245 gives
// 2 and 5, so vertex 2, float 4 is words[2 + 10 + 4] = words[16]; 0x223 gives 1 and 3.
float vertex(const tvxtest::RecordedPolygon& p, int k, int f) {
    const uint32_t c = (p.header_word >> 5) & 7, floats = p.header_word & 0x1F;
    return std::bit_cast<float>(p.words[c + k * floats + f]);
}

// A node that answers a fixed hit and draws one opaque triangle in its own colour.
class ProbeNode : public CTvx_Node {
public:
    explicit ProbeNode(const char* name, float depth = -0.5f, bool hit = true, uint32_t colour = 0xFF123456)
        : depth_(depth), hit_(hit), colour_(colour) {
        SetName(name);
    }
    // The arguments are ignored, so the answer depends only on the constructor. A miss carries
    // kNoHitDepth instead of the given depth, and u is a marker value with which the tests check
    // that the hit reaches the receiver unchanged.
    CTvx_NodeHit HitTest(const CTvx_Matrix&, float, float, float) override {
        ++asked;
        CTvx_NodeHit r;
        r.hit = hit_;
        r.depth = hit_ ? depth_ : CTvx_NodeHit::kNoHitDepth;
        r.u = 0.25f;
        return r;
    }
    // Besides drawing, this notes the sort mode the transparent list has at the moment of the
    // call, since that is what a real node would draw under.
    bool Render(tvx::scene::DrawTarget*, tvx::scene::PolygonSink* opaque_sink,
                tvx::scene::PolygonSink* transparent_sink, const CTvx_Matrix&) override {
        CTvx_TLPolygonList* opaque = tvx::render::list_of(opaque_sink);
        CTvx_TLPolygonList* transparent = tvx::render::list_of(transparent_sink);
        ++drawn;
        saw_transparent_mode = transparent->GetSortMode();
        tvx::render::tl::Slot* block = opaque->AllocTLHeader(1);
        block[0].set_word(0x223);
        CTvx_TLPolygon* p = opaque->AllocTLPolygons(1);
        opaque->AddTLPolygons(p);
        // The 0x223 header means one colour word and three floats a vertex, so a triangle takes 1
        // + 3 x 3 = 10 words. The coordinates stay zero because the tests identify this triangle
        // by its colour in words[0] alone.
        uint32_t* w = opaque->AllocTLData(10);
        w[0] = colour_;
        for (int i = 1; i < 10; ++i) w[i] = 0;
        p->header = block;
        p->vertices = w;
        return true;
    }
    // The six limits all differ, so a mixed up axis or a swapped minimum and maximum shows in the
    // composed box.
    bool GetBoundBox(CTvx_BoundBox& box) override {
        box.minx = -1, box.maxx = 2, box.miny = -3, box.maxy = 4, box.minz = -5, box.maxz = 6;
        return true;
    }
    using CTvx_Node::GetBoundBox;

    int asked = 0;
    int drawn = 0;
    // Stays -1 until Render has run, so a node that was not drawn cannot pass for one that saw a
    // sort mode.
    int32_t saw_transparent_mode = -1;

private:
    float depth_;
    bool hit_;
    uint32_t colour_;
};

// The hit handler of a hit test: logs every 1010 and answers per kind of hit.
class Receiver : public CTvx_Container {
public:
    // The param says what data points to: 1 is an overlay hit with a CTvxItemHit, otherwise it is
    // a CTvx_NodeHit, and a wrong branch would cast to the wrong type. The hit is copied, so the
    // tests can look at it after the call. A return of 0 refuses the hit and the root goes on to
    // the next layer.
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override {
        if (message != tvx::kMsgHitResult) return 0;
        params.push_back(param);
        senders.push_back(sender);
        if (param == 1)
            items.push_back(*static_cast<CTvxItemHit*>(data));
        else
            nodes.push_back(*static_cast<CTvx_NodeHit*>(data));
        return param == 1 ? accept_overlay : accept_scene;
    }
    int32_t accept_overlay = 1;
    int32_t accept_scene = 1;
    std::vector<int32_t> params;
    std::vector<CTvx_Container*> senders;
    std::vector<CTvxItemHit> items;
    std::vector<CTvx_NodeHit> nodes;
};

// An overlay layer whose one item covers the given rectangle (overlay coordinates).
CTvxRenderLayer* overlay(CTvx_Object& root, int32_t depth, uint32_t colour, bool hittest = true) {
    // The root's tree takes the layer and the layer takes the item, so the returned pointer is
    // only borrowed. The item has no place on the view until a Render or a direct Layout call has
    // laid it out.
    auto* layer = new CTvxRenderLayer();
    layer->SetDepth(depth);
    layer->SetHittest(hittest);
    auto* item = new CTvxStretchItem(true, 1, 0, 0, colour, 0xFFFFFFFF, nullptr);
    layer->AddChild(item);
    root.AddChild(layer);
    return layer;
}

// The cast is unchecked and holds only for layers made by overlay(), whose single child is a
// stretch item. A layer that holds a group, like the one loaded from a file further down, must not
// be passed here.
CTvxStretchItem* item_of(CTvxRenderLayer* layer) { return static_cast<CTvxStretchItem*>(layer->GetChild()); }

// ---- generation "0300" records and world files ----

Bytes record(const char (&tag)[5], int32_t parent, std::span<const uint8_t> payload, uint8_t flags = 0) {
    ByteWriter w;
    // The length counts what follows it: four bytes of parent, one of flags and the payload, so a
    // payload of 200 bytes is written as 205. The parent is the number of an earlier record,
    // counted from 1 in file order, and 0 stands for the root.
    w.tag(tag).i32(int32_t(payload.size()) + 5).i32(parent).u8(flags).raw(payload);
    return w.take();
}

// The position in the list fixes the number of a record, which later records use as their parent.
// Inserting a record in the middle therefore shifts the parents of those after it.
Bytes body(std::initializer_list<Bytes> records) {
    ByteWriter w;
    for (const Bytes& r : records) w.raw(r);
    w.tag("END ");
    return w.take();
}

// The version must match the way the body was built. The default takes plain records from body(),
// while the 0100 and 0200 tests pass bytes they have already packed with lz_encode. The temporary
// file exists until this function returns, which covers the whole Load.
int32_t load(CTvx_Object& root, const Bytes& body_bytes, const char* version = "0300") {
    tvxtest::WorldFileOptions o;
    o.version = version;
    tvxtest::TempFile file(tvxtest::world_file(body_bytes, o));
    return root.Load(file.path(), kExpectedVersion, kMagic);
}

// Lists direct children only, in list order; a nested group appears as one "group:" entry and its
// members need a second call. The ids are checked before the casts. Nodes and groups need a name,
// because a std::string cannot be built from a null pointer.
std::vector<std::string> names_under(const CTvx_Container* group) {
    std::vector<std::string> out;
    for (CTvx_Container* c = group->GetChild(); c; c = c->GetNext()) {
        if (c->HasID(fourcc("NODE")))
            out.push_back(static_cast<CTvx_Node*>(c)->GetName());
        else if (c->HasID(fourcc("OBJ ")))
            out.push_back(std::string("group:") + static_cast<CTvx_NodeContainer*>(c)->GetName());
        else
            out.push_back("?");
    }
    return out;
}

// ---- construction ----

TEST(WorldRoot, NewRootHoldsItsLayersAndTheBarTexture) {
    CTvx_Object root;
    EXPECT_EQ(root.GetID(), fourcc("ZOBJ"));
    EXPECT_EQ(root.GetID(1), fourcc("CONB"));
    EXPECT_EQ(root.GetID(2), fourcc("CONT"));

    // Two children exist before anything is added: the scene layer at depth 5000 and the bar's
    // layer at 9900. The bar is thus drawn after the scene and after overlays of a lower depth,
    // such as the 8234 used in the tests below.
    ASSERT_EQ(root.GetNumberOfChildren(), 2);
    EXPECT_EQ(root.GetChild(), root.GetSceneLayer());
    EXPECT_EQ(root.GetChild()->GetNext(), root.GetOverlayLayer());
    const tvx::scene::Layer* scene = root.GetSceneLayer();
    EXPECT_EQ(scene->GetType(), 0);
    EXPECT_EQ(scene->GetDepth(), 5000);
    EXPECT_TRUE(scene->GetHittest());
    EXPECT_TRUE(scene->GetVisible());
    EXPECT_FALSE(scene->GetSaveable());
    const tvx::scene::Layer* bar = root.GetOverlayLayer();
    EXPECT_EQ(bar->GetType(), 1);
    EXPECT_EQ(bar->GetDepth(), 9900);
    EXPECT_FALSE(bar->GetVisible());
    EXPECT_FALSE(bar->GetHittest());
    EXPECT_FALSE(bar->GetSaveable());

    ASSERT_EQ(root.GetNumberOfAttachments(), 1);
    // The cast gives null if the attachment is of another type, and the assertion then stops the
    // test before the texels are read.
    auto* tex = dynamic_cast<CTvx_TexCI24*>(root.GetAttached());
    ASSERT_NE(tex, nullptr);
    EXPECT_STREQ(tex->GetName(), ":ProgressBar");
    EXPECT_FALSE(tex->GetSaveable());
    ASSERT_EQ(tex->GetWidth(), 1u);
    ASSERT_EQ(tex->GetHeight(), 8u);
    // Only the first five of the eight rows hold the band, with 0x60 as alpha; the last three are
    // empty. That is why the item's texture bottom is 5 / 8 = 0.625: a larger value would stretch
    // empty rows into the bar.
    const uint32_t chrome[8] = {0x60808080, 0x60C0C0C0, 0x60FFFFFF, 0x60C0C0C0, 0x60808080, 0, 0, 0};
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(tex->GetTexel(0, y), chrome[y]) << y;
    // The progress item found its texture by name once the texture was attached.
    EXPECT_EQ(progress_item(root)->GetTexture(), tex);
    EXPECT_TRUE(progress_item(root)->GetAlphaBlending());
    EXPECT_FLOAT_EQ(progress_item(root)->GetTexBottom(), 0.625f);

    EXPECT_EQ(progress_item(root)->GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(remainder_item(root)->GetColor(), 0x605F5F5Fu);
    EXPECT_TRUE(root.GetShowLoadProgressbar());
    EXPECT_FALSE(root.GetRenderBoundBoxes());
    EXPECT_EQ(root.GetNode(), nullptr);
    EXPECT_EQ(root.GetHeader(), nullptr);
    EXPECT_TRUE(root.GetBoundBox().IsEmpty());
}

// The top byte of the given colour is ignored: the filled part gets 0xFF there and the empty part
// 0x60. So 0x12345678 and 0x00345678 would give the same bar.
TEST(WorldRoot, ProgressColours) {
    struct Case {
        uint32_t rgb, progress, remainder;
    };
    // Each remainder channel is (c * 0x6060) >> 16: 0xFF -> 0x5F, 0x80 -> 0x30, 0x34 -> 0x13,
    // 0x56 -> 0x20, 0x78 -> 0x2D.
    for (const Case& c : {Case{0xFFFFFF, 0xFFFFFFFF, 0x605F5F5F}, Case{0x00FF8000, 0xFFFF8000, 0x605F3000},
                          Case{0, 0xFF000000, 0x60000000}, Case{0x12345678, 0xFF345678, 0x6013202D}}) {
        SCOPED_TRACE(c.rgb);
        CTvx_Object root;
        root.SetProgressColor(c.rgb);
        EXPECT_EQ(progress_item(root)->GetColor(), c.progress);
        EXPECT_EQ(progress_item(root)->GetTexColor(), c.progress);
        EXPECT_EQ(remainder_item(root)->GetColor(), c.remainder);
    }
}

// ---- the progress bar ----

TEST(WorldRoot, CustomProgressDrawsTheBarAtTheBottom) {
    struct Case {
        float progress;
        // With the margins of 40 pixels the split is 2 x (40 + 320 x progress) / 400 - 1. A
        // progress of 0.25 ends at pixel 120, which is 0.6 - 1 = -0.4; a progress of 0.5 ends at
        // pixel 200, which is 0.
        float split;  // overlay x where the filled part ends
    };
    // 400 x 200: the row is 5 pixels high above a 5-pixel gap (rows 190..194); margins of 40
    // pixels; the 320 pixels between are shared by the progress: 160/160 and 80/240.
    for (const Case& c : {Case{0.5f, 0.0f}, Case{0.25f, -0.4f}}) {
        SCOPED_TRACE(c.progress);
        Device d;
        CTvx_Object root;
        root.SetCustomProgress(true, c.progress);
        EXPECT_FLOAT_EQ(root.GetCustomProgress(), c.progress);
        // The bar's layer is hidden on a new root. Render shows it and turns the progress into the
        // weights of the two parts, so the checks of visibility and weights have to come after
        // this call.
        root.Render(&d.dev);
        EXPECT_TRUE(root.GetOverlayLayer()->GetVisible());
        EXPECT_FLOAT_EQ(progress_item(root)->GetWeight(), c.progress);
        EXPECT_FLOAT_EQ(remainder_item(root)->GetWeight(), 1 - c.progress);
        const auto& polys = d.frame();
        // Each part is two triangles: 0 and 1 belong to the filled part, 2 and 3 to the empty one.
        // The size is asserted because the lines below index into the list.
        ASSERT_EQ(polys.size(), 4u);  // the invisible spacers draw nothing

        // Pixel row 190 is 2 x 190 / 200 - 1 = 0.9 and the lower edge at 195 is 0.95, less a
        // thirty-second of a pixel. Overlay y grows downwards.
        const float y0 = 0.9f, y1 = 0.95f - 1.0f / 3200;
        // Filled part: textured, blended by the texture's alpha, the band's five rows.
        EXPECT_EQ(polys[0].header_word, 0x60001245u);
        EXPECT_EQ(polys[0].words[1], 0xFFFFFFFFu);
        // Vertices hold x with its sign turned: the left edge at pixel 40 is overlay x 40 / 200 -
        // 1 = -0.8 and is stored as 0.8. The negative x scale of the screen mapping turns it back.
        // Y is stored as it is.
        EXPECT_NEAR(vertex(polys[0], 0, 0), 0.8f, 1e-5);
        EXPECT_NEAR(vertex(polys[0], 0, 1), y0, 1e-5);
        EXPECT_NEAR(vertex(polys[0], 1, 0), -(c.split - 1.0f / 6400), 1e-5);
        EXPECT_NEAR(vertex(polys[0], 2, 1), y1, 1e-5);
        // In the textured layout of five floats, floats 3 and 4 are the texture coordinates. The
        // 0.625 is the texture bottom of the progress item.
        EXPECT_FLOAT_EQ(vertex(polys[0], 2, 3), 1.0f);
        EXPECT_FLOAT_EQ(vertex(polys[0], 2, 4), 0.625f);
        // Empty part: plain, translucent.
        EXPECT_EQ(polys[2].header_word, 0xC0000223u);
        // The second header word carries the alpha of the item's colour in its top byte, here 0x60
        // out of 0x605F5F5F.
        EXPECT_EQ(polys[2].header[1].as_word(), 0x60000000u);
        EXPECT_EQ(polys[2].words[0], 0x605F5F5Fu);
        EXPECT_NEAR(vertex(polys[2], 0, 0), -c.split, 1e-5);
        EXPECT_NEAR(vertex(polys[2], 1, 0), -(0.8f - 1.0f / 6400), 1e-5);
    }
    // With neither a custom progress nor a load under way, Render leaves the bar hidden, and a
    // root without nodes or other overlays gives an empty frame.
    Device d;
    CTvx_Object root;
    root.Render(&d.dev);
    EXPECT_FALSE(root.GetOverlayLayer()->GetVisible());
    EXPECT_TRUE(d.frame().empty());
}

TEST(WorldRoot, LoadProgressShowsWhileAFileLoads) {
    // The file below is made of T001 records, so the test containers have to be registered before
    // the loader meets them.
    ASSERT_TRUE(tvxtest::test_containers_registered());
    struct Seen {
        bool visible;
        float weight, remainder, progress;
    };
    for (bool show : {true, false}) {
        SCOPED_TRACE(show);
        Device d;
        CTvx_Object root;
        root.SetShowLoadProgressbar(show);
        std::vector<Seen> seen;
        auto* spy = new tvxtest::TestContainer("spy");
        root.AddChild(spy);
        spy->Subscribe(tvx::kMsgLoaded, tvxtest::kTestTag1);
        spy->react_to = tvx::kMsgLoaded;
        // The bar for a load can only be seen while Load is running, so the spy renders from
        // inside the loaded message. The values are read after Render, because that is the call
        // that updates visibility and weights.
        spy->on_message = [&](const tvxtest::MessageRecord&) {
            root.Render(&d.dev);
            seen.push_back({root.GetOverlayLayer()->GetVisible(), progress_item(root)->GetWeight(),
                            remainder_item(root)->GetWeight(), root.GetLoadProgress()});
        };
        // Two records give two messages, and the padding puts a stretch of file between them, so
        // the second message must find the load further on than the first.
        const Bytes pad(200, 0x5A);
        ASSERT_EQ(load(root, body({record("T001", 0, pad), record("T001", 0, pad)})), 0);
        ASSERT_EQ(seen.size(), 2u);
        for (const Seen& s : seen) {
            EXPECT_EQ(s.visible, show);
            // With the bar switched off only its visibility is defined for this test; the weights
            // are not compared, since nothing asks Render to update them.
            if (!show) continue;
            EXPECT_GT(s.progress, 0.0f);
            EXPECT_FLOAT_EQ(s.weight, s.progress);
            EXPECT_FLOAT_EQ(s.remainder, 1 - s.progress);
        }
        if (show) {
            EXPECT_LT(seen[0].progress, seen[1].progress);
        }
        // Once Load has returned, the next Render has to hide the bar again, whether or not it was
        // shown before.
        root.Render(&d.dev);
        EXPECT_FALSE(root.GetOverlayLayer()->GetVisible());
    }
}

// ---- groups ----

TEST(WorldRoot, AddMakesMissingGroupsAndGettersAnswerTheirFirstMembers) {
    // AddNode, AddMaterial and AddTexture each make their group on first use and put it below the
    // root; the second AddNode finds the group and reuses it, hence one group with two children.
    CTvx_Object root;
    auto* a = new ProbeNode("a");
    root.AddNode(a);
    root.AddNode(new ProbeNode("b"));
    ASSERT_NE(root.GetNodeGroup(), nullptr);
    EXPECT_EQ(root.GetNodeGroup()->GetParent(), &root);
    EXPECT_EQ(root.GetNodeGroup()->GetNumberOfChildren(), 2);
    EXPECT_EQ(root.GetNode(), a);
    EXPECT_EQ(root.GetNode("b"), root.GetNodeGroup()->GetChild()->GetNext());
    EXPECT_EQ(root.GetNode("zz"), nullptr);

    auto* m = new CTvx_Material();
    root.AddMaterial(m);
    EXPECT_EQ(root.GetMaterial(), m);
    EXPECT_EQ(root.GetMaterialGroup(), m->GetParent());
    // The temporary array lives only until the end of this statement, so the texture's constructor
    // must be finished with the texel pointer when it returns.
    auto* t = new CTvx_TexCI24("t", 1, 1, std::array<uint32_t, 1>{0xFF000000}.data());
    root.AddTexture(t);
    // The progress bar's texture is not the answer here, because it is attached to the root and
    // not a member of a texture group.
    EXPECT_EQ(root.GetTexture(), t);
    EXPECT_EQ(root.GetTextureGroup(), t->GetParent());
    EXPECT_EQ(root.GetBackground(), nullptr);

    // A first member of another kind answers null.
    CTvx_Object other;
    auto* g = new CTvx_NodeContainer();
    other.AddChild(g);
    g->AddChild(new CTvx_Container());
    g->AddChild(new ProbeNode("late"));
    EXPECT_EQ(other.GetNodeGroup(), g);
    // The getters stop at a first member of another kind. That holds for the search by name too:
    // "late" is in the group, yet it is not found behind the plain container.
    EXPECT_EQ(other.GetNode(), nullptr);
    EXPECT_EQ(other.GetNode("late"), nullptr);

    // This removes the group together with its nodes, so the pointer a dangles from here on. The
    // second call below covers a root that has no node group left.
    root.DeleteNodes();
    EXPECT_EQ(root.GetNodeGroup(), nullptr);
    EXPECT_EQ(root.GetNode(), nullptr);
    root.DeleteNodes();
}

// For these kinds the root only remembers the newest group and leaves the older one in the tree
// with its members. Node groups behave differently: there a second group takes the nodes over and
// the first is deleted.
TEST(WorldRoot, LaterGroupsOfOtherKindsReplaceTheRecord) {
    CTvx_Object root;
    auto* m1 = new CTvx_MaterialContainer();
    auto* m2 = new CTvx_MaterialContainer();
    auto* b1 = new CTvx_BackgroundContainer();
    auto* t1 = new CTvx_TextureContainer();
    root.AddChild(m1);
    root.AddChild(b1);
    root.AddChild(t1);
    EXPECT_EQ(root.GetMaterialGroup(), m1);
    EXPECT_EQ(root.GetBackgroundGroup(), b1);
    EXPECT_EQ(root.GetTextureGroup(), t1);
    root.AddChild(m2);
    EXPECT_EQ(root.GetMaterialGroup(), m2);
    EXPECT_EQ(m1->GetParent(), &root);  // nothing is moved or deleted
}

// A group linked below some other container (as a record may name any earlier record as its
// parent) goes when that container is unlinked and deleted: the root forgets it.
TEST(WorldRoot, GroupsLeavingTheTreeAreForgotten) {
    Device d;
    CTvx_Object root;
    auto* carrier = new CTvx_Container();
    root.AddChild(carrier);
    carrier->AddChild(new CTvx_NodeContainer());
    carrier->AddChild(new CTvx_MaterialContainer());
    carrier->AddChild(new CTvx_TextureContainer());
    // The background group sits one level deeper than the others, which shows that the root hears
    // of groups at any of these depths and not just of its own children.
    auto* holder = new CTvx_Container();
    carrier->AddChild(holder);
    holder->AddChild(new CTvx_BackgroundContainer());
    root.GetNodeGroup()->AddChild(new ProbeNode("n"));
    auto* header = new CTvx_Header();
    root.SetHeader(header);
    // Disconnect has to make the root drop its record of the header. If it kept the pointer, the
    // SetHeader further down would work on the deleted header.
    header->Disconnect();  // taken away and deleted by someone else: not the root's to delete
    delete header;
    ASSERT_NE(root.GetNodeGroup(), nullptr);
    ASSERT_NE(root.GetMaterialGroup(), nullptr);
    ASSERT_NE(root.GetTextureGroup(), nullptr);
    ASSERT_NE(root.GetBackgroundGroup(), nullptr);

    // Unlinking comes before the delete, since the root learns from it which recorded groups go.
    // It has to look through the whole branch: the groups are below the carrier, and only the
    // carrier itself is unlinked.
    carrier->Disconnect();
    delete carrier;
    EXPECT_EQ(root.GetNodeGroup(), nullptr);
    EXPECT_EQ(root.GetMaterialGroup(), nullptr);
    EXPECT_EQ(root.GetTextureGroup(), nullptr);
    EXPECT_EQ(root.GetBackgroundGroup(), nullptr);
    EXPECT_EQ(root.GetNode(), nullptr);
    // Render and the setters after it run with all four groups freed. A record left over from the
    // carrier would send them into deleted memory; with the records cleared, the setters make new
    // groups.
    root.Render(&d.dev);
    root.SetHeader(new CTvx_Header());
    root.SetBackground(new CTvx_Background(3));
    EXPECT_NE(root.GetBackground(), nullptr);
    root.AddNode(new ProbeNode("again"));
    EXPECT_NE(root.GetNode(), nullptr);

    // Unlinking something else leaves the records alone.
    auto* other = new CTvx_Container();
    root.AddChild(other);
    other->Disconnect();
    delete other;
    EXPECT_NE(root.GetNodeGroup(), nullptr);
    EXPECT_NE(root.GetBackgroundGroup(), nullptr);
}

TEST(WorldRoot, ASecondNodeGroupTakesOverTheNodesOfTheFirst) {
    CTvx_Object root;
    auto* first = new CTvx_NodeContainer();
    first->SetName("first");
    root.AddChild(first);
    first->AddChild(new ProbeNode("A"));
    first->AddChild(new ProbeNode("B"));
    auto* second = new CTvx_NodeContainer();
    second->SetName("second");
    // C joins before the root knows this group, so it stays in front and the moved nodes follow in
    // their old order: C, A, B. Through the loader the group is linked first and C comes later,
    // which gives A, B, C.
    second->AddChild(new ProbeNode("C"));
    root.AddChild(second);  // `first` is deleted here
    EXPECT_EQ(root.GetNodeGroup(), second);
    EXPECT_EQ(names_under(second), (std::vector<std::string>{"C", "A", "B"}));
    int groups = 0;
    for (CTvx_Container* c = root.GetChild(fourcc("OBJ ")); c; c = c->GetNext(fourcc("OBJ "))) ++groups;
    EXPECT_EQ(groups, 1);
    // Announcing the recorded group again changes nothing.
    second->Disconnect();
    root.AddChild(second);
    EXPECT_EQ(root.GetNodeGroup(), second);
    EXPECT_EQ(names_under(second), (std::vector<std::string>{"C", "A", "B"}));
}

// The inner group is announced to the root just like a second top-level one. Were it to take over,
// it would pull A out of its own parent and have that parent deleted, so a group below the
// recorded one must leave the record alone.
TEST(WorldRoot, AGroupInsideTheRecordedGroupTakesNothing) {
    CTvx_Object root;
    auto* outer = new CTvx_NodeContainer();
    outer->SetName("outer");
    root.AddChild(outer);
    outer->AddChild(new ProbeNode("A"));
    auto* inner = new CTvx_NodeContainer();
    inner->SetName("inner");
    outer->AddChild(inner);
    outer->AddChild(new ProbeNode("B"));
    EXPECT_EQ(root.GetNodeGroup(), outer);
    EXPECT_EQ(names_under(outer), (std::vector<std::string>{"A", "group:inner", "B"}));
    EXPECT_EQ(inner->GetNumberOfChildren(), 0);
}

// Records 1, 2, 3: a group with nodes A and B; record 4 a second group with node C (record 5).
// Record 6 names the deleted first group as its parent: it is dropped, and so is record 7.
TEST(WorldRoot, TakeoverThroughTheLoaderLeavesNoSlotOnTheDeletedGroup) {
    CTvx_Object root;
    using tvxtest::kIdentity16;
    const Bytes file = body({
        record("OBJ ", 0, tvxtest::node_group_record("first")),
        record("NODE", 1, tvxtest::node_record("A", kIdentity16, 0)),
        record("NODE", 1, tvxtest::node_record("B", kIdentity16, 0)),
        record("OBJ ", 0, tvxtest::node_group_record("second")),
        record("NODE", 4, tvxtest::node_record("C", kIdentity16, 0)),
        record("NODE", 1, tvxtest::node_record("D", kIdentity16, 0)),
        record("OBJ ", 1, tvxtest::node_group_record("third")),
        record("NODE", 2, tvxtest::node_record("A1", kIdentity16, 0)),
    });
    // Load still answers 0: a record whose parent is gone is dropped without making the whole file
    // fail.
    ASSERT_EQ(load(root, file), 0);
    ASSERT_NE(root.GetNodeGroup(), nullptr);
    EXPECT_STREQ(root.GetNodeGroup()->GetName(), "second");
    // The second group is linked when record 4 is read, and takes A and B at that point. C is
    // record 5 and is appended after them.
    EXPECT_EQ(names_under(root.GetNodeGroup()), (std::vector<std::string>{"A", "B", "C"}));
    // The slot of the deleted group must be emptied. Records 6 and 7 look up their parent by this
    // number and would otherwise be linked to freed memory.
    EXPECT_EQ(root.GetContainerByFileIndex(1), nullptr);
    EXPECT_EQ(root.GetContainerByFileIndex(6), nullptr);
    EXPECT_EQ(root.GetContainerByFileIndex(7), nullptr);
    // The moved nodes keep their slots: a later record still finds A.
    ASSERT_NE(root.GetContainerByFileIndex(2), nullptr);
    EXPECT_EQ(names_under(root.GetContainerByFileIndex(2)), (std::vector<std::string>{"A1"}));
    EXPECT_EQ(root.GetNode("D"), nullptr);
}

// In an old file the node group reads its members from its own payload; a nested group is
// announced while the outer group's Load is still running.
TEST(WorldRoot, NestedGroupOfAnOldFileLeavesTheLoadingGroupAlone) {
    using tvxtest::kIdentity16;
    using tvxtest::old_record;
    auto node = [](const char* name) { return old_record("NODE", tvxtest::node_record(name, kIdentity16, 0, "0100")); };
    // Old groups carry their members as a list inside their own payload, so the lists are built
    // from the inside out: B into inner, then A, inner and C into outer.
    const Bytes inner_list = tvxtest::nested_list(std::vector<Bytes>{node("B")});
    const Bytes outer_list = tvxtest::nested_list(std::vector<Bytes>{
        node("A"), old_record("OBJ ", tvxtest::node_group_record("inner", "0100", inner_list)), node("C")});
    const Bytes later_list = tvxtest::nested_list(std::vector<Bytes>{node("D")});
    ByteWriter records;
    records.raw(old_record("OBJ ", tvxtest::node_group_record("outer", "0100", outer_list)));
    records.raw(old_record("OBJ ", tvxtest::node_group_record("later", "0100", later_list)));
    records.tag("END ");
    const Bytes lz = tvxtest::lz_encode(records.bytes());

    // If inner took over while outer is being read, the loader would delete the group whose Load
    // is still on the stack, and C would have nowhere to go. The root must tell this case from the
    // later group, which is read after outer has finished.
    CTvx_Object root;
    load(root, lz, "0100");
    EXPECT_EQ(root.GetStatus(), tvx::kStatusOk);
    ASSERT_NE(root.GetNodeGroup(), nullptr);
    // The second top-level group, read after the first had finished, takes over its members
    // when it is linked, before its own payload brings D.
    EXPECT_STREQ(root.GetNodeGroup()->GetName(), "later");
    EXPECT_EQ(names_under(root.GetNodeGroup()), (std::vector<std::string>{"A", "group:inner", "C", "D"}));
    const CTvx_Container* inner = root.GetNodeGroup()->GetChild()->GetNext();
    EXPECT_EQ(names_under(inner), (std::vector<std::string>{"B"}));
}

// A "0200" record carries its children in a list block read after its payload; a group in the
// list of the recorded group is announced while the loader still reads that list.
Bytes record_0200(const char (&tag)[5], std::span<const uint8_t> payload, std::span<const Bytes> children = {}) {
    ByteWriter w("0200");
    // The layout is the tag, the payload as a block, and then two list blocks: the first stays
    // empty here and the second holds the children. An empty list still needs its "END " mark, so
    // both are closed the same way.
    w.tag(tag).block(payload);
    ByteWriter none("0200");
    none.tag("END ");
    w.block(none.bytes());
    ByteWriter kids("0200");
    for (const Bytes& k : children) kids.raw(k);
    kids.tag("END ");
    w.block(kids.bytes());
    return w.take();
}

TEST(WorldRoot, NestedGroupInTheChildListOfA0200Group) {
    using tvxtest::kIdentity16;
    auto node = [](const char* name) {
        return record_0200("NODE", tvxtest::node_record(name, kIdentity16, 0, "0200"));
    };
    const std::vector<Bytes> inner_children{node("B")};
    // The node A stands before inner so that a wrong takeover would show: A would turn up inside
    // inner instead of in front of it.
    const std::vector<Bytes> outer_children{
        node("A"), record_0200("OBJ ", tvxtest::node_group_record("inner", "0200"), inner_children)};
    ByteWriter records("0200");
    records.raw(record_0200("OBJ ", tvxtest::node_group_record("outer", "0200"), outer_children));
    records.tag("END ");

    CTvx_Object root;
    load(root, tvxtest::lz_encode(records.bytes()), "0200");
    EXPECT_EQ(root.GetStatus(), tvx::kStatusOk);
    ASSERT_NE(root.GetNodeGroup(), nullptr);
    EXPECT_STREQ(root.GetNodeGroup()->GetName(), "outer");
    EXPECT_EQ(names_under(root.GetNodeGroup()), (std::vector<std::string>{"A", "group:inner"}));
    EXPECT_EQ(names_under(root.GetNodeGroup()->GetChild()->GetNext()), (std::vector<std::string>{"B"}));
}

// ---- drawing ----

TEST(WorldRoot, LayersDrawByAscendingDepthEqualDepthsInListOrder) {
    Device d;
    CTvx_Object root;
    auto* node = new ProbeNode("n", -0.5f, true, 0xFF00AA00);
    root.AddNode(node);
    // Two layers share depth 8234 with another one added between them, so the expected order can
    // only come from a sort that keeps equal depths in list order. The layer at 9000 is hidden and
    // must leave no triangles.
    overlay(root, 8234, 0xFF000001);
    overlay(root, 100, 0xFF000002);
    overlay(root, 8234, 0xFF000003);
    overlay(root, 9999, 0xFF000004);
    overlay(root, 9000, 0xFF000005)->SetVisible(false);
    root.Render(&d.dev);
    EXPECT_EQ(node->drawn, 1);
    EXPECT_EQ(node->saw_transparent_mode, CTvx_TLPolygonList::kBackToFront);
    std::vector<uint32_t> order;
    // Both kinds of polygon here use the 0x223 layout with a single colour word, so words[0] names
    // the item or node each triangle came from.
    for (const auto& p : d.frame()) order.push_back(p.words[0]);
    // Each overlay item is two triangles; the scene (5000) comes after depth 100.
    EXPECT_EQ(order, (std::vector<uint32_t>{0xFF000002, 0xFF000002, 0xFF00AA00, 0xFF000001, 0xFF000001,
                                            0xFF000003, 0xFF000003, 0xFF000004, 0xFF000004}));

    // A hidden scene layer draws no nodes.
    Device d2;
    // Hiding the scene layer leaves the four visible overlays with two triangles each, 8 in all,
    // and the node's draw count stays at 1 from the first frame.
    root.SetRenderNodeLayer(false);
    root.Render(&d2.dev);
    EXPECT_EQ(node->drawn, 1);
    EXPECT_EQ(d2.frame().size(), 8u);
}

// Only the scene layer makes the frame's matrix; without a scene drawn the overlays still get the
// screen mapping of this frame's render size.
TEST(WorldRoot, OverlaysAreMappedWithoutAScene) {
    Device d(320, 240);
    CTvx_Object root;
    root.SetCustomProgress(true, 0.5f);
    ASSERT_EQ(d.dev.GetXScale(), 0.0f);
    root.Render(&d.dev);
    // The expected values are half the render size, 320 / 2 = 160 with the sign turned for x and
    // 240 / 2 = 120 for y. The scale was 0 before Render, so they cannot be left over from setting
    // the size.
    EXPECT_FLOAT_EQ(d.dev.GetXScale(), -160.0f);
    EXPECT_FLOAT_EQ(d.dev.GetYTranslation(), 120.0f);
}

// A world file with a node group, and an overlay layer holding a horizontal group of two items
// (weights 1 and 3 over 400 pixels: 100 and 300 pixels); a node added by code draws the scene.
TEST(WorldRoot, DrawsTheSceneThenTheFileOverlayThroughTheRecordedLists) {
    Device d;
    CTvx_Object root;
    tvxtest::ItemFields left;
    left.mode = 0x54;  // visible, draw polygon, hit test; minimum in pixels
    left.min_size = 0;
    left.colour = 0xFF0000FF;
    tvxtest::ItemFields right = left;
    right.colour = 0x8000FF00;
    right.weight = 3;
    tvxtest::GroupFields row;
    row.vertical = 0;
    // Records are numbered 1 to 5: the layer is 2, the row 3 and names 2 as its parent, and both
    // items name 3.
    const Bytes file = body({
        record("OBJ ", 0, tvxtest::node_group_record("nodes")),
        record("RLYR", 0, tvxtest::render_layer_record(8234, "hud", 1, 3)),
        record("STRG", 2, tvxtest::stretch_group_record(row)),
        record("STRI", 3, tvxtest::stretch_item_record(left)),
        record("STRI", 3, tvxtest::stretch_item_record(right)),
    });
    ASSERT_EQ(load(root, file), 0);
    auto* node = new ProbeNode("n", -0.5f, true, 0xFFABCDEF);
    root.AddNode(node);
    // The node added by code must land in the group that came from the file; a second group would
    // mean that the loaded one was not recorded.
    ASSERT_EQ(root.GetNodeGroup()->GetChild(), node);

    root.Render(&d.dev);
    const auto& polys = d.frame();
    // One triangle from the node and two from each of the two items. The scene comes first, since
    // its depth of 5000 is below the layer's 8234.
    ASSERT_EQ(polys.size(), 5u);
    EXPECT_EQ(polys[0].words[0], 0xFFABCDEFu);
    EXPECT_EQ(polys[1].header_word, 0x40000223u);
    EXPECT_EQ(polys[1].words[0], 0xFF0000FFu);
    EXPECT_EQ(polys[3].header_word, 0xC0000223u);
    EXPECT_EQ(polys[3].header[1].as_word(), 0x80000000u);
    EXPECT_EQ(polys[3].words[0], 0x8000FF00u);
    // Left item: overlay x -1 .. -0.5 (pixels 0..99); right item -0.5 .. 1.
    EXPECT_FLOAT_EQ(vertex(polys[1], 0, 0), 1.0f);
    EXPECT_NEAR(vertex(polys[1], 1, 0), 0.5f + 1.0f / 6400, 1e-6);
    EXPECT_FLOAT_EQ(vertex(polys[3], 0, 0), 0.5f);
    EXPECT_NEAR(vertex(polys[3], 1, 0), -(1.0f - 1.0f / 6400), 1e-6);
    EXPECT_FLOAT_EQ(vertex(polys[3], 0, 1), -1.0f);
    EXPECT_NEAR(vertex(polys[3], 2, 1), 1.0f - 1.0f / 3200, 1e-6);

    // The loaded layer answers hit tests before the scene behind it.
    Receiver receiver;
    // Refusing the overlay hit makes the root go on to the scene, so a single call shows both
    // reports and their order.
    receiver.accept_overlay = 0;
    const CTvx_Matrix m;
    // Device x 0.5 is overlay x 0.5 and lies in the right item, which spans -0.5 to 1; the colour
    // checked below tells it from the left one.
    EXPECT_TRUE(root.HitTest(&d.dev, &receiver, m, 0.5f, 0.5f, 0.1f, nullptr));
    EXPECT_EQ(receiver.params, (std::vector<int32_t>{1, 0}));
    ASSERT_EQ(receiver.items.size(), 1u);
    EXPECT_EQ(receiver.items[0].colour, 0x8000FF00u);
}

// ---- hit test ----

struct HitFixture {
    Device d;
    CTvx_Object root;
    ProbeNode* node = new ProbeNode("n", -0.3f);
    CTvxRenderLayer* top;  // covers the top half of the view only
    Receiver receiver;
    CTvx_Matrix m;

    HitFixture() {
        root.AddNode(node);
        top = overlay(root, 8234, 0xFF111111);
        // This Render has to come before the Layout call below. Rendering lays the item out over
        // the whole view again, so a test that renders once more must repeat the Layout to get the
        // half-height item back.
        root.Render(&d.dev);  // lays the overlay out over the whole view
        // The item is given x from -1 to 1 and y from -1 to 0. Overlay y grows downwards, so this
        // is the upper half, which device y 0.5 hits and device y -0.5 misses.
        item_of(top)->Layout(&d.dev, -1, 1, -1, 0, 1, 1);
        item_of(top)->SetHittest(true);
    }
};

TEST(WorldRootHitTest, TheOverlayIsAskedFirstAndTheSceneWhenTheOverlayIsRefused) {
    struct Case {
        const char* label;
        int32_t accept_overlay, accept_scene;
        float y;  // normalised device y, up positive
        bool answer;
        std::vector<int32_t> params;
    };
    // The answer is true only if the receiver accepted some hit. In the last row the overlay is
    // missed and so sends no report at all, which differs from the report of 1 that is sent and
    // refused.
    const Case cases[] = {
        {"overlay accepted", 1, 1, 0.5f, true, {1}},
        {"overlay refused, scene accepted", 0, 1, 0.5f, true, {1, 0}},
        {"both refused", 0, 0, 0.5f, false, {1, 0}},
        // Device y -0.5 is overlay y 0.5: below the overlay's item.
        {"point below the overlay", 1, 1, -0.5f, true, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new fixture for each case, because the receiver keeps adding to its lists and would
        // carry reports over.
        HitFixture f;
        f.receiver.accept_overlay = c.accept_overlay;
        f.receiver.accept_scene = c.accept_scene;
        EXPECT_EQ(f.root.HitTest(&f.d.dev, &f.receiver, f.m, 0.0f, c.y, 0.1f, nullptr), c.answer);
        EXPECT_EQ(f.receiver.params, c.params);
        for (CTvx_Container* s : f.receiver.senders) EXPECT_EQ(s, &f.root);
        for (const CTvxItemHit& h : f.receiver.items) {
            // The item has no texture, so there is no sprite and no valid texel, and the reported
            // colour is the item's own.
            EXPECT_EQ(h.item, item_of(f.top));
            EXPECT_EQ(h.sprite, nullptr);
            EXPECT_FALSE(h.texel_valid);
            EXPECT_EQ(h.colour, 0xFF111111u);
        }
        for (const CTvx_NodeHit& h : f.receiver.nodes) {
            EXPECT_TRUE(h.hit);
            EXPECT_FLOAT_EQ(h.depth, -0.3f);
            EXPECT_FLOAT_EQ(h.u, 0.25f);
        }
    }
}

TEST(WorldRootHitTest, LayersWithoutHitTestingAreSkippedHiddenOnesAreNot) {
    HitFixture f;
    f.top->SetHittest(false);
    EXPECT_TRUE(f.root.HitTest(&f.d.dev, &f.receiver, f.m, 0, 0.5f, 0.1f, nullptr));
    EXPECT_EQ(f.receiver.params, (std::vector<int32_t>{0}));

    HitFixture g;
    // Hiding affects drawing only. Both layers are hidden here after they were laid out, and both
    // are still asked and reported.
    g.top->SetVisible(false);
    g.root.SetRenderNodeLayer(false);
    g.receiver.accept_overlay = 0;
    EXPECT_TRUE(g.root.HitTest(&g.d.dev, &g.receiver, g.m, 0, 0.5f, 0.1f, nullptr));
    EXPECT_EQ(g.receiver.params, (std::vector<int32_t>{1, 0}));

    HitFixture h;
    // With hit testing off, the scene layer is skipped before its nodes are reached: the node's
    // counter stays at 0, and with the overlay refused nobody is left to accept.
    h.root.GetSceneLayer()->SetHittest(false);
    h.receiver.accept_overlay = 0;
    EXPECT_FALSE(h.root.HitTest(&h.d.dev, &h.receiver, h.m, 0, 0.5f, 0.1f, nullptr));
    EXPECT_EQ(h.node->asked, 0);
}

TEST(WorldRootHitTest, EqualDepthsAreAskedInListOrderDeeperOnesFirst) {
    HitFixture f;
    CTvxRenderLayer* second = overlay(f.root, 8234, 0xFF222222);
    CTvxRenderLayer* front = overlay(f.root, 9000, 0xFF333333);
    // The two new layers have no layout yet, so a second Render is needed before they can be hit.
    // It also spreads the first layer over the full view, hence the repeated Layout two lines
    // down.
    f.root.Render(&f.d.dev);
    f.d.frame();
    item_of(f.top)->Layout(&f.d.dev, -1, 1, -1, 0, 1, 1);
    f.receiver.accept_overlay = 0;
    f.receiver.accept_scene = 0;
    EXPECT_FALSE(f.root.HitTest(&f.d.dev, &f.receiver, f.m, 0, 0.5f, 0.1f, nullptr));
    ASSERT_EQ(f.receiver.items.size(), 3u);
    EXPECT_EQ(f.receiver.items[0].item, item_of(front));
    // Equal depths are asked in list order, the same order in which they are drawn. The second
    // layer is therefore drawn over the first but asked after it.
    EXPECT_EQ(f.receiver.items[1].item, item_of(f.top));
    EXPECT_EQ(f.receiver.items[2].item, item_of(second));
    // Every report was refused, so the search ran through to the scene, which has the lowest depth
    // and comes last.
    EXPECT_EQ(f.receiver.params.back(), 0);
}

TEST(WorldRootHitTest, AHitListTakesTheNearestHitWithoutAMessage) {
    HitFixture f;
    f.top->SetHittest(false);
    auto* near_node = new ProbeNode("near", -0.2f);
    auto* far_node = new ProbeNode("far", -0.6f);
    auto* miss = new ProbeNode("miss", 0.0f, false);
    f.root.AddNode(near_node);
    f.root.AddNode(far_node);
    f.root.AddNode(miss);
    // The list may hold null entries and nodes that miss; neither ends the search, as the near
    // node behind them is still asked. The nodes belong to the root, and the list only points to
    // them.
    Tvx_HITLIST list{far_node, nullptr, miss, near_node};
    EXPECT_TRUE(f.root.HitTest(&f.d.dev, &f.receiver, f.m, 0, 0, 0.1f, &list));
    EXPECT_TRUE(f.receiver.params.empty());
    EXPECT_EQ(far_node->asked, 1);
    EXPECT_EQ(near_node->asked, 1);
    EXPECT_EQ(f.node->asked, 0);  // only the listed nodes are asked

    Tvx_HITLIST misses{miss};
    // Without a message there is nobody to accept or refuse, so the result rests on the hits
    // alone: a list of misses answers false.
    EXPECT_FALSE(f.root.HitTest(&f.d.dev, &f.receiver, f.m, 0, 0, 0.1f, &misses));
}

TEST(WorldRootHitTest, NoNodesNoReceiver) {
    Device d;
    CTvx_Object root;
    Receiver r;
    const CTvx_Matrix m;
    EXPECT_FALSE(root.HitTest(&d.dev, &r, m, 0, 0, 0.1f, nullptr));
    EXPECT_TRUE(r.params.empty());
    // Without a receiver nobody accepts.
    root.AddNode(new ProbeNode("n"));
    // The node itself reports a hit, yet the answer is false, because outside a hit list a hit
    // counts only once a receiver has accepted it.
    EXPECT_FALSE(root.HitTest(&d.dev, nullptr, m, 0, 0, 0.1f, nullptr));
}

// ---- material id table ----

CTvx_Material* material(int32_t id) {
    auto* m = new CTvx_Material();
    // A negative id wraps around in the cast, so -5 is stored as 4294967291. One of the tests
    // below passes such an id on purpose.
    m->SetMaterialID(uint32_t(id));
    return m;
}

TEST(WorldRootMaterials, IdsMustArriveInAscendingOrder) {
    CTvx_Object root;
    CTvx_Material* m3 = material(3);
    CTvx_Material* m7 = material(7);
    CTvx_Material* m5 = material(5);
    // Being in the material group and being in the id table are separate things. Material 5
    // arrives after 7 and is refused by the table, so it cannot be looked up by id although it is
    // a member of the group.
    for (CTvx_Material* m : {m3, m7, m5}) {
        root.AddMaterial(m);
        root.AddMaterialIndex(m);
    }
    EXPECT_EQ(root.GetMaterial(3), m3);
    EXPECT_EQ(root.GetMaterial(7), m7);
    EXPECT_EQ(root.GetMaterial(5), nullptr);
    EXPECT_EQ(root.GetMaterial(8), nullptr);
    EXPECT_EQ(root.GetMaterial(-1), nullptr);
    // Ids between the entered ones are empty places in the table and answer null, just like ids
    // outside its range.
    EXPECT_EQ(root.GetMaterial(0), nullptr);
    root.AddMaterialIndex(nullptr);
    EXPECT_EQ(root.GetMaterial(7), m7);
}

TEST(WorldRootMaterials, StepsOfAHundredThousandAndTheCap) {
    {
        CTvx_Object root;
        // The table only notes the pointer. These materials are not part of the root's tree, so
        // the unique_ptrs own and delete them; they go before the root, which must not touch its
        // entries when it is destroyed.
        std::unique_ptr<CTvx_Material> m(material(99999));
        root.AddMaterialIndex(m.get());
        EXPECT_EQ(root.GetMaterial(99999), nullptr);
        // An empty table counts as if its last id were -1: 99999 would be a step of 100000 and is
        // refused, 99998 is a step of 99999 and goes in.
        std::unique_ptr<CTvx_Material> n(material(99998));
        root.AddMaterialIndex(n.get());
        EXPECT_EQ(root.GetMaterial(99998), n.get());
        std::unique_ptr<CTvx_Material> neg(material(-5));
        root.AddMaterialIndex(neg.get());
        EXPECT_EQ(root.GetMaterial(99998), n.get());
    }
    {
        // Ids climbing by 99999 reach the table's cap of 2^20 - 1 after ten steps.
        CTvx_Object root;
        std::vector<std::unique_ptr<CTvx_Material>> ms;
        // Id 0 goes in first and each later step is 99999, just inside the limit. The tenth gives
        // 999990, below the cap of 1048575; the eleventh gives 1099989 and is refused because of
        // the cap, not because of its step.
        for (int32_t k = 0; k <= 11; ++k) {
            ms.emplace_back(material(k * 99999));
            root.AddMaterialIndex(ms.back().get());
        }
        EXPECT_EQ(root.GetMaterial(10 * 99999), ms[10].get());
        EXPECT_EQ(root.GetMaterial(11 * 99999), nullptr);
    }
}

TEST(WorldRootMaterials, ALoadedMaterialEntersItselfThroughItsRoot) {
    CTvx_Object root;
    auto* m = new CTvx_Material();
    // The material has to be in the tree before it loads, since it finds the root through its
    // parents. There is no AddMaterialIndex call here: Load makes the entry itself.
    root.AddMaterial(m);
    tvxtest::MaterialFields f;
    f.material_id = 4;
    tvxtest::MemoryReader r(tvxtest::material_record(f));
    ASSERT_TRUE(m->Load(&r.hunk));
    EXPECT_EQ(root.GetMaterial(4), m);
}

// ---- background, header, box, transform ----

TEST(WorldRoot, SetBackgroundKeepsOneGroupWithTheNewestBackground) {
    CTvx_Object root;
    auto* b1 = new CTvx_Background(1);
    auto* b2 = new CTvx_Background(2);
    root.SetBackground(b1);
    ASSERT_NE(root.GetBackgroundGroup(), nullptr);
    EXPECT_EQ(root.GetChild(), root.GetBackgroundGroup());  // first child of the root
    EXPECT_EQ(root.GetBackground(), b1);
    // b1 must not be used after this line. The old group and its background go, and one group with
    // b2 takes the first place among the root's children.
    root.SetBackground(b2);  // b1 is deleted
    EXPECT_EQ(root.GetChild(), root.GetBackgroundGroup());
    EXPECT_EQ(root.GetBackgroundGroup()->GetNumberOfChildren(), 1);
    EXPECT_EQ(root.GetBackground(), b2);
    int groups = 0;
    for (CTvx_Container* c = root.GetChild(fourcc("BGND")); c; c = c->GetNext(fourcc("BGND"))) ++groups;
    EXPECT_EQ(groups, 1);
    // The given background is the one already held, so it must not be deleted along with the old
    // contents before it is put back.
    root.SetBackground(b2);  // setting the current one again keeps it
    EXPECT_EQ(root.GetBackground(), b2);
    root.SetBackground(nullptr);
    EXPECT_EQ(root.GetBackgroundGroup(), nullptr);
    EXPECT_EQ(root.GetChild(fourcc("BGND")), nullptr);
    EXPECT_EQ(root.GetBackground(), nullptr);
}

TEST(WorldRoot, SetHeaderReplacesEveryHeader) {
    CTvx_Object root;
    auto* stray = new CTvx_Header();
    // This header is linked as a plain child and not through SetHeader. The count of 1 below shows
    // that SetHeader clears out such headers as well, so stray dangles afterwards.
    root.AddChild(stray);
    auto* h1 = new CTvx_Header();
    h1->SetName("one");
    root.SetHeader(h1);
    EXPECT_EQ(root.GetChild(), h1);
    EXPECT_EQ(root.GetHeader(), h1);
    int heads = 0;
    for (CTvx_Container* c = root.GetChild(fourcc("HEAD")); c; c = c->GetNext(fourcc("HEAD"))) ++heads;
    EXPECT_EQ(heads, 1);
    // Setting the recorded header again has to spare it while the others are deleted; the name
    // check shows that it is the same object with its contents intact.
    root.SetHeader(h1);  // the recorded header set again survives
    EXPECT_EQ(root.GetHeader(), h1);
    EXPECT_STREQ(root.GetHeader()->GetName(), "one");
    auto* h2 = new CTvx_Header();
    root.SetHeader(h2);
    EXPECT_EQ(root.GetHeader(), h2);
    EXPECT_EQ(root.GetChild(), h2);
    EXPECT_EQ(root.GetChild()->GetNext(fourcc("HEAD")), nullptr);
    root.SetHeader(nullptr);
    EXPECT_EQ(root.GetHeader(), nullptr);
}

TEST(WorldRoot, NameBoxAndTransform) {
    CTvx_Object root;
    root.SetName("world");
    EXPECT_STREQ(root.GetName(), "world");
    root.SetName(nullptr);
    EXPECT_EQ(root.GetName(), nullptr);

    auto* n = new ProbeNode("n");
    root.AddNode(n);
    CTvx_Matrix shift;
    // Column 3 holds the translation, row 0 the x part. The node's box of -1 to 2 in x becomes 9
    // to 12, while y and z keep their limits.
    shift(0, 3) = 10;
    n->SetMatrix(shift);
    const CTvx_BoundBox box = root.GetBoundBox();  // composed with the local matrix, not the world one
    EXPECT_FLOAT_EQ(box.minx, 9);
    EXPECT_FLOAT_EQ(box.maxx, 12);
    EXPECT_FLOAT_EQ(box.miny, -3);
    EXPECT_FLOAT_EQ(box.maxz, 6);

    CTvx_Matrix lift;
    lift(1, 3) = 5;
    // The root's transform is combined with the node's own matrix instead of replacing it: the
    // world matrix holds 10 in x from the node and 5 in y from the root.
    root.Transform(lift);
    const CTvx_Matrix w = n->GetTransformMatrix();
    EXPECT_FLOAT_EQ(w(0, 3), 10);
    EXPECT_FLOAT_EQ(w(1, 3), 5);

    root.SetRenderBoundBoxes(true);
    EXPECT_TRUE(root.GetRenderBoundBoxes());
    // The cast turns the root's address into that of its base class, so that both sides compare
    // the same kind of pointer.
    EXPECT_EQ(tvx::scene::world_root_of(n), static_cast<tvx::scene::WorldRootServices*>(&root));
}

TEST(WorldRoot, InitReachesTheWholeTree) {
    CTvx_Object root;
    auto* spy = new tvxtest::TestContainer("spy");
    root.AddNode(new ProbeNode("n"));
    // The spy sits below the node group, two levels under the root, so the message has to be
    // passed down through the groups to get there.
    root.GetNodeGroup()->AddChild(spy);
    // The log is shared between tests and may already hold messages from building the tree, so it
    // is emptied right before the call whose message is counted.
    tvxtest::clear_message_log();
    root.Init();
    EXPECT_EQ(tvxtest::log_lines(tvx::kMsgInitialise).size(), 1u);
}

}  // namespace
