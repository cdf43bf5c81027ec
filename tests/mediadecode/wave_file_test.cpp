// The temporary wave file format: the 46-byte header against hand-written bytes, the finishing
// step's padding and sizes, and the header fields the player reads.
#include "mediadecode/WaveFile.h"

#include "support/fileformat/MemoryReader.h"
#include "support/media/SoundRecords.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using tvxtest::Bytes;
using tvxtest::hex;

Bytes header_bytes(const RIFFFileHeader& h) { return Bytes(h.bytes(), h.bytes() + RIFFFileHeader::kSize); }

TEST(WaveHeader, MonoAndStereoHeadersAsWrittenByHand) {
    // Mono 16-bit at 11,025 Hz: 22,050 bytes per second, frames of 2 bytes.
    EXPECT_EQ(header_bytes(RIFFFileHeader(tvx::mediadecode::pcm_format(1, 11025, 16))),
              hex("52494646 26000000 57415645 666d7420 12000000 0100 0100 112b0000 22560000 0200 1000 0000"
                  "64617461 00000000"));
    // Stereo 16-bit at 22,050 Hz: 88,200 bytes per second, frames of 4 bytes.
    EXPECT_EQ(header_bytes(RIFFFileHeader(tvx::mediadecode::pcm_format(2, 22050, 16))),
              hex("52494646 26000000 57415645 666d7420 12000000 0100 0200 22560000 88580100 0400 1000 0000"
                  "64617461 00000000"));
    // 8-bit mono at 8,000 Hz: one byte a frame.
    const PCMWAVEFORMAT f = tvx::mediadecode::pcm_format(1, 8000, 8);
    EXPECT_EQ(f.nAvgBytesPerSec, 8000u);
    EXPECT_EQ(f.nBlockAlign, 1);
}

TEST(WaveHeader, CopyTakesAllFourFields) {
    const tWaveHeader from{2, 22050, 16, 1234};
    tWaveHeader to;
    CopyWaveHeader(&to, &from);
    EXPECT_EQ(to.channels, 2);
    EXPECT_EQ(to.samplespersec, 22050u);
    EXPECT_EQ(to.bitspersample, 16);
    EXPECT_EQ(to.sampleframes, 1234u);
}

struct FinishCase {
    const char* name;
    size_t samples;  // bytes after the header
    uint8_t riff_size;
    const char* tail;  // the file's bytes from offset 42 (the data length) on, as finished
};

class WaveFinish : public testing::TestWithParam<FinishCase> {};

TEST_P(WaveFinish, PadsWithTheHeadersFirstBytesAndWritesTheSizesBack) {
    const FinishCase& c = GetParam();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::tmpfile(), std::fclose);
    ASSERT_NE(f, nullptr);
    RIFFFileHeader header(tvx::mediadecode::pcm_format(1, 11025, 16));
    ASSERT_EQ(std::fwrite(header.bytes(), 1, 46, f.get()), 46u);
    const Bytes samples(c.samples, 0xAB);
    if (!samples.empty()) std::fwrite(samples.data(), 1, samples.size(), f.get());
    ASSERT_TRUE(tvx::mediadecode::finish_wave_file(f.get(), header));
    std::fflush(f.get());
    std::rewind(f.get());
    Bytes file(200);
    file.resize(std::fread(file.data(), 1, file.size(), f.get()));
    ASSERT_GE(file.size(), 46u);
    EXPECT_EQ(Bytes(file.begin() + 42, file.end()), hex(c.tail));
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), Bytes({'R', 'I', 'F', 'F', c.riff_size, 0, 0, 0}));
}

