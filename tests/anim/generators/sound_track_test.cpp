// A sound track driving a time base: the sound's position and length in milliseconds, the play and
// stop it asks of the playing list, and its end ending the time base.
#include "anim/generators/TimedControl.h"

#include "media/Sound.h"
#include "media/SoundPlayer.h"
#include "interact/events/RunningSequence.h"
#include "support/interact/ActionRig.h"
#include "support/world/EventStandIns.h"
#include "nodes/Movable.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A player whose position, rate and running state the test sets; it logs plays and stops.
struct TrackPlayer : SWsounder {
    using SWsounder::SWsounder;
    uint32_t getduration() override { return duration; }
    int16_t getnumchannels() override { return 1; }
    int16_t getbitspersample() override { return 16; }
    uint32_t getsamplespersec() override { return rate; }
    uint32_t getcurrentposition() override { return position; }
    bool play(uint32_t, uint32_t) override {
        log->push_back("play");
        running = true;
        return true;
    }
    void stop() override {
        log->push_back("stop");
        running = false;
    }
    bool isrunning() override { return running; }

    uint32_t duration = 0;
    uint32_t rate = 1000;
    uint32_t position = 0;
    bool running = false;
    std::vector<std::string>* log = nullptr;
};

TrackPlayer* g_last = nullptr;
std::vector<std::string> g_log;
uint32_t g_duration = 0;
uint32_t g_rate = 1000;

SWsounder* make_track_player(CTvx_Sound* sound, const char*, SWsoundtype) {
    auto* p = new TrackPlayer(sound);
    p->duration = g_duration;
    p->rate = g_rate;
    p->log = &g_log;
    g_last = p;
    return p;
}

// A time base that records the local time of every update.
struct Recorder : CTvx_TimedControl {
    void Update() override { positions.push_back(GetTimePosition()); }
    std::vector<float> positions;
};

class SoundTrack : public testing::Test {
protected:
    void SetUp() override {
        previous_ = SWsoundplayer::SetFactory(make_track_player);
        g_log.clear();
        sound_ = new CTvx_Sound("Song");
        sound_->SetFilename("song.wav");
        world_.getsounds()->Add(sound_);
    }
    void TearDown() override { SWsoundplayer::SetFactory(previous_); }
    // Makes the sound ready with a player of this length (frames) and rate.
    void ready(uint32_t frames, uint32_t rate) {
        g_duration = frames;
        g_rate = rate;
        ASSERT_TRUE(sound_->Init());
    }

    SWsoundplayer::Factory previous_ = nullptr;
    SWworld world_;
    CTvx_Sound* sound_ = nullptr;
    Recorder time_;
};

TEST_F(SoundTrack, PlayHandsTheSettingsToTheSoundAndPlaysIt) {
    ready(800, 1000);
    time_.SetSoundTrack(sound_);
    EXPECT_STREQ(time_.GetSoundTrackName(), "Song");
    time_.SetLoop(true);
    time_.SetRepeatCount(3);
    time_.Play();
    EXPECT_TRUE(sound_->GetLoop());
    EXPECT_EQ(sound_->GetTimes(), 3);
    EXPECT_TRUE(sound_->IsPlaying());
    EXPECT_EQ(g_log, std::vector<std::string>{"play"});
    // Resuming from a pause plays it again.
    time_.Pause();
    time_.Play();
    EXPECT_EQ(g_log, (std::vector<std::string>{"play", "stop", "play"}));
}

TEST_F(SoundTrack, TheSoundsPositionInMillisecondsReplacesTheClock) {
    // 800 frames at 2,000 Hz: 400 ms long; frame 500 is at 250 ms.
    ready(800, 2000);
    time_.SetSoundTrack(sound_);
    time_.Play();
    EXPECT_TRUE(time_.SetTime(10000.0f));
    g_last->position = 500;
    EXPECT_TRUE(time_.SetTime(10001.0f));
    g_last->position = 700;
    EXPECT_TRUE(time_.SetTime(10002.0f));
    EXPECT_EQ(time_.positions, (std::vector<float>{0.0f, 250.0f, 350.0f}));
    // Beyond the sound's length, the end of a single play: clamped, finished.
    g_last->position = 900;
    EXPECT_FALSE(time_.SetTime(10003.0f));
    EXPECT_EQ(time_.positions.back(), 400.0f);
    EXPECT_TRUE(time_.IsDoomed());
}

