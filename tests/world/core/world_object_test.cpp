// The world object: the parts a new world is made of, its state defaults, its host operations,
// handles shared between worlds, naming a property by its owner, taking a sound out of the
// interactivity, and the frame's sound queues.
#include "world/core/World.h"

#include "fileformat/Handles.h"
#include "interact/actions/Action.h"
#include "interact/events/Event.h"
#include "interact/values/Property.h"
#include "mediadecode/Codec.h"
#include "media/Sound.h"
#include "render/overlay/LayerSprites.h"
#include "render/overlay/RenderLayer.h"
#include "scene/Object.h"
#include "scene/sprites/SpriteBank.h"
#include "support/interact/ActionTexts.h"
#include "support/world/RecordingHostWorld.h"
#include "support/media/ScriptedSoundPlayer.h"
#include "world/resources/JavaClass.h"
#include "nodes/Node.h"
#include "world/core/WorldEntries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tvxtest::RecordingHostWorld;
using tvxtest::ScriptedSoundPlayers;

TEST(WorldParts, ANewWorldHoldsItsPartsEmptyAndReady) {
    SWworld world;
    // The sprite layer under the engine object, with its one sprite item.
    ASSERT_NE(world.getobj(), nullptr);
    CTvxRenderLayer* layer = world.getspritelayer();
    ASSERT_NE(layer, nullptr);
    // Being a child of the engine object puts the layer in the same tree as the scene's own
    // objects, and the saveable flag checked below is off for it.
    EXPECT_EQ(layer->GetParent(), world.getobj());
    EXPECT_STREQ(layer->GetName(), "Tarvex Sprite Layer");
    EXPECT_EQ(layer->GetDepth(), 5500);
    EXPECT_TRUE(layer->GetVisible());
    EXPECT_FALSE(layer->GetSaveable());
    ASSERT_NE(world.getlayersprites(), nullptr);
    EXPECT_EQ(layer->GetChild(), world.getlayersprites());
    // No sibling after the first child, so the layer starts with exactly one item.
    EXPECT_EQ(world.getlayersprites()->GetNext(), nullptr);
    // The catalogue: 12 groups holding 49 kinds.
    int groups = 0, kinds = 0;
    // The outer loop counts a group after its kinds have been walked. Both totals are fixed
    // numbers, so adding or removing an action kind means changing them here.
    for (SWactiongroup* g = world.getactions()->getfirst(); g; g = g->getnext(), ++groups)
        for (SWaction* a = g->getfirst(); a; a = a->getnext()) ++kinds;
    EXPECT_EQ(groups, 12);
    EXPECT_EQ(kinds, 49);
    // The codec registry holds the whole set, the scene's mesh codecs among them.
    ASSERT_NE(world.getcodecs(), nullptr);
    EXPECT_NE(world.getcodecs()->getcodecbyid(tvx::fourcc("UMES")), nullptr);
    EXPECT_NE(world.getcodecs()->getcodecbyid(tvx::fourcc("IMES")), nullptr);
    EXPECT_NE(world.getcodecs()->getcodecbyid(tvx::fourcc("CMES")), nullptr);
    // The three lookups above show that the mesh codecs are present, and the total catches a codec
    // that is added or lost elsewhere in the set.
    EXPECT_EQ(world.getcodecs()->getnumelements(), 20);
    // The scene-graph root.
    ASSERT_NE(world.getrootnode(), nullptr);
    EXPECT_STREQ(world.getrootnode()->getname(), "RootNode");
    EXPECT_EQ(world.getrootnode()->getid(), -1);
    // The cast turns the composer's address into that of its host interface, which is the type the
    // node stores, so both sides are compared as the same kind of pointer.
    EXPECT_EQ(world.getrootnode()->gethost(), static_cast<SWnodehost*>(&world.nodecomposer()));
    // Empty lists and queues, a running clock, a stopped hover timer.
    EXPECT_EQ(world.getsounds()->GetFirst(), nullptr);
    EXPECT_EQ(world.getsprites()->GetFirst(), nullptr);
    EXPECT_EQ(world.getfirstjavaclass(), nullptr);
    EXPECT_EQ(world.windows().getfirstwindow(), nullptr);
    // Asking for the window after none must be harmless on an empty list and answers none.
    EXPECT_EQ(world.windows().getnextwindow(nullptr), nullptr);
    EXPECT_EQ(world.soundruntime().getinitqueue()->getfirst(), nullptr);
    EXPECT_EQ(world.getskins()->getfirst(), nullptr);
    EXPECT_EQ(world.getresethierarchy()->getfirst(), nullptr);
    EXPECT_EQ(world.getdevices()->getfirst(), nullptr);
    EXPECT_EQ(world.events().getkeyqueue()->getfirst(), nullptr);
    EXPECT_NE(world.getexpressions(), nullptr);
    EXPECT_NE(world.getkeyboard(), nullptr);
    EXPECT_NE(world.getmotionchannels(), nullptr);
    EXPECT_TRUE(world.getclock()->IsRunning());
    EXPECT_FALSE(world.gethovertimer()->IsRunning());
}

