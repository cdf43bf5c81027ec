// The payload encoders of the test world writer against fixtures worked out by hand from the
// format rules, and against small reference decoders written here from the same rules.
#include "support/fileformat/Encoders.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using tvxtest::Bytes;

namespace {

Bytes hex(const std::string& s) {
    Bytes out;
    for (size_t i = 0; i + 1 < s.size();) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes repeated(uint8_t v, size_t n) { return Bytes(n, v); }
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Straight-line reference decoders (whole buffer in, whole output out), kept minimal so that
// they can be checked by eye against the format rules.
struct RefLz {
    Bytes out;
    bool ended = false;  // an end item was met (as opposed to running out of bits)
    size_t copies_at_zero = 0;
};

RefLz ref_lz(const Bytes& in) {
    RefLz r;
    size_t bitpos = 0;
    auto bit = [&]() -> uint32_t {
        if (bitpos / 8 >= in.size()) return 0;
        uint32_t b = (in[bitpos / 8] >> (7 - bitpos % 8)) & 1u;
        ++bitpos;
        return b;
    };
    auto bits = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 1 | bit();
        return v;
    };
    uint8_t window[4096] = {};
    uint32_t w = 1;
    auto put = [&](uint8_t b) {
        r.out.push_back(b);
        window[w] = b;
        w = (w + 1) % 4096;
    };
    while (bitpos < in.size() * 8) {
        if (bit()) {
            uint32_t k = bits(3);
            for (uint32_t i = 0; i <= k; ++i) put(uint8_t(bits(8)));
        } else {
            uint32_t p = bits(12);
            if (p == 0) {
                r.ended = true;
                break;
            }
            uint32_t l = bits(4) + 2;
            for (uint32_t j = 0; j < l; ++j) put(window[(p + j) % 4096]);
        }
    }
    return r;
}

Bytes ref_rle32(const Bytes& in) {
    Bytes out;
    uint32_t count = in[0] | in[1] << 8 | in[2] << 16 | uint32_t(in[3]) << 24;
    size_t at = 4;
    while (out.size() < count && at + 5 <= in.size()) {
        uint8_t c = in[at++];
        size_t words = c < 16 ? c + 1 : 1, times = c < 16 ? 1 : c - 14;
        for (size_t i = 0; i < words; ++i, at += 4)
            for (size_t t = 0; t < times; ++t) out.insert(out.end(), in.begin() + long(at), in.begin() + long(at) + 4);
    }
    out.resize(std::min<size_t>(out.size(), count));
    return out;
}

Bytes ref_rle8(const Bytes& in) {
    Bytes out;
    uint8_t e = in[0];
    for (size_t i = 1; i < in.size(); ++i) {
        if (in[i] != e) {
            out.push_back(in[i]);
        } else if (in[i + 1] == 0) {
            out.push_back(e);
            ++i;
        } else {
            out.insert(out.end(), size_t(in[i + 1]) + 5, in[i + 2]);
            i += 2;
        }
    }
    return out;
}

// Seeded data with the structure real payloads have: runs of one byte, repeated words,
// repeated phrases near and far, and noise.
Bytes mixed_data(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        switch (rng() % 5) {
        case 0: out.insert(out.end(), 1 + rng() % 300, uint8_t(rng())); break;
        case 1: {
            uint32_t w = rng() % 3 ? 0 : rng();
            for (uint32_t i = 0, k = 1 + rng() % 60; i < k; ++i)
                for (int b = 0; b < 4; ++b) out.push_back(uint8_t(w >> (8 * b)));
            break;
        }
        case 2:
            if (out.size() > 20) {
                size_t len = 3 + rng() % 40, from = out.size() - 1 - rng() % std::min<size_t>(out.size() - 1, 5000);
                for (size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
                break;
            }
            [[fallthrough]];
        default:
            for (uint32_t i = 0, k = 1 + rng() % 100; i < k; ++i) out.push_back(uint8_t(rng()));
        }
    }
    out.resize(n);
    return out;
}

}  // namespace

