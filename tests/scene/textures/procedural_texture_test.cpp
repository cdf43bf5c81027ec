// Procedural textures "CIPR" and their colour blenders, against texel tables worked out by hand
// from the blender rules (positions, slopes, the increment rule and the precision points).
#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/textures/ColorEnvelope.h"
#include "scene/textures/TexPROC.h"
#include "support/fileformat/StreamDriver.h"
#include "support/fileformat/TestContainers.h"
#include "support/scene/TextureRecords.h"
#include "support/scene/TextureWatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace tvxtest;
using tvx::fourcc;

namespace {

constexpr uint32_t opaque(uint8_t r, uint8_t g, uint8_t b) { return 0xFF000000u | rgb(r, g, b); }

class ProceduralTexture : public TextureWatchTest {
protected:
    ProceduralTexture() : TextureWatchTest(fourcc("TXTB")) {}
    CTvx_TexPROC* load(const Bytes& record) {
        auto* t = new CTvx_TexPROC;
        root_.AddChild(t);
        EXPECT_TRUE(load_sized(t, record));
        return t;
    }
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST_F(ProceduralTexture, LinearGradientAlongARow) {
    // Angle 0, balance 0.5, red to blue on 4 x 1: L = 4 (less the float error of c), middle
    // (127, 0, 127), slopes -64 / 63.5 up to the middle and -63.5 / 64 after it.
    const Bytes params = linear_parameters(rgb(255, 0, 0), rgb(0, 0, 255), rgb(9, 9, 9), 0.0f, 0.5f, false);
    CTvx_TexPROC* t = load(cipr_record({cipr_header("lin", 4, 1), blender_hunk("7478", &params)}));
    EXPECT_STREQ(t->GetName(), "lin");
    EXPECT_EQ(texels_of(*t), (std::vector<uint32_t>{opaque(255, 0, 0), opaque(191, 0, 64), opaque(127, 0, 127),
                                                    opaque(64, 0, 191)}));
    EXPECT_EQ(changes(), 1);  // the allocation announces; the fill only counts
    EXPECT_EQ(t->GetTouchCount(), 1);
    ASSERT_NE(t->GetBlender(), nullptr);
    EXPECT_EQ(t->GetBlender()->GetType(), CTvx_ColorEnvelope::kLinearGradient);
}

TEST_F(ProceduralTexture, LinearGradientUsesTheStoredMiddleWhenAsked) {
    // Middle (0, 200, 0): slopes (-255, 200, 0) / 2 and (0, -200, 255) / 2.
    const Bytes params = linear_parameters(rgb(255, 0, 0), rgb(0, 0, 255), rgb(0, 200, 0), 0.0f, 0.5f, true);
    CTvx_TexPROC* t = load(cipr_record({cipr_header("mid", 4, 1), blender_hunk("7478", &params)}));
    // Column 1: 255 - 127.5 -> 128 (truncated toward zero), 100; column 3: 0 + 0, 200 - 100,
    // 127.5 -> 128.
    EXPECT_EQ(texels_of(*t), (std::vector<uint32_t>{opaque(255, 0, 0), opaque(128, 100, 0), opaque(0, 200, 0),
                                                    opaque(0, 100, 128)}));
}

TEST(TexPROC, DefaultGradientRunsFromRowZeroTowardTheLastRow) {
    // Defaults: angle 3 pi / 2, blue 255 to 77, middle 166; on 1 x 4 the rows sit at positions
    // 0 to 3 of a gradient of length 4: 255, 255 - 44, 255 - 89, 166 - 44.
    CTvx_TexPROC t("ramp", 1, 4, (const uint32_t*)nullptr);
    EXPECT_EQ(texels_of(t), (std::vector<uint32_t>{opaque(0, 0, 255), opaque(0, 0, 211), opaque(0, 0, 166),
                                                   opaque(0, 0, 122)}));
    EXPECT_EQ(t.GetTouchCount(), 1);
}

TEST_F(ProceduralTexture, RadialGradientRingsAroundTheCentre) {
    // 3 x 3, centre (1, 1); R = sqrt 2, inner radius R / 2; black inside to (200, 100, 0)
    // outside, middle (100, 50, 0). Edges at distance 1: 100 + 41.4, 50 + 20.7; corners at R.
    const Bytes params = radial_parameters(rgb(0, 0, 0), rgb(200, 100, 0), 0, 0.5f, 0.5f, 0.5f, false);
    CTvx_TexPROC* t = load(cipr_record({cipr_header("rad", 3, 3), blender_hunk("7479", &params)}));
    const uint32_t c = opaque(200, 100, 0), e = opaque(141, 71, 0), m = opaque(0, 0, 0);
    EXPECT_EQ(texels_of(*t), (std::vector<uint32_t>{c, e, c, e, m, e, c, e, c}));
}

TEST_F(ProceduralTexture, CheckerDefaultsGiveTwoByTwoCellsOnTwentyByTwenty) {
    CTvx_TexPROC* t = load(cipr_record({cipr_header("chk", 20, 20), blender_hunk("7480", nullptr)}));
    const std::vector<uint32_t> texels = texels_of(*t);
    ASSERT_EQ(texels.size(), 400u);
    // The first colour (blue) sits in the cell at the last row's left end; alpha stays 0.
    for (uint32_t i = 0; i < 20; ++i)
        for (uint32_t j = 0; j < 20; ++j) {
            const bool first = (j / 2 + (19 - i) / 2) % 2 == 0;
            ASSERT_EQ(texels[i * 20 + j], first ? rgb(0, 0, 255) : rgb(255, 255, 255)) << i << "," << j;
        }
}

TEST_F(ProceduralTexture, CornerGradientTakesTheCornersAndHalfwayValues) {
    const Bytes params =
        corner_parameters(rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 255));
    CTvx_TexPROC* t = load(cipr_record({cipr_header("corner", 2, 2), blender_hunk("7481", &params)}));
    // Row 1 is half way (factor 1/2): 127.5 goes up to 128 under the increment rule.
    EXPECT_EQ(texels_of(*t), (std::vector<uint32_t>{opaque(255, 0, 0), opaque(0, 255, 0), opaque(128, 0, 128),
                                                    opaque(128, 255, 128)}));
}

TEST_F(ProceduralTexture, CornerGradientStepsByOneOverTheWidth) {
    // 4 x 1, black to (255, 100, 40): columns 1 and 2 are 1/4 and 2/4 of the way, column 3 the
    // corner itself.
    const Bytes params = corner_parameters(0, rgb(255, 100, 40), 0, 0);
    CTvx_TexPROC* t = load(cipr_record({cipr_header("c", 4, 1), blender_hunk("7481", &params)}));
    EXPECT_EQ(texels_of(*t), (std::vector<uint32_t>{opaque(0, 0, 0), opaque(64, 25, 10), opaque(128, 50, 20),
                                                    opaque(255, 100, 40)}));
}

TEST_F(ProceduralTexture, DegenerateParametersGiveDefinedTexels) {
    struct Case {
        const char* label;
        Bytes hunk;
        uint32_t w, h;
        std::vector<uint32_t> expected;
    };
    auto hunk = [](const char(&tag)[5], const Bytes& params) { return blender_hunk(tag, &params); };
    const uint32_t red = opaque(255, 0, 0);
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        // Balance 0: no first part; from the middle (127, 0, 127) with slopes -31.75 and 32.
        {"linear balance 0", hunk("7478", linear_parameters(rgb(255, 0, 0), rgb(0, 0, 255), 0, 0.0f, 0.0f, false)),
         4, 1, {red, opaque(96, 0, 159), opaque(64, 0, 191), opaque(32, 0, 223)}},
        // Balance 1: all first part, slopes -32 and 31.75.
        {"linear balance 1", hunk("7478", linear_parameters(rgb(255, 0, 0), rgb(0, 0, 255), 0, 0.0f, 1.0f, false)),
         4, 1, {red, opaque(223, 0, 32), opaque(191, 0, 64), opaque(159, 0, 95)}},
        {"linear angle NaN", hunk("7478", linear_parameters(rgb(255, 0, 0), rgb(0, 0, 255), 0, kNaN, 0.5f, false)),
         4, 1, {red, red, red, red}},
        {"linear balance infinite",
         hunk("7478", linear_parameters(rgb(255, 0, 0), rgb(0, 0, 255), 0, 0.0f, inf, false)), 4, 1,
         {red, red, red, red}},
        // Balance 0: no inner part; from the middle (100, 50, 0) outward with slopes 100 / R
        // and 50 / R.
        {"radial balance 0", hunk("7479", radial_parameters(0, rgb(200, 100, 0), 0, 0.5f, 0.5f, 0.0f, false)), 3, 3,
         {opaque(200, 100, 0), opaque(171, 85, 0), opaque(200, 100, 0), opaque(171, 85, 0), opaque(0, 0, 0),
          opaque(171, 85, 0), opaque(200, 100, 0), opaque(171, 85, 0), opaque(200, 100, 0)}},
        {"radial centre NaN", hunk("7479", radial_parameters(0, rgb(200, 100, 0), 0, kNaN, kNaN, kNaN, false)), 1, 1,
         {opaque(0, 0, 0)}},
        // Zero cells count as cells of two texels.
        {"checker zero cells", hunk("7480", checker_parameters(rgb(1, 2, 3), rgb(4, 5, 6), 0.0f, -0.0f, 1.5707964f)),
         4, 1, {rgb(1, 2, 3), rgb(1, 2, 3), rgb(4, 5, 6), rgb(4, 5, 6)}},
        {"checker NaN cells", hunk("7480", checker_parameters(rgb(1, 2, 3), rgb(4, 5, 6), kNaN, kNaN, 1.5707964f)), 4,
         1, {rgb(1, 2, 3), rgb(1, 2, 3), rgb(4, 5, 6), rgb(4, 5, 6)}},
    };
    for (const Case& c : cases) {
        CTvx_TexPROC* t = load(cipr_record({cipr_header("d", c.w, c.h), c.hunk}));
        EXPECT_EQ(texels_of(*t), c.expected) << c.label;
    }
}

