// Material shading set-up: the render-mode word, the shade and highlight tables (against values
// worked out from the formulas with the light terms in extended precision), the specular map and
// bounds, the packed colour words, the Dot3 normal map and the table evaluators.
#include "fileformat/io/Bytes.h"
#include "scene/materials/LightTables.h"
#include "scene/materials/Material.h"
#include "scene/textures/Texture.h"
#include "support/render/EngineTablesFixture.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/SceneRecords.h"
#include "support/scene/SceneTestObjects.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <memory>

using namespace tvxtest;

namespace {

using Shading = EngineTablesTest;

// ---- render-mode word ----

struct ModeCase {
    const char* what;
    // Method as stored in the record. Load lifts 0 and 1 to 2 and leaves larger values alone, so 9
    // and 0xFFFFFFFF reach Initialize unchanged.
    uint32_t method;
    float transparency;
    // Whether a texture is set in that role before Initialize. In the words below, colour adds 1,
    // reflection 0x80002 and bump 4.
    bool colour, reflection, bump;
    uint32_t word;
};

// Each word is a sum of independent parts: 0x20 for method 2, 0x20040 for 3 and 4, 0x60050 for 5
// and up, 0x80 for transparency, then the texture parts. Gouraud with everything is 0x20040 + 0x80
// + 1 + 0x80002 + 4 = 0xA00C7. The two threshold rows show that transparency counts from
// 0.003921569, about 1/255, and not at 0.0039.
TEST_F(Shading, RenderModeWordFollowsTheTable) {
    const ModeCase cases[] = {
        {"constant", 2, 0.0f, false, false, false, 0x00000020},
        {"gouraud 3 counts as 4", 3, 0.0f, false, false, false, 0x00020040},
        {"gouraud", 4, 0.0f, false, false, false, 0x00020040},
        {"highlight", 5, 0.0f, false, false, false, 0x00060050},
        {"highlight with reflection", 5, 0.0f, false, true, false, 0x000E0052},
        {"constant with reflection", 2, 0.0f, false, true, false, 0x00080022},
        {"gouraud with everything", 4, 0.5f, true, true, true, 0x000A00C7},
        {"stored method 9 shades as 5", 9, 0.0f, false, false, false, 0x00060050},
        {"stored method 0xFFFFFFFF shades as 5", 0xFFFFFFFF, 0.0f, true, false, false, 0x00060051},
        {"transparency of one step", 4, 0.003921569f, false, false, false, 0x000200C0},
        {"transparency just below", 4, 0.0039f, false, false, false, 0x00020040},
        {"bump alone", 2, 0.0f, false, false, true, 0x00000024},
    };
    for (const ModeCase& c : cases) {
        std::unique_ptr<CTvx_Texture> colour(make_texture("colour", 2, 2, 0));
        std::unique_ptr<CTvx_Texture> reflection(make_texture("reflection", 2, 2, 0));
        std::unique_ptr<CTvx_Texture> bump(make_texture("bump", 2, 2, 0));
        // Through the record, which keeps any method from 2 up.
        MaterialFields f;
        f.render_method = c.method;
        f.transparency = c.transparency;
        MemoryReader r(material_record(f));
        CTvx_Material m;
        ASSERT_TRUE(m.Load(&r.hunk));
        // Textures go in after Load and before Initialize, because colour and reflection textures
        // become active in Initialize. One set afterwards would need another call to show in the
        // word.
        if (c.colour) m.SetTexture(colour.get());
        if (c.reflection) m.SetReflectionTexture(reflection.get());
        if (c.bump) m.SetBumpTexture(bump.get());
        m.Initialize();
        EXPECT_EQ(m.GetRenderMode(), c.word) << c.what;
        // The two accessors agree even in the rows where the word treats 3 as 4 or 9 as 5, so that
        // folding shows in the word and not as a difference between them.
        EXPECT_EQ(m.GetRenderMethodInternal(), m.GetRenderMethod()) << c.what;
    }
}

// ---- tables ----

constexpr int kIdx[] = {0, 1, 64, 100, 128, 129, 150, 192, 230, 255};
using Packed = std::array<uint32_t, 10>;
using Floats = std::array<std::array<float, 3>, 10>;  // blue, green, red

// Compares ten sampled entries, at the bytes in kIdx. A failed ASSERT returns from this helper
// alone and the calling test goes on; the null check keeps the loop from reading through a missing
// table.
void expect_packed(const uint32_t* table, const Packed& expected, const char* what) {
    ASSERT_NE(table, nullptr) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(table[kIdx[i]], expected[i]) << what << " at " << kIdx[i] << std::hex << " got " << table[kIdx[i]];
}

// Float tables hold four floats per entry, in the order blue, green, red, zero, so entry 64 starts
// at float 256. Colours may differ by four units in the last place, since the expected numbers
// were worked out at a higher precision; the fourth float must be exactly zero.
void expect_floats(const float* table, const Floats& expected, const char* what) {
    ASSERT_NE(table, nullptr) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const float* e = table + kIdx[i] * 4;
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(e[c], expected[i][size_t(c)]) << what << " at " << kIdx[i] << "/" << c;
        EXPECT_EQ(e[3], 0.0f) << what;
    }
}

