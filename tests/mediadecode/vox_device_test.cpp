// The decoder endpoints: the reading history against a reference model, the wave file written
// and finished, the wave and raw files read back, the hunk written, and the wrong directions.
#include "mediadecode/VoxDevice.h"

#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "support/AllocationCounter.h"
#include "support/fileformat/MemoryReader.h"
#include "support/media/SoundRecords.h"
#include "support/TempDir.h"
#include "support/fileformat/VoxHistoryModel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// One step of a history script: a read of n bytes, a seek, or a new history size.
struct Op {
    enum Kind { kGet, kSeek, kMemory } kind;
    // A byte count for kGet, a capacity for kMemory, and a signed distance for kSeek, where a
    // negative value steps back. Reads are cast to unsigned, so a kGet value must not be negative.
    int32_t value;
};

struct HistoryCase {
    const char* name;
    size_t source;
    std::vector<Op> ops;
};

// Drives the device and the reference model through the same script and compares them at each
// read. A seek or a new history size is not checked on its own; its effect shows in the reads
// after it, so a script needs a read after its last seek for that seek to count.
void run_against_model(size_t source_size, const std::vector<Op>& ops) {
    const Bytes source = counting_bytes(source_size);
    MemoryReader reader(source);
    bool error = false;
    SWvoxdevice device(&reader.hunk, false, &error);
    // In a helper this assertion leaves the helper alone, so a calling loop still goes on to its
    // next script.
    ASSERT_FALSE(error);
    VoxHistoryModel model(source);
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        SCOPED_TRACE("step " + std::to_string(i));
        if (op.kind == Op::kSeek) {
            device.seek(op.value);
            model.seek(op.value);
        } else if (op.kind == Op::kMemory) {
            device.setmemory(op.value);
            model.setmemory(op.value);
        } else {
            bool ended = false;
            const Bytes want = model.get(uint32_t(op.value), &ended);
            // One byte more than the request, filled with a marker, so that a write past the
            // request shows. It also keeps the buffer non-empty when a script asks for zero bytes.
            Bytes got(size_t(op.value) + 1, 0xEE);
            // A value none of the scripts can produce as a count, so a read that leaves the count
            // unset is noticed even when 0 is expected.
            uint32_t count = 99;
            const bool answer = device.get(got.data(), uint32_t(op.value), &count, false);
            // lastplaced has to agree with the model in both branches below. At the end of the
            // input it is what tells how many bytes are in the buffer, because the count is then
            // 0.
            EXPECT_EQ(device.lastplaced(), want.size());
            EXPECT_EQ(Bytes(got.begin(), got.begin() + ptrdiff_t(want.size())), want);
            EXPECT_EQ(got[size_t(op.value)], 0xEE) << "nothing is placed beyond the request";
            if (ended) {
                EXPECT_FALSE(answer);
                EXPECT_EQ(count, 0u);
            } else {
                // Without an end, the answer is true exactly when bytes were placed. A read of
                // zero bytes therefore answers false with a count of 0, a case the random scripts
                // produce.
                EXPECT_EQ(answer, !want.empty());
                EXPECT_EQ(count, want.size());
            }
        }
    }
}

class VoxHistory : public testing::TestWithParam<HistoryCase> {};

TEST_P(VoxHistory, RedeliversWhatTheReferenceHistoryHolds) { run_against_model(GetParam().source, GetParam().ops); }