TEST_F(SoundTrack, TheTimeBaseEndsWhenThePlayEndsAndLeavesTheEndedSoundListed) {
    ready(800, 1000);
    time_.SetSoundTrack(sound_);
    time_.Play();
    EXPECT_TRUE(time_.SetTime(0.0f));
    EXPECT_TRUE(time_.SetTime(100.0f));
    // The play ends by itself: the sound keeps its playing mark, but the time base ends with it.
    g_last->running = false;
    EXPECT_TRUE(sound_->IsPlaying());
    EXPECT_FALSE(time_.SetTime(200.0f));
    EXPECT_TRUE(time_.IsDoomed());
    EXPECT_FALSE(time_.IsPlaying());
    EXPECT_EQ(g_log, std::vector<std::string>{"play"}) << "an ended play is not stopped again";
    EXPECT_NE(world_.getsounds()->GetPlaying(sound_), nullptr);
}

TEST_F(SoundTrack, StoppingTheTimeBaseStopsARunningSound) {
    ready(800, 1000);
    time_.SetSoundTrack(sound_);
    time_.Play();
    time_.Stop();
    EXPECT_EQ(g_log, (std::vector<std::string>{"play", "stop"}));
    EXPECT_FALSE(sound_->IsPlaying());
    EXPECT_EQ(world_.getsounds()->GetPlaying(sound_), nullptr);
    // A stopped sound ends the time base at its next step.
    time_.Play();
    world_.getsounds()->Stop(sound_);
    EXPECT_FALSE(time_.SetTime(0.0f));
    EXPECT_TRUE(time_.IsDoomed());
}

TEST_F(SoundTrack, ASoundOfNoRateHasNoLength) {
    ready(800, 0);
    time_.SetSoundTrack(sound_);
    time_.Play();
    g_last->position = 300;
    EXPECT_FALSE(time_.SetTime(0.0f)) << "no length: the only play ends at once";
    EXPECT_EQ(time_.positions, std::vector<float>{0.0f});
}

TEST(SoundTrackChannel, AChannelDrivenByASoundEndsWithItAndItsSequenceResumes) {
    const SWsoundplayer::Factory previous = SWsoundplayer::SetFactory(make_track_player);
    g_duration = 800;
    g_rate = 1000;
    {
        SWrunningsequence sequence;  // outlives the channel that points at it
        tvxtest::ActionRig rig;
        SWmovable* node = rig.movable("node");
        auto* sound = new CTvx_Sound("Song");
        sound->SetFilename("song.wav");
        rig.world.getsounds()->Add(sound);
        ASSERT_TRUE(sound->Init());
        auto* channel = new tvxtest::ScriptedChannel(2);
        channel->SetSoundTrack(sound);
        channel->SetRunningSequence(&sequence);
        sequence.Block();
        rig.world.getmotionchannels()->add(channel);
        channel->Play();
        node->addcontroller(channel);
        for (int i = 0; i < 3; ++i) {
            rig.world.soundruntime().runsoundqueues();
            rig.world.playframe();
        }
        EXPECT_TRUE(sequence.IsBlocked()) << "the sound still plays";
        EXPECT_EQ(channel->GetTimePosition(), 0.0f) << "the Unix position holds at 0 during a play";
        g_last->running = false;
        rig.world.soundruntime().runsoundqueues();
        rig.world.playframe();
        EXPECT_FALSE(sequence.IsBlocked()) << "the sound ended, the channel with it";
    }
    SWsoundplayer::SetFactory(previous);
}

}  // namespace
