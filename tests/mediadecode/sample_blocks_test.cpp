// The sample block codec: the worked block examples, hand-pinned readings, round trips through the
// test block writer, pieces of any size, the end of a stream, the caps and every malformed block.
#include "mediadecode/Limits.h"
#include "mediadecode/MStream.h"
#include "mediadecode/SampleBlocks.h"
#include "support/AllocationCounter.h"
#include "support/OutputCapture.h"
#include "support/mediadecode/SampleBlockWriter.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace tvxtest;

namespace {

constexpr int kGoing = 0;
constexpr int kEnded = 17;

struct Decoded {
    Samples samples;
    int answer = kGoing;  // the answer of the last call
    int calls_with_samples = 0;
};

// Feeds the stream in pieces of `piece` bytes, draining each piece with empty calls, as the
// codec does, and collects every sample.
Decoded decode_stream(const Bytes& stream, size_t piece) {
    mstream m;
    Decoded d;
    EXPECT_EQ(m.startdecompress(), 0);
    auto collect = [&] {
        d.samples.insert(d.samples.end(), m.getsamples(), m.getsamples() + m.getsamplecount());
        if (m.getsamplecount() != 0) ++d.calls_with_samples;
    };
    for (size_t at = 0; at < stream.size() && d.answer == kGoing; at += piece) {
        const size_t n = std::min(piece, stream.size() - at);
        d.answer = m.decompressdata(reinterpret_cast<const char*>(stream.data() + at), unsigned(n));
        collect();
        while (d.answer == kGoing && m.getsamplecount() != 0) {
            d.answer = m.decompressdata(nullptr, 0);
            collect();
        }
    }
    EXPECT_EQ(m.enddecompress(), kEnded);
    return d;
}

Samples decode_all(const Bytes& stream) { return decode_stream(stream, stream.size()).samples; }

Samples random_samples(size_t n, int amplitude, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(-amplitude, amplitude);
    Samples s(n);
    for (auto& v : s) v = int16_t(dist(rng));
    return s;
}

// A smooth tone with a little noise: what a sound encoder meets.
Samples tone(size_t n, double amplitude, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-0.02, 0.02);
    Samples s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = int16_t(std::lround(amplitude * (std::sin(double(i) * 0.031) * 0.7 + std::sin(double(i) * 0.17) * 0.25 +
                                                noise(rng))));
    return s;
}

