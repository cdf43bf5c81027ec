// The conversions that need no Java runtime: Java's UTF-8 to the engine's 8-bit text and back, the
// 8-bit colour channel of a float, and the finite check. Expected bytes are worked out from the
// rules by hand.
#include "plugin/java/Conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

using tvx::plugin::natives::Latin1ToUtf8;
using tvx::plugin::natives::Latin1Utf8Length;
using tvx::plugin::natives::RGBChannel;
using tvx::plugin::natives::UTF2String;
using tvx::plugin::natives::UTF2StringInto;

// The buffer needs no more than the input's size plus a terminator, since no form yields more
// bytes than it takes. The result is built from the returned count because the text may hold zero
// bytes: C0 80 gives one zero byte, which a search for the terminator would drop.
std::string engine_text(const std::string& utf) {
    std::unique_ptr<char[]> out(new char[utf.size() + 1]);
    const size_t n = UTF2StringInto(utf.c_str(), out.get());
    return std::string(out.get(), n);
}

TEST(UTF2String, JavasTextBecomesOneByteACharacter) {
    struct Case {
        const char* label;
        std::string in, out;
    };
    // A two-byte form joins 5 and 6 bits, a three-byte form 4, 6 and 6, and the low byte of the
    // result is kept. C3 A9 gives 0xC0 + 0x29 = 0xE9. The surrogates are converted one by one:
    // D83D gives 3D and DE00 gives 00. F0 9F 98 read as three bytes is 0x7D8, so D8, and the 80
    // left at the end is copied. FF 41 42 gives 0x40 + 0x02 = 0x42, as continuation bytes are
    // masked without being checked.
    const Case cases[] = {
        {"ascii", "Box01", "Box01"},
        {"empty", "", ""},
        {"e acute", "\xC3\xA9", "\xE9"},
        {"e acute between letters", "a\xC3\xA9z", "a\xE9z"},
        {"y diaeresis, the last Latin-1 letter", "\xC3\xBF", "\xFF"},
        {"control range", "\xC2\x80", "\x80"},
        {"modified UTF-8 NUL keeps its low byte", "\xC0\x80", std::string(1, '\0')},
        {"above 255: the low byte of the code", "\xC4\x80", std::string(1, '\0')},
        {"euro sign U+20AC", "\xE2\x82\xAC", "\xAC"},
        {"truncated two-byte form at the end", "a\xC3", "a\xC3"},
        {"truncated three-byte form, one byte short", "\xE2\x82", "\xE2\x82"},
        {"truncated three-byte form, two bytes short", "x\xE2", "x\xE2"},
        {"surrogate pair of U+1F600", "\xED\xA0\xBD\xED\xB8\x80", std::string("\x3D\x00", 2)},
        {"four-byte form read as three and a lone byte", "\xF0\x9F\x98\x80", "\xD8\x80"},
        {"stray continuation byte starts a two-byte form", "\x80" "A", "\x01"},
        {"0xFF starts a three-byte form", "\xFF" "AB", "\x42"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine_text(c.in), c.out) << c.label;
}

TEST(UTF2String, NullGivesNullAndTheCopyIsTheCallers) {
    EXPECT_EQ(UTF2String(nullptr), nullptr);
    // The caller frees the copy with delete[], as this pointer does, so it has to come from new[].
    std::unique_ptr<char[]> text(UTF2String("caf\xC3\xA9"));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), "caf\xE9");
}

TEST(UTF2String, NothingPastTheTerminatorIsRead) {
    // The forms cut by the terminator: bytes after it are never looked at (the sanitizer run sees
    // a read past the end of these exact-size buffers).
    for (const char* text : {"\xC3", "\xE2", "\xE2\x82", "a\xEF"}) {
        const size_t n = std::strlen(text) + 1;
        std::unique_ptr<char[]> exact(new char[n]);
        std::memcpy(exact.get(), text, n);
        std::unique_ptr<char[]> out(UTF2String(exact.get()));
        // A form cut short by the terminator is copied byte for byte, so the output equals the
        // input.
        EXPECT_STREQ(out.get(), text);
    }
}

TEST(Latin1ToUtf8, EachByteAbove127TakesTwoBytes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"Box", "Box"}, {"\xE9", "\xC3\xA9"}, {"\xFF", "\xC3\xBF"}, {"\x80", "\xC2\x80"},
        {"\x7F", "\x7F"}, {"a\xE9\xE8z", "a\xC3\xA9\xC3\xA8z"}, {"", ""},
    };
    for (const Case& c : cases) {
        // Callers size their buffer by this length, so a wrong one ends the test before anything
        // is written.
        ASSERT_EQ(Latin1Utf8Length(c.in.data(), c.in.size()), c.out.size()) << c.out;
        // The buffer has exactly the promised size and no byte to spare, and the filler makes a
        // byte that was not written show up in the comparison.
        std::string out(c.out.size(), '?');
        EXPECT_EQ(Latin1ToUtf8(c.in.data(), c.in.size(), out.data()), c.out.size());
        EXPECT_EQ(out, c.out);
    }
}

TEST(Latin1ToUtf8, EveryByteComesBackThroughUTF2String) {
    std::string all;
    // Starts at 1 because engine_text passes a C string, which a zero byte would end early.
    for (int b = 1; b < 256; ++b) all.push_back(char(b));
    std::string utf(Latin1Utf8Length(all.data(), all.size()), '\0');
    Latin1ToUtf8(all.data(), all.size(), utf.data());
    // Bytes 1 to 127 take one byte each and the 128 bytes from 128 to 255 take two, 383 in all.
    EXPECT_EQ(utf.size(), 127u + 2u * 128u);
    EXPECT_EQ(engine_text(utf), all);
}

TEST(RGBChannel, TheTruncatedProductTakenModulo256) {
    struct Case {
        float in;
        int out;
    };
    // The value times 255 is cut toward zero and then wrapped, not clamped: 2.0 gives 510 - 256 =
    // 254, and -0.5 gives -127 + 256 = 129. 1000.25 gives 255063, which is 996 * 256 + 87. NaN and
    // the infinities have no integer value and give 0.
    const Case cases[] = {
        {0.0f, 0},         {1.0f, 255},      {0.5f, 127},  // 127.5 truncated
        {0.999f, 254},     {-0.5f, 129},     {-1.0f, 1},   // -127, -255 modulo 256
        {2.0f, 254},       {1000.25f, 87},   {-1000.25f, 169},
        {-0.0f, 0},        {1e-30f, 0},      {std::numeric_limits<float>::max(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(int(RGBChannel(c.in)), c.out) << c.in;
}

TEST(AllFinite, OneNonFiniteElementRefusesTheWhole) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 3e38 is just within a float's range and its square is not, so the elements must be judged
    // themselves and not through a length.
    EXPECT_TRUE(tvx::plugin::natives::AllFinite(CTvx_Vector(1, -2, 3e38f)));
    EXPECT_FALSE(tvx::plugin::natives::AllFinite(CTvx_Vector(1, nan, 3)));
    EXPECT_FALSE(tvx::plugin::natives::AllFinite(CTvx_Vector(1, 2, -inf)));
    for (int i = 0; i < 16; ++i) {
        // A fresh matrix each round leaves element i as the only bad one: infinity at even places,
        // NaN at odd ones. A check that skipped any element would fail at its index.
        CTvx_Matrix m;
        EXPECT_TRUE(tvx::plugin::natives::AllFinite(m));
        m.data()[i] = i % 2 ? nan : inf;
        EXPECT_FALSE(tvx::plugin::natives::AllFinite(m)) << i;
    }
}

}  // namespace
