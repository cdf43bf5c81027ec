// A written world whose sound list holds a block-coded ("7498") sound and whose click event plays
// it, loaded through the real loader: the sound's wave file holds the decoded samples behind its
// header, the sound is made ready with their count as its duration, and the click's play hands
// exactly those samples to the audio device (a recording one).
#include "support/world/ClickableWorld.h"
#include "support/mediadecode/SampleBlockWriter.h"
#include "support/media/SoundClickRig.h"
#include "support/TempDir.h"
#include "support/media/WaveletSoundRecords.h"
#include "media/Sound.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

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
    {
        SoundClickRig rig(folder);
        const Bytes sound = wavelet_sound_record("Bell", "sounds\\bell.wav", 1, 22050, stream);
        ASSERT_EQ(rig.load(clickable_world_with_sound(ClickAction::kPlaySound, sound)), 0);
        ASSERT_EQ(folder.files(), std::vector<std::string>{"bell.wav"});
        const Bytes file = folder.read("bell.wav");
        ASSERT_EQ(file.size(), 46u + 6000u + 2u);
        EXPECT_EQ(Bytes(file.begin() + 46, file.begin() + 6046), expected);

        rig.world().step(true, false);  // the sound is made ready
        CTvx_Sound* bell = rig.world().getsounds()->FindByName("bell");
        ASSERT_NE(bell, nullptr);
        EXPECT_TRUE(bell->IsInitialised());
        EXPECT_EQ(bell->GetDuration(), 3000u);
        EXPECT_EQ(bell->GetNumChannels(), 1);
        EXPECT_EQ(bell->GetSamplesPerSec(), 22050u);
        rig.click();
        EXPECT_TRUE(bell->IsPlaying());
        EXPECT_EQ(rig.received(expected.size()), expected);
    }
    EXPECT_TRUE(folder.files().empty()) << "the world removes the files it wrote";
}

}  // namespace
