// The decoder drivers with recording decoder doubles: Tarsound slots and their padding, the RT24
// ring and its fill, SC windows, their step-backs and the last window, frames continued over
// several calls, the cap on calls per round, and the SC choices kept from sound to sound.
#include "mediadecode/VoxDecode.h"

#include "audiodecode/tarsound/Tarsound.h"
#include "fileformat/io/Bytes.h"
#include "mediadecode/Limits.h"
#include "mediadecode/VoxDevice.h"
#include "support/fileformat/MemoryReader.h"
#include "support/audiodecode/RecordingVci.h"
#include "support/fileformat/RingBitWriter.h"
#include "support/media/SoundRecords.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// Runs a driver from the stream into a 16-bit wave file and answers the file's bytes.
Bytes drive(const Bytes& stream, uint16_t channels, const std::function<bool(SWvoxdevice*, SWvoxdevice*)>& driver,
            bool* answer = nullptr) {
    TempDir dir;
    const std::string path = dir.path() + "out.wav";
    MemoryReader reader(stream);
    tWaveHeader format{channels, 8000, 16, 0};
    {
        // Both endpoints end with this block. The writer's destruction completes the file, so the
        // read has to come after it, and the temporary directory must outlive that read.
        SWvoxdevice in(&reader.hunk, false, nullptr);
        SWvoxdevice out(path.c_str(), true, nullptr, &format, SWvoxdevice::kModeWave);
        const bool a = driver(&in, &out);
        if (answer) *answer = a;
    }
    return dir.read("out.wav");
}

// ---- Tarsound ----

struct SlotCase {
    const char* name;
    size_t stream;
    // The values add up to the stream's length, and the test walks the stream by them.
    std::vector<size_t> slots;  // real bytes in each slot
};

class TarsoundSlots : public testing::TestWithParam<SlotCase> {};

