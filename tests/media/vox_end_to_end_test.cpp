// A world whose sound list holds one sound of every coded kind (SC, RT24 and the five Tarsound
// variants), read by the real codecs and decoders: each becomes a finished 16-bit wave file of
// the length its packed frames give, is made ready, and plays its samples through the recording
// audio device.
#include "media/Sound.h"

#include "fileformat/io/Bytes.h"
#include "media/SounderUnix.h"
#include "mediadecode/VoxDecode.h"
#include "support/fileformat/MemoryReader.h"
#include "support/media/RecordingSoundDevice.h"
#include "support/media/SoundRecords.h"
#include "support/TempDir.h"
#include "support/media/VoiceRecords.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tvxtest;
using namespace std::chrono_literals;

struct Expected {
    std::string name;
    uint16_t channels;
    uint32_t rate;
    uint32_t data;  // bytes of PCM: frames × samples per frame × channels × 2
};

TEST(VoxEndToEnd, EveryCodedKindPlaysThroughTheDevice) {
    TempDir folder;
    TempDir device_dir;
    const std::string out = device_dir.path() + "device.out";
    ASSERT_TRUE(write_file(out, {}));
    RecordingSoundDevice device(out, device_dir.path() + "requests.log");
    device.install();

    std::vector<SoundListEntry> entries;
    std::vector<Expected> expected;
    entries.push_back({false, sound_record_body(std::vector<Bytes>{
                                  sc_record("speech", 0, pack_sc_frames(sc_test_frames(8, 2)))})});
    expected.push_back({"speech", 1, 8000, 8 * 160 * 2});
    entries.push_back({false, sound_record_body(std::vector<Bytes>{
                                  rt24_record("radio", pack_rt24_frames(rt24_test_frames(10)))})});
    expected.push_back({"radio", 1, 8000, 10 * 180 * 2});
    std::mt19937 rng(7);
    for (TsCodec codec : kAllTsCodecs) {
        const TsLayout l = ts_layout(codec);
        const std::string name = "music" + ts_name(codec);
        const std::vector<TsFrame> frames = {ts_frame(l, 0), ts_random_frame(l, 0, rng), ts_random_frame(l, 1, rng)};
        entries.push_back(
            {false, sound_record_body(std::vector<Bytes>{tarsound_record(codec, name, tarsound_stream(codec, frames, true))})});
        const TsRecordKind kind = ts_record_kind(codec);
        expected.push_back({name, kind.channels, kind.rate, uint32_t(3 * l.N * kind.channels * 2)});
    }

    SWworld world;
    world.tempfiles().settemppath(folder.path().c_str());
    SizedRecord list(sound_list_payload(entries));
    ASSERT_TRUE(world.getsounds()->Load(&list.record));
    EXPECT_EQ(folder.files().size(), expected.size());
    world.soundruntime().runsoundqueues();
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        CTvx_Sound* sound = world.getsounds()->FindByName(e.name.c_str());
        ASSERT_NE(sound, nullptr);
        const Bytes file = folder.read(e.name + ".wav");
        ASSERT_GE(file.size(), 46u);
        EXPECT_EQ(tvx::load_le16(file.data() + 22), e.channels);
        EXPECT_EQ(tvx::load_le32(file.data() + 24), e.rate);
        EXPECT_EQ(tvx::load_le16(file.data() + 34), 16);
        EXPECT_EQ(tvx::load_le32(file.data() + 42), e.data);
        EXPECT_EQ(file.size() % 4, 0u);
        EXPECT_TRUE(sound->IsInitialised());
        EXPECT_EQ(sound->GetDuration(), e.data / (2u * e.channels));

        // The device gets the samples, nothing of the header or the padding.
        ASSERT_TRUE(write_file(out, {}));
        SWsounder_unix player(nullptr, sound->GetFilename(), kSoundWave);
        ASSERT_TRUE(player.play(0, 0));
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (player.isrunning() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        EXPECT_FALSE(player.isrunning());
        if (player.getchild() > 0) ::waitpid(player.getchild(), nullptr, WNOHANG);
        EXPECT_EQ(device_dir.read("device.out"), Bytes(file.begin() + 46, file.begin() + 46 + e.data));
    }
}

}  // namespace
