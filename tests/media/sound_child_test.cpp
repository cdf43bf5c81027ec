// The sound child's streaming loop, run in process over an in-memory device: the bytes and the
// request order the device sees, blocks cut to the data size, refused requests, and the ends of
// a stream (no device, no file, no block size, a parent that is gone).
#include "media/SoundChild.h"

#include "support/media/MemorySoundDevice.h"
#include "support/media/SoundRecords.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using tvx::platform::SoundRequest;
using tvxtest::Bytes;
using tvxtest::MemorySoundDevice;

// A file that collects what the child reports on its error descriptor.
class ErrorLog {
public:
    ErrorLog() : file_(std::tmpfile(), std::fclose) {}
    int fd() const { return fileno(file_.get()); }
    std::string text() const {
        std::string s(512, '\0');
        const ssize_t n = ::pread(fd(), s.data(), s.size(), 0);
        s.resize(n > 0 ? size_t(n) : 0);
        return s;
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

struct StreamCase {
    const char* name;
    uint16_t channels;
    uint16_t bits;
    uint32_t rate;
    size_t data;                    // bytes of data in the file
    std::optional<uint32_t> field;  // the header's data size (the data's length when none)
    size_t trailing;                // bytes after the data
    int block;
    uint32_t buffer;
    size_t written;  // bytes the device must receive: the first `written` bytes of the data
};

class SoundChildStream : public testing::TestWithParam<StreamCase> {};

TEST_P(SoundChildStream, TheDeviceGetsExactlyTheDataAfterItsRequestsInOrder) {
    const StreamCase& c = GetParam();
    tvxtest::TempDir dir;
    const std::string path = dir.path() + "s.wav";
    const Bytes data = tvxtest::counting_bytes(c.data);
    const Bytes trailing(c.trailing, 0xEE);
    ASSERT_TRUE(tvxtest::write_file(path, tvxtest::wave_file(c.channels, c.rate, c.bits, data, c.field, trailing)));

    MemorySoundDevice device;
    device.block_size = c.block;
    std::vector<uint8_t> buffer(c.buffer);
    ErrorLog errors;
    tvx::media::SoundChildJob job;
    job.device = device.table();
    job.path = path.c_str();
    job.channels = int16_t(c.channels);
    job.bitspersample = int16_t(c.bits);
    job.samplespersec = c.rate;
    job.datasize = c.field ? *c.field : uint32_t(c.data);
    job.buffer = buffer.data();
    job.buffer_size = c.buffer;
    job.error_fd = errors.fd();

    const tvx::media::SoundStreamResult r = tvx::media::stream_wave_once(job);
    EXPECT_EQ(r.written, c.written);
    EXPECT_EQ(device.bytes, Bytes(data.begin(), data.begin() + long(c.written)));
    const std::vector<MemorySoundDevice::Request> expected = {
        {SoundRequest::kGetBlockSize, 0, c.block},
        {SoundRequest::kSetFormat, c.bits, c.bits},
        {SoundRequest::kStereo, c.channels - 1, c.channels - 1},
        {SoundRequest::kSpeed, int(c.rate), int(c.rate)},
        {SoundRequest::kSync, 0, 0},
    };
    EXPECT_EQ(device.requests, expected);
    const long piece = std::min<long>(c.block, long(c.buffer));
    for (long w : device.writes) {
        EXPECT_GT(w, 0);
        EXPECT_LE(w, piece);
    }
    EXPECT_EQ(device.opens, 1);
    EXPECT_EQ(device.closes, 1);
    EXPECT_EQ(errors.text(), "");
}

const StreamCase kStreamCases[] = {
    {"EightBitMonoBlocksDivideTheData", 1, 8, 8000, 96, std::nullopt, 0, 32, 64 * 1024, 96},
    {"EightBitMonoLastBlockShort", 1, 8, 8000, 100, std::nullopt, 0, 32, 64 * 1024, 100},
    {"SixteenBitStereoBlocksDivideTheData", 2, 16, 22050, 256, std::nullopt, 0, 64, 64 * 1024, 256},
    {"SixteenBitStereoOddBlockSize", 2, 16, 22050, 256, std::nullopt, 0, 7, 64 * 1024, 256},
    // Padding after the data is never played.
    {"PaddingAfterTheDataIsNotPlayed", 2, 16, 22050, 100, std::nullopt, 3, 64, 64 * 1024, 100},
    {"DataSizeSmallerThanTheBytesPresent", 1, 16, 11025, 100, 50, 0, 32, 64 * 1024, 50},
    {"DataSizeLargerThanTheBytesPresent", 1, 16, 11025, 100, 300, 0, 32, 64 * 1024, 100},
    {"OneByteOfData", 1, 8, 8000, 1, std::nullopt, 0, 4096, 64 * 1024, 1},
    // A device block larger than the buffer is taken in pieces of the buffer.
    {"BlockLargerThanTheBuffer", 2, 16, 22050, 100, std::nullopt, 0, 4096, 16, 100},
    {"NoData", 2, 16, 22050, 0, std::nullopt, 2, 64, 64 * 1024, 0},
};
INSTANTIATE_TEST_SUITE_P(Files, SoundChildStream, testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of 16-bit stereo data and a job over it.
class SoundChild : public testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.path() + "s.wav";
        data_ = tvxtest::counting_bytes(200);
        ASSERT_TRUE(tvxtest::write_file(path_, tvxtest::wave_file(2, 22050, 16, data_)));
        job_.device = device_.table();
        job_.path = path_.c_str();
        job_.channels = 2;
        job_.bitspersample = 16;
        job_.samplespersec = 22050;
        job_.datasize = 200;
        job_.buffer = buffer_;
        job_.buffer_size = sizeof buffer_;
        job_.error_fd = errors_.fd();
    }

    tvxtest::TempDir dir_;
    std::string path_;
    Bytes data_;
    MemorySoundDevice device_;
    uint8_t buffer_[1024];
    ErrorLog errors_;
    tvx::media::SoundChildJob job_;
};

TEST_F(SoundChild, ARefusedSettingIsReportedWithItsLabelAndPlayingGoesOn) {
    const struct {
        SoundRequest request;
        const char* line;
    } cases[] = {
        {SoundRequest::kSetFormat, "ioctl 1: Invalid argument\n"},
        {SoundRequest::kStereo, "ioctl 2: Invalid argument\n"},
        {SoundRequest::kSpeed, "ioctl 3: Invalid argument\n"},
        {SoundRequest::kSync, "ioctl 4: Invalid argument\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        MemorySoundDevice device;
        device.refused = c.request;
        ErrorLog errors;
        job_.device = device.table();
        job_.error_fd = errors.fd();
        EXPECT_EQ(tvx::media::stream_wave_once(job_).written, 200u);
        EXPECT_EQ(device.bytes, data_);
        EXPECT_EQ(device.requests.size(), 5u);
        EXPECT_EQ(errors.text(), c.line);
    }
}

TEST_F(SoundChild, StreamsEndWithoutWritingWhenTheySetUpBadly) {
    // No block size, or none worth the name: nothing is configured or written.
    for (int block : {0, -4}) {
        MemorySoundDevice device;
        device.block_size = block;
        job_.device = device.table();
        EXPECT_EQ(tvx::media::stream_wave_once(job_).written, 0u);
        EXPECT_TRUE(device.writes.empty());
        EXPECT_EQ(device.requests.size(), 1u);
        EXPECT_EQ(device.closes, 1);
    }
    {
        MemorySoundDevice device;
        device.refused = SoundRequest::kGetBlockSize;
        job_.device = device.table();
        EXPECT_EQ(tvx::media::stream_wave_once(job_).written, 0u);
        EXPECT_TRUE(device.writes.empty());
    }
    // A file shorter than its header: the seek lands past its end and the first read is empty.
    job_.device = device_.table();
    ASSERT_TRUE(tvxtest::write_file(path_, Bytes(20, 1)));
    EXPECT_EQ(tvx::media::stream_wave_once(job_).written, 0u);
    EXPECT_EQ(errors_.text(), "");
}

TEST_F(SoundChild, AMissingFileIsReportedAsSound2) {
    const std::string missing = dir_.path() + "gone.wav";
    job_.path = missing.c_str();
    EXPECT_EQ(tvx::media::stream_wave_once(job_).written, 0u);
    EXPECT_EQ(errors_.text(), "sound 2: No such file or directory\n");
    EXPECT_EQ(device_.closes, 1) << "the device opened first is closed again";
}

TEST_F(SoundChild, ADeviceThatCannotOpenEndsEvenALoopingPlayWithOneLine) {
    device_.open_error = ENOENT;
    job_.loop = true;
    tvx::media::run_wave_child(job_);
    EXPECT_EQ(errors_.text(), "/dev/dsp: No such file or directory\n");
    EXPECT_TRUE(device_.writes.empty());
}

TEST_F(SoundChild, ALoopingPlayThatWritesNothingEnds) {
    job_.datasize = 0;
    job_.loop = true;
    tvx::media::run_wave_child(job_);
    EXPECT_EQ(device_.opens, 1) << "one pass, no second";
    EXPECT_EQ(errors_.text(), "");
}

TEST_F(SoundChild, AChildWhoseParentIsGoneStopsBeforeTheNextBlockAndSaysSo) {
    // Our own process id is never our parent's.
    job_.parent = ::getpid();
    job_.loop = true;
    tvx::media::run_wave_child(job_);
    EXPECT_TRUE(device_.writes.empty());
    EXPECT_EQ(errors_.text(), "parent dead?\n");
    // The parent that forked it is alive: a plain play streams the data once.
    MemorySoundDevice device;
    job_.device = device.table();
    job_.parent = ::getppid();
    job_.loop = false;
    tvx::media::run_wave_child(job_);
    EXPECT_EQ(device.bytes, data_);
}

}  // namespace