// Untextured highlight material: ka 0.2 A (1, .5, .25), kd 0.7 D (.9, .6, .3), ks 0.5 S (1, 1, .8),
// smoothness 8, transparency 0.25.
void make_m1(CTvx_Material& m) {
    m.SetAmbient(0.2f, CTvx_Color(1.0f, 0.5f, 0.25f));
    m.SetDiffuse(0.7f, CTvx_Color(0.9f, 0.6f, 0.3f));
    m.SetSpecular(0.5f, CTvx_Color(1.0f, 1.0f, 0.8f));
    m.SetSmoothness(8.0f);
    // The transparency scales the ambient and diffuse terms in the tables by 0.75: ambient red is
    // 0.2 * 255 * 0.75 = 38.25. The highlight is not scaled, nor are the packed colour words.
    m.SetTransparency(0.25f);
}

// Textured and reflecting: ka 0.1 A (.5, .5, .5), kd 0.9 D (1, .8, .6), ks 0.7 S (.9, .9, 1),
// smoothness 20, opaque, texture opacity 0.4, reflection 0.6.
void make_m2(CTvx_Material& m, bool texture_name) {
    m.SetAmbient(0.1f, CTvx_Color(0.5f, 0.5f, 0.5f));
    m.SetDiffuse(0.9f, CTvx_Color(1.0f, 0.8f, 0.6f));
    m.SetSpecular(0.7f, CTvx_Color(0.9f, 0.9f, 1.0f));
    m.SetSmoothness(20.0f);
    m.SetTexOpacity(0.4f);
    m.SetReflection(0.6f);
    // Only the name is set, with no texture object. The table formulas branch on the name, so this
    // one switch gives both the textured and the untextured reflecting case.
    if (texture_name) m.SetTextureName("wood");
    m.SetReflectionName("sky");
}

TEST_F(Shading, UntexturedTablesFromTheLightTerms) {
    CTvx_Material m;
    make_m1(m);
    m.Initialize();
    // Shade is the additive entry plus the multiplicative one, clamped at 255. At byte 255 green
    // is 146 + 80 = 226 (0xE2) and blue 111 + 40 = 151 (0x97), while red, 165 + 120, stops at 255.
    // At byte 0 the ambient term is all that is left.
    expect_packed(m.GetShade(),
                  {0x261309, 0x261309, 0x543118, 0x6B4120, 0x7B4B25, 0x7B4C26, 0x865329, 0x9D6535, 0xF1B674, 0xFFE297},
                  "shade");
    // Ambient plus highlight. With smoothness 8 the highlight is still far below one step at byte
    // 150, so the packed value has not moved there, while the float table already shows 9.5651
    // against 9.5625.
    expect_packed(m.GetPhongAddCol(),
                  {0x261309, 0x261309, 0x261309, 0x261309, 0x261309, 0x261309, 0x261309, 0x2E1B0F, 0x7A674C, 0xA5926F},
                  "add");
    // The diffuse term without ambient, truncated and not rounded: red at byte 230 is 0.4665 * 255
    // = 118.96 and is stored as 118 (0x76).
    expect_packed(m.GetPhongMulCol(),
                  {0x000000, 0x000000, 0x2E1E0F, 0x452E17, 0x55381C, 0x55391C, 0x5F3F1F, 0x6F4A25, 0x764F27, 0x785028},
                  "mul");
    expect_floats(m.GetPhongAddColF(),
                  {{{9.5625f, 19.125f, 38.25f},
                    {9.5625f, 19.125f, 38.25f},
                    {9.5625f, 19.125f, 38.25f},
                    {9.5625f, 19.125f, 38.25f},
                    {9.5625f, 19.125f, 38.25f},
                    {9.5625f, 19.125f, 38.25f},
                    {9.56511211f, 19.1282654f, 38.2532654f},
                    {15.9375f, 27.09375f, 46.21875f},
                    {76.9629898f, 103.37561f, 122.50061f},
                    {111.501076f, 146.548218f, 165.673218f}}},
                  "addF");
    // The additive floats run up to 255, but these are factors between 0 and 1. Red at byte 1 is
    // 0.7 * 0.9 * 0.75 * sin(pi / 512) = 0.4725 * 0.0061359 = 0.0028992, so the diffuse term at
    // byte b is sin(b pi / 512).
    expect_floats(m.GetPhongMulColF(),
                  {{{0, 0, 0},
                    {0.000966401829f, 0.00193280366f, 0.00289920531f},
                    {0.0602726415f, 0.120545283f, 0.180817917f},
                    {0.0906897858f, 0.181379572f, 0.272069335f},
                    {0.111369319f, 0.222738639f, 0.334107935f},
                    {0.112050578f, 0.224101156f, 0.336151719f},
                    {0.125344321f, 0.250688642f, 0.376032919f},
                    {0.145511031f, 0.291022062f, 0.436533034f},
                    {0.15549998f, 0.31099996f, 0.466499895f},
                    {0.157497033f, 0.314994067f, 0.472491086f}}},
                  "mulF");
    // Without a reflection name the reflection tables are not created, so users of these two
    // getters must expect null.
    EXPECT_EQ(m.GetPhongMulColRef(), nullptr);
    EXPECT_EQ(m.GetPhongMulColRefF(), nullptr);
    // The colour words are rounded and ignore the transparency, unlike the tables: ambient is 51,
    // 25.5 and 12.75, stored as 51, 26 and 13. Diffuse red is 0.63 * 255 = 160.65, stored as 161
    // (0xA1).
    EXPECT_EQ(m.GetAmbientCol32(), 0xFF331A0Du);
    EXPECT_EQ(m.GetDiffCol32(), 0xFFA16B36u);
    EXPECT_EQ(m.GetDiffTexCol32(), 0xFF000000u);
    EXPECT_EQ(m.GetRefTexCol32(), 0xFF000000u);
}

