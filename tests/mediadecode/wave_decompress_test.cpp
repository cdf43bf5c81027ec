// Block-coded ("7498") sound records: the wave file their data becomes, its header and padding,
// the samples of streams that span many pieces, blocks held back by the per-call cap, the end of
// a stream, cut records, a write that falls short and the memory a record costs.
#include "mediadecode/Limits.h"
#include "media/Sound.h"
#include "media/SoundCodecs.h"
#include "mediadecode/WaveDecompress.h"
#include "support/AllocationCounter.h"
#include "support/media/CodecRecordLoad.h"
#include "support/fileformat/MemoryReader.h"
#include "support/mediadecode/SampleBlockWriter.h"
#include "support/media/SoundRecords.h"
#include "support/TempDir.h"
#include "support/TestNames.h"
#include "support/media/WaveletSoundRecords.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

constexpr uint32_t kHeader = 46;

uint32_t le32_at(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16_at(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Samples as the wave file holds them: low byte first.
Bytes sample_bytes(std::span<const int16_t> samples) {
    Bytes out;
    for (int16_t s : samples) {
        out.push_back(uint8_t(uint16_t(s) & 0xFF));
        out.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return out;
}

// A world with its own temporary folder whose sounds are loaded by the "7498" codec.
class WaveletSound : public testing::Test {
protected:
    WaveletSound() { world_.tempfiles().settemppath(dir_.path().c_str()); }

    // Runs the codec on a whole record for a new sound of the world and answers the codec's answer.
    bool load(const Bytes& record, CTvx_Sound** made = nullptr) { return load_codec_record(world_, record, made); }
    // The data of a loaded sound's file (what follows the header and comes before the padding).
    Bytes data_of(const std::string& name) {
        const Bytes file = dir_.read(name);
        if (file.size() < kHeader) return {};
        return Bytes(file.begin() + kHeader, file.begin() + kHeader + le32_at(file, 42));
    }
    int32_t queued() { return world_.soundruntime().getinitqueue()->getnumelements(); }

    TempDir dir_;
    SWworld world_;
};

// ---- the header and the padding ----

struct HeaderCase {
    const char* label;
    uint16_t channels;
    uint32_t rate;
    Samples samples;
    // Worked from the header layout: 46 bytes, then 2 per sample, then padding to a multiple of 4.
    uint32_t file_length;
    uint32_t riff_size;
    uint32_t data_length;
    uint32_t bytes_per_second;
    uint16_t block_align;
};
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.label; }

const HeaderCase kHeaderCases[] = {
    // 10 bytes of samples: 56 bytes, no padding.
    {"FiveSamplesMono11025", 1, 11025, {100, -1, 32767, -32768, 258}, 56, 48, 10, 22050, 2},
    // 12 bytes of samples: 58 bytes and two of padding.
    {"SixSamplesStereo22050", 2, 22050, {1, 2, 3, 4, 5, 6}, 60, 52, 12, 88200, 4},
    // No samples: the header alone, padded by two.
    {"NoSamplesMono8000", 1, 8000, {}, 48, 40, 0, 16000, 2},
};

class WaveletSoundHeader : public WaveletSound, public testing::WithParamInterface<HeaderCase> {};

TEST_P(WaveletSoundHeader, FollowsTheSampleCount) {
    const HeaderCase& c = GetParam();
    const Bytes stream = concat({planes_block(c.samples, ByteKind::Stored), end_block()});
    CTvx_Sound* sound = nullptr;
    ASSERT_TRUE(load(wavelet_sound_record("Chime", "C:\\snd\\chime.wav", c.channels, c.rate, stream), &sound));
    EXPECT_EQ(sound->GetFilename(), dir_.path() + "chime.wav");
    EXPECT_EQ(queued(), 1);
    const Bytes file = dir_.read("chime.wav");
    ASSERT_EQ(file.size(), c.file_length);
    EXPECT_EQ(le32_at(file, 4), c.riff_size);
    EXPECT_EQ(le32_at(file, 42), c.data_length);
    EXPECT_EQ(le16_at(file, 22), c.channels);
    EXPECT_EQ(le32_at(file, 24), c.rate);
    EXPECT_EQ(le32_at(file, 28), c.bytes_per_second);
    EXPECT_EQ(le16_at(file, 32), c.block_align);
    EXPECT_EQ(le16_at(file, 34), 16);
    // The whole file as the test writer lays it out: the padding repeats the header's first bytes.
    const Bytes padding(file.begin(), file.begin() + (c.file_length - kHeader - c.data_length));
    EXPECT_EQ(file, wave_file(c.channels, c.rate, 16, sample_bytes(c.samples), std::nullopt,
                              Bytes(padding.size() == 2 ? Bytes{'R', 'I'} : Bytes{})));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WaveletSoundHeader, testing::ValuesIn(kHeaderCases), NameByLabel());

TEST_F(WaveletSound, SamplesAreWrittenLowByteFirst) {
    const Bytes stream = concat({planes_block(Samples{100, -1, 32767, -32768, 258}, ByteKind::Arithmetic), end_block()});
    ASSERT_TRUE(load(wavelet_sound_record("Pin", "pin.wav", 1, 8000, stream)));
    EXPECT_EQ(data_of("pin.wav"), hex("6400 FFFF FF7F 0080 0201"));
}

// ---- streams over many pieces ----

TEST_F(WaveletSound, AStreamOverManyPiecesGivesEverySampleInOrder) {
    // Blocks of every exact method whose bytes straddle the 8,192-byte pieces at odd places.
    Samples expected;
    std::vector<Bytes> blocks;
    for (int i = 0; i < 24; ++i) {
        Samples s(700 + 37 * i);
        for (size_t j = 0; j < s.size(); ++j) s[j] = int16_t(int((j * 2654435761u + i * 977u) % 20001) - 10000);
        const ByteKind kind = i % 2 ? ByteKind::Arithmetic : ByteKind::Stored;
        const uint32_t n = uint32_t(s.size());
        switch (i % 3) {
        case 0: blocks.push_back(planes_block(s, kind)); break;
        case 1: blocks.push_back(delta_block(planes_block(differences(s), kind), n)); break;
        default: blocks.push_back(wavelet_block(s_transform(s, 1 + i % 5), n, kind)); break;
        }
        expected.insert(expected.end(), s.begin(), s.end());
    }
    Bytes stream;
    for (const Bytes& b : blocks) stream.insert(stream.end(), b.begin(), b.end());
    const Bytes end = end_block();
    stream.insert(stream.end(), end.begin(), end.end());
    ASSERT_GT(stream.size(), 4 * tvx::mediadecode::kCodedSoundPiece);
    ASSERT_TRUE(load(wavelet_sound_record("Long", "long.wav", 1, 22050, stream)));
    EXPECT_EQ(data_of("long.wav"), sample_bytes(expected));
}

// Two silent blocks of the block cap's samples in one piece come to more than one call hands out:
// the second waits for a call without new bytes, and everything comes out before the file is
// finished.
TEST_F(WaveletSound, BlocksBeyondOneCallsCapAllComeOut) {
    const uint32_t big = tvx::mediadecode::kMaxBlockSamples;
    ASSERT_GT(2 * big, tvx::mediadecode::kMaxCallSamples);
    const Bytes silent = wavelet_block_raw(big, {.bands = 1, .n = 0}, {}, {});
    const Bytes stream = concat({silent, silent, planes_block(Samples{1, 2, 3}, ByteKind::Stored), end_block()});
    ASSERT_LT(stream.size(), tvx::mediadecode::kCodedSoundPiece);
    ASSERT_TRUE(load(wavelet_sound_record("Quiet", "quiet.wav", 1, 22050, stream)));
    const Bytes data = data_of("quiet.wav");
    ASSERT_EQ(data.size(), 4 * size_t(big) + 6);
    EXPECT_EQ(std::count(data.begin(), data.end() - 6, uint8_t(0)), std::ptrdiff_t(4 * size_t(big)));
    EXPECT_EQ(Bytes(data.end() - 6, data.end()), hex("0100 0200 0300"));
}

// ---- the end of a stream and of a record ----

TEST_F(WaveletSound, TheStreamEndsAtItsEmptyBlock) {
    const Bytes stream = concat({planes_block(Samples{4, 5}, ByteKind::Stored), end_block(),
                                 planes_block(Samples{6}, ByteKind::Stored), Bytes(9000, 0x5A)});
    ASSERT_TRUE(load(wavelet_sound_record("Stop", "stop.wav", 1, 8000, stream)));
    const Bytes file = dir_.read("stop.wav");
    ASSERT_EQ(file.size(), 52u);  // 46 + 4, padded by two
    EXPECT_EQ(le32_at(file, 4), 44u);
    EXPECT_EQ(data_of("stop.wav"), hex("0400 0500"));
}

TEST_F(WaveletSound, ACutRecordKeepsItsCompleteBlocksAndIsFinished) {
    Bytes stream = concat({planes_block(Samples{1, 2}, ByteKind::Stored), planes_block(Samples{3, 4, 5}, ByteKind::Stored)});
    stream.resize(stream.size() - 3);
    CTvx_Sound* sound = nullptr;
    ASSERT_TRUE(load(wavelet_sound_record("Cut", "cut.wav", 2, 11025, stream), &sound));
    const Bytes file = dir_.read("cut.wav");
    ASSERT_EQ(file.size(), 52u);
    EXPECT_EQ(le32_at(file, 4), 44u);
    EXPECT_EQ(le32_at(file, 42), 4u);
    EXPECT_EQ(data_of("cut.wav"), hex("0100 0200"));
    EXPECT_EQ(queued(), 1);
}

TEST_F(WaveletSound, ARecordOfItsHeadAloneGivesAnEmptyQueuedSound) {
    ByteWriter w;
    w.sized(tag("7498"), std::nullopt, [&] { w.raw(sound_codec_head("Bare", "bare.wav")).u16(1); });
    ASSERT_TRUE(load(w.bytes()));
    // The format ends after the channels: the fields past the record read as 0, and no data
    // follows.
    const Bytes file = dir_.read("bare.wav");
    ASSERT_EQ(file.size(), 48u);
    EXPECT_EQ(le32_at(file, 4), 40u);
    EXPECT_EQ(le32_at(file, 42), 0u);
    EXPECT_EQ(le16_at(file, 22), 1u);
    EXPECT_EQ(le32_at(file, 24), 0u);
    EXPECT_EQ(queued(), 1);
    // A head cut short fails the codec.
    ByteWriter head;
    head.sized(tag("7498"), std::nullopt, [&] { head.str("Half"); });
    EXPECT_FALSE(load(head.bytes()));
}

TEST_F(WaveletSound, WithoutAFileTheDataIsNotDecoded) {
    SWworld bare;  // no temporary folder
    CTvx_Sound* sound = nullptr;
    const Bytes record = wavelet_sound_record("Lost", "lost.wav", 1, 8000,
                                              concat({planes_block(Samples{1}, ByteKind::Stored), end_block()}));
    EXPECT_TRUE(load_codec_record(bare, record, &sound));
    EXPECT_EQ(sound->GetFilename(), nullptr);
    EXPECT_EQ(bare.soundruntime().getinitqueue()->getnumelements(), 0);
}

// ---- a write that falls short ----

TEST(WaveDecompress, AShortWriteStopsReadingAndLeavesTheHeaderAsFirstWritten) {
    // Many small blocks, so that the first piece already completes more samples than fit.
    Bytes stream;
    for (int i = 0; i < 40; ++i) {
        const Bytes b = planes_block(Samples(200, int16_t(i + 1)), ByteKind::Stored);
        stream.insert(stream.end(), b.begin(), b.end());
    }
    ByteWriter payload;
    payload.u16(1).i16(16).u32(8000).raw(stream);
    SizedRecord record(payload.bytes());
    char memory[kHeader + 100] = {};
    std::FILE* out = fmemopen(memory, sizeof memory, "w");
    ASSERT_NE(out, nullptr);
    std::setvbuf(out, nullptr, _IONBF, 0);  // every write reaches the memory, or falls short at once
    WaveDecompress(&record.record, out);
    std::fclose(out);
    const Bytes file(memory, memory + sizeof memory);
    EXPECT_EQ(le32_at(file, 4), 38u);
    EXPECT_EQ(le32_at(file, 42), 0u);
    EXPECT_EQ(Bytes(file.begin() + kHeader, file.end()), sample_bytes(Samples(50, 1))) << "the first samples";
    EXPECT_EQ(record.record.GetPosition(), int32_t(8 + tvx::mediadecode::kCodedSoundPiece)) << "one piece was read";
}

// ---- the room the output may take ----

// Ten stored blocks of 100 samples: the claims of every complete block are held against the room
// before any is decoded, so a stream that would pass it writes no sample at all.
TEST(WaveDecompress, AStreamWhoseBlocksClaimMoreThanTheRoomStopsBeforeDecoding) {
    Bytes stream;
    for (int i = 0; i < 10; ++i) {
        const Bytes b = planes_block(Samples(100, int16_t(i + 1)), ByteKind::Stored);
        stream.insert(stream.end(), b.begin(), b.end());
    }
    const Bytes end = end_block();
    stream.insert(stream.end(), end.begin(), end.end());
    struct Case {
        const char* label;
        uint64_t room;
        bool kept;
        size_t file;  // bytes written, padding included
    };
    // The header (46), 2 bytes a sample, and up to 3 of padding are asked for.
    const Case cases[] = {
        {"NoRoomForTheHeader", kHeader + 2, false, 0},
        {"OneSampleShort", kHeader + 3 + 2 * 1000 - 1, false, kHeader},
        {"Exactly", kHeader + 3 + 2 * 1000, true, kHeader + 2000 + 2},  // padded to 2,048
        {"Unlimited", UINT64_MAX, true, kHeader + 2000 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ByteWriter payload;
        payload.u16(1).i16(16).u32(8000).raw(stream);
        SizedRecord record(payload.bytes());
        std::vector<char> memory(kHeader + 4000, 0);
        std::FILE* out = fmemopen(memory.data(), memory.size(), "w");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(WaveDecompress(&record.record, out, c.room), c.kept);
        const long written = std::ftell(out);
        std::fclose(out);
        EXPECT_EQ(size_t(written), c.file);
    }
}

// ---- memory ----

TEST_F(WaveletSound, DecodingAllocatesNothingPerPieceOrBlock) {
    Samples s(1000);
    for (size_t j = 0; j < s.size(); ++j) s[j] = int16_t((j * 37) % 3000);
    const Bytes block = delta_block(planes_block(differences(s), ByteKind::Arithmetic), 1000);
    auto allocations = [&](int blocks, const char* name) {
        Bytes stream;
        for (int i = 0; i < blocks; ++i) stream.insert(stream.end(), block.begin(), block.end());
        const Bytes record = wavelet_sound_record("S", name, 1, 22050, stream);
        AllocationCounter counter;
        EXPECT_TRUE(load(record));
        return counter.count();
    };
    // Both streams span enough pieces for every buffer to have reached its size: the bytes left
    // over from each piece vary, and so do the blocks one piece completes.
    ASSERT_GT(2000 * block.size(), 24 * tvx::mediadecode::kCodedSoundPiece);
    allocations(1, "first.wav");  // what a process allocates once, on its first sound
    const uint64_t few = allocations(2000, "few.wav");
    EXPECT_EQ(allocations(6000, "many.wav"), few);
}

}  // namespace