using O = Op;
// Each row is a source size and a script. In the first, reads of 19 with steps back of 3 start at
// bytes 0, 16 and 32. In LaterSeekReplacesTheEarlier the position after the first read is 10;
// seeks of -6 and then -2 must resume at 8, not at 4 or at 2. In ReadShorterThanThePendingBytes
// the reads resume at 4, 6 and 8, and the last one mixes old bytes 8 and 9 with fresh ones from 10
// on.
const HistoryCase kHistoryCases[] = {
    // The SC driver's pattern: 19 bytes, three stepped back, 19 again.
    {"WindowsSteppingBackThree", 100,
     {{O::kMemory, 40}, {O::kGet, 19}, {O::kSeek, -3}, {O::kGet, 19}, {O::kSeek, -3}, {O::kGet, 19}}},
    {"StepBackOfOneByte", 10, {{O::kMemory, 40}, {O::kGet, 4}, {O::kSeek, -1}, {O::kGet, 2}, {O::kGet, 2}}},
    {"ZeroAndPositiveSeeksDoNothing", 30,
     {{O::kMemory, 40}, {O::kGet, 5}, {O::kSeek, 0}, {O::kGet, 3}, {O::kSeek, 7}, {O::kGet, 3}}},
    {"StepBackBeyondTheBytesHeld", 30, {{O::kMemory, 40}, {O::kGet, 4}, {O::kSeek, -20}, {O::kGet, 10}}},
    {"StepBackBeyondTheCapacity", 200, {{O::kMemory, 8}, {O::kGet, 30}, {O::kSeek, -20}, {O::kGet, 12}}},
    {"LaterSeekReplacesTheEarlier", 40, {{O::kMemory, 40}, {O::kGet, 10}, {O::kSeek, -6}, {O::kSeek, -2}, {O::kGet, 4}}},
    {"ReadShorterThanThePendingBytes", 40,
     {{O::kMemory, 40}, {O::kGet, 10}, {O::kSeek, -6}, {O::kGet, 2}, {O::kGet, 2}, {O::kGet, 5}}},
    // Meeting the end: the count is 0 and the answer false, but the bytes stay placed.
    {"EndAfterRedelivery", 21, {{O::kMemory, 40}, {O::kGet, 19}, {O::kSeek, -3}, {O::kGet, 19}, {O::kGet, 19}}},
    {"EndExactlyAtAWindow", 38, {{O::kMemory, 40}, {O::kGet, 19}, {O::kGet, 19}, {O::kSeek, -3}, {O::kGet, 19}}},
    {"NoHistoryTakesWhatIsThere", 25, {{O::kGet, 19}, {O::kSeek, -3}, {O::kGet, 19}, {O::kGet, 19}}},
    {"HistoryShrinksToItsNewestBytes", 60,
     {{O::kMemory, 40}, {O::kGet, 30}, {O::kMemory, 5}, {O::kSeek, -10}, {O::kGet, 8}}},
    {"OversizedHistoryIsTheFixedRing", 300, {{O::kMemory, 1000}, {O::kGet, 100}, {O::kSeek, -45}, {O::kGet, 45}}},
};

// The row's name becomes the test's suffix, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, VoxHistory, testing::ValuesIn(kHistoryCases),
                         [](const testing::TestParamInfo<HistoryCase>& i) { return std::string(i.param.name); });

TEST(VoxHistoryRandom, LongRandomScriptsFollowTheModel) {
    // The seeds are fixed and the standard defines the output of mt19937, so a failing seed and
    // step can be replayed.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // Each script starts with a history of 0 to 44 bytes, so running without any history is
        // among the possible starts.
        std::vector<Op> ops{{O::kMemory, int32_t(rng() % 45)}};
        for (int i = 0; i < 200; ++i) {
            // Of ten values, six give a read of 0 to 24 bytes, three a seek from -45 to 4, and one
            // a new history size of 0 to 49. The seek range includes zero and positive distances,
            // and steps back that are longer than the history.
            const uint32_t r = rng() % 10;
            if (r < 6)
                ops.push_back({O::kGet, int32_t(rng() % 25)});
            else if (r < 9)
                ops.push_back({O::kSeek, int32_t(rng() % 50) - 45});
            else
                ops.push_back({O::kMemory, int32_t(rng() % 50)});
        }
        // About 120 reads of 12 bytes on average ask for some 1,440 bytes, close to the source's
        // 1,500, while redelivered bytes slow the advance through it.
        run_against_model(1500, ops);
    }
}

// Repeats the step-back pattern of the SC driver. Each round advances 16 bytes, so 500 rounds
// after the first read end at byte 8,019 of 20,000 and the end of the input plays no part.
TEST(VoxHistoryRandom, ReadingAllocatesNothingPerByte) {
    const Bytes source = counting_bytes(20000);
    MemoryReader reader(source);
    SWvoxdevice device(&reader.hunk, false, nullptr);
    device.setmemory(40);
    uint8_t window[19];
    uint32_t count = 0;
    // Done before the counter exists, so that anything the device sets up on its first read is not
    // counted.
    device.get(window, 19, &count, false);
    AllocationCounter counter;
    for (int round = 0; round < 500; ++round) {
        device.seek(-3);
        device.get(window, 19, &count, false);
    }
    EXPECT_EQ(counter.count(), 0u);
}

// ---- Wave files ----

Bytes le16(uint16_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8)}; }

