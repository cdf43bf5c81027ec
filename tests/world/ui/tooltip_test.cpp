// Tooltips on their own: the "TTIP" record, names in the world's list, the sprites FixTooltip
// makes, the fader's texels at an opacity, the fades on the test clock, hiding and removing, the
// fade step of the list and the clones a merge makes.
#include "render/overlay/LayerSprites.h"
#include "scene/textures/TexCI32.h"
#include "support/AllocationCounter.h"
#include "support/world/EventStandIns.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/MeshRecords.h"
#include "support/world/TooltipRecords.h"
#include "world/Limits.h"
#include "nodes/Node.h"
#include "world/ui/ToolTips.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// The five texels of the test picture (5 x 1): opaque, half alpha, alpha 0x7F, alpha 1 and a
// fully transparent one.
const std::vector<uint32_t> kTexels = {0xFF804020u, 0x80FF8000u, 0x7F102030u, 0x01FFFFFFu, 0x00FFFFFFu};

// Loads a tooltip from the payload and hands it to the caller even when Load reports a failure;
// pass ok to learn the result. A test that gives the tooltip to a list must release it from the
// pointer first.
std::unique_ptr<CTvx_ToolTip> read_tooltip(const Bytes& payload, bool* ok = nullptr) {
    SizedRecord r(payload);
    auto tip = std::make_unique<CTvx_ToolTip>();
    const bool loaded = tip->Load(&r.record);
    if (ok) *ok = loaded;
    return tip;
}

// The target names in list order. A target without a name shows as "-", so it still counts as an
// entry.
std::vector<std::string> target_names(const CTvx_ToolTip& tip) {
    std::vector<std::string> out;
    for (TT_TargetNode* t = tip.GetFirstTarget(); t; t = t->getnext()) out.push_back(t->getname() ? t->getname() : "-");
    return out;
}

// Copies the texels, width times height of them. A null texture and one without 32-bit texels both
// give an empty list, so a test that must tell these apart has to check the pointer too.
std::vector<uint32_t> texels_of(CTvx_Texture* t) {
    if (!t || !t->Get32Bit()) return {};
    return std::vector<uint32_t>(t->Get32Bit(), t->Get32Bit() + size_t(t->GetWidth()) * t->GetHeight());
}

// A world whose tooltips are read from written records and prepared on its sprite layer; the
// test clock drives the fades.
struct TipWorld {
    // Declared before the world, so the clock stands before the world is built and is still there
    // while the world is torn down.
    TestClock clock{1000};
    SWworld world;

    CTvx_ToolTips* tips() const { return world.gettooltips(); }
    // The tooltip of the fields with the test picture, added to the list and fixed.
    CTvx_ToolTip* add(const Tti1Fields& f, const std::vector<uint32_t>& texels = kTexels, uint32_t width = 5,
                      uint32_t height = 1) {
        // The list takes the bare pointer, so the unique_ptr lets go of it here. FixTooltip looks
        // up the targets by name, so nodes that should be found must be made with node() before
        // this call.
        CTvx_ToolTip* tip = read_tooltip(tooltip_payload(f, width, height, texels)).release();
        tips()->Add(tip);
        tips()->FixTooltip(tip);
        return tip;
    }
    // Makes a named node under the root, where FixTooltip can find it by its name.
    SWnode* node(const char* name) {
        auto* n = new SWnode();
        n->setname(name);
        n->add(world.getrootnode());
        return n;
    }
};

// Fields with the two fade times in milliseconds. The 5 x 1 size equals that of the test picture,
// so the sprites show all of it.
Tti1Fields fading(double in, double out) {
    Tti1Fields f;
    f.width = 5;
    f.height = 1;
    f.fade_in = in;
    f.fade_out = out;
    return f;
}

// ---- the record ----

TEST(TooltipRecord, ReadsEveryFieldAndThePicture) {
    Tti1Fields f;
    f.name = "Help";
    f.follow = 0;
    // The fractions used here are exact in binary, so they can be compared with EXPECT_EQ after
    // the trip through the record.
    f.x = 12.5f;
    f.y = -3.0f;
    // Unlike the 5 x 1 picture, so the checks show that the size comes from the fields and not
    // from the picture.
    f.width = 40;
    f.height = 20;
    f.stored = 7.25;
    f.fade_in = 500.0;
    f.fade_out = 250.0;
    f.targets = {"a", "b", std::nullopt};
    bool ok = false;
    auto tip = read_tooltip(tooltip_payload(f, 5, 1, kTexels), &ok);
    EXPECT_TRUE(ok);
    EXPECT_STREQ(tip->GetName(), "Help");
    EXPECT_FALSE(tip->GetFollow());
    EXPECT_EQ(tip->GetFixedPos().x, 12.5f);
    EXPECT_EQ(tip->GetFixedPos().y, -3.0f);
    EXPECT_EQ(tip->GetWidth(), 40);
    EXPECT_EQ(tip->GetHeight(), 20);
    EXPECT_EQ(tip->GetStoredValue(), 7.25);
    EXPECT_EQ(tip->GetFadeInTime(), 500.0);
    EXPECT_EQ(tip->GetFadeOutTime(), 250.0);
    // An empty name is a target without a name, which never finds a node.
    EXPECT_EQ(target_names(*tip), (std::vector<std::string>{"a", "b", "-"}));
    ASSERT_NE(tip->GetImage(), nullptr);
    EXPECT_EQ(texels_of(tip->GetImage()), kTexels);
    // Nothing shown, no sprites before the tooltip is fixed.
    EXPECT_FALSE(tip->IsVisible());
    EXPECT_EQ(tip->GetOpacity(), 0.0f);
    EXPECT_EQ(tip->GetImageSprite(), nullptr);
}