TEST_F(ProceduralTexture, ABlenderBeforeTheSizeWritesNoTexels) {
    const Bytes params = corner_parameters(rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 255));
    CTvx_TexPROC* t = load(cipr_record({blender_hunk("7481", &params), cipr_header("late", 2, 2)}));
    EXPECT_EQ(texels_of(*t), std::vector<uint32_t>(4, 0u));
    t->Update();
    EXPECT_EQ(texels_of(*t)[0], opaque(255, 0, 0));
    EXPECT_EQ(texels_of(*t)[3], opaque(128, 255, 128));
}

// Texels that no blender wrote after the size came read 0, also where a new size replaces texels
// a blender had filled.
TEST_F(ProceduralTexture, TexelsNoBlenderFilledReadZero) {
    const Bytes params = corner_parameters(rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 255));
    struct Case {
        const char* label;
        Bytes record;
    };
    const Case cases[] = {
        {"size alone", cipr_record({cipr_header("bare", 2, 2)})},
        {"size after a filled size",
         cipr_record({cipr_header("twice", 2, 2), blender_hunk("7481", &params), cipr_header("twice", 2, 2)})},
        {"size between unknown hunks",
         cipr_record({other_hunk("JUNK", Bytes(3, 1)), cipr_header("junk", 2, 2), other_hunk("7482", Bytes(4, 7))})},
    };
    for (const Case& c : cases) {
        CTvx_TexPROC* t = load(c.record);
        EXPECT_EQ(texels_of(*t), std::vector<uint32_t>(4, 0u)) << c.label;
    }
}