// The opacity 0.4 splits the diffuse term: 0.6 of it stays in the material's colour and goes into
// the additive table beside ambient and highlight, and 0.4 becomes a grey factor for the texture.
TEST_F(Shading, TexturedTablesTakeTheOpacityShareAndReflectionOverwritesTheAdditiveTable) {
    CTvx_Material m;
    make_m2(m, true);
    m.Initialize();
    // Shade keeps the undivided diffuse term. Red at byte 1 is 12.75 + 0.9 * 255 * 0.0061359 =
    // 14.16, stored as 14 (0x0E).
    expect_packed(m.GetShade(),
                  {0x0C0C0C, 0x0E0D0D, 0x645341, 0x90765C, 0xAF8E6E, 0xB08F6E, 0xC39E7A, 0xE0B68C, 0xFFFBD4, 0xFFFFFF},
                  "shade");
    // Blue at byte 128 shows the reduced share: 12.75 + 0.9 * 0.6 * 0.6 * 255 * 0.7071 = 71.17,
    // stored as 71 (0x47), where shade has 110 (0x6E).
    expect_packed(m.GetPhongAddCol(),
                  {0x0C0C0C, 0x0D0D0D, 0x41362C, 0x5C4C3C, 0x6E5A47, 0x6E5B47, 0x7A644E, 0x8C7259, 0xCDB29D, 0xFFFFFF},
                  "add");
    expect_packed(m.GetPhongMulCol(),
                  {0x000000, 0x000000, 0x272727, 0x3A3A3A, 0x484848, 0x484848, 0x515151, 0x5E5E5E, 0x646464, 0x656565},
                  "mul");
    // Reflection times specular colour, the same at every angle. These words are rounded where the
    // other tables truncate: 0.54 * 255 = 137.7 gives 138 (0x8A).
    expect_packed(m.GetPhongMulColRef(), Packed{0x8A8A99, 0x8A8A99, 0x8A8A99, 0x8A8A99, 0x8A8A99, 0x8A8A99, 0x8A8A99,
                                                0x8A8A99, 0x8A8A99, 0x8A8A99},
                  "ref");
    expect_floats(m.GetPhongAddColF(),
                  {{{12.75f, 12.75f, 12.75f},
                    {13.2569466f, 13.4259291f, 13.5949116f},
                    {44.3673058f, 54.9064064f, 65.4455032f},
                    {60.3232727f, 76.1810303f, 92.0387802f},
                    {71.1711578f, 90.6448822f, 110.118599f},
                    {71.5285339f, 91.1213684f, 110.714211f},
                    {78.5020447f, 100.419395f, 122.336739f},
                    {89.2552414f, 114.68145f, 140.125092f},
                    {157.677963f, 178.532516f, 205.722794f},
                    {255, 255, 255}}},
                  "addF");
    Floats grey;
    const float m_expected[] = {0,           0.00245435396f, 0.15307337f,  0.23032327f,  0.282842726f,
                                0.284572899f, 0.318334788f,  0.369551808f, 0.394920558f, 0.399992466f};
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = {m_expected[i], m_expected[i], m_expected[i]};
    expect_floats(m.GetPhongMulColF(), grey, "mulF");
    Floats q;
    // Blue comes first: 0.6 * 1.0, then 0.6 * 0.9 for green and for red.
    q.fill({0.600000024f, 0.540000021f, 0.540000021f});
    expect_floats(m.GetPhongMulColRefF(), q, "refF");
    // No colour texture is attached: the diffuse word keeps the whole diffuse factor.
    EXPECT_EQ(m.GetAmbientCol32(), 0xFF0D0D0Du);
    // 0.9f lies just under 0.9, so red falls a hair short of 229.5 and rounds to 229 (0xE5).
    // Green, 183.6, gives 184 and blue, 137.7, gives 138.
    EXPECT_EQ(m.GetDiffCol32(), 0xFFE5B88Au);
    EXPECT_EQ(m.GetDiffTexCol32(), 0xFF5C5C5Cu);
    EXPECT_EQ(m.GetRefTexCol32(), 0xFF8A8A99u);
    // The name decides the tables, not an attached texture.
    EXPECT_EQ(m.GetRenderMode() & 3u, 0u);

    std::unique_ptr<CTvx_Texture> wood(make_texture("wood", 1, 1, 0));
    // Attaching by the matching name takes the texture's 0.4 out of the diffuse word: red drops to
    // 0.9 * 0.6 * 255 = 137.7, rounded to 138 (0x8A).
    m.AttachTexture(wood.get());
    m.Initialize();
    EXPECT_EQ(m.GetDiffCol32(), 0xFF8A6E53u);
}

