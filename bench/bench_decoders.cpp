// Decode throughput of the payload decoders (LZ, RLE32, RLE8 over LZ) and of the world file
// byte source's descrambling, over a few megabytes of mixed data.
#include "fileformat/io/File.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/io/Stream.h"
#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/Encoders.h"
#include "support/fileformat/WorldFile.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using tvxtest::Bytes;

constexpr size_t kDataSize = 4 * 1024 * 1024;
constexpr int32_t kPiece = 64 * 1024;

// Runs of bytes, repeated words (vertex and index arrays), repeated phrases and noise.
const Bytes& mixed_data() {
    static const Bytes data = [] {
        std::mt19937 rng(12345);
        Bytes out;
        while (out.size() < kDataSize) {
            switch (rng() % 5) {
            case 0: out.insert(out.end(), 1 + rng() % 300, uint8_t(rng())); break;
            case 1: {
                uint32_t w = rng() % 3 ? 0 : rng();
                for (uint32_t i = 0, k = 1 + rng() % 60; i < k; ++i)
                    for (int b = 0; b < 4; ++b) out.push_back(uint8_t(w >> (8 * b)));
                break;
            }
            case 2:
                if (out.size() > 5000) {
                    size_t len = 3 + rng() % 40, from = out.size() - 1 - rng() % 4000;
                    for (size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
                    break;
                }
                [[fallthrough]];
            default:
                for (uint32_t i = 0, k = 1 + rng() % 100; i < k; ++i) out.push_back(uint8_t(rng() % 16));
            }
        }
        out.resize(kDataSize);
        return out;
    }();
    return data;
}

size_t read_to_end(CTvx_HunkFile& view, Bytes& out) {
    size_t total = 0;
    for (;;) {
        int32_t n = view.Get(out.data(), kPiece);
        total += size_t(n);
        if (n < kPiece) return total;
    }
}

// The payload alone in a memory buffer (the view's source is a top reader), or as the loader
// meets it: a sized record whose sub-hunk is the view's source.
void decode(benchmark::State& state, int method, bool in_record) {
    const Bytes encoded = tvxtest::compress(mixed_data(), method);
    Bytes stored = encoded;
    if (in_record) {
        tvxtest::ByteWriter w;
        w.block(encoded);
        stored = w.take();
    }
    Bytes out(kPiece);
    for (auto _ : state) {
        CTvx_FileBuffer buffer;
        buffer.Write(stored.data(), int32_t(stored.size()));
        CTvx_HunkFile top(&buffer, false);
        size_t total = 0;
        if (in_record) {
            CTvx_HunkFile record(&top);
            CTvx_HunkFile view(&record, char(method));
            total = read_to_end(view, out);
        } else {
            CTvx_HunkFile view(&top, char(method));
            total = read_to_end(view, out);
        }
        if (total != kDataSize) state.SkipWithError("decoded size differs");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
    state.counters["ratio"] = double(encoded.size()) / double(kDataSize);
}

void BM_DecodePlain(benchmark::State& state) { decode(state, 0, state.range(0) != 0); }
void BM_DecodeLZ(benchmark::State& state) { decode(state, 1, state.range(0) != 0); }
void BM_DecodeRLE32(benchmark::State& state) { decode(state, 2, state.range(0) != 0); }
void BM_DecodeRLE8(benchmark::State& state) { decode(state, 3, state.range(0) != 0); }

// The whole byte source path: pipe blocks as the browser delivers them, 256-byte fetches,
// descrambling and hand-out. The pipe is filled outside the timed part.
void BM_ByteSourceDescramble(benchmark::State& state) {
    const Bytes file = tvxtest::world_file(mixed_data());
    Bytes out(size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        CTvx_Stream pipe;
        for (size_t at = 0; at < file.size(); at += 16384)
            pipe.WriteBuffer(reinterpret_cast<const char*>(file.data() + at), int32_t(std::min<size_t>(16384, file.size() - at)));
        pipe.SetEof(true);
        state.ResumeTiming();
        CTvx_File f(&pipe, 8, nullptr);
        size_t total = 0;
        for (;;) {
            int32_t n = f.Read(out.data(), 1, int32_t(out.size()));
            total += size_t(n);
            if (n < int32_t(out.size())) break;
        }
        if (total != kDataSize + 8) state.SkipWithError("delivered size differs");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}

}  // namespace

// Argument: 0 the payload alone, 1 inside a sized record.
BENCHMARK(BM_DecodePlain)->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLZ)->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRLE32)->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRLE8)->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Read sizes: the hunk reader's 4-byte scalars and a large block read.
BENCHMARK(BM_ByteSourceDescramble)->Arg(4)->Arg(65536)->Unit(benchmark::kMillisecond);