// Fixes the state of a world that has loaded nothing. Some flags start out true, among them the
// restore and reset flags, so a default that is flipped by mistake shows up here.
TEST(WorldParts, StateStartsAtItsDefaults) {
    SWworld world;
    EXPECT_EQ(world.getnow(), 0.0);
    EXPECT_FALSE(world.GetUnrestrained());
    EXPECT_EQ(world.GetUnrestrainedFPS(), 30.0);
    // 1000 divided by 30 as a double, which fits the 30 frames a second checked above. The
    // comparison is exact, so the constant needs all its digits.
    EXPECT_EQ(world.getfixedstep(), 33.333333333333336);
    EXPECT_EQ(world.getfps(), 0);
    EXPECT_FALSE(world.getprepared());
    EXPECT_FALSE(world.filewasexportedbyeditor());
    EXPECT_FALSE(world.getsimulationstatus());
    EXPECT_FALSE(world.events().getstarttrigger());
    EXPECT_FALSE(world.events().getstoppending());
    EXPECT_FALSE(world.soundruntime().getreleasesounds());
    // Already true before any load, so on its own it does not show that a file was loaded.
    EXPECT_TRUE(world.loadingwassuccesful());
    EXPECT_FALSE(world.getautoplay());
    EXPECT_EQ(world.getdebugcount(), 0);
    EXPECT_TRUE(world.getrestorehierarchy());
    EXPECT_TRUE(world.getresetvertices());
    EXPECT_TRUE(world.getrestorebackground());
    EXPECT_TRUE(world.getnodevisibilityreset());
    EXPECT_FALSE(world.getoldcameracompatibility());
    EXPECT_TRUE(world.getcompatibilityallowed());
    EXPECT_FALSE(world.GetEnableRenderFreeze());
    EXPECT_FALSE(world.GetDirtyFlag());
    EXPECT_EQ(world.gethoverx(), 0);
    EXPECT_EQ(world.gethovery(), 0);
    EXPECT_EQ(world.gethoverinterval(), 66.0);
    // -1 stands for a hotspot that has not been set, as 0 would be a valid position.
    EXPECT_EQ(world.getcursorhotspotx(), -1);
    EXPECT_EQ(world.getcursorhotspoty(), -1);
    EXPECT_FALSE(world.getstereoview());
    EXPECT_EQ(world.getbackgroundcolor(), 0u);
    EXPECT_FALSE(world.getbackgroundcolorchanged());
    EXPECT_EQ(world.getoriginalbackground(), nullptr);
    EXPECT_EQ(world.getpendingbackground(), nullptr);
    EXPECT_EQ(world.getclonemanager(), nullptr);
    EXPECT_EQ(world.getfileversion(), 0);
    EXPECT_EQ(world.getanimationversion(), 0);
    EXPECT_EQ(world.getrawfilebrowseinfo(), nullptr);
    EXPECT_FALSE(world.getbrowsefilter());
    EXPECT_EQ(world.tempfiles().gettemppath(), nullptr);
    EXPECT_EQ(world.getjavastartupclass(), nullptr);
    EXPECT_EQ(world.getuserdata(), nullptr);
    EXPECT_FALSE(world.getprojectsave());
    EXPECT_TRUE(world.isvertexmotionenabled());
    EXPECT_FALSE(world.exportedbyeditor());
    // Called on the class and not on an object: the number does not depend on any world.
    EXPECT_EQ(SWworld::getanimversion(), 4002);
}