// Load succeeds on every payload here, even an empty one: a damaged record gives a tooltip with
// fewer targets or zeroed fields, not an error. Follow stays on in all of them.
TEST(TooltipRecord, ShortAndOddRecords) {
    const uint32_t first[] = {0xFF000001u};
    const uint32_t second[] = {0xFF000002u, 0xFF000003u};
    Tti1Fields named;
    named.name = "T";
    named.targets = {"a", "b", "c"};
    // The bytes of "TTI1" up to the count: name (4 + 1), follow 1, x, y, w, h (16), three
    // doubles (24), count (4) = 50; each target name 5 more.
    Tti1Fields cut_in_names = named;
    // 58 bytes: the 50 before the names, all 5 of "a" and 3 of the 5 of "b". The half name is
    // dropped and makes no target.
    cut_in_names.cut = 50 + 5 + 3;
    Tti1Fields huge_count = named;
    // The count promises far more names than the three that follow, so the loop has to end at the
    // data and not at the count.
    huge_count.count = 0x7FFFFFFF;
    Tti1Fields cut_in_fields = named;
    cut_in_fields.cut = 30;  // up to half of the first double

    struct Case {
        const char* label;
        Bytes payload;
        std::vector<std::string> targets;
        std::vector<uint32_t> image;  // empty: no image
        bool follow;
    };
    // Pictures may stand before or after the fields. With "p" in front and "q" behind, the two
    // texels of "q" remain.
    const Case cases[] = {
        {"targets end at the record's end", ttip_payload({tti1_hunk(cut_in_names)}), {"a"}, {}, true},
        {"a huge count ends at the first failed read", ttip_payload({tti1_hunk(huge_count)}), {"a", "b", "c"}, {}, true},
        {"fields cut short read as 0", ttip_payload({tti1_hunk(cut_in_fields)}), {}, {}, true},
        {"a later picture replaces an earlier one",
         ttip_payload({ci32_hunk("p", 1, 1, first), tti1_hunk(named), ci32_hunk("q", 2, 1, second)}),
         {"a", "b", "c"},
         {0xFF000002u, 0xFF000003u},
         true},
        {"unknown tags are skipped", ttip_payload({hunk("ZZZZ", Bytes{1, 2, 3}), tti1_hunk(named)}), {"a", "b", "c"}, {}, true},
        {"no end tag", ttip_payload({tti1_hunk(named)}, false), {"a", "b", "c"}, {}, true},
        {"empty", Bytes{}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        bool ok = false;
        auto tip = read_tooltip(c.payload, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(target_names(*tip), c.targets);
        EXPECT_EQ(tip->GetFollow(), c.follow);
        // A missing image is checked by its pointer, because texels_of would give an empty list
        // for a picture without texels as well.
        if (c.image.empty())
            EXPECT_EQ(tip->GetImage(), nullptr);
        else
            EXPECT_EQ(texels_of(tip->GetImage()), c.image);
    }
}

TEST(TooltipRecord, TargetNamesStopAtTheCap) {
    Tti1Fields f;
    // Three names more than the cap, all complete in the record, so it is the cap that ends the
    // list and not the end of the data.
    f.targets.assign(size_t(tvx::world::kMaxTooltipTargets) + 3, std::optional<std::string_view>("n"));
    auto tip = read_tooltip(ttip_payload({tti1_hunk(f)}));
    int32_t n = 0;
    for (TT_TargetNode* t = tip->GetFirstTarget(); t; t = t->getnext()) ++n;
    EXPECT_EQ(n, tvx::world::kMaxTooltipTargets);
}

TEST(TooltipRecord, FieldsCutShortLeaveZeros) {
    Tti1Fields f;
    f.name = "T";
    f.x = 1.0f;
    f.y = 2.0f;
    f.width = 3;
    f.height = 4;
    f.fade_in = 5.0;
    // 16 bytes: the name (4 + 1), follow (1), x and y (4 each) and 2 of the 4 bytes of the width.
    // Everything from the width on must come out as 0, although the record was written with other
    // values.
    f.cut = 4 + 1 + 1 + 4 + 4 + 2;
    auto tip = read_tooltip(ttip_payload({tti1_hunk(f)}));
    EXPECT_STREQ(tip->GetName(), "T");
    EXPECT_EQ(tip->GetFixedPos().y, 2.0f);
    EXPECT_EQ(tip->GetWidth(), 0) << "half a width reads as 0";
    EXPECT_EQ(tip->GetHeight(), 0);
    EXPECT_EQ(tip->GetFadeInTime(), 0.0);
}

// ---- names ----

TEST(TooltipList, UnnamedTooltipsTakeTheSmallestFreeNumber) {
    SWworld world;
    CTvx_ToolTips* tips = world.gettooltips();
    auto* a = new CTvx_ToolTip();
    auto* b = new CTvx_ToolTip();
    tips->Add(a);
    tips->Add(b);
    EXPECT_STREQ(a->GetName(), "Tooltip1");
    EXPECT_STREQ(b->GetName(), "Tooltip2");
    // A rename gives the old name back, so number 1 is free again while "Tooltip2" is still in
    // use.
    EXPECT_TRUE(tips->Rename(a, "Help"));
    auto* c = new CTvx_ToolTip();
    tips->Add(c);
    EXPECT_STREQ(c->GetName(), "Tooltip1") << "freed by the rename";
    auto* d = new CTvx_ToolTip();
    // With 1 and 2 both taken, the next free number is 3. It follows from the names in use, not
    // from how many tooltips were ever added.
    tips->Add(d);
    EXPECT_STREQ(d->GetName(), "Tooltip3");
    EXPECT_EQ(tips->Get("Help"), a);
    EXPECT_EQ(tips->Get("Tooltip9"), nullptr);
    EXPECT_EQ(tips->Get(nullptr), nullptr);
    // Rename refuses a name that is in use and leaves the old one in place. Add makes no such
    // check, as the last tooltip of this test shows.
    EXPECT_FALSE(tips->Rename(b, "Help")) << "taken";
    EXPECT_STREQ(b->GetName(), "Tooltip2");
    // A named one keeps its name, even one that another tooltip carries already.
    auto* e = new CTvx_ToolTip();
    e->SetName("Help");
    tips->Add(e);
    EXPECT_STREQ(e->GetName(), "Help");
    // With two tooltips called "Help", Get returns the one that was added earlier.
    EXPECT_EQ(tips->Get("Help"), a) << "the first of that name";
    EXPECT_EQ(tips->GetFirst(), a);
    EXPECT_EQ(tips->getnumelements(), 5);
}

// ---- FixTooltip ----

TEST(TooltipFix, FindsNamedTargetsAndMakesTheSpritesFromTheRecordsSize) {
    TipWorld s;
    SWnode* a = s.node("a");
    Tti1Fields f = fading(500, 250);
    // The record asks for half the picture's width, so a sprite that took its size from the
    // picture would be caught.
    f.width = 4;
    f.height = 2;
    f.targets = {"a", "nowhere"};
    CTvx_ToolTip* tip = s.add(f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 8, 2);
    TT_TargetNode* t = tip->GetFirstTarget();
    EXPECT_EQ(t->getnode(), a);
    EXPECT_EQ(t->getnext()->getnode(), nullptr) << "a name that names no node";
    EXPECT_EQ(tip->GetTarget(a), t);
    // GetTarget compares node pointers, so a null argument matches the first target whose name
    // found no node.
    EXPECT_EQ(tip->GetTarget(nullptr), t->getnext()) << "only the unresolved target has no node";

    CTvx_LSprite* image = tip->GetImageSprite();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetTex(), tip->GetImage());
    EXPECT_EQ(tip->GetCurrentSprite(), image);
    // Fixing only prepares the sprites; nothing is on screen until Show.
    EXPECT_FALSE(image->GetVisible());
    EXPECT_TRUE(image->GetAlphaBlend());
    // 4 x 2 texels of an 8 x 2 picture, one per pixel: u to 0.5, v to 1.
    EXPECT_EQ(image->GetRight().x, 4.0f);
    EXPECT_EQ(image->GetDown().y, 2.0f);
    EXPECT_EQ(image->GetUV()[2].x, 0.5f);
    EXPECT_EQ(image->GetUV()[2].y, 1.0f);

    CTvx_LSprite* fader = tip->GetFaderSprite();
    ASSERT_NE(fader, nullptr);
    ASSERT_NE(tip->GetFader(), nullptr);
    EXPECT_STREQ(tip->GetFader()->GetName(), "fader");
    // The fader has the full 8 x 2 of the picture, not the record's 4 x 2, so its texels match the
    // picture's one to one. The sprite alone does the cropping.
    EXPECT_EQ(tip->GetFader()->GetWidth(), 8u);
    EXPECT_EQ(tip->GetFader()->GetHeight(), 2u);
    // All 16 texels start at 0, which fits the opacity of 0 that a new tooltip has.
    EXPECT_EQ(texels_of(tip->GetFader()), std::vector<uint32_t>(16, 0u));
    EXPECT_EQ(fader->GetTex(), tip->GetFader());
    EXPECT_EQ(fader->GetRight().x, 4.0f);
    EXPECT_EQ(fader->GetDown().y, 2.0f);
    EXPECT_TRUE(fader->GetAlphaBlend());
    EXPECT_FALSE(fader->GetVisible());

    // Fixing again finds a node that came since and makes nothing twice.
    SWnode* later = s.node("nowhere");
    // Safe to repeat: targets still without a node are looked up again, while the sprites already
    // made are kept, as the unchanged pointers show.
    s.tips()->FixTooltips();
    EXPECT_EQ(t->getnext()->getnode(), later);
    EXPECT_EQ(tip->GetImageSprite(), image);
    EXPECT_EQ(tip->GetFaderSprite(), fader);
}

TEST(TooltipFix, WhatThePictureAndTheFadeTimesDecide) {
    struct Case {
        const char* label;
        double fade_in, fade_out;
        uint32_t width, height;  // of the picture; 0 x 0 is a picture without texels
        bool has_picture;
        bool image_sprite, fader;
        // The fade times after fixing. Only a picture without texels sets them to 0; a missing
        // picture or a negative time leaves them as they were read.
        double fade_in_after, fade_out_after;
    };
    const Case cases[] = {
        {"fades", 500, 250, 5, 1, true, true, true, 500, 250},
        {"no fade-in time: no fader", 0, 250, 5, 1, true, true, false, 0, 250},
        {"a negative fade-in time: no fader", -1, 250, 5, 1, true, true, false, -1, 250},
        {"no picture: no sprites", 500, 250, 0, 0, false, false, false, 500, 250},
        {"a picture without texels: no fading", 500, 250, 0, 0, true, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TipWorld s;
        Tti1Fields f = fading(c.fade_in, c.fade_out);
        // Built by hand and not with TipWorld::add, which always writes a picture into the record.
        auto* tip = read_tooltip(c.has_picture ? tooltip_payload(f, c.width, c.height, kTexels)
                                               : ttip_payload({tti1_hunk(f)}))
                        .release();
        s.tips()->Add(tip);
        s.tips()->FixTooltip(tip);
        EXPECT_EQ(tip->GetImageSprite() != nullptr, c.image_sprite);
        EXPECT_EQ(tip->GetFaderSprite() != nullptr, c.fader);
        EXPECT_EQ(tip->GetFader() != nullptr, c.fader);
        EXPECT_EQ(tip->GetFadeInTime(), c.fade_in_after);
        EXPECT_EQ(tip->GetFadeOutTime(), c.fade_out_after);
        // Whatever was made, showing and hiding never fails.
        tip->Show(false);
        // Holds even where no sprite exists: IsVisible tells that the tooltip was shown, not that
        // something is drawn.
        EXPECT_TRUE(tip->IsVisible());
        tip->Hide(false);
        // The fade step also has to cope with a tooltip that has no sprites or no fader.
        s.tips()->ProgressFaders();
    }
}

// ---- the fader's texels ----

struct OpacityCase {
    const char* label;
    float opacity;
    // What GetOpacity must return afterwards, which is the given value brought into the range 0 to
    // 1.
    float stored;
    std::vector<uint32_t> fader;
};

// f = low 8 bits of trunc(alpha x opacity); each colour channel x f / 255, truncated; alpha 0
// gives 0. Worked by hand for the five test texels.
const std::vector<uint32_t> kAtZero(5, 0u);
// First texel: alpha 255 x 0.25 = 63.75, cut to 63 (0x3F). Red is 128 x 63 / 255 = 31.6, cut to 31
// (0x1F); green 64 gives 15 and blue 32 gives 7.
const std::vector<uint32_t> kAtQuarter = {0x3F1F0F07u, 0x20201000u, 0x1F010305u, 0u, 0u};
// The fourth texel has alpha 1, and 1 x 0.5 is cut to 0, so the whole texel becomes 0 at any
// opacity below 1.
const std::vector<uint32_t> kAtHalf = {0x7F3F1F0Fu, 0x40402000u, 0x3F03070Bu, 0u, 0u};
// Even at full opacity the fader is no copy of the picture, because the colours are scaled by
// alpha. In the second texel 0x80 becomes 128 x 128 / 255 = 64.25, cut to 0x40.
const std::vector<uint32_t> kAtOne = {0xFF804020u, 0x80804000u, 0x7F070F17u, 0x01010101u, 0u};

// The later rows lie outside 0 to 1. NaN has its own row because every ordered comparison with it
// is false, so it can slip through a plain clamp.
const OpacityCase kOpacityCases[] = {
    {"zero", 0.0f, 0.0f, kAtZero},
    {"quarter", 0.25f, 0.25f, kAtQuarter},
    {"half", 0.5f, 0.5f, kAtHalf},
    {"one", 1.0f, 1.0f, kAtOne},
    {"negative_is_zero", -1.0f, 0.0f, kAtZero},
    {"minus_infinity_is_zero", -std::numeric_limits<float>::infinity(), 0.0f, kAtZero},
    {"nan_is_zero", std::numeric_limits<float>::quiet_NaN(), 0.0f, kAtZero},
    {"above_one_is_one", 2.0f, 1.0f, kAtOne},
    {"infinity_is_one", std::numeric_limits<float>::infinity(), 1.0f, kAtOne},
};

class TooltipOpacity : public testing::TestWithParam<OpacityCase> {};

TEST_P(TooltipOpacity, ScalesEveryTexelOfTheFader) {
    const OpacityCase& c = GetParam();
    TipWorld s;
    CTvx_ToolTip* tip = s.add(fading(500, 250));
    ASSERT_NE(tip->GetFader(), nullptr);
    // Start from a fader that differs from every expected one.
    tip->SetOpacity(0.75f);
    // Taken after the step to 0.75, so the difference of 1 below belongs to the opacity under test
    // alone.
    const int32_t touched = tip->GetFader()->GetTouchCount();
    tip->SetOpacity(c.opacity);
    EXPECT_EQ(tip->GetOpacity(), c.stored);
    EXPECT_EQ(texels_of(tip->GetFader()), c.fader);
    EXPECT_EQ(tip->GetFader()->GetTouchCount(), touched + 1) << "the fader is invalidated";
    EXPECT_EQ(texels_of(tip->GetImage()), kTexels) << "the picture stays";
}

// The labels become test names, where gtest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texels, TooltipOpacity, testing::ValuesIn(kOpacityCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TooltipOpacityLimits, TheFaderChangesOnlyWhileBothTexturesAreThere) {
    TipWorld s;
    CTvx_ToolTip* tip = s.add(fading(500, 250));
    tip->SetOpacity(0.5f);
    // The image sprite loses its texture: the fader keeps what it had.
    tip->GetImageSprite()->SetTex(nullptr);
    // The opacity is still stored, but the texels stay as they were at 0.5 and the texture is not
    // touched, as there is no picture left to scale from.
    const int32_t touched = tip->GetFader()->GetTouchCount();
    tip->SetOpacity(1.0f);
    EXPECT_EQ(tip->GetOpacity(), 1.0f);
    EXPECT_EQ(texels_of(tip->GetFader()), kAtHalf);
    EXPECT_EQ(tip->GetFader()->GetTouchCount(), touched);

    // Without a fader only the value is kept.
    CTvx_ToolTip* plain = s.add(fading(0, 0));
    // This one has no fader because its fade-in time is 0.
    plain->SetOpacity(0.5f);
    EXPECT_EQ(plain->GetOpacity(), 0.5f);
    EXPECT_EQ(plain->GetFader(), nullptr);
}

TEST(TooltipOpacityLimits, RewritingTheFaderAllocatesNothing) {
    TipWorld s;
    CTvx_ToolTip* tip = s.add(fading(500, 250));
    // One call before the counting starts, so that anything set up on first use is not counted.
    tip->SetOpacity(0.1f);
    uint64_t allocations = 0;
    {
        AllocationCounter counter;
        // Steps of 0.125 are exact in binary, so the loop really reaches 1.0 and makes nine calls.
        for (float o = 0.0f; o <= 1.0f; o += 0.125f) tip->SetOpacity(o);
        tip->ProgressFade();
        s.tips()->ProgressFaders();
        // The count is read inside the block and compared outside it, so the expectation itself
        // adds nothing to it.
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
}

// ---- fades on the clock ----

// Opacity over time of a tooltip with fade-in 500 ms and fade-out 250 ms: linear both ways.
TEST(TooltipFade, RisesInTheFadeInTimeAndFallsInTheFadeOutTime) {
    TipWorld s;
    CTvx_ToolTip* tip = s.add(fading(500, 250));
    // With a fader and a fade-in time, showing puts the fader sprite on screen and leaves the
    // image sprite hidden. The opacity then rises only through ProgressFade.
    tip->Show(false);
    EXPECT_TRUE(tip->IsVisible());
    EXPECT_TRUE(tip->IsFading());
    EXPECT_TRUE(tip->IsFadingIn());
    EXPECT_EQ(tip->GetCurrentSprite(), tip->GetFaderSprite());
    EXPECT_TRUE(tip->GetFaderSprite()->GetVisible());
    EXPECT_FALSE(tip->GetImageSprite()->GetVisible());

    // The advances add up to 0, 125, 375, 499 and 500 ms. At 499 ms the opacity is 499 / 500 =
    // 0.998 and the fade still runs; it ends exactly at 500.
    const struct {
        uint32_t advance;
        float opacity;
        bool fading;
    } rising[] = {{0, 0.0f, true}, {125, 0.25f, true}, {250, 0.75f, true}, {124, 0.998f, true}, {1, 1.0f, false}};
    for (const auto& r : rising) {
        s.clock.advance(r.advance);
        tip->ProgressFade();
        EXPECT_FLOAT_EQ(tip->GetOpacity(), r.opacity);
        EXPECT_EQ(tip->IsFading(), r.fading);
    }
    EXPECT_FALSE(tip->IsFadingIn());
    EXPECT_EQ(texels_of(tip->GetFader()), kAtOne);
    // A shown tooltip is not shown again.
    tip->Show(false);
    // Had the second Show started over, the tooltip would be fading in again.
    EXPECT_FALSE(tip->IsFading());

    // IsVisible turns false at once, although the fader stays on screen for the 250 ms of the
    // fade-out.
    tip->Hide(false);
    EXPECT_FALSE(tip->IsVisible());
    EXPECT_TRUE(tip->IsFading());
    EXPECT_FALSE(tip->IsFadingIn());
    // The sums are 0, 125, 187 and 250 ms. At 187 ms the opacity is 1 - 187 / 250 = 0.252.
    const struct {
        uint32_t advance;
        float opacity;
        bool fading;
    } falling[] = {{0, 1.0f, true}, {125, 0.5f, true}, {62, 0.252f, true}, {63, 0.0f, false}};
    for (const auto& r : falling) {
        s.clock.advance(r.advance);
        tip->ProgressFade();
        EXPECT_FLOAT_EQ(tip->GetOpacity(), r.opacity);
        EXPECT_EQ(tip->IsFading(), r.fading);
    }
    // The fader stays visible, every texel 0.
    EXPECT_TRUE(tip->GetFaderSprite()->GetVisible());
    EXPECT_EQ(texels_of(tip->GetFader()), kAtZero);
    // A hidden tooltip is not hidden again, unless at once.
    tip->Hide(false);
    EXPECT_FALSE(tip->IsFading());
    // Hiding at once works on a hidden tooltip too; that is how the transparent fader sprite left
    // by the fade-out is switched off.
    tip->Hide(true);
    EXPECT_FALSE(tip->GetFaderSprite()->GetVisible());
}

TEST(TooltipFade, LeavingHalfwayFadesOutFromTheOpacityReached) {
    TipWorld s;
    CTvx_ToolTip* tip = s.add(fading(500, 250));
    tip->Show(false);
    s.clock.advance(250);
    tip->ProgressFade();
    ASSERT_FLOAT_EQ(tip->GetOpacity(), 0.5f);
    tip->Hide(false);
    // The fade-out starts at (1 - 0.5) x 250 = 125 ms in: opacity 0.5, then 0 after 125 ms more.
    tip->ProgressFade();
    EXPECT_FLOAT_EQ(tip->GetOpacity(), 0.5f);
    // Now 125 + 50 = 175 of 250 ms into the fade-out: 1 - 0.7 = 0.3.
    s.clock.advance(50);
    tip->ProgressFade();
    EXPECT_FLOAT_EQ(tip->GetOpacity(), 0.3f);
    // Coming back halfway through the fade-out fades in from there: 0.3 x 500 = 150 ms in.
    tip->Show(false);
    tip->ProgressFade();
    EXPECT_FLOAT_EQ(tip->GetOpacity(), 0.3f);
    // 150 + 100 = 250 of the 500 ms of the fade-in, so 0.5 again.
    s.clock.advance(100);
    tip->ProgressFade();
    EXPECT_FLOAT_EQ(tip->GetOpacity(), 0.5f);
    // The remaining 250 ms complete the 500. The end value is compared exactly, unlike the steps
    // in between.
    s.clock.advance(250);
    tip->ProgressFade();
    EXPECT_EQ(tip->GetOpacity(), 1.0f);
    EXPECT_FALSE(tip->IsFading());
}

TEST(TooltipFade, WithoutFadeTimesTheImageShowsAndGoesAtOnce) {
    TipWorld s;
    CTvx_ToolTip* tip = s.add(fading(0, 0));
    tip->Show(false);
    EXPECT_TRUE(tip->GetImageSprite()->GetVisible());
    EXPECT_EQ(tip->GetCurrentSprite(), tip->GetImageSprite());
    EXPECT_FALSE(tip->IsFading());
    // Without a fader there is nothing to fade, so the image sprite goes at once even though this
    // is not asked for.
    tip->Hide(false);
    EXPECT_FALSE(tip->GetImageSprite()->GetVisible());
    EXPECT_FALSE(tip->IsVisible());
    EXPECT_FALSE(tip->IsFading());
}

TEST(TooltipFade, ShowAndHideByTheSpritesAndTimesAtHand) {
    TipWorld s;
    // A fader with only a fade-out time shows at full opacity at once, and fades out.
    CTvx_ToolTip* out_only = s.add(fading(500, 250));
    // The fade-in time is cleared only after fixing. Had it been 0 from the start, FixTooltip
    // would have made no fader.
    out_only->SetFadeTimes(0, 250);
    out_only->Show(false);
    EXPECT_FALSE(out_only->IsFading());
    EXPECT_EQ(out_only->GetOpacity(), 1.0f);
    EXPECT_EQ(texels_of(out_only->GetFader()), kAtOne);
    EXPECT_EQ(out_only->GetCurrentSprite(), out_only->GetFaderSprite());
    EXPECT_TRUE(out_only->GetFaderSprite()->GetVisible());
    out_only->Hide(false);
    EXPECT_TRUE(out_only->IsFading());

    // Shown at once: the image sprite, whatever the fader; hidden at once: both sprites.
    CTvx_ToolTip* at_once = s.add(fading(500, 250));
    // Shows the image sprite and starts no fade, although this tooltip has a fader and a fade-in
    // time.
    at_once->Show(true);
    EXPECT_FALSE(at_once->IsFading());
    EXPECT_EQ(at_once->GetCurrentSprite(), at_once->GetImageSprite());
    EXPECT_TRUE(at_once->GetImageSprite()->GetVisible());
    // Switched on by hand, so that hiding at once has a second sprite to clear.
    at_once->GetFaderSprite()->SetVisible(true);
    at_once->Hide(true);
    EXPECT_FALSE(at_once->GetImageSprite()->GetVisible());
    EXPECT_FALSE(at_once->GetFaderSprite()->GetVisible());
    EXPECT_FALSE(at_once->IsFading());

    // Without a fader, hiding at once takes the current sprite alone.
    CTvx_ToolTip* plain = s.add(fading(0, 0));
    plain->Show(false);
    plain->Hide(true);
    EXPECT_FALSE(plain->GetImageSprite()->GetVisible());
}

// ---- the list: fade step, hiding, removing ----

TEST(TooltipList, TheFadeStepMovesAFollowingTooltipThatFadesOut) {
    TipWorld s;
    Tti1Fields follow = fading(500, 250);
    Tti1Fields fixed = fading(500, 250);
    fixed.follow = 0;
    CTvx_ToolTip* a = s.add(follow);
    CTvx_ToolTip* b = s.add(fixed);
    // Follows the pointer like the first one but is never shown, so the steps must leave it at its
    // starting place.
    CTvx_ToolTip* idle = s.add(follow);
    EXPECT_FALSE(s.tips()->ProgressFaders()) << "nothing fades";

    a->Show(false);
    a->SetPos({10, 20});
    b->Show(false);
    b->SetPos({30, 40});
    // Away from both positions set above, so a tooltip that followed while fading in would be seen
    // to move.
    s.world.sethoverposition(50, 60);
    s.clock.advance(500);
    // The result tells whether a tooltip was fading when the step began. The step that finishes a
    // fade therefore still returns true, and the next one returns false.
    EXPECT_TRUE(s.tips()->ProgressFaders()) << "the step that ends the fade-ins";
    EXPECT_EQ(a->GetPos().x, 10.0f) << "fading in: stays";
    EXPECT_EQ(a->GetOpacity(), 1.0f);
    EXPECT_FALSE(s.tips()->ProgressFaders());

    a->Hide(false);
    b->Hide(false);
    // Two steps with the pointer at different places show that the position is taken anew each
    // time. Together they use 20 of the 250 ms, so the fade-out is still running.
    for (int32_t x : {51, 52}) {
        s.world.sethoverposition(x, 61);
        s.clock.advance(10);
        EXPECT_TRUE(s.tips()->ProgressFaders());
        EXPECT_EQ(a->GetPos().x, float(x));
        EXPECT_EQ(a->GetPos().y, 61.0f);
        EXPECT_EQ(a->GetFaderSprite()->GetPos().x, float(x)) << "the current sprite moves along";
        EXPECT_EQ(b->GetPos().x, 30.0f) << "a fixed one stays";
        EXPECT_EQ(b->GetFaderSprite()->GetPos().x, 30.0f);
    }
    EXPECT_EQ(idle->GetPos().x, 0.0f);
    // Far beyond the rest of the fade-out: a large jump of the clock must end the fade in one
    // step.
    s.clock.advance(1000);
    EXPECT_TRUE(s.tips()->ProgressFaders()) << "the step that ends the fades";
    EXPECT_FALSE(s.tips()->ProgressFaders());
}

TEST(TooltipList, HideAllAndRemove) {
    TipWorld s;
    CTvx_ToolTip* a = s.add(fading(500, 250));
    CTvx_ToolTip* b = s.add(fading(0, 0));
    a->Show(false);
    b->Show(false);
    EXPECT_TRUE(s.tips()->AnyShown());
    s.tips()->HideAll(false);
    // AnyShown already says no while the first tooltip is still fading out on screen.
    EXPECT_FALSE(s.tips()->AnyShown());
    EXPECT_TRUE(a->IsFading()) << "a fader fades out";
    EXPECT_FALSE(b->GetImageSprite()->GetVisible());
    // This also has to reach tooltips that are hidden already, here to cut short a running
    // fade-out.
    s.tips()->HideAll(true);
    EXPECT_FALSE(a->IsFading());
    EXPECT_FALSE(a->GetFaderSprite()->GetVisible());

    // Removing takes the sprites off the layer with the tooltip.
    CTvx_LayerSprites* layer = s.world.getlayersprites();
    // Counts the sprites by walking the layer's own list, so one left behind by a removed tooltip
    // would show.
    auto sprites = [layer] {
        int n = 0;
        for (CTvx_LSprite* p = layer->GetFirstSprite(); p; p = p->GetNext()) ++n;
        return n;
    };
    // Two for the first tooltip, image and fader, and one for the second, which has no fade-in
    // time and so no fader.
    EXPECT_EQ(sprites(), 3);
    // Shown again so that it is removed in the middle of a fade. Neither tooltip pointer is used
    // once it has been removed.
    a->Show(false);
    s.tips()->Remove(a);
    EXPECT_EQ(s.tips()->getnumelements(), 1);
    EXPECT_EQ(sprites(), 1);
    b->Show(false);
    s.tips()->Remove(b);
    EXPECT_EQ(sprites(), 0);
    EXPECT_EQ(s.tips()->GetFirst(), nullptr);
}

TEST(TooltipList, TargetsAddedForNodes) {
    TipWorld s;
    SWnode* a = s.node("a");
    SWnode* b = s.node("b");
    CTvx_ToolTip* tip = s.add(fading(0, 0));
    // A target added for a node holds that node directly and has no name, so it needs no lookup by
    // FixTooltip.
    TT_TargetNode* ta = tip->AddTarget(a);
    EXPECT_EQ(ta->getname(), nullptr);
    EXPECT_EQ(tip->AddTarget(a), ta) << "one target per node";
    TT_TargetNode* tb = tip->AddTarget(b);
    EXPECT_EQ(tip->GetFirstTarget(), ta);
    EXPECT_EQ(ta->getnext(), tb);
    // Targets can be removed by their node, as here, or by the target itself, as below.
    tip->RemoveTarget(a);
    EXPECT_EQ(tip->GetFirstTarget(), tb);
    tip->RemoveTarget(tb);
    EXPECT_EQ(tip->GetFirstTarget(), nullptr);
    // The cast picks the overload for nodes, as a bare nullptr would fit both. With no target
    // left, the call must simply do nothing.
    tip->RemoveTarget(static_cast<SWnode*>(nullptr));
}

// ---- clones ----

TEST(TooltipClone, CopiesTheFieldsAndThePictureAndOneTargetPerNode) {
    TipWorld s;
    SWnode* a = s.node("a");
    Tti1Fields f = fading(500, 250);
    f.name = "Help";
    f.follow = 0;
    f.x = 3.0f;
    f.y = 4.0f;
    // Narrower than the picture's 5 texels, so the clone's width field and the width of its sprite
    // can be told apart.
    f.width = 2;
    f.stored = 9.5;
    f.targets = {"a", "a", "missing"};
    CTvx_ToolTip* tip = s.add(f);
    tip->SetPos({7, 8});
    // The original is shown before it is cloned, so the checks for an invisible clone at opacity 0
    // prove that this state is not copied.
    tip->Show(false);

    // The clone is in no list, so the caller has to own it. It is declared after the TipWorld and
    // is therefore destroyed before the world.
    std::unique_ptr<CTvx_ToolTip> clone(s.tips()->Clone(tip));
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), "Help");
    EXPECT_EQ(clone->GetWidth(), 2);
    EXPECT_EQ(clone->GetHeight(), 1);
    EXPECT_EQ(clone->GetStoredValue(), 9.5);
    EXPECT_EQ(clone->GetFadeInTime(), 500.0);
    EXPECT_EQ(clone->GetFadeOutTime(), 250.0);
    EXPECT_FALSE(clone->GetFollow());
    EXPECT_EQ(clone->GetFixedPos().x, 3.0f);
    EXPECT_EQ(clone->GetPos().y, 8.0f);
    EXPECT_FALSE(clone->IsVisible());
    EXPECT_EQ(clone->GetOpacity(), 0.0f);

    ASSERT_NE(clone->GetImage(), nullptr);
    // The clone has a texture of its own with the same texels, not a second pointer to the
    // original's.
    EXPECT_NE(clone->GetImage(), tip->GetImage());
    EXPECT_STREQ(clone->GetImage()->GetName(), "tip");
    EXPECT_EQ(texels_of(clone->GetImage()), kTexels);
    // The whole picture at its size, invisible, at the position, blended; no fader yet.
    CTvx_LSprite* sprite = clone->GetImageSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(clone->GetCurrentSprite(), sprite);
    EXPECT_EQ(sprite->GetTex(), clone->GetImage());
    // 5 wide with u up to 1, although GetWidth says 2. A sprite made by FixTooltip from these
    // fields would be 2 wide with u up to 0.4.
    EXPECT_EQ(sprite->GetRight().x, 5.0f);
    EXPECT_EQ(sprite->GetUV()[2].x, 1.0f);
    EXPECT_FALSE(sprite->GetVisible());
    EXPECT_TRUE(sprite->GetAlphaBlend());
    EXPECT_EQ(sprite->GetPos().x, 7.0f);
    EXPECT_EQ(clone->GetFader(), nullptr);
    // The two targets naming "a" make one; the unresolved one is left out; no names.
    ASSERT_NE(clone->GetFirstTarget(), nullptr);
    EXPECT_EQ(clone->GetFirstTarget()->getnode(), a);
    EXPECT_EQ(clone->GetFirstTarget()->getname(), nullptr);
    EXPECT_EQ(clone->GetFirstTarget()->getnext(), nullptr);
    EXPECT_EQ(s.tips()->getnumelements(), 1) << "in no list";

    // Fixing gives it a fader and keeps its whole-picture sprite.
    s.tips()->FixTooltip(clone.get());
    EXPECT_NE(clone->GetFader(), nullptr);
    EXPECT_EQ(clone->GetImageSprite(), sprite);
    EXPECT_EQ(sprite->GetRight().x, 5.0f);

    // A tooltip without a picture clones without sprites.
    CTvx_ToolTip* nopicture = read_tooltip(ttip_payload({tti1_hunk(fading(0, 0))})).release();
    s.tips()->Add(nopicture);
    std::unique_ptr<CTvx_ToolTip> bare(s.tips()->Clone(nopicture));
    EXPECT_EQ(bare->GetImage(), nullptr);
    EXPECT_EQ(bare->GetImageSprite(), nullptr);
    // Cloning nothing gives nothing, so a caller need not check for null first.
    EXPECT_EQ(s.tips()->Clone(nullptr), nullptr);
}

}  // namespace
