// Still-image decoding speed: whole decodes of a lossy colour and a lossless grey 1024 x 1024
// image, the progressive decode in 1,000-byte arrivals, the allocations per decode, and the
// arithmetic decoder's symbols per second.
#include "mediadecode/Code.h"
#include "mediadecode/LSObj.h"
#include "mediadecode/LsDecode.h"
#include "support/AllocationCounter.h"
#include "support/mediadecode/ArithmeticEncoder.h"
#include "support/mediadecode/StillImageWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace tvxtest;

// Sets the side of both test images and of the progressive pixel buffer, and the MPixels/s figures
// are computed from it, so one iteration counts as 1.048576 megapixels.
constexpr uint16_t kSide = 1024;

// Natural-looking coefficients: a busy low band, then detail bands whose density and size fall
// toward the finer levels.
std::vector<int32_t> plane(uint32_t side, int levels, uint32_t seed, int32_t range) {
    // A fixed seed gives the same coefficients on every run, so timings and coded sizes stay
    // comparable.
    std::mt19937 rng(seed);
    std::vector<int32_t> p(size_t(side) * side, 0);
    for (uint32_t r = 0; r < side; ++r) {
        for (uint32_t c = 0; c < side; ++c) {
            // Finds the band of a coefficient: 0 is the low band in the top-left corner, and each
            // further k doubles the square. With side 1024 and 5 levels, row 40, column 10 lies
            // outside the 32 x 32 corner but inside 64 x 64, so k is 1.
            int k = 0;
            while (k < levels && (r >= (side >> (levels - k)) || c >= (side >> (levels - k)))) ++k;
            const uint32_t odds = k == 0 ? 1 : uint32_t(1 + k);
            // The floor of 1 keeps fine bands from becoming all zero when the shift uses up a
            // small range. A range of 120 at k = 5 gives 3, so values run from -3 to 3 and about
            // one position in six is drawn.
            const int32_t lim = k == 0 ? range : std::max(1, range >> k);
            if (rng() % odds == 0) p[size_t(r) * side + c] = int32_t(rng() % uint32_t(2 * lim + 1)) - lim;
        }
    }
    return p;
}

// Built on the first call and then shared by the whole and the progressive benchmark; both fetch
// it before their timed loop, so encoding is never measured.
const Bytes& lossy_colour() {
    static const Bytes s = [] {
        CisWavelet img;
        img.header.width = img.header.height = kSide;
        img.header.levels = 5;
        img.header.kind = 1;
        img.header.colour = 1;
        img.header.bits_per_pixel = 24;
        img.header.planes = {{0, 0}, {0, 1}, {0, 1}};
        img.planes.push_back({plane(kSide, 5, 1, 120), {}});
        // Half the side with one level fewer leaves the same 32 x 32 low band as the first plane:
        // 512 >> 4 equals 1024 >> 5.
        img.planes.push_back({plane(kSide / 2, 4, 2, 60), {}});
        img.planes.push_back({plane(kSide / 2, 4, 3, 60), {}});
        return cis_wavelet_stream(img);
    }();
    return s;
}

const Bytes& lossless_grey() {
    static const Bytes s = [] {
        std::mt19937 rng(4);
        std::vector<int32_t> p(size_t(kSide) * kSide);
        // A slanted ramp that wraps at 200, plus noise of -4 to 4, keeps samples within -104 to
        // 103, inside the signed 8-bit range.
        for (uint32_t r = 0; r < kSide; ++r)
            for (uint32_t c = 0; c < kSide; ++c)
                p[size_t(r) * kSide + c] = int32_t((r * 3 + c * 5) / 16 % 200) - 100 + int32_t(rng() % 9) - 4;
        // Transforms the samples in place; the level count must match header.levels below.
        int_forward_wavelet(p, kSide, kSide, 4);
        CisWavelet img;
        img.header.width = img.header.height = kSide;
        img.header.levels = 4;
        img.header.kind = 3;
        img.header.transform = 2;
        img.header.colour = 0;
        img.header.bits_per_pixel = 8;
        img.header.planes = {{0, 0}};
        img.planes.push_back({p, {}});
        return cis_wavelet_stream(img);
    }();
    return s;
}