TEST(WorldParts, AccessorsStoreWhatTheyAreGiven) {
    SWworld world;
    world.SetDirtyFlag(true);
    world.SetEnableRenderFreeze(true);
    world.setnodevisibilityreset(false);
    world.setautoplay(true);
    world.setprojectsave(true);
    // Vertex motion has separate calls for on and off and starts enabled, so it is switched off
    // first and back on below to see both changes.
    world.disablevertexmotion();
    world.SetCursorHotspot(4, 9);
    int data = 0;
    world.setuserdata(&data);
    EXPECT_TRUE(world.GetDirtyFlag());
    EXPECT_TRUE(world.GetEnableRenderFreeze());
    EXPECT_FALSE(world.getnodevisibilityreset());
    EXPECT_TRUE(world.getautoplay());
    EXPECT_TRUE(world.getprojectsave());
    EXPECT_FALSE(world.isvertexmotionenabled());
    world.enablevertexmotion();
    EXPECT_TRUE(world.isvertexmotionenabled());
    EXPECT_EQ(world.getcursorhotspotx(), 4);
    EXPECT_EQ(world.getcursorhotspoty(), 9);
    EXPECT_EQ(world.getuserdata(), &data);
    void* block = SWworld::allocmem(16);
    ASSERT_NE(block, nullptr);
    // Writes the last of the 16 bytes, so that a block that is too short can be noticed by a
    // memory checker.
    static_cast<uint8_t*>(block)[15] = 1;
    SWworld::freemem(block);
    // Releasing nothing is allowed, so callers need no test of their own.
    SWworld::freemem(nullptr);
}

