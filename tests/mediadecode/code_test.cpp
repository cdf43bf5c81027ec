// The arithmetic decoder: hand-worked sequences, the model's evolution against an independent
// model, round trips through the test encoder, the bounds on input, output and tables, and
// agreement with the bit-at-a-time reference decoder on coded, cut, damaged and random bytes.
#include "mediadecode/Code.h"
#include "support/mediadecode/ArithmeticDecoder.h"
#include "support/mediadecode/ArithmeticEncoder.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace tvxtest;

namespace {

const char* chars(const Bytes& b) { return reinterpret_cast<const char*>(b.data()); }

}  // namespace

// ---- hand-worked sequences ----
// N = 1: index 1 is character 0, index 2 ends; both counts 1, total 2. The first symbol is the
// end symbol exactly when the 16-bit value is below 32768, that is when the first bit (the low
// bit of byte 0) is 0. Priming loads two bytes, so the answer is 2.
TEST(CodeHandWorked, AnEndSymbolFirstWritesNothingAndAnswersThePrimingBytes) {
    CCode code;
    const Bytes data = {0x00, 0x00, 0xFF, 0xFF};
    char out[4] = {9, 9, 9, 9};
    EXPECT_EQ(code.Decode(chars(data), 4, out, 4, 1), 2);
    EXPECT_EQ(code.Written(), 0);
    EXPECT_TRUE(code.Ended());
    EXPECT_EQ(out[0], 9);
    // The 16-bit variant primes 17 bits: three bytes.
    short wide[2];
    EXPECT_EQ(code.Decode(chars(data), 4, wide, 2, 1), 3);
    EXPECT_EQ(code.Written(), 0);
    // The fixed model counts from the end of its table (two counts of 1: four bytes).
    const Bytes fixed = {1, 0, 1, 0, 0x00, 0x00};
    EXPECT_EQ(code.DecodeFixed(chars(fixed), 6, out, 4, 1), 4 + 2);
    EXPECT_EQ(code.Written(), 0);
}

