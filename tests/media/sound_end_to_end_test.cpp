// A written world with a raw wave sound in its sound list and a click event that plays it, loaded
// through the real loader into a running world: the click's play reaches the audio device (a
// recording one) with the sound's data, and destroying the world removes the sound's file.
#include "support/world/ClickableWorld.h"
#include "support/media/SoundClickRig.h"
#include "support/media/SoundRecords.h"
#include "support/TempDir.h"
#include "media/Sound.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tvxtest;

TEST(SoundEndToEnd, AClickPlaysTheWorldsSoundThroughTheDeviceAndTheFileGoesWithTheWorld) {
    TempDir folder;  // the instance's temporary folder
    const Bytes data = counting_bytes(600);
    const Bytes bell = wave_file(1, 8000, 8, data, {}, Bytes{'R', 'I'});
    {
        SoundClickRig rig(folder);
        ASSERT_EQ(rig.load(clickable_world(ClickAction::kPlaySound, bell)), 0);
        EXPECT_EQ(folder.files(), std::vector<std::string>{"bell.wav"});
        EXPECT_EQ(folder.read("bell.wav"), bell);

        rig.world().step(true, false);  // the sound is made ready
        CTvx_Sound* sound = rig.world().getsounds()->FindByName("bell");
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(sound->IsInitialised());
        EXPECT_EQ(sound->GetDuration(), 600u);
        rig.click();
        EXPECT_TRUE(sound->IsPlaying());
        EXPECT_EQ(rig.received(data.size()), data);
    }
    EXPECT_TRUE(folder.files().empty()) << "the world removes the files it wrote";
}

}  // namespace