TEST_F(ProceduralTexture, UnknownSubHunksAreSkippedAndTheLastParametersWin) {
    const Bytes first = checker_parameters(rgb(9, 9, 9), rgb(8, 8, 8), 0.5f, 1.0f, 1.5707964f);
    const Bytes last = checker_parameters(rgb(1, 1, 1), rgb(2, 2, 2), 0.5f, 1.0f, 1.5707964f);
    ByteWriter inner;
    inner.raw(other_hunk("ABCD", Bytes{1, 2, 3}));
    inner.tag("7475").block(first).tag("7475").block(last).tag("END ");
    ByteWriter blender;
    blender.tag("7480").block(inner.bytes());
    CTvx_TexPROC* t = load(
        cipr_record({other_hunk("JUNK", Bytes(9, 0xEE)), cipr_header("skip", 4, 1), blender.bytes()}));
    // Cells half the width: two columns of the first colour, two of the second.
    EXPECT_EQ(texels_of(*t), (std::vector<uint32_t>{rgb(1, 1, 1), rgb(1, 1, 1), rgb(2, 2, 2), rgb(2, 2, 2)}));
}

TEST_F(ProceduralTexture, SizesBeyondTheLimitsLeaveNoTexels) {
    const Bytes params = corner_parameters(1, 2, 3, 4);
    // Beyond a side or the texel limit of every texture, or beyond the procedural cap of 2^22
    // texels (2048 x 2048), however the two sides share it.
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{65537, 1}, {65536, 65536}, {9000, 9000}, {2049, 2048},
                        {4096, 1025}, {65536, 65}, {1, 4194305}}) {
        CTvx_TexPROC* t = load(cipr_record({cipr_header("big", w, h), blender_hunk("7481", &params)}));
        EXPECT_EQ(t->Get32Bit(), nullptr) << w << "x" << h;
        EXPECT_EQ(t->GetWidth(), 0u);
    }
}