// With no texture name nothing is split off. The additive samples equal the shade samples of the
// textured case, and the multiplicative table takes the coloured diffuse term instead of grey: at
// byte 1 it truncates 1.41, 1.13 and 0.84 to 0x010100.
TEST_F(Shading, ReflectionWithoutTextureNameUsesTheWholeDiffuseTerm) {
    CTvx_Material m;
    make_m2(m, false);
    m.Initialize();
    expect_packed(m.GetPhongAddCol(),
                  {0x0C0C0C, 0x0E0D0D, 0x645341, 0x90765C, 0xAF8E6E, 0xB08F6E, 0xC39E7A, 0xE0B68C, 0xFFFBD4, 0xFFFFFF},
                  "add");
    expect_packed(m.GetPhongMulCol(),
                  {0x000000, 0x010100, 0x574634, 0x84694F, 0xA28161, 0xA38261, 0xB6926D, 0xD4A97F, 0xE2B587, 0xE5B789},
                  "mul");
    expect_floats(m.GetPhongAddColF(),
                  {{{12.75f, 12.75f, 12.75f},
                    {13.5949116f, 13.8765488f, 14.158186f},
                    {65.4455109f, 83.0106735f, 100.575844f},
                    {92.0387878f, 118.468376f, 144.897964f},
                    {110.118607f, 142.574799f, 175.031006f},
                    {110.714218f, 143.368958f, 176.023697f},
                    {122.336746f, 158.865662f, 195.394577f},
                    {140.142532f, 182.531158f, 224.937225f},
                    {212.058517f, 251.039932f, 255},
                    {255, 255, 255}}},
                  "addF");
}

// Relies on the ambient and diffuse terms of a new material adding nothing, so that the highlight
// stands alone. An exponent of zero makes it one at every byte, 0 included, and the table comes
// out flat.
TEST_F(Shading, SmoothnessZeroMakesEveryHighlightTermOne) {
    CTvx_Material m;
    m.SetSpecular(0.25f, CTvx_Color(0.4f, 0.8f, 1.0f));
    m.SetSmoothness(0.0f);
    m.Initialize();
    // Only the highlight contributes: ks S = (0.1, 0.2, 0.25) everywhere, truncated 25, 51, 63.
    for (int b = 0; b < CTvx_Material::kTableSize; ++b) ASSERT_EQ(m.GetShade()[b], 0x19333Fu) << b;
}

// ---- specular map and bounds ----

struct MapTexel {
    int x, y;
    uint32_t texel;
};

// The pointer and the size are asserted first because the loops index 32 * 32 texels with no bound
// of their own.
void expect_map(const CTvx_Material& m, std::initializer_list<MapTexel> texels) {
    CTvx_Texture* map = m.GetSpecularMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetWidth(), 32u);
    ASSERT_EQ(map->GetHeight(), 32u);
    const uint32_t* t = map->Get32Bit();
    for (const MapTexel& e : texels) EXPECT_EQ(t[e.y * 32 + e.x], e.texel) << e.x << "," << e.y;
    for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(t[i] >> 24, (t[i] >> 16) & 0xFF) << i;  // alpha = red
}

