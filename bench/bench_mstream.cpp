// Decode speed of the sample block stream by method, as a sound of 22,050 samples a second
// arrives in 8,192-byte pieces, with the allocations per block once the stream runs; and the
// arithmetic decoder's symbols per second for its 8-bit and 16-bit adaptive forms.
#include "mediadecode/Code.h"
#include "mediadecode/MStream.h"
#include "support/AllocationCounter.h"
#include "support/mediadecode/ArithmeticEncoder.h"
#include "support/mediadecode/SampleBlockWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace tvxtest;

constexpr double kRate = 22050.0;
constexpr size_t kSeconds = 10;
constexpr size_t kBlock = 32768;  // the encoder's block size
constexpr size_t kPiece = 8192;

// Ten seconds of a few tones with some noise, at a moderate level.
const Samples& sound() {
    static const Samples s = [] {
        std::mt19937 rng(22050);
        std::normal_distribution<double> noise(0.0, 150.0);
        Samples out(size_t(kRate) * kSeconds);
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = double(i) / kRate;
            out[i] = int16_t(std::lround(5000 * std::sin(2 * M_PI * 220 * t) + 2500 * std::sin(2 * M_PI * 661 * t) +
                                         900 * std::sin(2 * M_PI * 1870 * t) + noise(rng)));
        }
        return out;
    }();
    return s;
}

// The three methods over arithmetic byte blocks, and two over stored ones, which leave out the
// arithmetic decoder's share.
enum Method { kDeltaPlanes, kWavelet, kDct, kDctStored, kWaveletStored };

Bytes encode(Method method) {
    const Samples& s = sound();
    Bytes stream;
    for (size_t at = 0; at < s.size(); at += kBlock) {
        const std::span<const int16_t> block(s.data() + at, std::min(kBlock, s.size() - at));
        Bytes b;
        switch (method) {
        case kDeltaPlanes: b = delta_block(planes_block(differences(block), ByteKind::Arithmetic), uint32_t(block.size())); break;
        case kWavelet:
        case kWaveletStored:
            b = wavelet_block(s_transform(block, 6), uint32_t(block.size()),
                              method == kWavelet ? ByteKind::Arithmetic : ByteKind::Stored);
            break;
        case kDct:
        case kDctStored: {
            DctParams p{.b = 256, .window = 10, .kind = method == kDct ? ByteKind::Arithmetic : ByteKind::Stored};
            p.shifts.resize(256);
            for (uint32_t k = 0; k < 256; ++k) p.shifts[k] = uint8_t(2 + k / 64);
            b = dct_block(block, p);
            break;
        }
        }
        stream.insert(stream.end(), b.begin(), b.end());
    }
    return stream;
}

uint64_t feed(mstream& m, const Bytes& stream) {
    uint64_t samples = 0;
    for (size_t at = 0; at < stream.size(); at += kPiece) {
        const size_t n = std::min(kPiece, stream.size() - at);
        m.decompressdata(reinterpret_cast<const char*>(stream.data() + at), unsigned(n));
        samples += m.getsamplecount();
        while (m.getsamplecount() != 0 && m.decompressdata(nullptr, 0) == 0) samples += m.getsamplecount();
    }
    return samples;
}

// One stream that never ends: each iteration feeds the whole sound again, so the decoder is in its
// steady state after the first pass.
void BM_MstreamDecode(benchmark::State& state) {
    const Bytes stream = encode(Method(state.range(0)));
    mstream m;
    m.startdecompress();
    feed(m, stream);
    uint64_t samples = 0, allocations = 0;
    for (auto _ : state) {
        AllocationCounter counter;
        samples += feed(m, stream);
        allocations += counter.count();
    }
    const double blocks = double(state.iterations()) * double((sound().size() + kBlock - 1) / kBlock);
    state.SetItemsProcessed(int64_t(samples));
    state.SetBytesProcessed(int64_t(stream.size() * state.iterations()));
    state.counters["x_realtime"] = benchmark::Counter(double(samples) / kRate, benchmark::Counter::kIsRate);
    state.counters["allocs/block"] = benchmark::Counter(double(allocations) / blocks);
    state.counters["ratio"] = benchmark::Counter(double(2 * sound().size()) / double(stream.size()));
    m.enddecompress();
}
BENCHMARK(BM_MstreamDecode)->ArgName("method")->Arg(kDeltaPlanes)->Arg(kWavelet)->Arg(kDct)->Arg(kDctStored)->Arg(kWaveletStored)
    ->Unit(benchmark::kMillisecond);

// Symbols per second of the adaptive decodes: bytes of the sound's differences (257 symbols,
// 16-bit register) and its 12-bit-range differences (4,096 symbols, 17-bit register).
void BM_CCodeAdaptive(benchmark::State& state) {
    const bool wide = state.range(0) != 0;
    const Samples d = differences(sound());
    std::vector<int32_t> characters;
    const uint16_t n = wide ? 4096 : 257;
    for (size_t i = 0; i < 200000; ++i)
        characters.push_back(wide ? std::clamp(d[i] / 4 + 2048, 0, 4095) : (uint8_t(d[i]) + 128) & 0xFF);
    const Bytes coded = arith_encode(wide ? CodeVariant::Adaptive16 : CodeVariant::Adaptive8, n, characters);
    CCode code;
    std::vector<short> wide_out(characters.size());
    std::vector<char> out(characters.size());
    for (auto _ : state) {
        if (wide)
            code.Decode(reinterpret_cast<const char*>(coded.data()), int32_t(coded.size()), wide_out.data(),
                        int32_t(wide_out.size()), n);
        else
            code.Decode(reinterpret_cast<const char*>(coded.data()), int32_t(coded.size()), out.data(), int32_t(out.size()), n);
        benchmark::DoNotOptimize(code.Written());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(characters.size()));
}
BENCHMARK(BM_CCodeAdaptive)->ArgName("wide")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