Samples concat_samples(std::initializer_list<Samples> parts) {
    Samples out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// ---- the worked block examples ----

TEST(SampleBlockExamples, DeltaOverStoredBytePlanes) {
    const Samples nested = {100, 1, 1, -2};
    const Bytes stream = concat({delta_block(planes_block(nested, ByteKind::Stored), 4), end_block()});
    EXPECT_EQ(decode_all(stream), (Samples{100, 101, 102, 100}));
}

TEST(SampleBlockExamples, RunPacking) {
    struct Case {
        Bytes packed;
        Samples expected;
    };
    const Case cases[] = {
        {{0x02, 128, 129, 0}, {0, 1, -128}},
        {{0x80, 0x34, 0x12}, {4660}},
        // Runs follow each other; a run that passes the wanted count ends there.
        {{0x00, 130, 0x81, 0xFF, 0xFF, 0x00, 0x80, 0x05, 127, 126}, {2, -1, -32768, -1, -2}},
        // Values whose bytes are missing are 0, also inside a run.
        {{0x03, 129, 130}, {1, 2, 0, 0, 0}},
        {{0x81, 0x01, 0x00, 0x02}, {1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Samples out(c.expected.size(), 77);
        rleunpack(c.packed.data(), uint32_t(c.packed.size()), out.data(), uint32_t(out.size()));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(SampleBlockExamples, WaveletOfTwoBands) {
    WaveletHead head{.table = 0, .bands = 2, .n = 4, .segments = 0};
    const Bytes bands = concat({byte_block(ByteKind::Stored, Bytes{131, 0, 126, 0}),     // detail 3, -2
                                byte_block(ByteKind::Stored, Bytes{138, 0, 148, 0})});  // approximation 10, 20
    const Bytes stream = concat({wavelet_block_raw(4, head, {}, bands), end_block()});
    EXPECT_EQ(decode_all(stream), (Samples{12, 9, 19, 21}));
}

// X[0] = 16, B = 8: every output is sqrt(2/8) * 16 = 8; a window of 50 divides output n by
// 0.5 + 0.5 sin^2(n pi / 8).
TEST(SampleBlockExamples, DctOfADcCoefficient) {
    Samples coefficients(8, 0);
    coefficients[0] = 16;
    EXPECT_EQ(decode_all(concat({dct_block_from(coefficients, 8, {.b = 8}), end_block()})), Samples(8, 8));
    const Samples windowed = decode_all(concat({dct_block_from(coefficients, 8, {.b = 8, .window = 50}), end_block()}));
    ASSERT_EQ(windowed.size(), 8u);
    EXPECT_EQ(windowed[0], 16);
    EXPECT_EQ(windowed[4], 8);
    for (int n = 0; n < 8; ++n) {
        const double s = std::sin(n * M_PI / 8);
        EXPECT_EQ(windowed[size_t(n)], int(8 / (0.5 + 0.5 * s * s))) << n;
    }
}

// ---- readings pinned by hand (a round trip cannot see a misreading both ends share) ----

TEST(SampleBlockPins, HighPlaneComesFirst) {
    const Bytes block = planes_block_raw(2, byte_block(ByteKind::Stored, Bytes{0x12, 0xFF}),
                                         byte_block(ByteKind::Stored, Bytes{0x34, 0xFE}));
    EXPECT_EQ(decode_all(concat({block, end_block()})), (Samples{0x1234, -2}));
}

TEST(SampleBlockPins, DeltaStartsAtTheNestedSampleAndWrapsAt16Bits) {
    const Bytes a = delta_block(planes_block(Samples{-5, 3}, ByteKind::Stored), 2);
    const Bytes b = delta_block(planes_block(Samples{32767, 1, -1}, ByteKind::Stored), 3);
    EXPECT_EQ(decode_all(concat({a, b, end_block()})), (Samples{-5, -2, 32767, -32768, 32767}));
}

// Level 1 from approximation A and detail D: x0 = A + ((D + (D & 1)) >> 1), x1 = A + (((D & 1) - D) >> 1).
TEST(SampleBlockPins, WaveletDetailsShiftArithmeticallyAndClamp) {
    struct Case {
        const char* label;
        int32_t a, d;
        Samples expected;
    };
    const Case cases[] = {
        {"negative odd detail", 0, -3, {-1, 2}},
        {"negative even detail", 0, -4, {-2, 2}},
        {"positive odd detail", 100, 5, {103, 98}},
        {"clamped above", 32767, 2, {32767, 32766}},
        {"clamped below", -32768, -3, {-32768, -32766}},
    };
    for (const auto& c : cases) {
        const Bytes bands = concat({byte_block(ByteKind::Stored, band_words(std::vector<int32_t>{c.d})),
                                    byte_block(ByteKind::Stored, band_words(std::vector<int32_t>{c.a}))});
        const Bytes block = wavelet_block_raw(2, {.table = 0, .bands = 2, .n = 2, .segments = 0}, {}, bands);
        EXPECT_EQ(decode_all(concat({block, end_block()})), c.expected) << c.label;
    }
}

// A transform longer than the block gives its first data-length values; a shorter one is followed
// by zeros.
TEST(SampleBlockPins, WaveletTransformLengthAndDataLengthDiffer) {
    const Samples x = random_samples(64, 16000, 11);
    const WaveletBands w = s_transform(x, 4);
    EXPECT_EQ(decode_all(concat({wavelet_block(w, 21, ByteKind::Stored), end_block()})), Samples(x.begin(), x.begin() + 21));
    Samples longer = x;
    longer.resize(70, 0);
    EXPECT_EQ(decode_all(concat({wavelet_block(w, 70, ByteKind::Arithmetic), end_block()})), longer);
    // With a shift table the segments still split each whole band.
    Samples scaled = x;
    for (auto& s : scaled) s = int16_t(s / 4 * 4);
    const ShiftTable table{.segments = 5, .bytes = std::vector<int8_t>(20, 0)};
    ShiftTable shifted = table;
    for (int s = 0; s < 5; ++s) shifted.bytes[size_t(s * 4)] = 2;
    EXPECT_EQ(decode_all(concat({wavelet_block(s_transform(scaled, 4), 9, ByteKind::Stored, shifted), end_block()})),
              Samples(scaled.begin(), scaled.begin() + 9));
}

// One band of three coefficients in three segments, scaled by 2^e with e's low five bits, a
// negative byte counting as 0; the 64-bit product is clamped before the sample clamp.
TEST(SampleBlockPins, WaveletShiftExponents) {
    struct Case {
        const char* label;
        std::vector<int32_t> coefficients;
        std::vector<int8_t> table;
        Samples expected;
    };
    const Case cases[] = {
        {"negative counts as 0, 33 as 1, 3 as 3", {5, 5, 5}, {-1, 33, 3}, {5, 10, 40}},
        {"31 overflows 32 bits", {1, -1, 0}, {31, 31, 31}, {32767, -32768, 0}},
    };
    for (const auto& c : cases) {
        Bytes table(c.table.begin(), c.table.end());
        const Bytes bands = byte_block(ByteKind::Stored, band_words(c.coefficients));
        const Bytes block = wavelet_block_raw(3, {.table = 1, .bands = 1, .n = 3, .segments = 3}, table, bands);
        EXPECT_EQ(decode_all(concat({block, end_block()})), c.expected) << c.label;
    }
}

// Shift 31 on the coefficient +-1: +-2^31, clamped to 32 bits, then every output to 16 bits.
TEST(SampleBlockPins, DctShiftOf31IsClamped) {
    for (int16_t sign : {int16_t(1), int16_t(-1)}) {
        DctParams p{.b = 2, .shifts = {31, 0}};
        const Bytes block = dct_block_from(Samples{sign, 0}, 2, p);
        EXPECT_EQ(decode_all(concat({block, end_block()})), Samples(2, sign > 0 ? 32767 : -32768));
    }
}

// The plain form: the block's own data length in little-endian words of its byte block.
TEST(SampleBlockPins, PlainFormReadsLittleEndianWords) {
    const Bytes full = {28, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,     // 28 bytes, 2 samples, no method bit
                        16, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 0,     // stored byte block of 4 bytes
                        0x34, 0x12, 0xFE, 0xFF};
    // Three bytes only: the missing high byte of the second word is 0.
    const Bytes cut = {27, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0x34, 0x12, 0xFE};
    EXPECT_EQ(decode_all(concat({full, end_block()})), (Samples{4660, -2}));
    EXPECT_EQ(decode_all(concat({cut, end_block()})), (Samples{4660, 254}));
}

// ---- round trips through the writer ----

struct ExactCase {
    std::string label;
    Bytes block;
    Samples samples;
};
void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.label; }

std::vector<ExactCase> exact_cases() {
    std::vector<ExactCase> cases;
    const std::pair<const char*, ByteKind> kinds[] = {{"stored", ByteKind::Stored}, {"arithmetic", ByteKind::Arithmetic}};
    for (auto [kind_name, kind] : kinds) {
        for (size_t n : {size_t(1), size_t(2), size_t(7), size_t(1000), size_t(5000)}) {
            const std::string suffix = std::string(kind_name) + " " + std::to_string(n);
            const Samples full = random_samples(n, 32767, uint32_t(n));
            cases.push_back({"planes " + suffix, planes_block(full, kind), full});
            const Samples smooth = tone(n, 12000, uint32_t(n + 1));
            cases.push_back({"delta " + suffix,
                             delta_block(planes_block(differences(smooth), kind), uint32_t(n)), smooth});
            // Wavelet details of samples within +-16383 fit 16 bits.
            const Samples half = random_samples(n, 16383, uint32_t(n + 2));
            for (int bands : {1, 2, 3, 5}) {
                cases.push_back({"wavelet " + std::to_string(bands) + " bands " + suffix,
                                 wavelet_block(s_transform(half, bands), uint32_t(n), kind), half});
            }
        }
        // Samples that are multiples of 4 keep the finest details divisible by 4 and the next by 2,
        // so a shift table of 2 and 33 (read as 1) restores them exactly; -5 reads as 0.
        Samples scaled = random_samples(999, 4000, 5);
        for (auto& s : scaled) s = int16_t(s * 4);
        const ShiftTable table{.segments = 3, .bytes = {2, 33, -5, 2, 0, 0, 2, 33, 0}};
        cases.push_back({std::string("wavelet shift table ") + kind_name,
                         wavelet_block(s_transform(scaled, 3), 999, kind, table), scaled});
    }
    return cases;
}

class SampleBlockExact : public ::testing::TestWithParam<ExactCase> {};

TEST_P(SampleBlockExact, RoundTrips) {
    const ExactCase& c = GetParam();
    EXPECT_EQ(decode_all(concat({c.block, end_block()})), c.samples);
}

INSTANTIATE_TEST_SUITE_P(Methods, SampleBlockExact, ::testing::ValuesIn(exact_cases()), NameByLabel());

// The DCT reproduces its input within what quantisation allows: every coefficient is off by at
// most 2^(s-1) after rounding, so an output by at most sqrt(2/B) * B * 2^(smax-1); the window
// divides that by at least 1 - W/100, and truncation and float rounding add at most 1 more.
struct DctCase {
    std::string label;
    uint32_t b;
    int8_t window;
    int max_shift;
    ByteKind kind;
    size_t samples;
};
void PrintTo(const DctCase& c, std::ostream* os) { *os << c.label; }

class SampleBlockDct : public ::testing::TestWithParam<DctCase> {};

TEST_P(SampleBlockDct, RoundTripsWithinTheQuantisationBound) {
    const DctCase& c = GetParam();
    DctParams p{.b = c.b, .window = c.window, .kind = c.kind};
    // Coarser steps for the higher coefficients, as an encoder spends fewer bits there.
    p.shifts.resize(c.b);
    for (uint32_t k = 0; k < c.b; ++k) p.shifts[k] = uint8_t(uint32_t(c.max_shift) * k / (c.b - 1));
    const Samples input = tone(c.samples, 900, c.b);
    const Samples output = decode_all(concat({dct_block(input, p), end_block()}));
    ASSERT_EQ(output.size(), input.size());
    const double step = c.max_shift > 0 ? std::ldexp(1.0, c.max_shift - 1) : 0.5;
    const double bound = std::sqrt(2.0 / c.b) * c.b * step / (1.0 - c.window / 100.0) + 1.0;
    double worst = 0;
    for (size_t i = 0; i < input.size(); ++i) worst = std::max(worst, std::abs(double(output[i]) - input[i]));
    EXPECT_LE(worst, bound);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SampleBlockDct,
    ::testing::Values(DctCase{"B2", 2, 0, 0, ByteKind::Stored, 9}, DctCase{"B8 window 30", 8, 30, 0, ByteKind::Stored, 20},
                      DctCase{"B256", 256, 0, 0, ByteKind::Stored, 1000},
                      DctCase{"B256 shifts 3 arithmetic", 256, 0, 3, ByteKind::Arithmetic, 700},
                      DctCase{"B256 window 60 shifts 2", 256, 60, 2, ByteKind::Stored, 513},
                      DctCase{"B1024 window 10 arithmetic", 1024, 10, 1, ByteKind::Arithmetic, 3000},
                      DctCase{"B4096 one partial block", 4096, 0, 0, ByteKind::Stored, 100}),
    NameByLabel());

// The transform itself against the formula evaluated directly, from integer coefficients: every
// output is trunc(sqrt(2/B) sum X[k] cos((2n+1)k pi / 2B) / window), give or take 1 only where the
// exact value lies within float rounding of an integer.
TEST(SampleBlockDctFormula, OutputsMatchTheDirectSum) {
    std::mt19937 rng(7);
    for (uint32_t b : {2u, 4u, 16u, 64u, 512u}) {
        for (int8_t w : {int8_t(0), int8_t(45), int8_t(99)}) {
            const uint32_t groups = 2, samples = 2 * b - 1;
            Samples packed(groups * b);
            std::vector<uint8_t> shifts(b);
            for (auto& s : shifts) s = uint8_t(rng() % 3);
            for (auto& c : packed) c = int16_t(int(rng() % 61) - 30);
            const Samples out = decode_all(
                concat({dct_block_from(packed, samples, {.b = b, .window = w, .shifts = shifts}), end_block()}));
            ASSERT_EQ(out.size(), samples);
            for (uint32_t g = 0; g < groups; ++g) {
                for (uint32_t n = 0; n < b && g * b + n < samples; ++n) {
                    double y = 0;
                    for (uint32_t k = 0; k < b; ++k)
                        y += packed[k * groups + g] * std::ldexp(1.0, shifts[k]) *
                             std::cos((2.0 * n + 1) * k * M_PI / (2.0 * b));
                    y *= std::sqrt(2.0 / b);
                    const double s = std::sin(n * M_PI / b);
                    if (w != 0) y /= (1 - w / 100.0) + w / 100.0 * s * s;
                    y = std::clamp(y, -32768.0, 32767.0);
                    const double tolerance = std::abs(y - std::round(y)) < 1e-3 * std::max(1.0, std::abs(y)) ? 1 : 0;
                    EXPECT_NEAR(out[g * b + n], std::trunc(y), tolerance) << "B " << b << " W " << int(w) << " n " << n;
                }
            }
        }
    }
}

// ---- the stream ----

Bytes mixed_stream(Samples& expected) {
    const Samples a = random_samples(300, 32767, 1), b = tone(777, 9000, 2), c = random_samples(64, 16000, 3);
    expected = concat_samples({a, b, c, a});
    return concat({planes_block(a, ByteKind::Arithmetic),
                   delta_block(planes_block(differences(b), ByteKind::Stored), 777),
                   wavelet_block(s_transform(c, 4), 64, ByteKind::Arithmetic), planes_block(a, ByteKind::Stored),
                   end_block()});
}

TEST(SampleBlockStream, PiecesOfAnySizeGiveTheSameSamples) {
    Samples expected;
    Bytes stream = mixed_stream(expected);
    // A DCT block too: its output is whatever the whole stream in one piece gives.
    const Bytes dct = dct_block(tone(1500, 5000, 4), {.b = 256, .window = 20});
    stream.insert(stream.end() - 12, dct.begin(), dct.end());
    const Samples whole = decode_all(stream);
    ASSERT_EQ(whole.size(), expected.size() + 1500);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), whole.begin()));
    for (size_t piece : {1, 5, 11, 12, 13, 100, 4097, 8192}) {
        const Decoded d = decode_stream(stream, piece);
        EXPECT_EQ(d.samples, whole) << piece;
        EXPECT_EQ(d.answer, kEnded) << piece;
    }
}

TEST(SampleBlockStream, ABlockSplitAcrossCallsComesOutWithItsLastPiece) {
    const Bytes block = planes_block(Samples{1, 2, 3}, ByteKind::Stored);
    mstream m;
    m.startdecompress();
    EXPECT_EQ(m.decompressdata(reinterpret_cast<const char*>(block.data()), unsigned(block.size() - 1)), kGoing);
    EXPECT_EQ(m.getsamplecount(), 0u);
    EXPECT_EQ(m.decompressdata(reinterpret_cast<const char*>(block.data() + block.size() - 1), 1), kGoing);
    ASSERT_EQ(m.getsamplecount(), 3u);
    EXPECT_EQ(Samples(m.getsamples(), m.getsamples() + 3), (Samples{1, 2, 3}));
    EXPECT_EQ(m.bytesin(), block.size());
    EXPECT_EQ(m.samplesout(), 3u);
}

TEST(SampleBlockStream, EndsAtItsFirstBlockOfNoSamples) {
    const Bytes stream = concat({planes_block(Samples{4, 5}, ByteKind::Stored), end_block(),
                                 planes_block(Samples{6}, ByteKind::Stored)});
    mstream m;
    m.startdecompress();
    EXPECT_EQ(m.decompressdata(reinterpret_cast<const char*>(stream.data()), unsigned(stream.size())), kEnded);
    EXPECT_EQ(Samples(m.getsamples(), m.getsamples() + m.getsamplecount()), (Samples{4, 5}));
    EXPECT_TRUE(m.finished());
    EXPECT_EQ(m.decompressdata(reinterpret_cast<const char*>(stream.data()), unsigned(stream.size())), kEnded);
    EXPECT_EQ(m.getsamplecount(), 0u);
    EXPECT_EQ(m.decompressdata(nullptr, 0), kEnded);
    EXPECT_EQ(m.enddecompress(), kEnded);
    // A restart clears the finished flag and the totals.
    EXPECT_EQ(m.startdecompress(), 0);
    EXPECT_EQ(m.decompressdata(reinterpret_cast<const char*>(stream.data()), unsigned(stream.size())), kEnded);
    EXPECT_EQ(m.getsamplecount(), 2u);
    EXPECT_EQ(m.samplesout(), 2u);
}

// More complete blocks than one call may hand out wait in the carried bytes for the next calls.
TEST(SampleBlockStream, OneCallHandsOutAtMostItsCap) {
    const uint32_t n = tvx::mediadecode::kMaxCallSamples / 3 + 1;
    Samples a(n);
    for (uint32_t i = 0; i < n; ++i) a[i] = int16_t(i * 7);
    const Bytes block = planes_block(a, ByteKind::Stored);
    const Bytes stream = concat({block, block, block, block, end_block()});
    mstream m;
    m.startdecompress();
    EXPECT_EQ(m.decompressdata(reinterpret_cast<const char*>(stream.data()), unsigned(stream.size())), kGoing);
    EXPECT_EQ(m.getsamplecount(), 2 * n);
    EXPECT_EQ(m.decompressdata(nullptr, 0), kEnded);
    EXPECT_EQ(m.getsamplecount(), 2 * n);
    EXPECT_EQ(Samples(m.getsamples() + n, m.getsamples() + 2 * n), a);
    const Decoded d = decode_stream(stream, 8192);
    EXPECT_EQ(d.samples.size(), 4 * size_t(n));
}

// A stream ends once its total would pass the cap. Blocks of silence as cheap as they come: a
// wavelet of transform length 0 and the block cap's worth of samples.
TEST(SampleBlockStream, ATotalAboveTheStreamCapEndsIt) {
    const Bytes big = wavelet_block_raw(tvx::mediadecode::kMaxBlockSamples, {.bands = 1, .n = 0}, {}, {});
    const uint64_t fit = tvx::mediadecode::kMaxStreamSamples / tvx::mediadecode::kMaxBlockSamples;
    Bytes stream;
    for (uint64_t i = 0; i < fit + 2; ++i) stream.insert(stream.end(), big.begin(), big.end());
    mstream m;
    m.startdecompress();
    int answer = m.decompressdata(reinterpret_cast<const char*>(stream.data()), unsigned(stream.size()));
    while (answer == kGoing && m.getsamplecount() != 0) answer = m.decompressdata(nullptr, 0);
    EXPECT_EQ(answer, kEnded);
    EXPECT_EQ(m.samplesout(), tvx::mediadecode::kMaxStreamSamples);
}

// ---- malformed blocks ----
// Each stream: a good block, the case's block of 5 samples, another good block and the end. A
// block the stream cannot walk over ends it after the first; every other one is 5 silent samples.

struct MalformedCase {
    std::string label;
    Bytes block;
    bool ends;
};
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.label; }