// The texels follow from c = 1 - (1 - t) d * d / 225, where d is the distance to texel (15, 15),
// and from 255 k S c^8 + 0.5, truncated. For (10, 12), d * d = 34, c = 0.9313 and c^8 = 0.566, so
// 127.5 * 0.566 + 0.5 = 72.7 is stored as 72 (0x48).
TEST_F(Shading, SpecularMapAndBoundsFollowTheHighlightFalloff) {
    CTvx_Material m;
    make_m1(m);
    m.Initialize();
    // k = 0.5; t = (1 / 127.5)^(1/8) = 0.545520663; scale = 0.6698729 / sqrt(1 - t).
    EXPECT_FLOAT_EQ(m.GetSpecularScale(), 0.993654311f);
    // This is 15.5 / 32, the middle of texel 15, where the highlight peaks. It does not follow the
    // material: the case without specular expects the same value.
    EXPECT_EQ(m.GetSpecularOffset(), 0.484375f);
    // (15, 0) lies exactly on c = t and still counts.
    expect_map(m, {{15, 15, 0x80808066},
                   {14, 15, 0x7D7D7D64},
                   {10, 12, 0x4848483A},
                   {20, 9, 0x2D2D2D24},
                   {0, 0, 0},
                   {31, 31, 0},
                   {15, 0, 0x01010101},
                   {5, 15, 0x15151511}});

    CTvx_Material m2;
    make_m2(m2, true);
    m2.Initialize();
    // A smoother material has a narrower highlight: t = (1 / 178.5)^(1 / 20) = 0.7716, and the
    // smaller 1 - t under the square root gives a larger scale.
    EXPECT_FLOAT_EQ(m2.GetSpecularScale(), 1.40180647f);
    expect_map(m2, {{15, 15, 0xA1A1A1B2}, {14, 15, 0x9D9D9DAF}, {10, 12, 0x50505058}, {20, 9, 0x2D2D2D32},
                    {0, 0, 0}, {15, 0, 0x01010101}, {5, 15, 0x13131315}});
}

// Tables and maps depend on each material's own parameters alone, whatever was initialised
// before it: materials of different highlights in turn.
TEST_F(Shading, MaterialsInitialisedInTurnKeepTheirOwnTablesAndMaps) {
    // The third material repeats the first one's parameters, with a different one initialised in
    // between. Highlight data carried over from the second would show as a difference between the
    // outer two.
    CTvx_Material first, other, again;
    make_m1(first);
    make_m2(other, true);
    make_m1(again);
    first.Initialize();
    other.Initialize();
    again.Initialize();
    // The map texels worked out for these two materials above.
    expect_map(again, {{15, 15, 0x80808066}, {14, 15, 0x7D7D7D64}, {20, 9, 0x2D2D2D24}, {5, 15, 0x15151511}});
    expect_map(other, {{15, 15, 0xA1A1A1B2}, {14, 15, 0x9D9D9DAF}, {20, 9, 0x2D2D2D32}, {5, 15, 0x13131315}});
    for (int b = 0; b < CTvx_Material::kTableSize; ++b) {
        ASSERT_EQ(again.GetShade()[b], first.GetShade()[b]) << b;
        ASSERT_EQ(again.GetPhongAddCol()[b], first.GetPhongAddCol()[b]) << b;
    }
    // Backs up the equalities above: if both parameter sets gave the same shade, carried-over data
    // would go unnoticed.
    EXPECT_NE(other.GetShade()[200], first.GetShade()[200]);
    // Only the smoothness differs: the highlight terms must follow it.
    CTvx_Material smoother;
    make_m1(smoother);
    smoother.SetSmoothness(40.0f);
    smoother.Initialize();
    // Texel (10, 14) lies off the centre on purpose. At (15, 15) the highlight is 1 raised to the
    // smoothness, so the two materials would agree there.
    EXPECT_NE(smoother.GetSpecularMap()->Get32Bit()[14 * 32 + 10], first.GetSpecularMap()->Get32Bit()[14 * 32 + 10]);
    EXPECT_NE(smoother.GetShade()[250], first.GetShade()[250]);
}

TEST_F(Shading, WithoutSpecularTheMapIsBlackAndTheScaleZero) {
    for (float ks : {0.0f, -1.0f}) {
        CTvx_Material m;
        m.SetSpecular(ks, CTvx_Color(1, 1, 1));
        m.Initialize();
        EXPECT_EQ(m.GetSpecularScale(), 0.0f);
        EXPECT_EQ(m.GetSpecularOffset(), 0.484375f);
        const uint32_t* t = m.GetSpecularMap()->Get32Bit();
        for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(t[i], 0u) << i;
    }
    CTvx_Material black;
    // The factor is positive but the colour is black, so the decision whether there is a highlight
    // has to take in the colour and not the factor alone.
    black.SetSpecular(1.0f, CTvx_Color(0, 0, 0));
    black.Initialize();
    EXPECT_EQ(black.GetSpecularScale(), 0.0f);
}