TEST(VoxWaveOutput, SixteenBitSamplesAreWrittenLittleEndianAndTheFileIsFinished) {
    TempDir dir;
    const std::string path = dir.path() + "out.wav";
    tWaveHeader format{1, 8000, 16, 0};
    // 5,000 samples: more than one piece of 2,048.
    std::vector<int16_t> samples(5000);
    // The values climb by 13 from -30000 and pass the 16-bit limit at i = 4829, where 32777 wraps
    // to -32759. The expected bytes come from the same array, so the wrap does no harm.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(int(i) * 13 - 30000);
    {
        bool error = false;
        // The writer lives in its own block because the file is complete only after its
        // destruction, which brings the final sizes and the padding.
        SWvoxdevice out(path.c_str(), true, &error, &format, SWvoxdevice::kModeWave);
        ASSERT_FALSE(error);
        // Lengths are in bytes. These 4,000 samples alone exceed one piece of 2,048, and the
        // second call must continue exactly where the first one stopped.
        EXPECT_TRUE(out.put(samples.data(), 4000 * 2));
        EXPECT_TRUE(out.put(samples.data() + 4000, 1000 * 2));
    }
    Bytes data;
    // Splitting each value by shifts gives the low byte first on a host of either byte order, so
    // the expectation does not depend on the machine.
    for (int16_t s : samples) {
        const Bytes b = le16(uint16_t(s));
        data.insert(data.end(), b.begin(), b.end());
    }
    // 10,000 data bytes after the 46-byte header: 10,046 bytes, padded by 2 ("RI").
    Bytes expected = wave_file(1, 8000, 16, data);
    // The RIFF size is the file's length less 8 and includes the padding: 10,040 is 0x2738, stored
    // as 0x38 and 0x27. The data length at offset 42 stays at 10,000, without the padding.
    expected[4] = uint8_t((10048 - 8) & 0xFF);
    expected[5] = uint8_t((10048 - 8) >> 8);
    expected.push_back('R');
    expected.push_back('I');
    EXPECT_EQ(dir.read("out.wav"), expected);
}

TEST(VoxWaveOutput, TwelveBytesOfSamplesPadByTwo) {
    TempDir dir;
    tWaveHeader format{2, 22050, 16, 0};
    const int16_t samples[6] = {1, -1, 2, -2, 3, -3};
    {
        SWvoxdevice out((dir.path() + "s.wav").c_str(), true, nullptr, &format, SWvoxdevice::kModeWave);
        // Six 16-bit values are 12 bytes, or three stereo frames. 46 + 12 = 58, which is padded to
        // the next multiple of 4.
        out.put(samples, sizeof samples);
    }
    const Bytes file = dir.read("s.wav");
    ASSERT_EQ(file.size(), 60u);  // 46 + 12, padded to 60
    // 60 - 8 = 52 counts the two padding bytes, while the data length below leaves them out.
    EXPECT_EQ(file[4], 52);       // RIFF size
    EXPECT_EQ(file[42], 12);      // data length
    EXPECT_EQ(Bytes(file.begin() + 58, file.end()), (Bytes{'R', 'I'}));
}

TEST(VoxWaveOutput, EightBitDataIsWrittenAsItIs) {
    TempDir dir;
    tWaveHeader format{1, 8000, 8, 0};
    const Bytes data = counting_bytes(7);
    {
        SWvoxdevice out((dir.path() + "e.wav").c_str(), true, nullptr, &format, SWvoxdevice::kModeWave);
        out.put(data.data(), uint32_t(data.size()));
    }
    // An odd data length gets no extra byte of its own: 46 + 7 = 53, and the whole file is brought
    // to 56 while the stored length remains 7.
    const Bytes file = dir.read("e.wav");
    ASSERT_EQ(file.size(), 56u);  // 53 padded by 3
    EXPECT_EQ(Bytes(file.begin() + 46, file.begin() + 53), data);
    EXPECT_EQ(file[42], 7);
}

TEST(VoxWaveOutput, WithoutAFileTheWritesAreDropped) {
    TempDir dir;
    tWaveHeader format{1, 8000, 16, 0};
    bool error = false;
    // The directory does not exist, so the file cannot be created. The error flag is the sign of
    // that here, since put goes on answering true.
    SWvoxdevice out((dir.path() + "missing/x.wav").c_str(), true, &error, &format, SWvoxdevice::kModeWave);
    EXPECT_TRUE(error);
    const int16_t s[2] = {1, 2};
    EXPECT_TRUE(out.put(s, sizeof s));
    bool no_header = false;
    // The path is usable this time; the missing format alone raises the error.
    SWvoxdevice none((dir.path() + "y.wav").c_str(), true, &no_header, nullptr, SWvoxdevice::kModeWave);
    EXPECT_TRUE(no_header);
}

