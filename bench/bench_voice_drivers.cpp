// Each coded sound family end to end through its driver: a record's coded frames read through a
// hunk endpoint, decoded and written by a wave endpoint into a file on a memory-backed folder.
// Reports the real-time factor (seconds of sound per wall-clock second on one core) and the
// allocations of one whole sound and per frame (counted by the test allocation counter): a sound
// costs a fixed few (the file, its header, the decoder), never any per frame or per byte.
#include "fileformat/io/Bytes.h"
#include "mediadecode/VoxDecode.h"
#include "mediadecode/VoxDevice.h"
#include "support/AllocationCounter.h"
#include "support/fileformat/MemoryReader.h"
#include "support/media/VoiceRecords.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// The folder, made once on a memory-backed file system and removed at exit.
std::string g_folder;

const std::string& output_path() {
    static const std::string path = [] {
        char pattern[] = "/dev/shm/tvxbench-voice-XXXXXX";
        if (!mkdtemp(pattern)) return std::string("/dev/null");
        g_folder = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(g_folder, ignored);
        });
        return g_folder + "/out.wav";
    }();
    return path;
}

using Driver = std::function<bool(SWvoxdevice*, SWvoxdevice*)>;

void run(benchmark::State& state, const Bytes& stream, size_t frames, double seconds, uint16_t channels,
         const Driver& driver) {
    uint64_t allocations = 0, sounds = 0;
    tWaveHeader format{channels, 8000, 16, 0};
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = std::make_unique<MemoryReader>(stream);
        state.ResumeTiming();
        AllocationCounter counter;
        {
            SWvoxdevice in(&reader->hunk, false, nullptr);
            SWvoxdevice out(output_path().c_str(), true, nullptr, &format, SWvoxdevice::kModeWave);
            driver(&in, &out);
        }
        allocations += counter.count();
        ++sounds;
    }
    state.counters["rtf"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["allocs_per_sound"] = double(allocations) / double(sounds);
    state.counters["allocs_per_frame"] = double(allocations) / double(sounds) / double(frames);
}

void BM_Rt24Driver(benchmark::State& state) {
    constexpr size_t kFrames = 2000;  // 45 seconds
    static const Bytes stream = pack_rt24_frames(rt24_test_frames(kFrames));
    run(state, stream, kFrames, kFrames * 180 / 8000.0, 1,
        [](SWvoxdevice* in, SWvoxdevice* out) { return DecodeTarvoiceRT(fourcc("7491"), in, out); });
}

void sc(benchmark::State& state, uint8_t variant) {
    constexpr size_t kFrames = 2000;  // 40 seconds
    static const Bytes stream = pack_sc_frames(sc_test_frames(kFrames, 1));
    run(state, stream, kFrames, kFrames * 160 / 8000.0, 1,
        [variant](SWvoxdevice* in, SWvoxdevice* out) {
            tvx::mediadecode::ScDriverState first;
            return DecodeTarvoiceSC(fourcc("7490"), in, out, variant, first);
        });
}
void BM_Sc3Driver(benchmark::State& state) { sc(state, 0); }
void BM_Sc6Driver(benchmark::State& state) { sc(state, 1); }

void tarsound(benchmark::State& state, TsCodec codec) {
    constexpr size_t kFrames = 200;
    const TsLayout l = ts_layout(codec);
    std::mt19937 rng(48);
    std::vector<TsFrame> frames;
    for (size_t i = 0; i < kFrames; ++i) frames.push_back(ts_random_frame(l, int(i % 3 == 2 ? 1 : 0), rng));
    const Bytes stream = tarsound_stream(codec, frames, false);
    const TsRecordKind kind = ts_record_kind(codec);
    const uint32_t id = fourcc(kind.tag);
    run(state, stream, kFrames, double(kFrames) * l.N / kind.rate, kind.channels,
        [id](SWvoxdevice* in, SWvoxdevice* out) { return DecodeTarsound(id, in, out); });
}
void BM_TarsoundDriverAC08(benchmark::State& state) { tarsound(state, TsCodec::AC08); }
void BM_TarsoundDriverAC10(benchmark::State& state) { tarsound(state, TsCodec::AC10); }
void BM_TarsoundDriverACS20(benchmark::State& state) { tarsound(state, TsCodec::ACS20); }
void BM_TarsoundDriverAC24(benchmark::State& state) { tarsound(state, TsCodec::AC24); }
void BM_TarsoundDriverACS48(benchmark::State& state) { tarsound(state, TsCodec::ACS48); }

}  // namespace

BENCHMARK(BM_Rt24Driver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sc3Driver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sc6Driver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarsoundDriverAC08)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarsoundDriverAC10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarsoundDriverACS20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarsoundDriverAC24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarsoundDriverACS48)->Unit(benchmark::kMillisecond);