// Pointers to the tables, the map and its texels stay valid across Initialize, because the
// contents are rewritten and the storage is kept. The map's touch count does not move either.
TEST_F(Shading, ReinitialisingRewritesTablesAndMapInPlace) {
    CTvx_Material m;
    make_m1(m);
    m.Initialize();
    const uint32_t* shade = m.GetShade();
    CTvx_Texture* map = m.GetSpecularMap();
    const uint32_t* texels = map->Get32Bit();
    const int32_t touch = map->GetTouchCount();
    // SetSpecular leaves the material marked as initialised, so the new value reaches the tables
    // only through the outright call to Initialize that follows.
    m.SetSpecular(0.0f, CTvx_Color(1, 1, 1));
    m.Initialize();
    EXPECT_EQ(m.GetShade(), shade);
    EXPECT_EQ(m.GetSpecularMap(), map);
    EXPECT_EQ(map->Get32Bit(), texels);
    EXPECT_EQ(map->GetTouchCount(), touch);
    EXPECT_EQ(texels[15 * 32 + 15], 0u);

    // The reflection tables outlive the reflection name.
    make_m2(m, false);
    m.Initialize();
    const uint32_t* ref = m.GetPhongMulColRef();
    ASSERT_NE(ref, nullptr);
    // Setting a null reflection texture clears the name as well. The tables of the earlier run
    // stay, with their old values, so a non-null table does not prove that the material still
    // reflects.
    m.SetReflectionTexture(nullptr);
    m.Initialize();
    EXPECT_EQ(m.GetPhongMulColRef(), ref);
    EXPECT_EQ(ref[0], 0x8A8A99u);
}

// Values no stored world should hold still give finite, defined shading data (the sanitizer
// build checks that no conversion is undefined on the way).
TEST_F(Shading, OutOfRangeInputsGiveFiniteShadingData) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Wild {
        // The factor goes into ambient, diffuse, texture opacity and reflection at once.
        float ks, smoothness, transparency, factor;
    };
    // At 1/255, 255 k is about 1 and t about 1, where 1 - t vanishes under the square root of the
    // scale; 0.001 lies below that point. The other rows push infinities and NaN through the same
    // steps.
    const Wild cases[] = {{0.5f, -3.0f, 0.0f, 1.0f},   {0.001f, 8.0f, 0.0f, 1.0f}, {0.5f, nan, nan, nan},
                          {inf, 50.0f, -inf, inf},      {nan, 0.0f, 2.0f, -inf},    {1.0f / 255.0f, 1.0f, 0.0f, 1.0f},
                          {-inf, 100.0f, inf, 1e30f}};
    for (const Wild& w : cases) {
        CTvx_Material m;
        m.SetSpecular(w.ks, CTvx_Color(1, 1, 1));
        m.SetAmbient(w.factor, CTvx_Color(1, 0.5f, 1));
        m.SetDiffuse(w.factor, CTvx_Color(1, 1, 0.5f));
        m.SetSmoothness(w.smoothness);
        m.SetTransparency(w.transparency);
        m.SetTexOpacity(w.factor);
        m.SetReflection(w.factor);
        // The two names switch on the textured and reflecting formulas. Without the second one,
        // the last table in the loop below would be null.
        m.SetTextureName("t");
        m.SetReflectionName("r");
        m.Initialize();
        EXPECT_TRUE(std::isfinite(m.GetSpecularScale())) << w.ks << " " << w.smoothness;
        EXPECT_GE(m.GetSpecularScale(), 0.0f);
        // NaN fails every ordered comparison, so a clamp built on less-than or greater-than can
        // let it through. Hence the search through all four floats of each entry.
        for (const float* table : {m.GetPhongAddColF(), m.GetPhongMulColF(), m.GetPhongMulColRefF()})
            for (int i = 0; i < CTvx_Material::kTableSize * 4; ++i)
                ASSERT_FALSE(std::isnan(table[i])) << w.ks << " " << w.factor << " at " << i;
    }
}

TEST_F(Shading, NegativeSmoothnessActsAsZero) {
    CTvx_Material m;
    make_m1(m);
    m.SetSmoothness(-3.0f);
    m.Initialize();
    CTvx_Material zero;
    make_m1(zero);
    zero.SetSmoothness(0.0f);
    zero.Initialize();
    for (int b = 0; b < CTvx_Material::kTableSize; ++b) ASSERT_EQ(m.GetShade()[b], zero.GetShade()[b]) << b;
    // t = 0: the whole disc of the map is lit at full highlight.
    EXPECT_FLOAT_EQ(m.GetSpecularScale(), 0.66987288f);
    // With t = 0 and exponent 0, any c above 0 gives a full highlight, so (20, 9) is as bright as
    // the centre. At distance 15, c reaches 0, and (15, 0) is black here where the earlier maps
    // had one step.
    expect_map(m, {{15, 15, 0x80808066}, {20, 9, 0x80808066}, {15, 0, 0}, {0, 0, 0}});
}

