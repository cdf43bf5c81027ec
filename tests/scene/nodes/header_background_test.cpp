// The world header record, the background with its texture binding, and the background group
// that wraps the bare texture of old files.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/records/HunkFile.h"
#include "scene/nodes/Background.h"
#include "scene/nodes/BackgroundContainer.h"
#include "scene/Header.h"
#include "scene/textures/TexCI24.h"
#include "scene/textures/TexCIG8.h"
#include "scene/textures/Texture.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/SceneRecords.h"
#include "support/scene/SceneTestObjects.h"
#include "support/fileformat/TestContainers.h"
#include "support/scene/TextureRecords.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tvxtest;
using tvx::fourcc;

namespace {

// The values differ from one another so that two swapped fields are noticed; the negative polygon
// count checks that the sign survives, and the hlid has its top bit set, so it must be handled as
// unsigned.
HeaderFields full_header() {
    HeaderFields h;
    h.vertices = 1200;
    h.polygons = -7;
    h.materials = 12;
    h.textures = 3;
    h.name = "Harbour";
    h.author = "J. Doe";
    h.organization = "Studio";
    h.serial = "SN-42";
    h.hlid = 0xCAFEF00D;
    h.objects = 31;
    h.creator_info = "Builder 3";
    return h;
}

TEST(HeaderRecord, ReadsEveryFieldInEachStringForm) {
    // The two versions store their texts in different forms, yet must give the same fields.
    for (const char* version : {"0100", "0300"}) {
        MemoryReader r(header_record(full_header(), version));
        // The version has to be set before Load and match the one the record was written with,
        // because it decides how the texts are read.
        r.hunk.SetVersion(version_code(version));
        CTvx_Header h;
        ASSERT_TRUE(h.Load(&r.hunk)) << version;
        EXPECT_EQ(h.GetVertices(), 1200);
        EXPECT_EQ(h.GetPolygons(), -7);
        EXPECT_EQ(h.GetMaterials(), 12);
        EXPECT_EQ(h.GetTextures(), 3);
        EXPECT_STREQ(h.GetName(), "Harbour");
        EXPECT_STREQ(h.GetAuthor(), "J. Doe");
        EXPECT_STREQ(h.GetOrganization(), "Studio");
        EXPECT_STREQ(h.GetSerial(), "SN-42");
        EXPECT_EQ(h.GetHLID(), 0xCAFEF00Du);
        EXPECT_EQ(h.GetObjects(), 31);
        EXPECT_STREQ(h.GetCreatorInfo(), "Builder 3");
    }
}

TEST(HeaderRecord, EmptyTextsReadAsNone) {
    HeaderFields f = full_header();
    f.name = "";
    // An empty text and an absent one both come back as a null pointer, so a caller must test for
    // null before using a text. The author, still intact, shows that the reader keeps its place
    // around them.
    f.serial = std::nullopt;
    MemoryReader r(header_record(f));
    CTvx_Header h;
    ASSERT_TRUE(h.Load(&r.hunk));
    EXPECT_EQ(h.GetName(), nullptr);
    EXPECT_EQ(h.GetSerial(), nullptr);
    EXPECT_STREQ(h.GetAuthor(), "J. Doe");
}

TEST(HeaderRecord, RecordEndingAfterTheHlidStillLoads) {
    // The last argument ends the record right after the hlid. The fields behind it are optional:
    // Load still answers true, and they keep their empty values, 0 and null.
    MemoryReader r(header_record(full_header(), "0300", true));
    CTvx_Header h;
    ASSERT_TRUE(h.Load(&r.hunk));
    EXPECT_EQ(h.GetHLID(), 0xCAFEF00Du);
    EXPECT_EQ(h.GetObjects(), 0);
    EXPECT_EQ(h.GetCreatorInfo(), nullptr);
}

TEST(HeaderRecord, RecordEndingInsideTheHlidFails) {
    Bytes bytes = header_record(full_header(), "0300", true);
    // Drops the last byte of the hlid, the final field of this short record.
    bytes.pop_back();
    MemoryReader r(bytes);
    CTvx_Header h;
    EXPECT_FALSE(h.Load(&r.hunk));
    // A partly read hlid is not kept, but the texts read before it are, so a header that failed to
    // load can be half filled.
    EXPECT_EQ(h.GetHLID(), 0u);
    EXPECT_STREQ(h.GetSerial(), "SN-42");
    EXPECT_FALSE(h.Load(nullptr));
}

TEST(HeaderRecord, TextSettersCopyOrClear) {
    CTvx_Header h;
    EXPECT_TRUE(h.SetAuthor("A"));
    EXPECT_STREQ(h.GetAuthor(), "A");
    // The result tells whether a text is now held, so clearing with null answers false although it
    // worked.
    EXPECT_FALSE(h.SetAuthor(nullptr));
    EXPECT_EQ(h.GetAuthor(), nullptr);
    char text[] = "Org";
    EXPECT_TRUE(h.SetOrganization(text));
    // Changing the caller's buffer afterwards must not reach the header, which shows that the
    // setter took a copy.
    text[0] = 'X';
    EXPECT_STREQ(h.GetOrganization(), "Org");
}

TEST(HeaderRecord, SaveWritesTheRecordTheWriterWrites) {
    MemoryReader r(header_record(full_header()));
    CTvx_Header h;
    ASSERT_TRUE(h.Load(&r.hunk));
    // Compares whole records byte for byte, so the order and form of the fields are checked as
    // well as their values.
    EXPECT_EQ(saved_bytes(h), header_record(full_header()));
}

// A background linked under a group in a tree, as the loader links one.
class Backgrounds : public ::testing::Test {
protected:
    // The group is linked under the root first, so every background and texture added later is
    // already part of a complete tree when it loads.
    void SetUp() override {
        group_ = new CTvx_BackgroundContainer();
        root_.AddChild(group_);
    }
    // Links the background before loading it, in the loader's order. The load is checked with
    // EXPECT because ASSERT can only be used in functions that return nothing.
    CTvx_Background* load_background(int32_t mode, int32_t colour) {
        auto* bg = new CTvx_Background();
        group_->AddChild(bg);
        MemoryReader r(background_record(mode, colour));
        EXPECT_TRUE(bg->Load(&r.hunk));
        return bg;
    }
    // A texture child loaded from its record, announcing itself loaded as the loader does.
    template <class T>
    T* load_texture_child(CTvx_Container* parent, const Bytes& record) {
        auto* t = new T();
        // The link must come before the messages below: a background takes up only textures that
        // are its own children at the moment they report themselves loaded.
        parent->AddChild(t);
        MemoryReader r(record);
        EXPECT_TRUE(t->Load(&r.hunk));
        // The texture handles the message itself first and then passes it to its subscribers;
        // without the broadcast the parent would not learn of the texture.
        t->MessageHandler(tvx::kMsgLoaded, 0, nullptr, t);
        t->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
        return t;
    }