void whole(benchmark::State& state, const Bytes& s) {
    const char* data = reinterpret_cast<const char*>(s.data());
    const int32_t size = CLsDecode::GetImageDataSize(data, int32_t(s.size()));
    // Allocated before the loop, so the counter sees only what DecodeMemory allocates.
    std::vector<char> out(static_cast<size_t>(size));
    uint64_t allocations = 0;
    for (auto _ : state) {
        AllocationCounter count;
        if (CLsDecode::DecodeMemory(data, int32_t(s.size()), out.data(), size) != 0) state.SkipWithError("decode failed");
        // Overwritten each time, so the report shows the last iteration's count, not a sum or an
        // average.
        allocations = count.count();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MPixels/s"] =
        benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["allocations"] = double(allocations);
    state.counters["coded_bytes"] = double(s.size());
}

void BM_WholeLossyColour(benchmark::State& state) { whole(state, lossy_colour()); }
void BM_WholeLosslessGrey(benchmark::State& state) { whole(state, lossless_grey()); }

void BM_ProgressiveLossyColour(benchmark::State& state) {
    const Bytes& s = lossy_colour();
    std::vector<char> buffer(s.size());
    std::vector<uint32_t> pixels(size_t(kSide) * kSide);
    uint64_t allocations = 0;
    for (auto _ : state) {
        AllocationCounter count;
        // Constructed inside the counted and timed region, so each iteration starts a fresh decode
        // and its setup is part of the cost.
        LSObj obj(buffer.data(), reinterpret_cast<char*>(pixels.data()));
        obj.SetPixelBufferSize(kSide, kSide);
        obj.SetCodedBuffer(buffer.data(), int32_t(buffer.size()));
        size_t have = 0;
        // Starts as a nonzero value so that a stream with no bytes would be reported as a failure.
        int32_t r = 11;
        while (have < s.size()) {
            const size_t n = std::min<size_t>(1000, s.size() - have);
            std::copy(s.begin() + long(have), s.begin() + long(have + n), buffer.begin() + long(have));
            have += n;
            // Raised only after the bytes are copied, since it tells the decoder how much of the
            // buffer has arrived. A 2,500-byte stream would arrive as 1,000, 2,000, then 2,500.
            obj.available = int32_t(have);
            // Code 10 asks for another call on the same data; any other result ends this arrival,
            // and the result after the last arrival must be 0.
            do r = obj.DecodeIncremental();
            while (r == 10);
        }
        if (r != 0) state.SkipWithError("progressive decode failed");
        allocations = count.count();
    }
    state.counters["MPixels/s"] =
        benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["allocations"] = double(allocations);
}

void symbols(benchmark::State& state, CodeVariant variant, uint16_t n) {
    std::mt19937 rng(7);
    std::vector<int32_t> in(1 << 18);
    // Three draws in four fall below 8 and the rest spread over all n symbols, giving the adaptive
    // model a skewed distribution to learn.
    for (auto& c : in) c = int32_t(rng() % 4 ? rng() % 8 : rng() % n);
    const Bytes coded = arith_encode(variant, n, in);
    CCode code;
    std::vector<char> out8(in.size());
    std::vector<short> out16(in.size());
    for (auto _ : state) {
        const char* data = reinterpret_cast<const char*>(coded.data());
        // The output pointer's type selects the Decode overload, and n must equal the alphabet
        // size given to the encoder. Only the return code is checked, not the decoded symbols.
        const int32_t r = variant == CodeVariant::Adaptive16
                              ? code.Decode(data, int32_t(coded.size()), out16.data(), int32_t(in.size()), n)
                              : code.Decode(data, int32_t(coded.size()), out8.data(), int32_t(in.size()), n);
        if (r < 0) state.SkipWithError("decode failed");
    }
    state.counters["symbols/s"] =
        benchmark::Counter(double(in.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CodeSymbols8(benchmark::State& state) { symbols(state, CodeVariant::Adaptive8, 257); }
// Symbols reach 4000 here, which needs the 16-bit output.
void BM_CodeSymbols16(benchmark::State& state) { symbols(state, CodeVariant::Adaptive16, 4001); }

}  // namespace

BENCHMARK(BM_WholeLossyColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeLosslessGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressiveLossyColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeSymbols8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeSymbols16)->Unit(benchmark::kMillisecond);