// On a plain world these operations are empty defaults that a host overrides. The coordinates go
// in by reference and must come back as 7 and 8, and both loaders answer false. The calls without
// an expectation only have to return.
TEST(WorldHostOperations, TheWorldsOwnHostOperationsDoNothingAndItsLoadersRefuse) {
    SWworld world;
    int32_t x = 7, y = 8;
    world.AdjustCursorPos(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_FALSE(world.LoadSubWorld("http://example.org/a.zo", world.getrootnode()));
    EXPECT_FALSE(world.ImportZO("http://example.org/a.zo", "_self"));
    world.SimulationCanStart();
    world.StreamComplete();
    world.SendMessageToHost("hello");
    world.getviewobjcontrol();
    world.releaseviewobjcontrol();
}

TEST(WorldHostOperations, ARecordingHostSeesEveryOperationWithItsArguments) {
    RecordingHostWorld world;
    // Scripts the answer of ImportZO, so that the true below is seen to come from the host and not
    // from the world's own version, which refuses.
    world.import_answer = true;
    // The calls go through the base type, as they do from code that knows only SWworld, so each
    // must reach the host's override by virtual dispatch.
    SWworld& base = world;
    int32_t x = 3, y = 4;
    base.AdjustCursorPos(x, y);
    base.SendMessageToHost("ping");
    EXPECT_TRUE(base.ImportZO("http://example.org/a.zo", "_blank"));
    EXPECT_FALSE(base.LoadSubWorld("b.zo", world.getrootnode()));
    base.NotifyObjectHit(world.getrootnode(), tvx::anim::kMouseLeft);
    {
        // Each guard takes view control when it is built and gives it back when it goes out of
        // scope. Two of them nest to a depth of 2, and the closing brace must bring it to 0.
        SWworld::ViewControl outer(&base);
        SWworld::ViewControl inner(&base);
        EXPECT_EQ(world.depth(), 2);
    }
    EXPECT_EQ(world.depth(), 0);
    // View control is counted by depth and does not appear among the operations, so the list holds
    // just the five calls.
    EXPECT_EQ(world.ops(), (std::vector<std::string>{"AdjustCursorPos", "SendMessageToHost", "ImportZO",
                                                      "LoadSubWorld", "NotifyObjectHit"}));
    // The index is the place in the order of calls: 0 is AdjustCursorPos, 2 is ImportZO and 4 is
    // NotifyObjectHit. Inserting a call above moves these numbers.
    EXPECT_EQ(world.calls()[0].numbers, (std::vector<int64_t>{3, 4}));
    EXPECT_EQ(world.calls()[2].texts, (std::vector<std::string>{"http://example.org/a.zo", "_blank"}));
    EXPECT_EQ(world.calls()[4].numbers, (std::vector<int64_t>{2}));
    EXPECT_EQ(world.calls()[4].objects, (std::vector<const void*>{world.getrootnode()}));
}

TEST(WorldHandles, ASecondWorldContinuesFromTheSharedCounter) {
    SWworld first;
    // The counter may have been used by earlier tests in the same process, so the first handle is
    // taken as the starting point and no fixed value is expected.
    const uint32_t h = first.getsprites()->CreateNewSprite()->GetHandle();
    EXPECT_EQ(first.getsprites()->CreateNewSprite()->GetHandle(), h + 1);
    SWworld second;
    CTvx_SpriteBank* bank = second.getsprites()->CreateNewSprite();
    // Nothing starts the counter again: the second world's handles come after the first's.
    EXPECT_GT(bank->GetHandle(), h + 1);
    // The name is counted per world, unlike the handle: the second world's first sprite bank is
    // again number 1.
    EXPECT_STREQ(bank->GetName(), "Cursor1");
    // Draws directly from the same counter. It gives the next number only because nothing else
    // takes a handle between the two calls.
    EXPECT_EQ(createhandle(), bank->GetHandle() + 1);
}

// A node with a property and a sound with another; a property nobody owns.
class WorldPropertyNames : public ::testing::Test {
protected:
    // Nodes and sounds both hold their properties through SWproperties2, so one helper serves
    // both. add is given the address of the pointer, and the helper returns what p holds after
    // that call.
    static SWproperty2* named(SWproperties2& owner, const char* name) {
        auto* p = new SWproperty2(1);
        p->setname(name);
        owner.add(&p);
        return p;
    }
    SWworld world;
};

TEST_F(WorldPropertyNames, TheOwnerNamesTheProperty) {
    auto* node = new SWnode();
    node->setname("Door");
    // The property is looked up from the world, so the node has to hang in its tree before its
    // name can be found.
    node->add(world.getrootnode());
    SWproperty2* angle = named(*node, "Angle");
    SWproperty2* on_root = named(*world.getrootnode(), "Clock");
    auto* bell = new CTvx_Sound("Bell");
    world.getsounds()->Add(bell);
    SWproperty2* volume = named(*bell, "Volume");
    // Belongs to no node and no sound, so the lookup has no owner to name.
    SWproperty2 stray(1);

    // One text is used for the four calls. A property with an owner replaces it, and one without
    // leaves the previous answer standing, so a caller that reuses a text can't tell a miss from a
    // hit by looking at it.
    tvx::Text text;
    world.getstringfromproperty(angle, &text);
    EXPECT_STREQ(text.get(), "NODE:Door.Angle");
    world.getstringfromproperty(on_root, &text);
    EXPECT_STREQ(text.get(), "NODE:RootNode.Clock");
    world.getstringfromproperty(volume, &text);
    EXPECT_STREQ(text.get(), "SOUND:Bell.Volume");
    world.getstringfromproperty(&stray, &text);
    EXPECT_STREQ(text.get(), "SOUND:Bell.Volume");  // untouched
}

// Uncut, the text would have 5 + 200 + 1 + 100 = 306 characters. The owner's part is written
// first, so what is lost comes off the end of the property's name.
TEST_F(WorldPropertyNames, TheTextIsCutTo255Characters) {
    const std::string node_name(200, 'n');
    const std::string prop_name(100, 'p');
    auto* node = new SWnode();
    node->setname(node_name.c_str());
    node->add(world.getrootnode());
    SWproperty2* p = named(*node, prop_name.c_str());
    tvx::Text text;
    world.getstringfromproperty(p, &text);
    ASSERT_NE(text, nullptr);
    // "NODE:" (5) + 200 + "." (1) = 206 characters, then 49 of the property's 100.
    EXPECT_EQ(std::string(text.get()), "NODE:" + node_name + "." + std::string(49, 'p'));
}

// Two events with sound actions naming "Bell", a sound-completion event naming it, and the sound
// playing.
class WorldSoundRemoval : public ::testing::Test {
protected:
    // Sets up the places that refer to the sound by name: a completion event, two events with
    // actions, and the list of playing sounds. "Gong" is there to show that other targets of the
    // same event stay.
    void SetUp() override {
        bell = new CTvx_Sound("Bell");
        bell->SetFilename("bell.wav");
        world.getsounds()->Add(bell);
        done = world.events().addevent(tvx::interact::kEventSoundCompletion);
        done->addsoundtarget("Bell");
        done->addsoundtarget("Gong");
        SWevent* first = world.events().addevent(tvx::interact::kEventManual);
        play1 = action(first, 7, "Bell");
        play2 = action(first, 7, "Bell");
        SWevent* second = world.events().addevent(tvx::interact::kEventManual);
        // Put ahead of the stop action and given the same text, so that it would be hit first if
        // the removal looked at the text alone and not at the type of action.
        event_action = action(second, 11, "Bell");
        stop = action(second, 8, "Bell");
        ASSERT_TRUE(world.getsounds()->Play(bell));
    }
    SWactionnode* action(SWevent* e, int32_t type, const char* param) {
        return tvxtest::add_text_action(world, e, type, param);
    }

    // Declared before the world, so it is destroyed after it. The world still stops and destroys
    // its players as it goes, and they need the script then.
    ScriptedSoundPlayers script;
    RecordingHostWorld world;
    CTvx_Sound* bell = nullptr;
    SWevent* done = nullptr;
    SWactionnode* play1 = nullptr;
    SWactionnode* play2 = nullptr;
    SWactionnode* event_action = nullptr;
    SWactionnode* stop = nullptr;
};

TEST_F(WorldSoundRemoval, AsynRemoveTakesTheFirstSoundActionPerEventAndQueuesTheRemoval) {
    // Works in two stages. The names and the playing list are dealt with at once, while the sound
    // itself waits in the remove queue for the next run.
    world.soundruntime().asynremove(bell);
    EXPECT_EQ(tvxtest::sound_target_names(done), (std::vector<std::string>{"Gong"}));
    EXPECT_TRUE(tvxtest::text_parameters(play1).empty());
    // Only one action per event loses its name, so the second play action of the first event still
    // says "Bell". In the second event the type 11 action is passed over and the stop action
    // behind it is emptied.
    EXPECT_EQ(tvxtest::text_parameters(play2), (std::vector<std::string>{"Bell"}));
    EXPECT_EQ(tvxtest::text_parameters(event_action), (std::vector<std::string>{"Bell"}));
    EXPECT_TRUE(tvxtest::text_parameters(stop).empty());
    // The sound has left the playing list already, but its player is stopped only when the queues
    // run, as the log below shows.
    EXPECT_EQ(world.getsounds()->GetFirstPlaying(), nullptr);
    auto* entry = static_cast<asyn_i_node*>(world.soundruntime().getremovequeue()->getfirst());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->sound, bell);
    EXPECT_EQ(world.getsounds()->GetFirst(), bell);  // removed by the next step, not now

    // Queues a play for a sound that is about to go, to show that the run does not start it.
    world.soundruntime().asynplaysound(bell);
    // Drops the entries from the set-up, so that the log compared below holds only what the queue
    // run does.
    script.clear_log();
    world.soundruntime().runsoundqueues();
    EXPECT_EQ(world.getsounds()->GetFirst(), nullptr);
    // The play cut from the list still ended, and the play queued behind the removal went with
    // the sound.
    EXPECT_EQ(script.actions(), (std::vector<std::string>{"stop bell.wav", "destroy bell.wav"}));
    EXPECT_EQ(world.soundruntime().getplayqueue()->getfirst(), nullptr);
    // View control must be balanced again after the run.
    EXPECT_EQ(world.depth(), 0);
}