// With 255 k = 0.255, t = (1 / 0.255)^(1 / n) would exceed 1 and leave a negative number under the
// square root. The scale is 0 instead, the same answer as for no highlight.
TEST_F(Shading, HighlightBelowOneStepHasNoBounds) {
    CTvx_Material m;
    m.SetSpecular(0.001f, CTvx_Color(1, 1, 1));  // 255 k < 1: never one step bright
    m.Initialize();
    EXPECT_EQ(m.GetSpecularScale(), 0.0f);
    const uint32_t* t = m.GetSpecularMap()->Get32Bit();
    for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(t[i], 0u) << i;  // trunc(0.255 + 0.5) = 0
}

// ---- Dot3 ----

// A 4 x 4 grey ramp with one raised texel, alpha 0x7F.
std::unique_ptr<CTvx_Texture> ramp_texture() {
    const uint32_t grey[16] = {0, 40, 80, 120, 10, 50, 115, 130, 20, 60, 100, 140, 30, 70, 110, 150};
    auto* texels = new uint32_t[16];
    // Equal red, green and blue make the luminance equal the grey value under weights that add up
    // to one, so the slopes can be read straight off the array.
    for (int i = 0; i < 16; ++i) texels[i] = 0x7F000000u | grey[i] << 16 | grey[i] << 8 | grey[i];
    auto t = std::make_unique<CTvx_Texture>(4, 4, texels);
    t->SetName("ramp");
    return t;
}

// Green holds the slope to the texel below and blue the slope to the right, as 128 + 127 n,
// truncated. Texel 12 has grey 30, 70 to its right and, wrapping round, 0 below: slopes 40 and
// -30, length 50, so blue is 128 + 101.6, stored as 229 (0xE5), and green 128 - 76.2, stored as 51
// (0x33). At bump 10 the slopes outweigh the upward part, so red stays near 128.
TEST_F(Shading, Dot3MapHoldsTheNormalsOfTheLuminanceSlopes) {
    std::unique_ptr<CTvx_Texture> ramp = ramp_texture();
    CTvx_Material m;
    m.SetBump(10.0f);
    m.SetBumpTexture(ramp.get());
    // No Initialize is needed first: the getter builds the map on demand from the bump texture and
    // the bump value.
    CTvx_Texture* dot3 = m.GetDot3Texture();
    ASSERT_NE(dot3, nullptr);
    EXPECT_STREQ(dot3->GetName(), "Dot3");
    EXPECT_EQ(dot3->GetID(), tvx::fourcc("CI32"));
    ASSERT_EQ(dot3->GetWidth(), 4u);
    // The last column takes its right neighbour from column 0, the last row from row 0.
    const uint32_t expected[16] = {0x7F819EFB, 0x7F80B2F4, 0x7F81D0E2, 0x7F808A01, 0x7F819EFB, 0x7F8079FE,
                                   0x7F8174FE, 0x7F808A01, 0x7F819EFB, 0x7F819EFB, 0x7F819EFB, 0x7F808A01,
                                   0x7F8033E5, 0x7F8033E5, 0x7F8033E5, 0x7F806104};
    const uint32_t* t = dot3->Get32Bit();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], expected[i]) << i << std::hex << " got " << t[i];
}

// Equal neighbours have no slope for the bump of 30 to amplify. The upward part is 1, so red is
// 128 + 127 = 255, and green and blue are 128 for zero.
TEST_F(Shading, FlatBumpTextureGivesStraightUpNormals) {
    std::unique_ptr<CTvx_Texture> flat(make_texture("flat", 64, 64, 0x11223344));
    CTvx_Material m;
    m.SetBump(30.0f);
    m.SetBumpTexture(flat.get());
    CTvx_Texture* dot3 = m.GetDot3Texture();
    ASSERT_NE(dot3, nullptr);
    ASSERT_EQ(dot3->GetWidth(), 64u);
    ASSERT_EQ(dot3->GetHeight(), 64u);
    const uint32_t* t = dot3->Get32Bit();
    for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(t[i], 0x11FF8080u) << i;  // alpha kept from the copy
}

