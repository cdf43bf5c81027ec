// Worlds whose sounds and resources would write hundreds of megabytes to gigabytes into the
// instance's temporary folder: each stays within the world's disk pool and loads quickly, what
// does not fit is left out (an empty file: a sound that ends at once, a resource that reads as
// empty) with one line said for the world, the load's status is what the same world below the
// pool gives, honest sounds below the pool decode as before, and the folder is empty once the
// world has gone.
#include "media/Sound.h"
#include "scene/Limits.h"
#include "support/BuildKind.h"
#include "support/media/HostileSoundWorlds.h"
#include "support/interact/InteractivityRecords.h"
#include "support/OutputCapture.h"
#include "support/media/RecordingSoundDevice.h"
#include "support/media/SoundRecords.h"
#include "support/TempDir.h"
#include "support/media/WaveletSoundRecords.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace tvxtest;

namespace {

constexpr uint64_t kPool = tvx::scene::kWorldDiskBytes;
constexpr const char* kSoundsLine = "Tarvex: the world's sounds passed its disk budget; sounds left out end at once\n";
constexpr const char* kResourcesLine =
    "Tarvex: the world's resources passed its disk budget; resources left out read as empty\n";

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The file each hostile world writes, by fixture name (for the 32 sounds, the first).
std::string written_file(const std::string& fixture) {
    if (fixture.rfind("sample_blocks", 0) == 0) return "s0.wav";
    if (fixture == "raw_midi_600m") return "big.mid";
    if (fixture == "resource_600m") return "big.bin";
    if (fixture.rfind("raw_", 0) == 0) return "big.wav";
    return "voice.wav";
}

TEST(HostileSounds, EachWorldStaysWithinTheDiskPoolLeavesItsSoundOutAndLeavesNothingBehind) {
    const std::vector<HostileFixture> big = hostile_sound_fixtures();
    const std::vector<HostileFixture> small = hostile_sound_fixtures(true);
    ASSERT_EQ(big.size(), small.size());
    for (size_t k = 0; k < big.size(); ++k) {
        SCOPED_TRACE(big[k].name);
        // The same world far below the pool: everything kept, and the status to expect.
        TempDir small_dir;
        const SoundWorldLoad fits = load_sound_world(small[k].file, small_dir.path());
        ASSERT_TRUE(fits.files.count(written_file(big[k].name))) << "the small twin writes its file";
        EXPECT_GT(fits.files.at(written_file(big[k].name)), 0u);
        EXPECT_TRUE(fits.folder_empty_after);

        TempDir dir;
        OutputCapture out(OutputCapture::kStdout);
        const SoundWorldLoad r = load_sound_world(big[k].file, dir.path());
        const std::string said = out.take();
        EXPECT_EQ(r.status, fits.status) << "the load's status is not changed by what was left out";
        EXPECT_LE(r.folder_bytes, kPool);
        EXPECT_LE(r.disk_used, kPool);
        ASSERT_TRUE(r.files.count(written_file(big[k].name)));
        EXPECT_EQ(r.files.at(written_file(big[k].name)), 0u) << "left out whole";
        const bool resource = big[k].name == "resource_600m";
        EXPECT_EQ(count_of(said, resource ? kResourcesLine : kSoundsLine), 1u) << said;
        EXPECT_EQ(count_of(said, "budget"), 1u) << "one line for the world: " << said;
        EXPECT_TRUE(r.folder_empty_after);
        // A few seconds of reading at most, where the unbounded decoding took minutes.
        EXPECT_LT(r.seconds, kOptimised ? 2.0 : 30.0);
    }
}

TEST(HostileSounds, AllThirtyTwoSoundsOfHeaderOnlyBlocksAreLeftOutAndEndAtOnce) {
    TempDir dir, device_dir;
    const tvxtest::Bytes file = sample_block_world(32, 512, true);
    ASSERT_TRUE(write_file(device_dir.path() + "device.out", {}));
    RecordingSoundDevice device(device_dir.path() + "device.out", device_dir.path() + "device.log");
    device.install();
    std::string said;
    {
    OutputCapture out(OutputCapture::kStdout);
    const SoundWorldLoad r = load_sound_world(file, dir.path(), [](SWworld& world) {
        CTvx_Sounds* sounds = world.getsounds();
        ASSERT_NE(sounds, nullptr);
        world.soundruntime().runsoundqueues();  // every sound is made ready from its (empty) file
        int n = 0;
        for (CTvx_Sound* s = sounds->GetFirst(); s; s = s->GetNext(), ++n) {
            SCOPED_TRACE(s->GetName());
            EXPECT_EQ(s->GetDuration(), 0u);
            EXPECT_EQ(s->GetFilesize(), 0u);
            // One at a time: a play stops the sound of its kind that plays.
            world.soundruntime().asynplaysound(s);
            world.soundruntime().runsoundqueues();  // the play, then the first poll
            EXPECT_TRUE(s->GetCompletion()) << "a sound left out ends at once, and its completion fires";
        }
        EXPECT_EQ(n, 32);
        sounds->StopAll();
    });
    said = out.take();
    EXPECT_EQ(r.files.size(), 32u);
    EXPECT_EQ(r.folder_bytes, 0u);
    }
    // Failures inside the capture were said there too.
    if (HasFailure()) std::fputs(said.c_str(), stderr);
    EXPECT_EQ(count_of(said, kSoundsLine), 1u);
}

// An honest sound before and after one that would pass the pool: both are kept whole, and the
// pool is as the two honest ones left it.
TEST(HostileSounds, SoundsAroundOneThatIsLeftOutDecodeAsBefore) {
    Bytes samples;
    for (int i = 0; i < 1000; ++i) {
        samples.push_back(uint8_t(i * 3));
        samples.push_back(uint8_t(i >> 2));
    }
    const Bytes wave = wave_file(1, 11025, 16, samples);
    const Bytes first[] = {raw_sound_record("first", "first.wav", wave)};
    const Bytes huge[] = {wavelet_sound_record("huge", "huge.wav", 1, 22050, header_only_blocks(64))};
    const Bytes last[] = {raw_sound_record("last", "last.wav", wave)};
    const SoundListEntry entries[] = {{false, sound_record_body(first)},
                                      {false, sound_record_body(huge)},
                                      {false, sound_record_body(last)}};
    TaggedBlock block;
    block.record("7400", sound_list_payload(entries)).end();
    TempDir dir;
    OutputCapture out(OutputCapture::kStdout);
    uint32_t durations[2] = {};
    const SoundWorldLoad r = load_sound_world(interactivity_world(block.bytes(), 0), dir.path(), [&](SWworld& world) {
        world.soundruntime().runsoundqueues();
        durations[0] = world.getsounds()->FindByName("first")->GetDuration();
        durations[1] = world.getsounds()->FindByName("last")->GetDuration();
        EXPECT_EQ(world.getsounds()->FindByName("huge")->GetDuration(), 0u);
        for (const char* name : {"first.wav", "last.wav"}) {
            bool found = false;
            EXPECT_EQ(dir.read(name, &found), wave) << name;
        }
    });
    EXPECT_EQ(durations[0], 1000u);
    EXPECT_EQ(durations[1], 1000u);
    EXPECT_EQ(r.files.at("huge.wav"), 0u);
    EXPECT_EQ(r.disk_used, 2 * wave.size()) << "only the kept files hold their bytes";
    EXPECT_EQ(count_of(out.take(), kSoundsLine), 1u);
}

// Honest worlds well below the pool write every byte as before and say nothing.
TEST(HostileSounds, HonestSoundsAndResourcesBelowThePoolAreWrittenWhole) {
    TempDir dir;
    OutputCapture out(OutputCapture::kStdout);
    constexpr uint32_t kFrames = 22050, kCoded = 30000, kResource = 100000;
    const SoundWorldLoad r = load_sound_world(honest_sound_world(kFrames, kCoded, kResource), dir.path());
    EXPECT_EQ(r.files.at("honest.wav"), 46u + 2 * kFrames);
    // The coded sound's wave file: header, 2 bytes a sample, padded to a multiple of 4.
    EXPECT_EQ(r.files.at("coded.wav"), (46u + 2 * kCoded + 3) / 4 * 4);
    EXPECT_EQ(r.files.at("notes.bin"), kResource);
    EXPECT_EQ(r.disk_used, r.folder_bytes);
    EXPECT_EQ(count_of(out.take(), "budget"), 0u);
    EXPECT_TRUE(r.folder_empty_after);
}

}  // namespace