// Sounds a.wav, b.wav (which cannot get a player yet) and c.wav.
class WorldSoundQueueDrain : public ::testing::Test {
protected:
    // The order of the names fixes the indices that the tests use. 3 is m.mid, the sound that is
    // played and stopped in one run.
    void SetUp() override {
        for (const char* f : {"a.wav", "b.wav", "c.wav", "m.mid"}) {
            auto* s = new CTvx_Sound(f);
            s->SetFilename(f);
            world.getsounds()->Add(s);
            sounds.push_back(s);
        }
        // An initialisation of b.wav makes a player, finds it not ready and destroys it again, and
        // the sound stays uninitialised.
        script.set_ready("b.wav", false);
    }

    // Must stay above the world, because the sounds' players use it until the world has been
    // destroyed.
    ScriptedSoundPlayers script;
    RecordingHostWorld world;
    std::vector<CTvx_Sound*> sounds;
};

TEST_F(WorldSoundQueueDrain, ASoundThatIsNotReadyHoldsUpTheInitialisationQueue) {
    // Queues a, b and c. The first run finishes a and stops at b, so c is not even tried. The
    // second starts again at b, and a is not made twice because it has left the queue. Once b is
    // ready, one run finishes both b and c.
    for (int i : {0, 1, 2}) world.soundruntime().asyninit(sounds[i]);
    world.soundruntime().runsoundqueues();
    EXPECT_TRUE(sounds[0]->IsInitialised());
    EXPECT_FALSE(sounds[1]->IsInitialised());
    EXPECT_FALSE(sounds[2]->IsInitialised());
    world.soundruntime().runsoundqueues();  // tried again first; still blocks
    // b.wav is made and destroyed once in each run, and c.wav is missing from the log, which shows
    // that nothing behind the blocked sound was touched.
    EXPECT_EQ(script.actions(), (std::vector<std::string>{"make a.wav", "make b.wav", "destroy b.wav", "make b.wav",
                                                           "destroy b.wav"}));
    script.set_ready("b.wav", true);  // readiness may come later
    world.soundruntime().runsoundqueues();
    EXPECT_TRUE(sounds[1]->IsInitialised());
    EXPECT_TRUE(sounds[2]->IsInitialised());
    EXPECT_EQ(world.soundruntime().getinitqueue()->getfirst(), nullptr);
}

