// Throughput of the hunk reader from a memory buffer: scalar reads, array reads, raw blocks and
// a walk over many small records, both on a top reader and inside a sized record.
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "support/fileformat/ByteWriter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using tvxtest::Bytes;

constexpr int32_t kDataSize = 4 * 1024 * 1024;

const Bytes& noise() {
    static const Bytes data = [] {
        std::mt19937 rng(7);
        Bytes b(size_t(kDataSize) + 4);
        for (auto& x : b) x = uint8_t(rng());
        return b;
    }();
    return data;
}

// A memory reader over the data; with `in_record`, the reads go to a sized record over all of it
// (its size word is part of the data, so every case reads the same number of payload bytes).
struct Source {
    CTvx_FileBuffer buffer;
    std::unique_ptr<CTvx_HunkFile> top;
    std::unique_ptr<CTvx_HunkFile> record;
    CTvx_HunkFile* hunk = nullptr;

    Source(const Bytes& bytes, bool in_record) {
        buffer.Write(bytes.data(), int32_t(bytes.size()));
        top = std::make_unique<CTvx_HunkFile>(&buffer, false);
        if (in_record) {
            record = std::make_unique<CTvx_HunkFile>(top.get());
            hunk = record.get();
        } else {
            uint32_t skip;
            top->Get(skip);
            hunk = top.get();
        }
    }
};

Bytes sized_noise() {
    Bytes b = noise();
    b[0] = uint8_t(kDataSize);
    b[1] = uint8_t(kDataSize >> 8);
    b[2] = uint8_t(kDataSize >> 16);
    b[3] = uint8_t(kDataSize >> 24);
    return b;
}

template <class T>
void BM_Scalar(benchmark::State& state) {
    const Bytes bytes = sized_noise();
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Source>(bytes, state.range(0) != 0);
        state.ResumeTiming();
        T v{}, acc{};
        for (int32_t i = 0; i < kDataSize / int32_t(sizeof(T)); ++i) {
            s->hunk->Get(v);
            acc += v;
        }
        benchmark::DoNotOptimize(acc);
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kDataSize);
}

void BM_ArrayFloat(benchmark::State& state) {
    const Bytes bytes = sized_noise();
    const int32_t n = int32_t(state.range(1));
    std::vector<float> out(static_cast<size_t>(n));
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Source>(bytes, state.range(0) != 0);
        state.ResumeTiming();
        for (int32_t i = 0; i < kDataSize / (4 * n); ++i) s->hunk->Get(out.data(), n);
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (kDataSize / (4 * n)) * 4 * n);
}

void BM_RawBlock(benchmark::State& state) {
    const Bytes bytes = sized_noise();
    const int32_t n = int32_t(state.range(1));
    Bytes out(static_cast<size_t>(n));
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Source>(bytes, state.range(0) != 0);
        state.ResumeTiming();
        for (int32_t i = 0; i < kDataSize / n; ++i) s->hunk->Get(static_cast<void*>(out.data()), n);
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (kDataSize / n) * n);
}

// What a loader does: a tag, a sized record, a few scalars, a string and a float array, then
// the next record; "END " at the end.
void BM_RecordWalk(benchmark::State& state) {
    tvxtest::ByteWriter w;
    std::mt19937 rng(3);
    int records = 0;
    while (w.size() < size_t(kDataSize)) {
        w.tag("NODE");
        size_t mark = w.begin_block();
        w.i32(int32_t(rng() % 100)).u8(1).str("node name").f32(1.0f).f32(2.0f).f32(3.0f);
        for (int k = 0; k < 16; ++k) w.f32(float(k));
        w.end_block(mark);
        ++records;
    }
    w.tag("END ");
    const Bytes bytes = w.take();
    for (auto _ : state) {
        state.PauseTiming();
        CTvx_FileBuffer buffer;
        buffer.Write(bytes.data(), int32_t(bytes.size()));
        CTvx_HunkFile top(&buffer, false);
        state.ResumeTiming();
        int walked = 0;
        tvx::read_tagged_records(
            &top, [](uint32_t) { return true; },
            [&](uint32_t, CTvx_HunkFile& rec) {
                int32_t id;
                unsigned char flag;
                std::string name;
                float xyz[3], m[16];
                rec.Get(id);
                rec.Get(flag);
                rec.Get(name);
                rec.Get(xyz, 3);
                rec.Get(m, 16);
                ++walked;
                return true;
            });
        if (walked != records) state.SkipWithError("record count differs");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["records"] = records;
}

}  // namespace

// First argument: 0 a top memory reader, 1 inside a sized record.
BENCHMARK(BM_Scalar<uint8_t>)->Name("BM_ScalarU8")->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scalar<int32_t>)->Name("BM_ScalarI32")->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scalar<double>)->Name("BM_ScalarF64")->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFloat)->ArgNames({"record", "n"})->ArgsProduct({{0, 1}, {3, 64, 4096}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBlock)->ArgNames({"record", "n"})->ArgsProduct({{0, 1}, {16, 65536}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordWalk)->Unit(benchmark::kMillisecond);