TEST(LzEncoder, MatchesHandWorkedStreams) {
    struct Case { const char* label; Bytes got; Bytes expected; } cases[] = {
        // 1 000 01000001, then 0 and twelve 0 bits.
        {"one literal", tvxtest::lz_encode(text("A"), tvxtest::LzMode::Literal), hex("84 10 00 00")},
        // 1 111 and eight bytes, 1 000 and one byte, the end item, padding.
        {"runs of 8 and 1", tvxtest::lz_encode(text("ABCDEFGHI"), tvxtest::LzMode::Literal),
         hex("F4 14 24 34 44 54 64 74 88 49 00 00")},
        // 1 001 41 42, then 0 000000000001 0011 (5 bytes from window position 1), then the end.
        {"raw overlapping copy",
         tvxtest::LzItems().literals(text("AB")).copy(1, 5).end().bytes(), hex("94 14 20 00 98 00 00")},
        {"greedy finds the overlapping copy", tvxtest::lz_encode(text("ABABABA")), hex("94 14 20 00 98 00 00")},
        {"empty payload", tvxtest::lz_encode({}), hex("00 00")},
        {"no end item", tvxtest::lz_encode(text("A"), tvxtest::LzMode::Literal, false), hex("84 10")},
        {"truncated", tvxtest::LzItems().literals(text("AB")).copy(1, 5).end().bytes(3), hex("94 14 20")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.label;
}

TEST(LzEncoder, RawBitsAndCopiesFromTheInitialZeroWindow) {
    tvxtest::LzItems items;
    items.copy(100, 17).copy(0xFFF, 2);
    EXPECT_EQ(items.bit_count(), 17u + 17u);
    RefLz r = ref_lz(items.end().bytes());
    EXPECT_EQ(r.out, Bytes(19, 0));
    EXPECT_TRUE(r.ended);
    // 101, then 11111, then 1 padded with seven 0 bits.
    EXPECT_EQ(tvxtest::LzItems().bits(0x5, 3).bits(0x1F, 5).bits(1, 1).bytes(), hex("BF 80"));
}

TEST(LzEncoder, GreedyRoundTripsAndNeverWritesWindowPositionZero) {
    // Phrases repeated at distances around the window size, and one placed so that its
    // earlier copy sits at window position 0 (output byte 4095).
    std::mt19937 rng(1);
    Bytes noise(12000);
    for (auto& b : noise) b = uint8_t(rng());
    Bytes data = noise;
    const Bytes phrase = text("0123456789abcdefgh");
    std::copy(phrase.begin(), phrase.end(), data.begin() + 4095);
    std::copy(phrase.begin(), phrase.end(), data.begin() + 4095 + 2000);
    long j = 0;
    for (long d : {4094, 4095, 4096, 4097}) {
        auto from = data.begin() + 100 + 50 * j++;
        std::copy(from, from + 30, from + d);
    }
    for (const Bytes& in : {data, mixed_data(200000, 2), repeated(0, 10000), repeated(7, 1)}) {
        Bytes enc = tvxtest::lz_encode(in);
        RefLz r = ref_lz(enc);
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.out, in);
    }
    // Greedy matching pays off on structured data.
    Bytes m = mixed_data(100000, 3);
    EXPECT_LT(tvxtest::lz_encode(m).size(), m.size() / 2);
}

TEST(Rle32Encoder, MatchesHandWorkedStreams) {
    Bytes w1 = hex("01 02 03 04"), w2 = hex("05 06 07 08");
    Bytes run241, run242, lit17;
    for (int i = 0; i < 241; ++i) run241 = cat(run241, w1);
    run242 = cat(run241, w1);
    for (int i = 0; i < 17; ++i) lit17 = cat(lit17, Bytes{uint8_t(i), 0, 0, 0});
    Bytes lit17_expected = hex("44 00 00 00 0F");  // 68 bytes
    for (int i = 0; i < 16; ++i) lit17_expected = cat(lit17_expected, Bytes{uint8_t(i), 0, 0, 0});
    lit17_expected = cat(lit17_expected, hex("00 10 00 00 00"));
    struct Case { const char* label; Bytes got; Bytes expected; } cases[] = {
        {"repeat then literal", tvxtest::rle32_encode(cat(cat(w1, w1), w2)),
         hex("0C 00 00 00 10 01 02 03 04 00 05 06 07 08")},
        {"partial last word", tvxtest::rle32_encode(hex("01 02 03 04 05")),
         hex("05 00 00 00 01 01 02 03 04 05 00 00 00")},
        {"241 repeats", tvxtest::rle32_encode(run241), hex("C4 03 00 00 FF 01 02 03 04")},
        {"242 repeats", tvxtest::rle32_encode(run242), hex("C8 03 00 00 FF 01 02 03 04 00 01 02 03 04")},
        {"17 literals", tvxtest::rle32_encode(lit17), lit17_expected},
        {"empty", tvxtest::rle32_encode({}), hex("00 00 00 00")},
        {"wrong count", tvxtest::rle32_encode(w1, 9), hex("09 00 00 00 00 01 02 03 04")},
        {"items", tvxtest::Rle32Items().count(12).repeat(0x04030201, 2).literals(std::vector<uint32_t>{0x08070605}).bytes(),
         hex("0C 00 00 00 10 01 02 03 04 00 05 06 07 08")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.label;
}

TEST(Rle8Encoder, MatchesHandWorkedStreams) {
    struct Case { const char* label; Bytes got; Bytes expected; } cases[] = {
        {"escape itself", tvxtest::rle8_encode(hex("FF"), 0xFF), hex("FF FF 00")},
        {"run of 6", tvxtest::rle8_encode(repeated(0x41, 6), 0xFF), hex("FF FF 01 41")},
        {"plain bytes", tvxtest::rle8_encode(hex("41 42"), 0xFF), hex("FF 41 42")},
        {"run of 5 stays plain", tvxtest::rle8_encode(repeated(0x41, 5), 0xFF), hex("FF 41 41 41 41 41")},
        {"run of 260", tvxtest::rle8_encode(repeated(0x41, 260), 0xFF), hex("FF FF FF 41")},
        {"run of 261", tvxtest::rle8_encode(repeated(0x41, 261), 0xFF), hex("FF FF FF 41 41")},
        {"run of 266", tvxtest::rle8_encode(repeated(0x41, 266), 0xFF), hex("FF FF FF 41 FF 01 41")},
        {"run of the escape", tvxtest::rle8_encode(repeated(0xFF, 6), 0xFF), hex("FF FF 01 FF")},
        {"two escapes", tvxtest::rle8_encode(repeated(0xFF, 2), 0xFF), hex("FF FF 00 FF 00")},
        {"least frequent escape", tvxtest::rle8_encode(text("AAAAAAAB")), hex("00 00 02 41 42")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.label;
}

TEST(Rle8Encoder, PicksTheLeastFrequentValueSmallestFirst) {
    Bytes all;
    for (int v = 0; v < 256; ++v) all.push_back(uint8_t(v));
    for (int v = 0; v < 10; ++v) all.push_back(uint8_t(v));
    EXPECT_EQ(tvxtest::rle8_least_frequent(all), 10);
    EXPECT_EQ(tvxtest::rle8_least_frequent({}), 0);
}

TEST(Encoders, RleRoundTripsOverMixedData) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        Bytes in = mixed_data(100000 + seed, seed);
        EXPECT_EQ(ref_rle32(tvxtest::rle32_encode(in)), in) << seed;
        EXPECT_EQ(ref_rle8(tvxtest::rle8_encode(in)), in) << seed;
        EXPECT_EQ(ref_rle8(tvxtest::rle8_encode(in, in[0])), in) << seed;  // a frequent escape
    }
}

TEST(Encoders, CompressPicksTheFormatByMethod) {
    Bytes p = text("ABCD");
    EXPECT_EQ(tvxtest::compress(p, 0), p);
    EXPECT_EQ(tvxtest::compress(p, 4), p);
    EXPECT_EQ(tvxtest::compress(p, -1), p);
    EXPECT_EQ(tvxtest::compress(p, 1), tvxtest::lz_encode(p));
    EXPECT_EQ(tvxtest::compress(p, 2), hex("04 00 00 00 00 41 42 43 44"));
    // RLE8 of "A" with the least frequent escape 00 is 00 41; LZ of that is
    // 1 001 00000000 01000001, then the end item.
    EXPECT_EQ(tvxtest::compress(text("A"), 3), hex("90 04 10 00 00"));
    Bytes m = mixed_data(50000, 9);
    EXPECT_EQ(ref_rle8(ref_lz(tvxtest::compress(m, 3)).out), m);
}