    TestRoot root_;
    CTvx_BackgroundContainer* group_ = nullptr;
};

// Twelve bytes: three for each of the four texels in a 2 by 2 colour texture.
const uint8_t kTwoByTwo[] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0};

TEST_F(Backgrounds, RecordWithATextureChildStretchesThatTexture) {
    CTvx_Background* bg = load_background(1, 0x00336699);
    EXPECT_EQ(bg->GetMode(), 1);
    EXPECT_EQ(bg->GetColor(), 0x00336699);
    // Reading the flag also clears it, so the true result after the texture load below is owed to
    // the texture alone.
    EXPECT_TRUE(bg->GetUpdate());  // a new background counts as changed
    auto* tex = load_texture_child<CTvx_TexCI24>(bg, ci24_record(TextureName("sky"), 2, 2, kTwoByTwo));
    EXPECT_EQ(bg->GetTex(), tex);
    EXPECT_EQ(bg->GetTexZ(), nullptr);
    EXPECT_TRUE(bg->GetUpdate());
    // Nothing has changed since the previous call, which took the flag down.
    EXPECT_FALSE(bg->GetUpdate());
}

TEST_F(Backgrounds, FirstColourTextureStaysAndLaterReportsMarkChanged) {
    CTvx_Background* bg = load_background(0, 0);
    auto* first = load_texture_child<CTvx_TexCI24>(bg, ci24_record(TextureName("a"), 2, 2, kTwoByTwo));
    // Called only to clear the flag, so that the next true must come from the second texture.
    bg->GetUpdate();
    auto* second = load_texture_child<CTvx_TexCI24>(bg, ci24_record(TextureName("b"), 2, 2, kTwoByTwo));
    // The second texture does not replace the first, yet its arrival still marks the background
    // changed.
    EXPECT_EQ(bg->GetTex(), first);
    EXPECT_TRUE(bg->GetUpdate());
    // Changed texels of a child mark the background changed again.
    second->SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
    EXPECT_TRUE(bg->GetUpdate());
}

TEST_F(Backgrounds, GreyChildBecomesTheDepthTextureOnly) {
    CTvx_Background* bg = load_background(0, 0);
    const uint8_t grey[4] = {1, 2, 3, 4};
    // The texture's type decides its place: a CIG8 child fills the depth slot and leaves the
    // colour slot free for the CI24 child that follows, whichever arrives first.
    auto* depth = load_texture_child<CTvx_TexCIG8>(bg, cig8_record(TextureName("z"), 2, 2, grey));
    EXPECT_EQ(bg->GetTexZ(), depth);
    EXPECT_EQ(bg->GetTex(), nullptr);
    auto* colour = load_texture_child<CTvx_TexCI24>(bg, ci24_record(TextureName("c"), 2, 2, kTwoByTwo));
    EXPECT_EQ(bg->GetTex(), colour);
    EXPECT_EQ(bg->GetTexZ(), depth);
}