std::vector<MalformedCase> malformed_cases() {
    using namespace tvx::mediadecode;
    const Samples five = {1, -2, 3, -4, 5};
    const Bytes good = planes_block(five, ByteKind::Stored);
    const Bytes stored = byte_block(ByteKind::Stored, Bytes(4, 7));
    auto wavelet = [&](int8_t bands, uint32_t n) {
        return wavelet_block_raw(5, {.bands = bands, .n = n}, {}, concat({stored, stored, stored}));
    };
    auto dct = [&](uint8_t flags, uint32_t b, int8_t w) {
        return dct_block_raw(5, flags, b, w, byte_block(ByteKind::Stored, Bytes(300, 1)));
    };
    Bytes past = good;
    past[0] = uint8_t(past[0] + 1);
    Bytes deep = good;
    for (int i = 0; i <= kMaxDeltaNesting; ++i) deep = delta_block(deep, 5);
    return {
        {"compressed length 0", block_header(0, 5, kBlockPlanes), true},
        {"compressed length 11", concat({block_header(11, 5, kBlockPlanes), Bytes(20, 0)}), true},
        {"data length above the cap", block_header(12, kMaxBlockSamples + 1, kBlockPlanes), true},
        {"compressed length above the cap", block_header(kMaxBlockBytes + 1, 5, kBlockPlanes), true},
        {"delta nested length differs", delta_block(planes_block(Samples{1, 2, 3, 4}, ByteKind::Stored), 5), false},
        {"delta nested block runs past", delta_block(past, 5), false},
        {"delta nested length below 12", delta_block(concat({block_header(4, 5, kBlockPlanes), Bytes(40, 1)}), 5), false},
        {"delta payload shorter than a header", delta_block(Bytes(8, 1), 5), false},
        {"delta nested too deep", deep, false},
        {"wavelet 0 bands", wavelet(0, 8), false},
        {"wavelet -3 bands", wavelet(-3, 8), false},
        {"wavelet bands do not divide N", wavelet(3, 6), false},
        {"wavelet 40 bands", wavelet(40, 8), false},
        {"wavelet N above the cap", wavelet(1, kMaxBlockSamples + 1), false},
        {"dct flag bit 0 clear", dct(2, 8, 0), false},
        {"dct size 0", dct(1, 0, 0), false},
        {"dct size 1", dct(1, 1, 0), false},
        {"dct size 3", dct(1, 3, 0), false},
        {"dct size 65536", dct(1, 65536, 0), false},
        {"dct size 2^31", dct(1, 0x80000000u, 0), false},
        {"dct window 100", dct(1, 8, 100), false},
        {"dct window 127", dct(1, 8, 127), false},
        {"dct window -1", dct(1, 8, -1), false},
    };
}

class SampleBlockMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(SampleBlockMalformed, IsSilentOrEndsTheStream) {
    const MalformedCase& c = GetParam();
    const Samples first = {10, 20, 30}, last = {-7, 8};
    const Bytes stream = concat({planes_block(first, ByteKind::Stored), c.block, planes_block(last, ByteKind::Stored),
                                 end_block()});
    const Samples expected = c.ends ? first : concat_samples({first, Samples(5, 0), last});
    for (size_t piece : {size_t(7), stream.size()}) {
        const Decoded d = decode_stream(stream, piece);
        EXPECT_EQ(d.samples, expected) << piece;
        EXPECT_EQ(d.answer, kEnded) << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, SampleBlockMalformed, ::testing::ValuesIn(malformed_cases()), NameByLabel());

// Byte blocks never give more than their data length nor read past their enclosing block; what
// they lack reads as 0.
TEST(SampleBlockBytes, ShortAndOverlongByteBlocksAreBounded) {
    struct Case {
        const char* label;
        Bytes block;
        Samples expected;
        bool mismatch;
    };
    const Bytes arithmetic_long = byte_block(ByteKind::Arithmetic, Bytes{1, 2, 3, 4, 5, 6}, 3u);
    const Case cases[] = {
        {"stored low plane cut short", planes_block_raw(3, byte_block(ByteKind::Stored, Bytes{1, 1, 1}),
                                                        byte_block(ByteKind::Stored, Bytes{5, 6}, 3u)),
         {0x105, 0x106, 0x100}, false},
        {"arithmetic plane gives its data length only",
         planes_block_raw(3, arithmetic_long, byte_block(ByteKind::Stored, Bytes{0, 0, 0})), {0x100, 0x200, 0x300}, false},
        {"high plane of another length", planes_block_raw(3, byte_block(ByteKind::Stored, Bytes{2, 2}),
                                                          byte_block(ByteKind::Stored, Bytes{1, 2, 3})),
         {0x201, 0x202, 3}, true},
        {"empty planes", planes_block_raw(2, byte_block(ByteKind::Empty, {}), byte_block(ByteKind::Unflagged, Bytes{4, 4})),
         {0, 0}, true},
        {"byte block longer than its sample block",
         planes_block_raw(2, byte_block(ByteKind::Stored, Bytes{1, 1}), byte_block(ByteKind::Stored, Bytes{7, 8}, 2u, 400u)),
         {0x107, 0x108}, false},
    };
    for (const auto& c : cases) {
        OutputCapture out(OutputCapture::kStdout);
        EXPECT_EQ(decode_all(concat({c.block, end_block()})), c.expected) << c.label;
        EXPECT_EQ(out.take(), c.mismatch ? "DECOMP len mismatch\n" : "") << c.label;
    }
}

// An arithmetic plane whose coded bytes stop early gives what it decoded, then zeros.
TEST(SampleBlockBytes, ACutArithmeticPlaneEndsInZeros) {
    Bytes high = byte_block(ByteKind::Arithmetic, Bytes(200, 9));
    high.resize(12 + 3);
    high[0] = 15;
    const Samples got =
        decode_all(concat({planes_block_raw(200, high, byte_block(ByteKind::Stored, Bytes(200, 0))), end_block()}));
    ASSERT_EQ(got.size(), 200u);
    // Three coded bytes and the look-ahead hold a few symbols at most of a flat 257-symbol model.
    EXPECT_EQ(got[0], 0x900);
    for (size_t i = 50; i < got.size(); ++i) EXPECT_EQ(got[i], 0) << i;
}

// A DCT block whose byte block stops inside the coefficients: the missing ones are 0.
TEST(SampleBlockBytes, DctCoefficientsTheBytesLackAreZero) {
    Samples coefficients(8, 0);
    coefficients[0] = 16;
    Bytes bytes(8, 0);
    const Bytes packed = rle_pack(coefficients);
    bytes.push_back(packed[0]);
    bytes.push_back(packed[1]);  // the control byte and X[0] only
    const Bytes block = dct_block_raw(8, 1, 8, 0, byte_block(ByteKind::Stored, bytes));
    EXPECT_EQ(decode_all(concat({block, end_block()})), Samples(8, 8));
    // No coefficient bytes at all: silence.
    const Bytes none = dct_block_raw(8, 1, 8, 0, byte_block(ByteKind::Stored, Bytes(3, 0)));
    EXPECT_EQ(decode_all(concat({none, end_block()})), Samples(8, 0));
}

// ---- memory ----

TEST(SampleBlockMemory, LikeBlocksAllocateNothingOnceWarm) {
    const Samples a = tone(4000, 8000, 9);
    const Bytes one = concat({delta_block(planes_block(differences(a), ByteKind::Arithmetic), 4000),
                              wavelet_block(s_transform(a, 5), 4000, ByteKind::Arithmetic),
                              dct_block(a, {.b = 256, .window = 10, .kind = ByteKind::Arithmetic})});
    Bytes stream;
    for (int i = 0; i < 40; ++i) stream.insert(stream.end(), one.begin(), one.end());
    mstream m;
    m.startdecompress();
    const size_t piece = 8192, warm = stream.size() / 2;
    size_t at = 0;
    for (; at < warm; at += piece) m.decompressdata(reinterpret_cast<const char*>(stream.data() + at), unsigned(piece));
    AllocationCounter counter;
    uint64_t samples = 0;
    for (; at + piece <= stream.size(); at += piece) {
        EXPECT_EQ(m.decompressdata(reinterpret_cast<const char*>(stream.data() + at), unsigned(piece)), kGoing);
        samples += m.getsamplecount();
    }
    EXPECT_GT(samples, 10u * 4000u);
    EXPECT_EQ(counter.count(), 0u);
}
