// A written world with a raw wave sound in its sound list and a click event that plays it, loaded
// through the real loader into a running world: the click's play reaches the audio device (a
// recording one) with the sound's data, and destroying the world removes the sound's file.
#include "support/ClickableWorld.h"
#include "support/EventStandIns.h"
#include "support/RecordingHostWorld.h"
#include "support/RecordingSoundDevice.h"
#include "support/RecordingWindowManager.h"
#include "support/SoundRecords.h"
#include "support/TempDir.h"
#include "media/Sound.h"
#include "world/CameraNode.h"
#include "world/Window.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tvxtest;

constexpr int kSize = 64;

TEST(SoundEndToEnd, AClickPlaysTheWorldsSoundThroughTheDeviceAndTheFileGoesWithTheWorld) {
    TempDir folder;  // the instance's temporary folder
    TempDir device_dir;
    const std::string out = device_dir.path() + "device.out";
    ASSERT_TRUE(write_file(out, {}));
    RecordingSoundDevice device(out, device_dir.path() + "requests.log");
    device.install();
    const Bytes data = counting_bytes(600);
    const Bytes bell = wave_file(1, 8000, 8, data, {}, Bytes{'R', 'I'});
    {
        TestClock clock{1000};
        WindowManagerSeam seam;
        RecordingHostWorld world;
        world.settemppath(folder.path().c_str());
        Tvx_XWindow record = window_record(kSize, kSize);
        SWwindow* window = world.newwindow(&record, false, 1);
        ASSERT_EQ(load_as_front_end(world, clickable_world(ClickAction::kPlaySound, bell)), 0);
        window->setcamera(static_cast<SWcameranode*>(world.getrootnode()->findbyname("cam")));
        world.setsimulationstatus(true, false);
        EXPECT_EQ(folder.files(), std::vector<std::string>{"bell.wav"});
        EXPECT_EQ(folder.read("bell.wav"), bell);

        world.step(true, false);  // the sound is made ready
        CTvx_Sound* sound = world.getsounds()->FindByName("bell");
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(sound->IsInitialised());
        EXPECT_EQ(sound->GetDuration(), 600u);
        world.mouseclick(tvx::world::kMouseLeft, kSize / 2, kSize / 2);
        world.step(true, false);  // the click fires its event, which queues the play
        world.step(true, false);  // the play starts
        EXPECT_TRUE(sound->IsPlaying());
        auto received = [&] {
            std::ifstream in(out, std::ios::binary);
            return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (received().size() < data.size() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(received(), data);
    }
    EXPECT_TRUE(folder.files().empty()) << "the world removes the files it wrote";
}

}  // namespace