TEST_F(Backgrounds, TexturesThatAreNotItsChildrenChangeNothing) {
    CTvx_Background* bg = load_background(0, 0);
    // Clears the mark of a new background; the final check would otherwise fail for a reason
    // unrelated to the textures.
    bg->GetUpdate();
    // A sibling of the group under the same root, so its texture reports within the same tree but
    // not below the background.
    auto* elsewhere = new TestContainer("elsewhere");
    root_.AddChild(elsewhere);
    load_texture_child<CTvx_TexCI24>(elsewhere, ci24_record(TextureName("x"), 2, 2, kTwoByTwo));
    // An attachment is not a child either.
    auto* attached = make_texture("y", 1, 1, 0);
    bg->Attach(attached);
    attached->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(bg->GetTex(), nullptr);
    EXPECT_FALSE(bg->GetUpdate());
}

TEST_F(Backgrounds, NewModeOrTextureMarksChangedColourAndSameModeDoNot) {
    CTvx_Background bg(0x123456);
    EXPECT_EQ(bg.GetColor(), 0x123456);
    EXPECT_TRUE(bg.GetUpdate());
    // The mode is already 0, so setting it again is no change; a new colour does not raise the
    // flag either.
    bg.SetMode(0);
    bg.SetColor(7);
    EXPECT_FALSE(bg.GetUpdate());
    bg.SetMode(2);
    EXPECT_TRUE(bg.GetUpdate());
    std::unique_ptr<CTvx_Texture> t(make_texture("t", 1, 1, 0));
    // SetTex stores the pointer without linking the texture as a child, so ownership stays with
    // the unique_ptr.
    bg.SetTex(t.get());
    EXPECT_EQ(bg.GetTex(), t.get());
    EXPECT_EQ(bg.GetChild(), nullptr);  // recorded, not linked
    EXPECT_TRUE(bg.GetUpdate());
    // The texture is declared after the background and is therefore destroyed first; clearing the
    // pointer keeps the background from holding a dead texture at that point.
    bg.SetTex(nullptr);
    bg.SetUpdate(true);
    EXPECT_TRUE(bg.GetUpdate());
}

TEST_F(Backgrounds, TextureConstructorsLinkTheirTextures) {
    CTvx_Texture* t = make_texture("t", 1, 1, 0);
    auto* z = new CTvx_TexCIG8();
    // Unlike SetTex, this constructor makes the textures its children, the colour texture first
    // and the depth texture as its next sibling.
    CTvx_Background bg(t, z, 3);
    EXPECT_EQ(bg.GetMode(), 3);
    EXPECT_EQ(bg.GetColor(), 0);
    EXPECT_EQ(bg.GetTex(), t);
    EXPECT_EQ(bg.GetTexZ(), z);
    EXPECT_EQ(bg.GetChild(), t);
    EXPECT_EQ(t->GetNext(), z);
    EXPECT_EQ(t->GetParent(), &bg);
}

TEST_F(Backgrounds, GroupWrapsABareTextureIntoATilingBackground) {
    MemoryReader r(background_group_record());
    r.hunk.SetVersion(version_code("0300"));
    ASSERT_TRUE(group_->Load(&r.hunk));
    // The texture is loaded directly under the group, as in old files. When it reports itself
    // loaded, the group puts a new background in its place and moves the texture below that.
    auto* tex = load_texture_child<CTvx_TexCI24>(group_, ci24_record(TextureName("old"), 2, 2, kTwoByTwo));
    // The cast fails if the group's first child is still the bare texture.
    auto* bg = dynamic_cast<CTvx_Background*>(group_->GetChild());
    ASSERT_NE(bg, nullptr);
    // The background is the only child, so the texture was moved and not left beside it.
    EXPECT_EQ(bg->GetNext(), nullptr);
    EXPECT_EQ(bg->GetMode(), 0);
    EXPECT_EQ(bg->GetTex(), tex);
    EXPECT_EQ(bg->GetChild(), tex);
    EXPECT_EQ(tex->GetParent(), bg);
    // The texture still finds the same root after the move.
    EXPECT_EQ(tex->GetBase(), &root_);
    // Later texture loads find a background first and leave the group alone.
    load_texture_child<CTvx_TexCI24>(bg, ci24_record(TextureName("more"), 2, 2, kTwoByTwo));
    // The wrapping happens once: with a background present, another texture neither adds a second
    // one nor displaces the first texture.
    EXPECT_EQ(group_->GetChild(), bg);
    EXPECT_EQ(bg->GetTex(), tex);
    EXPECT_FALSE(group_->Load(nullptr));
}

}  // namespace
