// Sounds and the sound list: kinds from file names, players, the playing list with one sound of
// each kind, completion marks, repeats, lookups by name and the rename that names follow.
#include "media/Sound.h"

#include "interact/actions/Action.h"
#include "interact/events/Event.h"
#include "scene/Object.h"
#include "support/interact/ActionTexts.h"
#include "support/world/RecordingHostWorld.h"
#include "support/ScratchDir.h"
#include "support/media/ScriptedSoundPlayer.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tvxtest::ScriptedSoundPlayers;

// The kind comes from the last three characters alone, and a dot plays no part. So a bare "mid"
// counts as MIDI, while "a.wave" ends in "ave" and "song.midi" in "idi", which both give 0. Names
// shorter than three characters give 0 too.
TEST(SoundFile, KindFollowsTheLastThreeCharactersInAnyCase) {
    struct Case {
        const char* path;
        uint8_t kind;
    };
    const Case cases[] = {
        {"/tmp/s/a.wav", kSoundWave}, {"/tmp/s/B.WAV", kSoundWave}, {"x.Mid", kSoundMidi},
        {"mid", kSoundMidi},          {"tone.au", 0},              {"ab", 0},
        {"a.wave", 0},                {"", 0},                      {"song.midi", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CTvx_Sound sound;
        sound.SetFilename(c.path);
        EXPECT_EQ(sound.GetType(), c.kind);
        // The name is kept exactly as given, even when its kind is 0 or it is empty.
        EXPECT_STREQ(sound.GetFilename(), c.path);
    }
}

TEST(SoundFile, SizeIsReadWhenTheFileOpensAndNoneClearsEverything) {
    tvxtest::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The scratch file is 54 bytes long, which is the size expected once the name is set.
    const std::string path = dir.make_file("bell.wav", 46 + 8);
    CTvx_Sound sound;
    sound.SetFilename(path.c_str());
    EXPECT_EQ(sound.GetFilesize(), 54u);
    sound.SetFilename((dir.path() + "/missing.wav").c_str());
    EXPECT_EQ(sound.GetFilesize(), 0u);
    // The kind depends on the name only, so it survives a file that cannot be opened, while the
    // size drops back to 0.
    EXPECT_EQ(sound.GetType(), kSoundWave);
    sound.SetFilename(nullptr);
    EXPECT_EQ(sound.GetFilename(), nullptr);
    EXPECT_EQ(sound.GetType(), 0);
}

TEST(SoundInit, NeedsAKindAFileAndAPlayer) {
    CTvx_Sound sound;
    sound.SetFilename("bell.au");
    EXPECT_FALSE(sound.Init());  // kind 0
    // The Unix player is made for any file; a header it cannot read gives all fields 0.
    sound.SetFilename("/nonexistent-folder/bell.wav");
    EXPECT_TRUE(sound.Init());
    EXPECT_EQ(sound.GetDuration(), 0u);
    EXPECT_EQ(sound.GetNumChannels(), 0);
    EXPECT_EQ(sound.GetSamplesPerSec(), 0u);
    EXPECT_EQ(sound.GetCurPos(), 0u);
    // A new name drops the player made for the old one, so Init has to be called again before the
    // sound is ready.
    sound.SetFilename("bell.wav");
    EXPECT_FALSE(sound.IsInitialised());

    // From here on players come from the script. The Init above ran before it existed, which is
    // why the recorded actions start with bell.wav.
    ScriptedSoundPlayers script;
    script.set_duration("bell.wav", 22050);
    script.set_ready("late.wav", false);
    EXPECT_TRUE(sound.Init());
    // Init takes the end position from the player's duration; nothing here sets it by hand.
    EXPECT_EQ(sound.GetEndPos(), 22050u);
    EXPECT_EQ(sound.GetDuration(), 22050u);
    EXPECT_EQ(sound.GetNumChannels(), 2);
    sound.SetFilename("late.wav");
    EXPECT_FALSE(sound.IsInitialised());
    // A player that reports itself not ready is destroyed again within Init, hence "make late.wav"
    // followed at once by "destroy late.wav". The bell.wav player went earlier, when the name
    // changed.
    EXPECT_FALSE(sound.Init());
    EXPECT_EQ(script.actions(), (std::vector<std::string>{"make bell.wav", "destroy bell.wav", "make late.wav",
                                                           "destroy late.wav"}));
}

// IncCurTime answers whether another play is still due. With the default count of 1 the first call
// already says no. With 3, calls one and two answer true, the third reaches the count, answers
// false and resets the counter, so the pattern repeats from the fourth call.
TEST(SoundRepeats, IncCurTimeCountsUpToTheRepeatCountAndStartsAgain) {
    CTvx_Sound sound;
    EXPECT_EQ(sound.GetTimes(), 1);
    EXPECT_FALSE(sound.IncCurTime());
    sound.SetTimes(3);
    const bool expected[] = {true, true, false, true, true, false};
    for (bool e : expected) EXPECT_EQ(sound.IncCurTime(), e);
}

TEST(SoundDefaults, FieldsAsANewSoundHasThem) {
    CTvx_Sound sound;
    // The same id finds sounds among the engine object's children in the list tests below.
    EXPECT_TRUE(sound.HasID(tvx::fourcc("7403")));
    EXPECT_EQ(sound.GetPriority(), 171);
    EXPECT_EQ(sound.GetCompression(), 100);
    EXPECT_EQ(sound.GetStartPos(), 0u);
    EXPECT_EQ(sound.GetEndPos(), 0u);
    EXPECT_FALSE(sound.GetLoop());
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_FALSE(sound.GetCompletion());
    EXPECT_EQ(sound.GetCodec(), nullptr);
    // The player holder exists from construction, so GetPlayer can be followed before Init;
    // hassounder tells whether a real player sits in it.
    EXPECT_NE(sound.GetPlayer(), nullptr);
    EXPECT_FALSE(sound.GetPlayer()->hassounder());
}

TEST(SoundPlayers, TheDummyIsSilentAndTheTimeUnitIsTheMillisecond) {
    SWsounder_dummy dummy(nullptr);
    EXPECT_TRUE(dummy.initcheck());
    EXPECT_EQ(dummy.getduration(), 0u);
    EXPECT_EQ(dummy.getnumchannels(), 1);
    EXPECT_EQ(dummy.getbitspersample(), 1);
    EXPECT_EQ(dummy.getsamplespersec(), 1u);
    EXPECT_EQ(dummy.getcurrentposition(), 0u);
    EXPECT_FALSE(dummy.play(0, 10));
    dummy.initfailed();
    EXPECT_FALSE(dummy.initcheck());
    // Positions are in milliseconds, so 2.5 becomes 2500 microseconds. The conversions back to a
    // position cut off the fraction instead of rounding: 2999 microseconds are 2.999 ms and give
    // 2, and 7.9 gives 7.
    EXPECT_EQ(SWsounder::tomicroseconds(2.5), 2500.0);
    EXPECT_EQ(SWsounder::tomilliseconds(2.5), 2.5);
    EXPECT_EQ(SWsounder::toseconds(1500.0), 1.5);
    EXPECT_EQ(SWsounder::frommicroseconds(2999.0), 2u);
    EXPECT_EQ(SWsounder::fromseconds(1.5), 1500u);
    EXPECT_EQ(SWsounder::frommilliseconds(7.9), 7u);
}

// The test calls playedtoend by hand in place of a real player reaching its end. Each call either
// puts the sound on the world's play queue once more or sets its completion mark, never both.
TEST(SoundPlayers, AnEndedPlayIsRepeatedWhileLoopingOrDueAndMarkedCompleteOtherwise) {
    ScriptedSoundPlayers script;
    SWworld world;
    auto* sound = new CTvx_Sound("Bell");
    sound->SetFilename("bell.wav");
    world.getsounds()->Add(sound);
    ASSERT_TRUE(sound->Init());
    SWsounder* player = sound->GetPlayer()->getsounder();
    sound->SetTimes(2);
    player->playedtoend();  // one of two plays done: queued again
    EXPECT_EQ(world.soundruntime().getplayqueue()->getnumelements(), 1);
    EXPECT_FALSE(sound->GetCompletion());
    player->playedtoend();  // both done
    EXPECT_EQ(world.soundruntime().getplayqueue()->getnumelements(), 1);
    EXPECT_TRUE(sound->GetCompletion());
    // Looping overrides the repeat count: both further ends queue the sound again, taking the
    // queue from 1 to 3. The completion mark stays clear because the check above consumed it by
    // reading it and looping sets no new one.
    sound->SetLoop(true);
    player->playedtoend();
    player->playedtoend();
    EXPECT_EQ(world.soundruntime().getplayqueue()->getnumelements(), 3);
    EXPECT_FALSE(sound->GetCompletion());
}

// A world with scripted players and three sounds: two waves and one MIDI file.
class SoundList : public ::testing::Test {
protected:
    // The sounds are only named here, not initialised; their players are made by the first Play,
    // so a test can still script a player's behaviour beforehand.
    void SetUp() override {
        for (const char* f : {"a.wav", "b.wav", "m.mid"}) {
            auto* s = new CTvx_Sound(f);
            s->SetFilename(f);
            world.getsounds()->Add(s);
            sounds.push_back(s);
        }
    }
    CTvx_Sounds* list() { return world.getsounds(); }
    // Walks the play entries from the first on, so the result also shows their order: a newly
    // started sound stands last.
    std::vector<CTvx_Sound*> playing() {
        std::vector<CTvx_Sound*> out;
        for (CTvx_SPlayNode* e = list()->GetFirstPlaying(); e; e = e->getnext()) out.push_back(e->sound);
        return out;
    }

    // Members are destroyed in reverse order of declaration, so this has to stay ahead of the
    // world.
    ScriptedSoundPlayers script;  // outlives the world and its players
    tvxtest::RecordingHostWorld world;
    // Borrowed pointers: the list owns the sounds, so an entry must not be used after KillNode,
    // Remove or Vacuum has destroyed its sound.
    std::vector<CTvx_Sound*> sounds;
};

TEST_F(SoundList, AddingRegistersUnderTheEngineObjectInsideTheBracket) {
    EXPECT_EQ(world.depth(), 0);
    // One bracket for each of the three Add calls in SetUp; the depth of 0 shows that each was
    // closed again.
    EXPECT_EQ(world.brackets(), 3);
    for (CTvx_Sound* s : sounds) {
        EXPECT_EQ(s->GetSoundGroup(), list());
        EXPECT_EQ(s->GetParent(), world.getobj());
    }
    list()->Add(sounds[1]);  // a second registration keeps one entry
    int count = 0;
    for (CTvx_Sound* s = list()->GetFirst(); s; s = s->GetNext()) ++count;
    EXPECT_EQ(count, 3);
}

TEST_F(SoundList, OneSoundOfEachKindPlays) {
    ASSERT_TRUE(list()->Play(sounds[0]));
    ASSERT_TRUE(list()->Play(sounds[2]));  // MIDI alongside the wave
    EXPECT_EQ(playing(), (std::vector<CTvx_Sound*>{sounds[0], sounds[2]}));
    ASSERT_TRUE(list()->Play(sounds[1]));  // replaces the first wave
    EXPECT_EQ(playing(), (std::vector<CTvx_Sound*>{sounds[2], sounds[1]}));
    // The new player is made before the old wave is stopped, and the old one is stopped before the
    // new one starts. The two numbers are the start and end positions; 1000 is the scripted
    // player's default duration.
    EXPECT_EQ(script.actions(), (std::vector<std::string>{"make a.wav", "play a.wav 0 1000", "make m.mid",
                                                           "play m.mid 0 1000", "make b.wav", "stop a.wav",
                                                           "play b.wav 0 1000"}));
    // The replaced sound keeps its playing mark; only its entry went.
    EXPECT_TRUE(sounds[0]->IsPlaying());
    EXPECT_EQ(world.depth(), 0);
}

TEST_F(SoundList, PlayFailsWithoutAPlayerOrWhenThePlayerCannotStart) {
    // Two different failures: a.wav never gets a ready player, while b.wav gets one that refuses
    // to start. The second sound therefore stays initialised but gains neither a list entry nor a
    // playing mark.
    script.set_ready("a.wav", false);
    script.refuse_play("b.wav");
    EXPECT_FALSE(list()->Play(sounds[0]));
    EXPECT_FALSE(list()->Play(sounds[1]));
    EXPECT_TRUE(playing().empty());
    EXPECT_FALSE(sounds[1]->IsPlaying());
    EXPECT_TRUE(sounds[1]->IsInitialised());
}

TEST_F(SoundList, CompletionIsSeenOnceAfterEachPollThatMarksIt) {
    sounds[0]->SetStartPos(10);
    // This end is lost when Play initialises the sound, which replaces 20 by the duration 1000.
    // The start of 10 is kept.
    sounds[0]->SetEndPos(20);
    ASSERT_TRUE(list()->Play(sounds[0]));  // initialising sets the end to the duration
    EXPECT_EQ(script.actions().back(), "play a.wav 10 1000");
    list()->StepAll();
    EXPECT_FALSE(sounds[0]->GetCompletion());
    script.player("a.wav")->complete();
    EXPECT_EQ(sounds[0]->GetCurPos(), 1000u);
    list()->StepAll();
    EXPECT_TRUE(sounds[0]->GetCompletion());
    // Reading the mark clears it, so a second read without a poll in between answers false.
    EXPECT_FALSE(sounds[0]->GetCompletion());
    list()->StepAll();  // an ended play stays listed and is marked again
    EXPECT_EQ(playing(), (std::vector<CTvx_Sound*>{sounds[0]}));
    EXPECT_TRUE(sounds[0]->GetCompletion());
}

TEST_F(SoundList, StoppingClearsTheMarkAndTheCounterButLeavesOtherSoundsAlone) {
    sounds[0]->SetTimes(3);
    ASSERT_TRUE(list()->Play(sounds[0]));
    // If Stop did not reset the counter, this counted play would leave only one more due, and the
    // calls at the end would give true, then false.
    EXPECT_TRUE(sounds[0]->IncCurTime());  // one play counted
    script.player("a.wav")->complete();
    list()->StepAll();
    list()->Stop(sounds[1]);  // not playing: nothing changes
    EXPECT_EQ(playing(), (std::vector<CTvx_Sound*>{sounds[0]}));
    list()->Stop(sounds[0]);
    EXPECT_TRUE(playing().empty());
    EXPECT_FALSE(sounds[0]->IsPlaying());
    // StepAll had set the mark and nothing has read it yet, so it is Stop that cleared it.
    EXPECT_FALSE(sounds[0]->GetCompletion());
    // The counter started again: two more plays are due before the count is reached.
    EXPECT_TRUE(sounds[0]->IncCurTime());
    EXPECT_TRUE(sounds[0]->IncCurTime());
    EXPECT_FALSE(sounds[0]->IncCurTime());
}

TEST_F(SoundList, StopAllKeepsCompletionMarks) {
    ASSERT_TRUE(list()->Play(sounds[0]));
    ASSERT_TRUE(list()->Play(sounds[2]));
    script.player("m.mid")->complete();
    list()->StepAll();
    list()->StopAll();
    EXPECT_TRUE(playing().empty());
    EXPECT_FALSE(sounds[0]->IsPlaying());
    // Unlike Stop, StopAll leaves the mark in place. This is its first read, so the result is not
    // affected by the clearing on read.
    EXPECT_TRUE(sounds[2]->GetCompletion());
}

TEST_F(SoundList, FindByNameIgnoresCaseAndTakesTheFirst) {
    auto* upper = new CTvx_Sound("A.WAV");
    list()->Add(upper);
    list()->Add(new CTvx_Sound());  // unnamed sounds are passed over
    // The exact spelling belongs to the sound added last, but list order decides, and "a.wav"
    // matches first.
    EXPECT_EQ(list()->FindByName("A.WAV"), sounds[0]);
    EXPECT_EQ(list()->FindByName("m.MID"), sounds[2]);
    EXPECT_EQ(list()->FindByName("c.wav"), nullptr);
    // A null name finds nothing, even though the list holds an unnamed sound.
    EXPECT_EQ(list()->FindByName(nullptr), nullptr);
}

TEST_F(SoundList, RemovalAndKillingStopThePlayAndDestroyTheSound) {
    ASSERT_TRUE(list()->Play(sounds[0]));
    ASSERT_TRUE(list()->Play(sounds[2]));
    list()->KillNode(sounds[0]);
    list()->Remove(sounds[2]);  // its destructor ends the play it still had
    EXPECT_TRUE(playing().empty());
    EXPECT_EQ(list()->GetFirst(), sounds[1]);
    // The engine object's children are updated along with the list: with a.wav and m.mid gone, the
    // first child with this id is b.wav.
    EXPECT_EQ(world.getobj()->GetChild(tvx::fourcc("7403")), sounds[1]);
    // Either way of removal stops the play before the player is destroyed. b.wav does not appear
    // because it was never played and so has no player.
    EXPECT_EQ(script.actions(), (std::vector<std::string>{"make a.wav", "play a.wav 0 1000", "make m.mid",
                                                           "play m.mid 0 1000", "stop a.wav", "destroy a.wav",
                                                           "stop m.mid", "destroy m.mid"}));
    EXPECT_EQ(world.depth(), 0);
}

TEST_F(SoundList, DisconnectHandsTheSoundBackAndVacuumEmptiesTheList) {
    CTvx_Sound* kept = sounds[1];
    list()->Disconnect(kept);
    EXPECT_EQ(kept->GetParent(), nullptr);
    ASSERT_TRUE(list()->Play(sounds[0]));
    list()->Vacuum();
    EXPECT_EQ(list()->GetFirst(), nullptr);
    EXPECT_TRUE(playing().empty());
    EXPECT_EQ(world.getobj()->GetChild(tvx::fourcc("7403")), nullptr);
    // Disconnect unlinks the sound without destroying it, so Vacuum no longer reaches it and the
    // caller has to delete it.
    delete kept;
}

// Events that name the sound "Bell": a sound-completion event, a play and a stop action, and an
// event action whose parameter happens to read "Bell" too (it names an event, not a sound).
class SoundRename : public ::testing::Test {
protected:
    void SetUp() override {
        bell = new CTvx_Sound("Bell");
        world.getsounds()->Add(bell);
        done = world.events().addevent(tvx::interact::kEventSoundCompletion);
        // Two equal targets behind a different one show how far a rename reaches within a single
        // event.
        done->addsoundtarget("Gong");
        done->addsoundtarget("Bell");
        done->addsoundtarget("Bell");
        SWevent* e = world.events().addevent(tvx::interact::kEventManual);
        play = action(e, 7, "Bell");
        stop = action(e, 8, "bell");  // renaming compares exactly
        other = action(e, 11, "Bell");
    }
    // The type number decides whether the text parameter is taken as a sound name: 7 and 8 do so,
    // 11 does not.
    SWactionnode* action(SWevent* e, int32_t type, const char* param) {
        return tvxtest::add_text_action(world, e, type, param);
    }

    SWworld world;
    CTvx_Sound* bell = nullptr;
    SWevent* done = nullptr;
    SWactionnode* play = nullptr;
    SWactionnode* stop = nullptr;
    SWactionnode* other = nullptr;
};

TEST_F(SoundRename, UsesOfTheOldNameFollowTheNewOne) {
    bell->SetName("Chime");
    EXPECT_STREQ(bell->GetName(), "Chime");
    // Only one target per event changes: of the two "Bell" entries the later becomes "Chime" and
    // the earlier keeps the old name.
    EXPECT_EQ(tvxtest::sound_target_names(done), (std::vector<std::string>{"Gong", "Bell", "Chime"}));
    EXPECT_EQ(tvxtest::text_parameters(play), (std::vector<std::string>{"Chime"}));
    EXPECT_EQ(tvxtest::text_parameters(stop), (std::vector<std::string>{"bell"}));
    // The text equals the old name, but the action's type says that it is no sound name, so it
    // stays.
    EXPECT_EQ(tvxtest::text_parameters(other), (std::vector<std::string>{"Bell"}));
}

// Without an old name there are no uses to look for, so targets and actions keep their texts. The
// new name may equal that of another sound in the list.
TEST_F(SoundRename, NamingASoundThatHadNoNameWalksNothing) {
    auto* unnamed = new CTvx_Sound();
    world.getsounds()->Add(unnamed);
    unnamed->SetName("Bell");
    EXPECT_EQ(tvxtest::sound_target_names(done), (std::vector<std::string>{"Gong", "Bell", "Bell"}));
    EXPECT_EQ(tvxtest::text_parameters(play), (std::vector<std::string>{"Bell"}));
}

}  // namespace