// Value 0x8000 (bytes 01 00): target ((32768 + 1) * 2 - 1) / 65536 = 1, so index 1 (character 0);
// the interval becomes 32768..65535, renormalises once (low >= half), which loads byte 2. Then
// the adaptive count of index 1 is 11 (total 12) and the value is 0 or 1: target 0, the end.
TEST(CodeHandWorked, OneSymbolUnderEitherModel) {
    CCode code;
    char out[4] = {};
    const Bytes adaptive = {0x01, 0x00, 0x00};
    EXPECT_EQ(code.Decode(chars(adaptive), 3, out, 4, 1), 3);
    EXPECT_EQ(code.Written(), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(code.Frequency(1), 11u);
    EXPECT_EQ(code.Cumulative(0), 12);
    // The fixed table keeps its counts 1 and 1: target ((0 or 1) + 1) * 2 - 1) / 65536 = 0, the end.
    const Bytes fixed = {1, 0, 1, 0, 0x01, 0x00, 0x00};
    EXPECT_EQ(code.DecodeFixed(chars(fixed), 7, out, 4, 1), 4 + 3);
    EXPECT_EQ(code.Written(), 1);
    EXPECT_EQ(code.Frequency(1), 1u);
}

// Look-ahead past the coded bytes reads zeros: the one-symbol stream cut to its two first bytes
// still decodes, its third byte being virtual.
TEST(CodeHandWorked, LookAheadPastTheInputReadsZeros) {
    CCode code;
    char out[2] = {};
    const Bytes cut = {0x01, 0x00};
    EXPECT_EQ(code.Decode(chars(cut), 2, out, 2, 1), 3);
    EXPECT_EQ(code.Written(), 1);
    EXPECT_TRUE(code.Ended());
}

// With N = 257 the signed 8-bit decode gives the character minus 128 taken to 8 bits.
TEST(CodeHandWorked, TwoHundredFiftySevenCharactersCentreOn128) {
    const std::vector<int32_t> in = {0, 128, 255, 256};
    const Bytes coded = arith_encode(CodeVariant::Adaptive8, 257, in);
    CCode code;
    char out[4] = {};
    ASSERT_GE(code.Decode(chars(coded), int32_t(coded.size()), out, 4, 257), 0);
    ASSERT_EQ(code.Written(), 4);
    EXPECT_EQ(out[0], char(-128));
    EXPECT_EQ(out[1], char(0));
    EXPECT_EQ(out[2], char(127));
    EXPECT_EQ(out[3], char(-128));  // 256 - 128 = 128, taken to 8 bits
}

// ---- the division by the total ----
// A quotient by the total is the high word of x times ceil(2^64 / total), formed from 64-bit
// products alone so that a 32-bit build computes it too. It must equal plain division for every
// total the model can hold and every 32-bit x.
TEST(CodeHighProduct, EqualsDivisionByTheTotal) {
    const uint32_t totals[] = {2, 3, 7, 10, 64, 255, 4096, 8191, 8192, 12345, 16383};
    for (const uint32_t t : totals) {
        const uint64_t reciprocal = ~uint64_t(0) / t + 1;  // ceil(2^64 / t)
        const uint32_t xs[] = {0, 1, t - 1, t, t + 1, 2 * t - 1, 65535, 65536 * t - 1, 0x7FFFFFFF,
                               0xFFFFFFFE, 0xFFFFFFFF};
        for (const uint32_t x : xs) EXPECT_EQ(CCode::high_product(reciprocal, x), x / t) << "x " << x << " total " << t;
    }
    std::mt19937_64 random(79);
    for (int i = 0; i < 100000; ++i) {
        const uint32_t t = 2 + uint32_t(random() % 16382);
        const uint32_t x = uint32_t(random());
        ASSERT_EQ(CCode::high_product(~uint64_t(0) / t + 1, x), x / t) << "x " << x << " total " << t;
    }
}

// Worked by hand at the extremes, where a lost carry would show: (2^64 - 1)(2^32 - 1) is
// (2^32 - 2) 2^64 + (2^64 - 2^32 + 1); 2^63 times 2 is exactly 2^64; (2^32 + 1)(2^32 - 1) is
// 2^64 - 1, just short of it; (2^64 - 2^32)(2^32 - 1) is 2^96 - 2^65 + 2^32.
TEST(CodeHighProduct, KeepsTheCarryAtTheExtremes) {
    EXPECT_EQ(CCode::high_product(~uint64_t(0), 0xFFFFFFFFu), 0xFFFFFFFEu);
    EXPECT_EQ(CCode::high_product(uint64_t(1) << 63, 2), 1u);
    EXPECT_EQ(CCode::high_product((uint64_t(1) << 32) + 1, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(CCode::high_product(0xFFFFFFFF00000000u, 0xFFFFFFFFu), 0xFFFFFFFEu);
    EXPECT_EQ(CCode::high_product(0xFFFFFFFFu, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(CCode::high_product(0, 0xFFFFFFFFu), 0u);
}

// ---- the model ----
struct ModelCase {
    const char* label;
    uint16_t n;
    int width;
    std::vector<int32_t> characters;  // decoded characters fed to both models
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.label; }

class CodeModel : public ::testing::TestWithParam<ModelCase> {};

// The decoder's model after UpdateModel of the given characters equals the independent model:
// counts, cumulative entries and both maps, for every index.
TEST_P(CodeModel, EvolvesLikeTheIndependentModel) {
    const ModelCase& c = GetParam();
    CCode code;
    code.Init(c.n, 0, c.width);
    code.StartModel();
    ArithModel model(c.n, c.width);
    for (int32_t ch : c.characters) {
        const int index = model.index_of(ch);
        ASSERT_EQ(code.IndexOf(ch), index);
        code.UpdateModel(index);
        model.update(index);
    }
    for (int i = 0; i <= c.n + 1; ++i) {
        ASSERT_EQ(code.Frequency(i), model.count(i)) << "index " << i;
        ASSERT_EQ(uint32_t(code.Cumulative(i)), model.cumulative(i)) << "index " << i;
    }
    for (int ch = 0; ch < c.n; ++ch) {
        ASSERT_EQ(code.IndexOf(ch), model.index_of(ch));
        ASSERT_EQ(code.CharacterOf(model.index_of(ch)), ch);
    }
}

std::vector<int32_t> repeated(int32_t ch, int times) { return std::vector<int32_t>(size_t(times), ch); }

std::vector<int32_t> seeded(uint16_t n, size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<int32_t> v(count);
    for (auto& x : v) x = int32_t(rng() % (rng() % 4 ? (n < 8 ? n : 8) : n));
    return v;
}

INSTANTIATE_TEST_SUITE_P(Sequences, CodeModel,
                         ::testing::Values(ModelCase{"swap_to_lowest_of_equal_run", 5, 16, {3}},
                                           ModelCase{"two_swaps", 5, 16, {3, 4, 4}},
                                           ModelCase{"past_first_halving_w16", 3, 16, repeated(2, 900)},
                                           ModelCase{"past_first_halving_w17", 3, 17, repeated(1, 1700)},
                                           ModelCase{"mixed_257", 257, 16, seeded(257, 3000, 7)},
                                           ModelCase{"mixed_wide", 2001, 17, seeded(2001, 4000, 8)}),
                         NameByLabel());

// After a symbol whose count equals those just below it, it moves to the lowest index of the run.
// Flat start, N = 5: character 3 sits at index 4; indices 1 to 4 all count 1, so it moves to
// index 1 and character 0 to index 4; index 1 then counts 11 and the total is 6 + 10.
TEST(CodeModelHandWorked, ASymbolJoinsTheLowestIndexOfItsRun) {
    CCode code;
    code.Init(5, 0, 16);
    code.StartModel();
    code.UpdateModel(4);
    EXPECT_EQ(code.CharacterOf(1), 3);
    EXPECT_EQ(code.CharacterOf(4), 0);
    EXPECT_EQ(code.IndexOf(3), 1);
    EXPECT_EQ(code.IndexOf(0), 4);
    EXPECT_EQ(code.Frequency(1), 11u);
    EXPECT_EQ(code.Cumulative(0), 16);
    EXPECT_EQ(code.Cumulative(1), 5);  // indices 2 to 6 count 1 each
}

// The first halving happens in the update that finds the total at the maximum: width 16 with
// N = 1 starts at 2 and grows by 10, so the update after 819 symbols (total 8192) halves.
TEST(CodeModelHandWorked, TheFirstHalvingKeepsUsedCountsAboveZero) {
    CCode code;
    code.Init(1, 0, 16);
    code.StartModel();
    for (int i = 0; i < 819; ++i) code.UpdateModel(1);
    ASSERT_EQ(code.Cumulative(0), 8192);
    EXPECT_EQ(code.Frequency(1), 8191u);
    code.UpdateModel(1);
    // (8191 + 1) >> 1 = 4096 and (1 + 1) >> 1 = 1 for the end symbol, then + 10.
    EXPECT_EQ(code.Frequency(1), 4106u);
    EXPECT_EQ(code.Frequency(2), 1u);
    EXPECT_EQ(code.Cumulative(0), 4107);
    EXPECT_EQ(code.Cumulative(1), 1);
    EXPECT_EQ(code.MaximumTotal(), 8192);
    code.Init(1, 0, 17);
    EXPECT_EQ(code.MaximumTotal(), 16300);
}

// A fixed table never reorders: after decoding, every index still holds its own character.
TEST(CodeModelHandWorked, AFixedTableWithEqualCountsNeverReorders) {
    const uint16_t n = 6;
    const std::vector<uint16_t> counts(n + 1, 100);
    const std::vector<int32_t> in = {5, 5, 5, 0, 2, 5, 1};
    const Bytes coded = arith_encode(CodeVariant::Fixed8, n, in, counts);
    CCode code;
    unsigned char out[8] = {};
    ASSERT_GE(code.DecodeFixed(chars(coded), int32_t(coded.size()), out, 8, n), 0);
    ASSERT_EQ(code.Written(), 7);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(code.CharacterOf(i), i - 1);
        EXPECT_EQ(code.Frequency(i), 100u);
    }
    EXPECT_EQ(code.Cumulative(0), 700);
}

// The centring offset floor((N - 1) / 2): odd N gives -(N-1)/2..(N-1)/2, even N -(N/2-1)..N/2.
TEST(CodeModelHandWorked, CentringForOddAndEvenCounts) {
    struct Case {
        uint16_t n;
        int32_t lowest, highest;
    };
    for (const Case& c : {Case{5, -2, 2}, Case{6, -2, 3}, Case{257, -128, 128}}) {
        const std::vector<int32_t> in = {0, int32_t(c.n) - 1};
        CCode code;
        short wide[2] = {};
        const Bytes coded = arith_encode(CodeVariant::Adaptive16, c.n, in);
        ASSERT_GE(code.Decode(chars(coded), int32_t(coded.size()), wide, 2, c.n), 0);
        EXPECT_EQ(wide[0], c.lowest) << c.n;
        EXPECT_EQ(wide[1], c.highest) << c.n;
    }
}

// ---- round trips ----
enum class Out { Signed8, Unsigned8, Signed16, FixedSigned8, FixedUnsigned8 };

struct TripCase {
    const char* label;
    Out out;
    uint16_t n;
    size_t length;
    int skew;  // 0 uniform, else characters drawn mostly from the first `skew`
};

void PrintTo(const TripCase& c, std::ostream* os) { *os << c.label; }

class CodeRoundTrip : public ::testing::TestWithParam<TripCase> {};

TEST_P(CodeRoundTrip, DecodesWhatWasCodedAndEndsNearTheEncodersEnd) {
    const TripCase& c = GetParam();
    std::mt19937 rng(uint32_t(c.length * 31 + c.n));
    std::vector<int32_t> in(c.length);
    for (auto& x : in) x = int32_t(c.skew && rng() % 8 ? rng() % uint32_t(c.skew) : rng() % c.n);
    const bool fixed = c.out == Out::FixedSigned8 || c.out == Out::FixedUnsigned8;
    std::vector<uint16_t> counts;
    if (fixed) counts = fixed_counts_for(c.n, in);
    const CodeVariant v = fixed ? CodeVariant::Fixed8 : c.out == Out::Signed16 ? CodeVariant::Adaptive16
                                                                              : CodeVariant::Adaptive8;
    const Bytes coded = arith_encode(v, c.n, in, counts);
    const int32_t k = arith_centre(c.n);
    CCode code;
    std::vector<int32_t> got(c.length + 1, -99999);
    int32_t pos = -1;
    const int32_t len = int32_t(coded.size());
    const int32_t cap = int32_t(c.length);
    std::vector<char> s8(c.length + 1);
    std::vector<unsigned char> u8(c.length + 1);
    std::vector<short> s16(c.length + 1);
    switch (c.out) {
    case Out::Signed8: pos = code.Decode(chars(coded), len, s8.data(), cap, c.n); break;
    case Out::Unsigned8: pos = code.Decode(chars(coded), len, u8.data(), cap, c.n); break;
    case Out::Signed16: pos = code.Decode(chars(coded), len, s16.data(), cap, c.n); break;
    case Out::FixedSigned8: pos = code.DecodeFixed(chars(coded), len, s8.data(), cap, c.n); break;
    case Out::FixedUnsigned8: pos = code.DecodeFixed(chars(coded), len, u8.data(), cap, c.n); break;
    }
    ASSERT_TRUE(code.Ended());
    ASSERT_EQ(code.Written(), cap);
    for (size_t i = 0; i < c.length; ++i) {
        int32_t want = 0, have = 0;
        switch (c.out) {
        case Out::Signed8:
        case Out::FixedSigned8:
            want = int8_t(uint8_t(in[i] - k));
            have = s8[i];
            break;
        case Out::Unsigned8:
        case Out::FixedUnsigned8:
            want = uint8_t(in[i]);
            have = u8[i];
            break;
        case Out::Signed16:
            want = in[i] - k;
            have = s16[i];
            break;
        }
        ASSERT_EQ(have, want) << "symbol " << i;
    }
    // The returned position lies within the value register's look-ahead of the encoder's end.
    EXPECT_GE(pos, len - 3);
    EXPECT_LE(pos, len + 3);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, CodeRoundTrip,
    ::testing::Values(TripCase{"s8_empty", Out::Signed8, 257, 0, 0}, TripCase{"s8_one", Out::Signed8, 257, 1, 0},
                      TripCase{"s8_uniform", Out::Signed8, 257, 5000, 0},
                      TripCase{"s8_skewed", Out::Signed8, 31, 20000, 3},
                      TripCase{"u8_uniform", Out::Unsigned8, 257, 3000, 0},
                      TripCase{"u8_skewed", Out::Unsigned8, 257, 12000, 2},
                      TripCase{"s16_small", Out::Signed16, 9, 4000, 2},
                      TripCase{"s16_wide", Out::Signed16, 16383, 3000, 40},
                      TripCase{"s16_uniform", Out::Signed16, 1001, 5000, 0},
                      TripCase{"fixed_s8", Out::FixedSigned8, 255, 6000, 5},
                      TripCase{"fixed_s8_uniform", Out::FixedSigned8, 17, 3000, 0},
                      TripCase{"fixed_u8", Out::FixedUnsigned8, 257, 4000, 0}),
    NameByLabel());

// ---- bounds ----
TEST(CodeBounds, FailsWhenTheCodedBytesRunOutBeforeTheEnd) {
    std::vector<int32_t> in(2000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = int32_t(i * 37 % 257);
    const Bytes coded = arith_encode(CodeVariant::Adaptive8, 257, in);
    CCode code;
    std::vector<char> out(in.size());
    const int32_t cut = int32_t(coded.size() / 2);
    EXPECT_EQ(code.Decode(chars(coded), cut, out.data(), int32_t(out.size()), 257), -1);
    EXPECT_FALSE(code.Ended());
    EXPECT_GT(code.Written(), 0);
    EXPECT_LT(code.Written(), int32_t(in.size()));
    // A sequence without its end symbol fails too, having written everything.
    const Bytes open = arith_encode(CodeVariant::Adaptive8, 257, in, {}, false);
    std::vector<char> big(in.size() + 100);
    EXPECT_EQ(code.Decode(chars(open), int32_t(open.size()), big.data(), int32_t(big.size()), 257), -1);
    EXPECT_GE(code.Written(), int32_t(in.size()));
}

TEST(CodeBounds, WritesNothingBeyondTheCapacity) {
    const std::vector<int32_t> in(100, 3);
    const Bytes coded = arith_encode(CodeVariant::Adaptive8, 8, in);
    CCode code;
    std::vector<char> out(101, 0x55);
    EXPECT_EQ(code.Decode(chars(coded), int32_t(coded.size()), out.data(), 60, 8), -1);
    EXPECT_EQ(code.Written(), 60);
    EXPECT_EQ(out[60], 0x55);
    EXPECT_GE(code.Decode(chars(coded), int32_t(coded.size()), out.data(), 100, 8), 0);
    EXPECT_EQ(code.Written(), 100);
    EXPECT_EQ(out[100], 0x55);
}

struct RefusalCase {
    const char* label;
    Bytes data;
    uint16_t n;
    bool fixed;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class CodeRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CodeRefusal, FailsAtOnceWithoutWriting) {
    const RefusalCase& c = GetParam();
    CCode code;
    std::vector<char> out(16, 0x55);
    const int32_t len = int32_t(c.data.size());
    const int32_t r = c.fixed ? code.DecodeFixed(chars(c.data), len, out.data(), 16, c.n)
                              : code.Decode(chars(c.data), len, out.data(), 16, c.n);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(code.Written(), 0);
    EXPECT_EQ(out[0], 0x55);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CodeRefusal,
    ::testing::Values(RefusalCase{"characters_above_16383", Bytes(8, 0), 16384, false},
                      RefusalCase{"fixed_table_longer_than_input", {1, 0, 1, 0, 1}, 2, true},
                      RefusalCase{"fixed_total_zero", {0, 0, 0, 0, 0, 0}, 1, true},
                      // 0x2000 + 0x2000 = 16384, one above the cap
                      RefusalCase{"fixed_total_above_cap", {0, 0x20, 0, 0x20, 0, 0}, 1, true}),
    NameByLabel());

// ---- against the reference decoder ----
// Whatever the bytes, the decoder answers, writes and ends exactly as the bit-at-a-time reference
// does, and leaves the output beyond what it wrote alone. The streams: coded sequences whole, cut
// short or with bits flipped, and plain random bytes, under character counts from 0 to the cap
// and capacities below, at and above what the bytes hold.
struct AgreementCase {
    const char* label;
    Out out;
};

void PrintTo(const AgreementCase& c, std::ostream* os) { *os << c.label; }

class CodeAgreement : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(CodeAgreement, MatchesTheReferenceOnAnyBytes) {
    const AgreementCase& c = GetParam();
    const bool fixed = c.out == Out::FixedSigned8 || c.out == Out::FixedUnsigned8;
    const CodeVariant v = fixed ? CodeVariant::Fixed8 : c.out == Out::Signed16 ? CodeVariant::Adaptive16
                                                                              : CodeVariant::Adaptive8;
    const uint16_t counts_of_n[] = {0, 1, 2, 3, 7, 31, 256, 257, 600, 4096, 16383};
    std::mt19937 rng(uint32_t(c.out) * 1000 + 17);
    CCode code;  // one object for every stream: nothing may carry over between decodes
    constexpr int kStreams = 1000;
    for (int s = 0; s < kStreams; ++s) {
        const uint16_t n = counts_of_n[rng() % std::size(counts_of_n)];
        if (fixed && n > 600) continue;  // a table of that size leaves no room for symbols here
        Bytes data;
        const int kind = int(rng() % 4);
        if (kind == 0 || n == 0) {
            // Random bytes; a fixed stream gets a random table of small counts in front.
            if (fixed)
                for (int i = 0; i <= n; ++i) {
                    const uint16_t count = uint16_t(rng() % 3 == 0 ? 0 : 1 + rng() % 20);
                    data.push_back(uint8_t(count));
                    data.push_back(uint8_t(count >> 8));
                }
            for (size_t i = rng() % (n > 300 ? 24 : 300); i > 0; --i) data.push_back(uint8_t(rng()));
        } else {
            // A coded sequence of skewed or uniform characters, whole, cut or damaged.
            // Long sequences under the small alphabets; the large ones cost the models O(N) a symbol.
            std::vector<int32_t> in(rng() % (n > 300 ? 60 : 2000));
            const uint32_t skew = rng() % 2 ? 1 + rng() % 4 : n;
            for (auto& x : in) x = int32_t(rng() % 8 ? rng() % std::min<uint32_t>(skew, n) : rng() % n);
            std::vector<uint16_t> counts;
            if (fixed) counts = fixed_counts_for(n, in);
            data = arith_encode(v, n, in, counts, rng() % 8 != 0);
            if (kind == 2 && !data.empty()) data.resize(rng() % data.size());
            if (kind == 3 && !data.empty())
                for (int flips = 1 + int(rng() % 3); flips > 0; --flips)
                    data[rng() % data.size()] ^= uint8_t(1u << (rng() % 8));
        }
        const int32_t capacity = int32_t(rng() % 4 == 0 ? rng() % 50 : rng() % 4000);
        const ArithDecoded want = arith_decode_reference(v, n, data, capacity);

        const int32_t k = arith_centre(n);
        constexpr int32_t kSentinel = 0x5A;
        std::vector<char> s8(size_t(capacity) + 1, char(kSentinel));
        std::vector<unsigned char> u8(size_t(capacity) + 1, uint8_t(kSentinel));
        std::vector<short> s16(size_t(capacity) + 1, short(kSentinel));
        const char* bytes = chars(data);
        const int32_t len = int32_t(data.size());
        int32_t answer = 0;
        switch (c.out) {
        case Out::Signed8: answer = code.Decode(bytes, len, s8.data(), capacity, n); break;
        case Out::Unsigned8: answer = code.Decode(bytes, len, u8.data(), capacity, n); break;
        case Out::Signed16: answer = code.Decode(bytes, len, s16.data(), capacity, n); break;
        case Out::FixedSigned8: answer = code.DecodeFixed(bytes, len, s8.data(), capacity, n); break;
        case Out::FixedUnsigned8: answer = code.DecodeFixed(bytes, len, u8.data(), capacity, n); break;
        }
        ASSERT_EQ(answer, want.answer) << "stream " << s << " N " << n << " kind " << kind;
        ASSERT_EQ(code.Written(), want.written) << "stream " << s;
        ASSERT_EQ(code.Ended(), want.ended) << "stream " << s;
        for (int32_t i = 0; i <= capacity; ++i) {
            int32_t expected = kSentinel, have = 0;
            const bool delivered = i < want.written;
            switch (c.out) {
            case Out::Signed8:
            case Out::FixedSigned8:
                if (delivered) expected = int8_t(uint8_t(want.characters[size_t(i)] - k));
                have = s8[size_t(i)];
                break;
            case Out::Unsigned8:
            case Out::FixedUnsigned8:
                if (delivered) expected = uint8_t(want.characters[size_t(i)]);
                have = u8[size_t(i)];
                break;
            case Out::Signed16:
                if (delivered) expected = int16_t(uint16_t(want.characters[size_t(i)] - k));
                have = s16[size_t(i)];
                break;
            }
            ASSERT_EQ(have, expected) << "stream " << s << " element " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, CodeAgreement,
                         ::testing::Values(AgreementCase{"signed8", Out::Signed8},
                                           AgreementCase{"unsigned8", Out::Unsigned8},
                                           AgreementCase{"signed16", Out::Signed16},
                                           AgreementCase{"fixed_signed8", Out::FixedSigned8},
                                           AgreementCase{"fixed_unsigned8", Out::FixedUnsigned8}),
                         NameByLabel());