TEST(VoxWaveInput, AcceptsTheHeaderLayoutAndWidensBytes) {
    TempDir dir;
    const Bytes data = {0x00, 0x80, 0xFF, 0x01};
    ASSERT_TRUE(write_file(dir.path() + "in.wav", wave_file(1, 11025, 8, data)));
    tWaveHeader got;
    bool error = false;
    // For reading, the header argument is an output, filled from the file. Four data bytes at one
    // byte a frame give 4 sample frames.
    SWvoxdevice in((dir.path() + "in.wav").c_str(), false, &error, &got, SWvoxdevice::kModeWave);
    ASSERT_FALSE(error);
    EXPECT_EQ(in.getsamplelayout(), 1);
    EXPECT_EQ(got.channels, 1);
    EXPECT_EQ(got.samplespersec, 11025u);
    EXPECT_EQ(got.bitspersample, 8);
    EXPECT_EQ(got.sampleframes, 4u);
    // b × 257 − 32768: 0 → −32768, 0x80 → 128, 0xFF → 32767, 1 → −32511.
    int16_t wide[3] = {};
    uint32_t count = 0;
    // The length and the count are in bytes of widened output, so 6 bytes are three samples and
    // consume three of the file's four bytes.
    EXPECT_TRUE(in.get(wide, 6, &count, true));
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(wide[0], -32768);
    EXPECT_EQ(wide[1], 128);
    EXPECT_EQ(wide[2], 32767);
    uint8_t rest[4] = {9, 9, 9, 9};
    // The last byte comes back unwidened. A short read still answers true with its real count; the
    // read after it, which finds nothing, answers false with 0.
    EXPECT_TRUE(in.get(rest, 4, &count, false));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(rest[0], 0x01);
    EXPECT_FALSE(in.get(rest, 4, &count, false));
    EXPECT_EQ(count, 0u);
}

TEST(VoxWaveInput, LayoutFollowsChannelsAndBits) {
    TempDir dir;
    const struct {
        uint16_t channels, bits;
        int32_t layout;
        uint32_t frames;
    } cases[] = {{1, 8, 1, 8}, {2, 8, 2, 4}, {1, 16, 3, 4}, {2, 16, 4, 2}};
    // Layouts 1 to 4 are mono and stereo at 8 bits, then mono and stereo at 16. The frame count is
    // the 8 data bytes divided by the bytes of a frame: stereo at 16 bits takes 4, which gives 2.
    for (const auto& c : cases) {
        const std::string path = dir.path() + "l" + std::to_string(c.layout) + ".wav";
        ASSERT_TRUE(write_file(path, wave_file(c.channels, 8000, c.bits, counting_bytes(8))));
        tWaveHeader got;
        bool error = false;
        SWvoxdevice in(path.c_str(), false, &error, &got, SWvoxdevice::kModeWave);
        ASSERT_FALSE(error);
        EXPECT_EQ(in.getsamplelayout(), c.layout);
        EXPECT_EQ(got.sampleframes, c.frames);
    }
}

// Each case changes a single field of a file that would otherwise be accepted, so a refusal points
// to that field.
TEST(VoxWaveInput, RefusesOtherHeaders) {
    TempDir dir;
    const Bytes good = wave_file(1, 8000, 16, counting_bytes(8));
    // Overwrites bytes of a copy in place and leaves the length alone. There is no bounds check,
    // so the offset plus the bytes must lie within the good file.
    auto with = [&](size_t at, Bytes bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + ptrdiff_t(at));
        return b;
    };
    // The offsets follow the 46-byte header: the format chunk's size is at 16, and the data tag at
    // 38 implies a size of 18, so a chunk of 16 is refused. Short stops at 45 bytes, one less than
    // the header.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"NotRiff", with(0, {'R', 'I', 'F', 'X'})},  {"NotWave", with(8, {'W', 'A', 'V', 'X'})},
        {"NoFormat", with(12, {'f', 'm', 't', 'x'})}, {"FormatOf16", with(16, {16, 0, 0, 0})},
        {"NoData", with(38, {'d', 'a', 't', 'x'})},   {"ThreeChannels", with(22, {3, 0})},
        {"TwentyFourBits", with(34, {24, 0})},        {"Short", Bytes(good.begin(), good.begin() + 45)},
    };
    for (const auto& c : cases) {
        const std::string path = dir.path() + c.name;
        ASSERT_TRUE(write_file(path, c.file));
        bool error = false;
        tWaveHeader got;
        SWvoxdevice in(path.c_str(), false, &error, &got, SWvoxdevice::kModeWave);
        EXPECT_TRUE(error) << c.name;
    }
    bool error = false;
    SWvoxdevice missing((dir.path() + "none").c_str(), false, &error, nullptr, SWvoxdevice::kModeWave);
    EXPECT_TRUE(error);
}