const FinishCase kFinishCases[] = {
    // 56 bytes: already a multiple of 4; RIFF size 48, data length 10.
    {"TenBytesNeedNoPadding", 10, 48, "0a000000 abababababababababab"},
    // 58 bytes: two bytes of padding, "RI"; RIFF size 52, data length 12.
    {"TwelveBytesArePaddedWithRI", 12, 52, "0c000000 abababababababababababab 5249"},
    // 47 bytes: one byte of padding, "R"; RIFF size 40.
    {"OneByteIsPaddedWithR", 1, 40, "01000000 ab 52"},
    // 49 bytes: three bytes, "RIF"; RIFF size 44.
    {"ThreeBytesArePaddedWithRIF", 3, 44, "03000000 ababab 524946"},
    // 46 bytes: two bytes, "RI"; RIFF size 40.
    {"NoSamples", 0, 40, "00000000 5249"},
};
INSTANTIATE_TEST_SUITE_P(Sizes, WaveFinish, testing::ValuesIn(kFinishCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveFinish, RiffSizeCountsThePaddingAndTheDataLengthDoesNot) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::tmpfile(), std::fclose);
    RIFFFileHeader header(tvx::mediadecode::pcm_format(2, 22050, 16));
    std::fwrite(header.bytes(), 1, 46, f.get());
    const Bytes samples(12, 1);
    std::fwrite(samples.data(), 1, samples.size(), f.get());
    ASSERT_TRUE(tvx::mediadecode::finish_wave_file(f.get(), header));
    EXPECT_EQ(std::ftell(f.get()), 60);
    EXPECT_EQ(header_bytes(header)[4], 52);
    EXPECT_EQ(header_bytes(header)[42], 12);
}

TEST(WaveFinish, AFileShorterThanItsHeaderIsLeftAlone) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::tmpfile(), std::fclose);
    RIFFFileHeader header(tvx::mediadecode::pcm_format(1, 8000, 8));
    std::fwrite(header.bytes(), 1, 20, f.get());
    EXPECT_FALSE(tvx::mediadecode::finish_wave_file(f.get(), header));
    EXPECT_EQ(header_bytes(header)[4], 38);
}

struct FieldsCase {
    const char* name;
    Bytes file;  // empty: no file at all
    int16_t channels;
    uint32_t rate;
    int16_t bits;
    uint32_t datasize;
    uint32_t duration;
};

class WaveFields : public testing::TestWithParam<FieldsCase> {};

TEST_P(WaveFields, ThePlayerReadsFourFieldsAndWorksOutTheDuration) {
    const FieldsCase& c = GetParam();
    tvxtest::TempDir dir;
    const std::string path = dir.path() + "f.wav";
    if (!c.file.empty()) {
        ASSERT_TRUE(tvxtest::write_file(path, c.file));
    }
    const tvx::mediadecode::WaveFields f = tvx::mediadecode::read_wave_fields(path.c_str());
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.samplespersec, c.rate);
    EXPECT_EQ(f.bitspersample, c.bits);
    EXPECT_EQ(f.datasize, c.datasize);
    EXPECT_EQ(tvx::mediadecode::wave_duration(f), c.duration);
}

const FieldsCase kFieldsCases[] = {
    // 88,200 bytes of 4-byte frames.
    {"StereoSixteenBit", tvxtest::wave_file(2, 22050, 16, {}, 88200), 2, 22050, 16, 88200, 22050},
    {"MonoEightBit", tvxtest::wave_file(1, 8000, 8, {}, 1001), 1, 8000, 8, 1001, 1001},
    // 0xFFFFFFFF is read as 2^30; frames of 4 bytes.
    {"HugeDataSizeIsCapped", tvxtest::wave_file(2, 22050, 16, {}, 0xFFFFFFFFu), 2, 22050, 16, 1073741824, 268435456},
    {"NoChannels", tvxtest::wave_file(0, 22050, 16, {}, 100), 0, 22050, 16, 100, 0},
    // 4 bits mono: the frame comes to 0 bytes.
    {"FrameOfNoBytes", tvxtest::wave_file(1, 8000, 4, {}, 100), 1, 8000, 4, 100, 0},
    {"ShorterThanTheHeader", Bytes(45, 1), 0, 0, 0, 0, 0},
    {"Missing", Bytes{}, 0, 0, 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Headers, WaveFields, testing::ValuesIn(kFieldsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
