// Speech scripts: the container's identity and factory, its "BVSH" record, the counts a record
// may not claim, and the track accessors.
#include "mediadecode/BVSpeech.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"
#include "support/fileformat/MemoryReader.h"
#include "support/media/SoundRecords.h"
#include "support/media/SpeechRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// The SizedRecord lives only for this call, so everything the tests check afterwards has to be
// held by the script itself.
bool load(CTvx_BVSpeech& script, const Bytes& body) {
    SizedRecord r(body);
    return script.Load(&r.record);
}

TEST(SpeechScript, ANewScriptIsASaveableBvshOfPriority250WithoutTracks) {
    // The factory result is cast to the container base, which the unique_ptr then owns. The script
    // pointer below only borrows it and must not be deleted separately.
    std::unique_ptr<CTvx_Container> made(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(fourcc("BVSH"))));
    auto* script = dynamic_cast<CTvx_BVSpeech*>(made.get());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetID(), fourcc("BVSH"));
    EXPECT_TRUE(script->GetSaveable());
    EXPECT_EQ(script->GetPriority(), 250);
    EXPECT_EQ(script->GetTrackCount(), 0);
    EXPECT_EQ(script->GetRate(), 30);
    // With no tracks, index 0 is already out of range and gives null.
    EXPECT_EQ(script->GetTrack(0), nullptr);
    EXPECT_FALSE(script->Load(nullptr));
}

TEST(SpeechScript, TheRecordGivesNamesRateAndTracksAfterSkippingOtherSubRecords) {
    const Bytes payload = speech_script_payload("hello", "face", "jaw", 25,
                                                {{0, {0.5f, 1.0f}}, {19, {0.1f}}, {99, {}}, {2, {3.0f, 4.0f, 5.0f}}});
    CTvx_BVSpeech script;
    // The XTRA sub-record adds 12 bytes that belong to no script field, so loading must still find
    // the script's own payload.
    ASSERT_TRUE(load(script, speech_record_body(payload, {{"XTRA", counting_bytes(12)}})));
    EXPECT_STREQ(script.GetName(), "hello");
    EXPECT_STREQ(script.GetSkinName(), "face");
    EXPECT_STREQ(script.GetBoneName(), "jaw");
    EXPECT_EQ(script.GetRate(), 25);
    ASSERT_EQ(script.GetTrackCount(), 4);
    const struct {
        uint32_t type;
        std::vector<float> samples;
    } expected[] = {{0, {0.5f, 1.0f}}, {19, {0.1f}}, {99, {}}, {2, {3.0f, 4.0f, 5.0f}}};
    for (int32_t t = 0; t < 4; ++t) {
        const CTvx_BVSpeechTrack* track = script.GetTrack(t);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->GetType(), expected[t].type);
        // This has to be an ASSERT, because the loop below indexes the track by the expected
        // sample count.
        ASSERT_EQ(track->GetSampleCount(), int32_t(expected[t].samples.size()));
        for (size_t i = 0; i < expected[t].samples.size(); ++i) EXPECT_EQ(track->GetValue(int32_t(i)), expected[t].samples[i]);
        // Reads outside the samples give 0.0f. For the empty track of type 99 the count is 0, so
        // even index 0 takes this path.
        EXPECT_EQ(track->GetValue(track->GetSampleCount()), 0.0f);
        EXPECT_EQ(track->GetValue(-1), 0.0f);
    }
    EXPECT_EQ(script.GetTrack(4), nullptr);
    EXPECT_EQ(script.GetTrack(-1), nullptr);
}

// The name becomes the suffix of the generated test, so it must be unique and hold only characters
// googletest accepts in test names.
struct RefusedCase {
    const char* name;
    Bytes payload;
};

class SpeechScriptRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(SpeechScriptRefused, KeepsNoTracksAndAnswersFalse) {
    CTvx_BVSpeech script;
    EXPECT_FALSE(load(script, speech_record_body(GetParam().payload)));
    // In SecondTrackCut the first track is complete and only the second claims 3 samples with 2
    // present, so a failed load must not leave the earlier track behind.
    EXPECT_EQ(script.GetTrackCount(), 0);
}

// The trailing number in a payload or track replaces the true count. In HugeSampleCount,
// 0x40000000 samples of 4 bytes make 2^32 bytes, which wraps to 0 in 32-bit arithmetic, so a size
// check done that way would let it through.
const RefusedCase kRefused[] = {
    {"NegativeTrackCount", speech_script_payload("s", "f", "b", 30, {}, -1)},
    {"TracksBeyondTheBytes", speech_script_payload("s", "f", "b", 30, {{0, {1.0f}}}, 3)},
    {"HugeTrackCount", speech_script_payload("s", "f", "b", 30, {}, 0x7FFFFFFF)},
    {"NegativeSampleCount", speech_script_payload("s", "f", "b", 30, {{0, {1.0f}, -1}})},
    {"SamplesBeyondTheBytes", speech_script_payload("s", "f", "b", 30, {{0, {1.0f, 2.0f}, 100}})},
    {"HugeSampleCount", speech_script_payload("s", "f", "b", 30, {{0, {}, 0x40000000}})},
    {"SecondTrackCut", speech_script_payload("s", "f", "b", 30, {{0, {1.0f}}, {1, {1.0f, 2.0f}, 3}})},
};
INSTANTIATE_TEST_SUITE_P(Counts, SpeechScriptRefused, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

TEST(SpeechScript, TracksAreMadeAndSetInsideTheirBounds) {
    CTvx_BVSpeech script(3);
    EXPECT_EQ(script.GetTrackCount(), 3);
    // The track count covers slots, filled or not, so a null result can also come from an index
    // within range.
    EXPECT_EQ(script.GetTrack(1), nullptr) << "an empty slot";
    // The arguments are type 17, slot 1 and 4 samples.
    CTvx_BVSpeechTrack* track = script.InitTrack(17, 1, 4);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(script.GetTrack(1), track);
    EXPECT_EQ(track->GetType(), 17u);
    EXPECT_EQ(track->GetSampleCount(), 4);
    track->SetValue(3, 0.75f);
    // Index 4 is one past the last sample. This write and the one at -1 must be ignored, leaving
    // samples 3 and 0 as checked below.
    track->SetValue(4, 9.0f);
    track->SetValue(-1, 9.0f);
    EXPECT_EQ(track->GetValue(3), 0.75f);
    EXPECT_EQ(track->GetValue(0), 0.0f);
    EXPECT_EQ(script.InitTrack(0, 3, 1), nullptr);
    EXPECT_EQ(script.InitTrack(0, -1, 1), nullptr);
    // A negative sample count still yields a track, with zero samples, whereas a bad slot index
    // yields null.
    EXPECT_EQ(script.InitTrack(0, 0, -5)->GetSampleCount(), 0);
    script.SetName("a");
    script.SetSkinName("b");
    script.SetBoneName("c");
    EXPECT_STREQ(script.GetName(), "a");
    EXPECT_STREQ(script.GetSkinName(), "b");
    EXPECT_STREQ(script.GetBoneName(), "c");
}

}  // namespace