TEST(VoxRawFile, WrittenBytesReadBackAcrossRefills) {
    TempDir dir;
    const std::string path = dir.path() + "raw.bin";
    const Bytes data = counting_bytes(10000);  // more than two refills of 4,096
    tWaveHeader format{1, 8000, 8, 0};
    {
        bool error = false;
        SWvoxdevice out(path.c_str(), true, &error, &format, SWvoxdevice::kModeRaw);
        ASSERT_FALSE(error);
        EXPECT_TRUE(out.put(data.data(), uint32_t(data.size())));
    }
    // Raw mode adds neither a header nor padding, so the file equals the data.
    EXPECT_EQ(dir.read("raw.bin"), data);
    bool error = false;
    SWvoxdevice in(path.c_str(), false, &error, &format, SWvoxdevice::kModeRaw);
    ASSERT_FALSE(error);
    Bytes back(data.size() + 10);
    uint32_t count = 0;
    // Refills end at 4,096 and 8,192, so this read crosses the first boundary and the next read
    // crosses the second.
    EXPECT_TRUE(in.get(back.data(), 5000, &count, false));
    EXPECT_EQ(count, 5000u);
    EXPECT_TRUE(in.get(back.data() + 5000, 6000, &count, false));
    EXPECT_EQ(count, 5000u);
    back.resize(data.size());
    EXPECT_EQ(back, data);
    // With the input used up, a further refill has to report failure.
    EXPECT_FALSE(in.fillstreamin());
    bool no_header = false;
    // A null format is an error in raw mode too, although the file exists and holds no header.
    SWvoxdevice none(path.c_str(), false, &no_header, nullptr, SWvoxdevice::kModeRaw);
    EXPECT_TRUE(no_header);
}

TEST(VoxHunk, WritingAppendsToTheHunk) {
    CTvx_FileBuffer buffer;
    {
        CTvx_HunkFile hunk(&buffer, true);
        bool error = false;
        // Declared after the hunk it points to, the device is destroyed first, and both are gone
        // before the buffer is examined.
        SWvoxdevice out(&hunk, true, &error);
        ASSERT_FALSE(error);
        const Bytes a = counting_bytes(5);
        EXPECT_TRUE(out.put(a.data(), 3));
        EXPECT_TRUE(out.put(a.data() + 3, 2));
    }
    // The bytes follow whatever the writer put first.
    Bytes all(size_t(buffer.GetContentSize()));
    ASSERT_GE(all.size(), 5u);
    EXPECT_EQ(buffer.Read(all.data(), int32_t(all.size())), int32_t(all.size()));
    // Only the tail is compared, which leaves the writer's leading bytes open but requires that
    // the two puts are adjacent and nothing follows them.
    EXPECT_EQ(Bytes(all.end() - 5, all.end()), counting_bytes(5));
}

TEST(VoxDirections, ReadersDoNotWriteAndWritersDoNotRead) {
    MemoryReader reader(counting_bytes(10));
    SWvoxdevice in(&reader.hunk, false, nullptr);
    const uint8_t b = 1;
    EXPECT_FALSE(in.put(&b, 1));
    CTvx_FileBuffer buffer;
    CTvx_HunkFile hunk(&buffer, true);
    SWvoxdevice out(&hunk, true, nullptr);
    uint8_t x = 0;
    // Starts non-zero to show that a refused read still clears the count.
    uint32_t count = 7;
    EXPECT_FALSE(out.get(&x, 1, &count, false));
    EXPECT_EQ(count, 0u);
    bool error = false;
    // The cast selects the hunk constructor, as a bare nullptr does not say which pointer type is
    // meant.
    SWvoxdevice none(static_cast<CTvx_HunkFile*>(nullptr), false, &error);
    EXPECT_TRUE(error);
    // A device whose construction failed can still be called, and refuses the read.
    EXPECT_FALSE(none.get(&x, 1, &count, false));
}

}  // namespace