TEST_F(Shading, Dot3MapIsRebuiltOnlyWhenBumpOrTextureChange) {
    std::unique_ptr<CTvx_Texture> ramp = ramp_texture();
    CTvx_Material m;
    m.SetBump(10.0f);
    m.SetBumpTexture(ramp.get());
    CTvx_Texture* dot3 = m.GetDot3Texture();
    uint32_t* t = dot3->Get32Bit();
    // A marker in the finished map. It survives as long as nothing is rebuilt, and its alpha 0x12
    // later shows that a rebuild in place writes the colour bytes alone.
    t[0] = 0x12345678;
    EXPECT_EQ(m.GetDot3Texture(), dot3);
    EXPECT_EQ(t[0], 0x12345678u);  // nothing changed: not rebuilt

    m.SetBump(0.0f);
    EXPECT_EQ(m.GetDot3Texture(), dot3);  // same size: rebuilt in place
    EXPECT_EQ(t[0], 0x12FF8080u);         // no bump: flat, alpha as left
    t[0] = 0;
    // The texture object stays the same, so comparing pointers would not reveal new texels.
    // Invalidate on the texture is what makes the next getter call rebuild.
    ramp->Invalidate();  // the texels changed
    m.GetDot3Texture();
    EXPECT_EQ(t[0], 0x00FF8080u);

    // Without a bump texture nothing is built.
    CTvx_Material none;
    EXPECT_EQ(none.GetDot3Texture(), nullptr);
    // Even an explicit request builds nothing without a bump texture, and the getter goes on
    // answering null.
    none.CreateDot3Texture();
    EXPECT_EQ(none.GetDot3Texture(), nullptr);
}

TEST_F(Shading, Dot3MapFollowsANewSize) {
    std::unique_ptr<CTvx_Texture> small(make_texture("bump", 2, 2, 0));
    std::unique_ptr<CTvx_Texture> large(make_texture("bump", 8, 4, 0));
    CTvx_Material m;
    m.SetBumpTexture(small.get());
    ASSERT_EQ(m.GetDot3Texture()->GetWidth(), 2u);
    // Both textures carry the same name, so the name cannot give the change away. The new width
    // and height differ from each other, which would expose a mix-up of the two.
    m.SetBumpTexture(large.get());
    CTvx_Texture* dot3 = m.GetDot3Texture();
    EXPECT_EQ(dot3->GetWidth(), 8u);
    EXPECT_EQ(dot3->GetHeight(), 4u);
}

// ---- evaluators ----

TEST_F(Shading, EvaluatorsReadTheTablesAtTheLightAngleByte) {
    CTvx_Material m;
    // The evaluators may be called before the first Initialize and must cope with missing tables.
    EXPECT_EQ(m.EvalAColor(1.0f).r, 0.0f);  // no tables yet: black
    make_m2(m, true);
    m.Initialize();
    // c = 1 is straight on (byte 255), c = 0 is 90 degrees (byte 0).
    CTvx_Color a = m.EvalAColor(1.0f);
    EXPECT_FLOAT_EQ(a.r, 1.0f);
    // EvalAColor reads the packed shade table, so the ambient 12.75 comes back truncated as 12 /
    // 255. EvalAColor2 reads the additive floats and keeps the fraction.
    a = m.EvalAColor(0.0f);
    EXPECT_FLOAT_EQ(a.r, 12.0f / 255.0f);
    CTvx_Color a2 = m.EvalAColor2(1.0f);
    EXPECT_FLOAT_EQ(a2.g, 255.0f * 0.003921569f);
    a2 = m.EvalAColor2(0.0f);
    EXPECT_FLOAT_EQ(a2.b, 12.75f * 0.003921569f);
    // The texture's factor: the diffuse term at byte 255, sin(255 pi / 512), times the texture
    // opacity 0.4 of make_m2, grey.
    const float texture_factor = float(std::sin(255.0 * std::numbers::pi / 512.0) * double(0.4f));
    CTvx_Color mc = m.EvalMColor(1.0f);
    EXPECT_FLOAT_EQ(mc.r, texture_factor);
    EXPECT_FLOAT_EQ(mc.b, texture_factor);
    // The reflection's factor: the reflection 0.6 times the specular colour (0.9, 0.9, 1.0), the
    // same at every angle.
    CTvx_Color m2 = m.EvalMColor2(0.5f);
    EXPECT_FLOAT_EQ(m2.r, float(double(0.6f) * double(0.9f)));
    EXPECT_FLOAT_EQ(m2.b, float(double(0.6f) * double(1.0f)));
    // Half way: the byte of ACosInv[8191].
    const int b = ACosInv[8191] >> 8;
    EXPECT_FLOAT_EQ(m.EvalAColor(0.5f).g, float((m.GetShade()[b] >> 8) & 0xFF) / 255.0f);
    // Cosines outside 0..1 stay inside the table.
    EXPECT_FLOAT_EQ(m.EvalAColor(7.0f).r, 1.0f);
    EXPECT_FLOAT_EQ(m.EvalAColor(-7.0f).r, 12.0f / 255.0f);

    CTvx_Material plain;
    // Initialised but with no reflection name, so the evaluator has to answer black for a table
    // that was not created.
    plain.Initialize();
    EXPECT_EQ(plain.EvalMColor2(1.0f).r, 0.0f);  // no reflection tables
}

}  // namespace