TEST_F(ProceduralTexture, SizesUpToThe22BitCapAreComputed) {
    const Bytes params = corner_parameters(rgb(255, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0));
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{2048, 2048}, {65536, 64}, {4096, 1024}}) {
        CTvx_TexPROC* t = load(cipr_record({cipr_header("cap", w, h), blender_hunk("7481", &params)}));
        ASSERT_NE(t->Get32Bit(), nullptr) << w << "x" << h;
        EXPECT_EQ(t->GetWidth(), w);
        EXPECT_EQ(t->GetHeight(), h);
        // One colour at every corner: every texel is that colour.
        EXPECT_EQ(t->Get32Bit()[size_t(w) * h - 1], opaque(255, 0, 0));
    }
    // Textures made by code are held to the same cap.
    CTvx_TexPROC made("made", 2049, 2048, CTvx_ColorEnvelope::kChecker);
    EXPECT_EQ(made.Get32Bit(), nullptr);
    EXPECT_EQ(made.GetBlender(), nullptr);
}

TEST_F(ProceduralTexture, CloneComputesTheSameTexelsWithACopiedBlender) {
    const Bytes params = radial_parameters(rgb(10, 20, 30), rgb(200, 100, 0), rgb(5, 5, 5), 0.25f, 0.75f, 0.3f, true);
    CTvx_TexPROC* t = load(cipr_record({cipr_header("orig", 7, 5), blender_hunk("7479", &params)}));
    std::unique_ptr<CTvx_TexPROC> copy(t->CloneThis());
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->GetName(), "orig");
    EXPECT_EQ(texels_of(*copy), texels_of(*t));
    ASSERT_NE(copy->GetBlender(), nullptr);
    EXPECT_NE(copy->GetBlender(), t->GetBlender());
    EXPECT_EQ(copy->GetBlender()->GetTex(), copy.get());
    auto* a = static_cast<CTvx_ColorBlenderRadialGradient*>(t->GetBlender());
    auto* b = static_cast<CTvx_ColorBlenderRadialGradient*>(copy->GetBlender());
    ASSERT_EQ(b->GetType(), CTvx_ColorEnvelope::kRadialGradient);
    EXPECT_EQ(b->params.centre_x, 0.25f);
    EXPECT_EQ(b->params.centre_y, 0.75f);
    EXPECT_EQ(b->params.balance, 0.3f);
    EXPECT_TRUE(b->params.use_middle);
    EXPECT_EQ(b->params.middle.r, a->params.middle.r);
    EXPECT_EQ(b->params.inner.b, a->params.inner.b);
}

TEST(ColorEnvelope, CreateCloneAndChangeType) {
    for (int16_t bad : {int16_t(0), int16_t(4), int16_t(9)}) EXPECT_EQ(CTvx_ColorEnvelope::Create(bad), nullptr);
    EXPECT_EQ(CTvx_ColorEnvelope::Clone(nullptr), nullptr);

    CTvx_ColorEnvelope* e = CTvx_ColorEnvelope::Create(CTvx_ColorEnvelope::kChecker);
    ASSERT_NE(e, nullptr);
    auto* checker = static_cast<CTvx_ColorBlenderChecker*>(e);
    EXPECT_EQ(checker->params.cell_width, 0.1f);
    EXPECT_EQ(checker->params.angle, 1.5707964f);
    EXPECT_EQ(e->GetTex(), nullptr);
    EXPECT_EQ(CTvx_ColorEnvelope::ChangeType(e, CTvx_ColorEnvelope::kChecker), e);
    EXPECT_EQ(CTvx_ColorEnvelope::ChangeType(e, 42), e);
    CTvx_ColorEnvelope* corner = CTvx_ColorEnvelope::ChangeType(e, CTvx_ColorEnvelope::kCornerGradient);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->GetType(), CTvx_ColorEnvelope::kCornerGradient);
    delete corner;
}

TEST(TexPROC, TypedConstructorComputesNothingUntilUpdate) {
    CTvx_TexPROC t("typed", 2, 2, int16_t(CTvx_ColorEnvelope::kCornerGradient));
    ASSERT_NE(t.GetBlender(), nullptr);
    EXPECT_EQ(texels_of(t), std::vector<uint32_t>(4, 0u));
    t.Update();
    // Default corners: red, green, blue, white.
    EXPECT_EQ(texels_of(t), (std::vector<uint32_t>{opaque(255, 0, 0), opaque(0, 255, 0), opaque(128, 0, 128),
                                                   opaque(128, 255, 128)}));
    std::unique_ptr<CTvx_Container> made(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(fourcc("CIPR"))));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetID(1), fourcc("TXTB"));
}