// The first play of a sound also makes its player, so no asyninit is needed. The second play of
// a.wav stops it and starts it again. m.mid is started and then stopped by the stop queue, and the
// run ends by stepping a.wav, the one sound still playing.
TEST_F(WorldSoundQueueDrain, PlaysRunInQueueOrderAndStopsAfterThem) {
    world.soundruntime().asynplaysound(sounds[0]);
    world.soundruntime().asynplaysound(sounds[0]);
    world.soundruntime().asynplaysound(sounds[3]);
    world.soundruntime().asynstopsound(sounds[3]);
    world.soundruntime().runsoundqueues();
    EXPECT_EQ(script.log(), (std::vector<std::string>{"make a.wav", "play a.wav 0 1000", "stop a.wav",
                                                       "play a.wav 0 1000", "make m.mid", "play m.mid 0 1000",
                                                       "stop m.mid", "step a.wav"}));
    EXPECT_TRUE(sounds[0]->IsPlaying());
    EXPECT_FALSE(sounds[3]->IsPlaying());
    EXPECT_EQ(world.soundruntime().getplayqueue()->getfirst(), nullptr);
    EXPECT_EQ(world.soundruntime().getstopqueue()->getfirst(), nullptr);
}

// The queues hold plain pointers to the sounds, so entries left behind would point at an object
// that is gone. The play queue goes from c, a to just a, which shows that entries of other sounds
// survive.
TEST_F(WorldSoundQueueDrain, DestroyingASoundDropsItsQueuedOperations) {
    world.soundruntime().asyninit(sounds[2]);
    world.soundruntime().asynplaysound(sounds[2]);
    world.soundruntime().asynstopsound(sounds[2]);
    world.soundruntime().asynplaysound(sounds[0]);
    world.getsounds()->Remove(sounds[2]);
    EXPECT_EQ(world.soundruntime().getinitqueue()->getfirst(), nullptr);
    EXPECT_EQ(world.soundruntime().getstopqueue()->getfirst(), nullptr);
    ASSERT_NE(world.soundruntime().getplayqueue()->getfirst(), nullptr);
    EXPECT_EQ(static_cast<asyn_i_node*>(world.soundruntime().getplayqueue()->getfirst())->sound, sounds[0]);
    EXPECT_EQ(world.soundruntime().getplayqueue()->getnumelements(), 1);
}

TEST(WorldTeardown, AWorldWithSoundsAndPlaysGoesCleanly) {
    // Lives outside the inner block, so that the log can be read after the world has been
    // destroyed.
    ScriptedSoundPlayers script;
    {
        RecordingHostWorld world;
        auto* s = new CTvx_Sound("Bell");
        s->SetFilename("bell.wav");
        world.getsounds()->Add(s);
        ASSERT_TRUE(world.getsounds()->Play(s));
        // Stays queued, because the queues never run in this test. The log has a single play, so
        // tearing the world down does not carry out what is waiting.
        world.soundruntime().asynplaysound(s);
        // The window, the sprite and the class without an image only fill further lists, so that
        // the world has more than sounds to release.
        world.windows().newwindow(nullptr, false, 0);
        world.getsprites()->CreateNewSprite();
        world.getjavaclasses()->add(new SWjavaclassnode("A", "A.class", std::unique_ptr<uint8_t[]>(), 0));
    }
    EXPECT_EQ(script.actions(), (std::vector<std::string>{"make bell.wav", "play bell.wav 0 1000", "stop bell.wav",
                                                           "destroy bell.wav"}));
}

}  // namespace
