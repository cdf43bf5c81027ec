// A written world whose sound list holds a block-coded ("7498") sound and whose click event plays
// it, loaded through the real loader: the sound's wave file holds the decoded samples behind its
// header, the sound is made ready with their count as its duration, and the click's play hands
// exactly those samples to the audio device (a recording one).
#include "support/ClickableWorld.h"
#include "support/EventStandIns.h"
#include "support/RecordingHostWorld.h"
#include "support/RecordingSoundDevice.h"
#include "support/RecordingWindowManager.h"
#include "support/SampleBlockWriter.h"
#include "support/SoundRecords.h"
#include "support/TempDir.h"
#include "support/WaveletSoundRecords.h"
#include "media/Sound.h"
#include "world/CameraNode.h"
#include "world/Window.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tvxtest;

constexpr int kSize = 64;

TEST(WaveletSoundEndToEnd, TheDecodedSamplesReachTheDevice) {
    // 3,000 samples of a tone in three blocks of three methods, all exact.
    Samples tone(3000);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(std::lround(9000 * std::sin(double(i) * 0.07)));
    const std::span<const int16_t> all(tone);
    const Bytes stream = concat({planes_block(all.subspan(0, 1000), ByteKind::Arithmetic),
                                 delta_block(planes_block(differences(all.subspan(1000, 1000)), ByteKind::Arithmetic), 1000),
                                 wavelet_block(s_transform(all.subspan(2000, 1000), 4), 1000, ByteKind::Arithmetic),
                                 end_block()});
    Bytes expected;
    for (int16_t s : tone) {
        expected.push_back(uint8_t(uint16_t(s) & 0xFF));
        expected.push_back(uint8_t(uint16_t(s) >> 8));
    }

    TempDir folder;  // the instance's temporary folder
    TempDir device_dir;
    const std::string out = device_dir.path() + "device.out";
    ASSERT_TRUE(write_file(out, {}));
    RecordingSoundDevice device(out, device_dir.path() + "requests.log");
    device.install();
    {
        TestClock clock{1000};
        WindowManagerSeam seam;
        RecordingHostWorld world;
        world.settemppath(folder.path().c_str());
        Tvx_XWindow record = window_record(kSize, kSize);
        SWwindow* window = world.newwindow(&record, false, 1);
        const Bytes sound = wavelet_sound_record("Bell", "sounds\\bell.wav", 1, 22050, stream);
        ASSERT_EQ(load_as_front_end(world, clickable_world_with_sound(ClickAction::kPlaySound, sound)), 0);
        window->setcamera(static_cast<SWcameranode*>(world.getrootnode()->findbyname("cam")));
        world.setsimulationstatus(true, false);
        ASSERT_EQ(folder.files(), std::vector<std::string>{"bell.wav"});
        const Bytes file = folder.read("bell.wav");
        ASSERT_EQ(file.size(), 46u + 6000u + 2u);
        EXPECT_EQ(Bytes(file.begin() + 46, file.begin() + 6046), expected);

        world.step(true, false);  // the sound is made ready
        CTvx_Sound* bell = world.getsounds()->FindByName("bell");
        ASSERT_NE(bell, nullptr);
        EXPECT_TRUE(bell->IsInitialised());
        EXPECT_EQ(bell->GetDuration(), 3000u);
        EXPECT_EQ(bell->GetNumChannels(), 1);
        EXPECT_EQ(bell->GetSamplesPerSec(), 22050u);
        world.mouseclick(tvx::world::kMouseLeft, kSize / 2, kSize / 2);
        world.step(true, false);  // the click fires its event, which queues the play
        world.step(true, false);  // the play starts
        EXPECT_TRUE(bell->IsPlaying());
        auto received = [&] {
            std::ifstream in(out, std::ios::binary);
            return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (received().size() < expected.size() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(received(), expected);
    }
    EXPECT_TRUE(folder.files().empty()) << "the world removes the files it wrote";
}

}  // namespace