TEST_P(TarsoundSlots, EveryFrameGetsA558ByteSlotZeroPaddedAtTheEnd) {
    const SlotCase& c = GetParam();
    // The recorder is shared by the tests, so each one resets it before choosing its settings;
    // leftover calls or switches would distort the next result.
    vci_recorder() = {};
    vci_recorder().channels = 1;
    vci_recorder().samples_per_frame = 10;
    const Bytes stream = counting_bytes(c.stream);
    const tvx::mediadecode::TarsoundEntries entries = recording_tarsound_entries();
    bool answer = false;
    const Bytes file = drive(stream, 1, [&](SWvoxdevice* in, SWvoxdevice* out) {
        return tvx::mediadecode::decode_tarsound(entries, in, out);
    }, &answer);
    EXPECT_TRUE(answer);
    const VciRecorder& r = vci_recorder();
    ASSERT_EQ(r.calls.size(), c.slots.size());
    size_t at = 0;
    for (size_t i = 0; i < c.slots.size(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        const VciCall& call = r.calls[i];
        // The decoder is told 558 even for a short last slot. It cannot tell padding from data by
        // the length.
        EXPECT_EQ(call.length, 558);
        EXPECT_EQ(call.read_byte, 0);
        EXPECT_EQ(call.read_bit, 0);
        EXPECT_EQ(call.write_byte, 0);
        EXPECT_EQ(call.write_bit, 0);
        // The slot's own bytes followed by zeros. For 1,200 bytes the third slot holds 84 real
        // bytes and 474 zeros, which also proves that nothing of the previous slot remains.
        Bytes expected(stream.begin() + ptrdiff_t(at), stream.begin() + ptrdiff_t(at + c.slots[i]));
        expected.resize(558, 0);
        EXPECT_EQ(call.buffer, expected);
        at += c.slots[i];
    }
    // One creation and one release for the whole stream, also when there is no data and no decode
    // call.
    EXPECT_EQ(r.inits, 1);
    EXPECT_EQ(r.releases, 1);
    // Ten samples of each frame, valued by the frame's number.
    std::vector<int16_t> expected;
    // Frame 1 gives ten samples of 1, frame 2 ten of 2, so a lost, repeated or swapped frame shows
    // in the wave file.
    for (size_t f = 1; f <= c.slots.size(); ++f) expected.insert(expected.end(), 10, int16_t(f));
    EXPECT_EQ(pcm_values(file), expected);
}

// The sizes sit around multiples of 558: one byte over needs a second slot, while an exact
// multiple must not produce an additional empty one.
const SlotCase kSlotCases[] = {
    {"ThreeSlotsFor1200Bytes", 1200, {558, 558, 84}},
    {"OneWholeSlot", 558, {558}},
    {"TwoWholeSlots", 1116, {558, 558}},
    {"OneByte", 1, {1}},
    {"OneMoreThanASlot", 559, {558, 1}},
    {"NoData", 0, {}},
};
INSTANTIATE_TEST_SUITE_P(Streams, TarsoundSlots, testing::ValuesIn(kSlotCases),
                         [](const testing::TestParamInfo<SlotCase>& i) { return std::string(i.param.name); });

TEST(TarsoundDriver, AStereoFrameOf1024SamplesWrites4096Bytes) {
    vci_recorder() = {};
    vci_recorder().channels = 2;
    // Samples are counted per channel: 1,024 × 2 channels × 2 bytes = 4,096 bytes a frame.
    vci_recorder().samples_per_frame = 1024;
    const tvx::mediadecode::TarsoundEntries entries = recording_tarsound_entries();
    const Bytes file = drive(counting_bytes(558 * 2), 2, [&](SWvoxdevice* in, SWvoxdevice* out) {
        return tvx::mediadecode::decode_tarsound(entries, in, out);
    });
    ASSERT_EQ(file.size(), 46u + 2 * 4096u + 2);  // 8,238 bytes padded by 2
    EXPECT_EQ(tvx::load_le32(file.data() + 42), 2u * 4096u);
}

// The header alone, finished: 46 bytes padded by "RI", RIFF size 40, data length 0.
void expect_header_only(const Bytes& file) {
    // 46 bytes of header and 2 of padding; the RIFF size is 48 - 8 = 40.
    ASSERT_EQ(file.size(), 48u);
    EXPECT_EQ(tvx::load_le32(file.data() + 4), 40u);
    EXPECT_EQ(tvx::load_le32(file.data() + 42), 0u);
    EXPECT_EQ(file[46], 'R');
    EXPECT_EQ(file[47], 'I');
}

TEST(TarsoundDriver, ADecoderThatCannotBeCreatedLeavesTheFinishedHeader) {
    vci_recorder() = {};
    vci_recorder().init_fails = true;
    const tvx::mediadecode::TarsoundEntries entries = recording_tarsound_entries();
    // Starts as true, so the false expected below must come from the driver.
    bool answer = true;
    const Bytes file = drive(counting_bytes(2000), 1, [&](SWvoxdevice* in, SWvoxdevice* out) {
        return tvx::mediadecode::decode_tarsound(entries, in, out);
    }, &answer);
    EXPECT_FALSE(answer);
    // A failed creation must stop the driver before its first decode call.
    EXPECT_TRUE(vci_recorder().calls.empty());
    expect_header_only(file);
}

TEST(TarsoundDriver, UnknownIdsAndAWrongRtIdAnswerFalseWithTheHeaderOnly) {
    // Two of these are ids that the RT and SC entries are called with elsewhere, so the lookup has
    // to refuse related ids as well as 0.
    const uint32_t tarsound_ids[] = {fourcc("7497"), fourcc("7491"), fourcc("7490"), 0};
    for (uint32_t id : tarsound_ids) {
        bool answer = true;
        const Bytes file = drive(counting_bytes(600), 1, [&](SWvoxdevice* in, SWvoxdevice* out) {
            return DecodeTarsound(id, in, out);
        }, &answer);
        EXPECT_FALSE(answer);
        expect_header_only(file);
    }
    bool answer = true;
    const Bytes file = drive(counting_bytes(600), 1, [&](SWvoxdevice* in, SWvoxdevice* out) {
        // This id belongs to the SC entry; the RT entry checks the id itself and does not decode.
        return DecodeTarvoiceRT(fourcc("7490"), in, out);
    }, &answer);
    EXPECT_FALSE(answer);
    expect_header_only(file);
}

TEST(TarsoundDriver, TheTableRowsFollowTheIds) {
    // Comparing function addresses ties each id to its own decoder, which sample counts alone
    // might not reveal if two rows were exchanged.
    EXPECT_EQ(tvx::mediadecode::tarsound_entries(fourcc("7496"))->decode, &vciDecodeACS48);
    EXPECT_EQ(tvx::mediadecode::tarsound_entries(fourcc("7495"))->decode, &vciDecodeAC24);
    EXPECT_EQ(tvx::mediadecode::tarsound_entries(fourcc("7494"))->decode, &vciDecodeACS20);
    EXPECT_EQ(tvx::mediadecode::tarsound_entries(fourcc("7493"))->decode, &vciDecodeAC10);
    EXPECT_EQ(tvx::mediadecode::tarsound_entries(fourcc("7492"))->decode, &vciDecodeAC08);
    // An id without a row gives a null pointer, so callers have to test the result before using
    // it.
    EXPECT_EQ(tvx::mediadecode::tarsound_entries(fourcc("7499")), nullptr);
}

TEST(EncodeEntries, DoNothingAndAnswerTrue) {
    // Null endpoints are acceptable because these entries do not touch them.
    EXPECT_TRUE(EncodeTarsound(0, nullptr, nullptr));
    EXPECT_TRUE(EncodeTarvoiceRT(0, nullptr, nullptr));
    EXPECT_TRUE(EncodeTarvoiceSC(0, nullptr, nullptr, 9));
}

}  // namespace
