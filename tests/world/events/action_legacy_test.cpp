// The legacy motion procedures of the action catalogue run through the event engine: the node's
// legacy controller takes the play, seek, translation and rotation actions, blocks the sequence
// that waits for each, finishes the sequence of an action it replaces and resumes the sequence of
// an action that stops.
#include "nodes/Motion.h"
#include "anim/channels/MotionOldFashion.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "interact/events/RunningSequence.h"
#include "support/interact/ActionRig.h"
#include "nodes/Movable.h"
#include "anim/channels/MovableSync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tvx::interact::kEventManual;
using tvxtest::ActionRig;

// The numbers that rig.action() takes as the kind of an action. kSequence is the parent step that
// in_sequence() hangs its waiting action and its marker on.
constexpr int32_t kPlay = 2, kStopPlay = 3, kTranslate = 26, kRotate = 27, kStopTranslate = 28, kStopRotate = 29,
                  kSeek = 32, kSequence = 30;

// Each test builds events with in_sequence() or alone(), starts them with fire(), and reads the
// result in three places: the node's legacy controller, the list of running sequences with their
// block counts, and the markers collected in rig.messages().
class LegacyAction : public ::testing::Test {
protected:
    // A manual event named `event` whose sequence waits behind one legacy action of the kind on
    // the node `name`, then tells the test with the marker `after`.
    template <class Node>
    Node* in_sequence(const char* event, int32_t kind, const char* name, const char* after) {
        SWevent* e = rig.event(kEventManual, event);
        SWactionnode* seq = rig.action(e, kSequence);
        auto* action = rig.action<Node>(e, kind, {name});
        // The action and the marker both join the sequence by its id. The marker is added second,
        // so it is the step that runs once the action lets the sequence go on.
        action->sequenceparent = seq->id;
        action->wait = true;
        rig.marker(e, after)->sequenceparent = seq->id;
        return action;
    }
    // A manual event with one legacy action of the kind, outside any sequence.
    template <class Node = SWactionnode>
    Node* alone(const char* event, int32_t kind, const char* name) {
        return rig.action<Node>(rig.event(kEventManual, event), kind, {name});
    }
    // Signals the event and runs one frame, in which its actions are executed. The event must
    // exist already, because the result of getevent() is used directly.
    void fire(const char* event) {
        rig.world.getevent(event)->setsignal(nullptr);
        rig.frame();
    }
    // A motion of `keys` keys, one per frame.
    static SWmotion* motion(SWmovable* node, int32_t keys) {
        // Key k lies at time k with x = k, so motion(node, 4) has the keys 0 to 3.
        auto* m = new SWmotion();
        for (int32_t k = 0; k < keys; ++k) {
            CTvx_Matrix key;
            key.settranslation(CTvx_Vector(float(k), 0.0f, 0.0f));
            m->addkey(uint32_t(k), &key, true);
        }
        // The motion is added even when `keys` is 0. That gives a node which has a motion but no
        // key to play.
        node->addmotion(m);
        return m;
    }
    // Looks the controller up without making one: with the last argument false, a node that has
    // none yields null. Tests rely on this to see whether an action made the controller.
    static CTvx_MotionOldFashion* legacy(SWmovable* node) { return tvx::anim::getoldfashioncontroller(node, nullptr, false); }
    std::vector<SWrunningsequence*> running() const {
        std::vector<SWrunningsequence*> out;
        // The result is a snapshot of pointers, so tests call running() again after each step that
        // may end a sequence.
        for (SWlistnode* n = rig.world.getfirstsequence(); n; n = n->next) out.push_back(static_cast<SWrunningsequence*>(n));
        return out;
    }

    ActionRig rig;
};

TEST_F(LegacyAction, PlayBlocksItsSequenceUntilTheStopAction) {
    SWmovable* node = rig.movable("walker");
    motion(node, 4);
    auto* play = in_sequence<SWplayactionnode>("go", kPlay, "walker", "after");
    alone("stop", kStopPlay, "walker");
    fire("go");
    // Asserted first because the next lines call through the pointer.
    ASSERT_NE(legacy(node), nullptr);
    EXPECT_EQ(legacy(node)->GetPlayAction(), play);
    ASSERT_EQ(running().size(), 1u);
    EXPECT_EQ(running()[0]->GetBlockCount(), 1);
    // One more frame must not release the marker: the controller still holds the play and the
    // block count stays at 1.
    rig.frame();
    EXPECT_TRUE(rig.messages().empty());
    // The stop clears the controller's play action and resumes the sequence, and the marker
    // already arrives in this same frame.
    fire("stop");
    EXPECT_EQ(legacy(node)->GetPlayAction(), nullptr);
    EXPECT_EQ(rig.messages(), (std::vector<std::string>{"after"}));
}

TEST_F(LegacyAction, PlayResolvesItsRangeAndWritesItBack) {
    struct Case {
        const char* label;
        bool fromcurrent;
        int32_t start, end;
        uint32_t current;  // the node's current key before the play
        int32_t first_key;  // of sub-motion 5
        int32_t expect_start, expect_end;
    };
    // Five keys; "to the end" is one past the last key; "continue" counts from the sub-motion.
    const Case cases[] = {
        {"explicit", false, 1, 3, 0, 0, 1, 3},
        {"to the end", false, 2, -1, 0, 0, 2, 5},
        {"continue", true, 0, 4, 3, 0, 3, 4},
        {"continue in a sub-motion", true, 0, -7, 3, 2, 1, 5},
    };
    // Worked cases: start 2 with end -1 gives 2 to 5, since the last of five keys is 4 and the end
    // is one past it. Continuing from current key 3 with first key 0 starts at 3. With first key 2
    // it starts at 3 - 2 = 1, while the end -7 still becomes 5, so the first key shifts the start
    // but not the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh rig for each case, because the run overwrites the action's range and the
        // controller keeps its current key.
        ActionRig r;
        SWmovable* node = r.movable("n");
        SWmotion* m = motion(node, 5);
        m->addsubmotion(5)->setfirstkey(c.first_key);
        auto* play = r.action<SWplayactionnode>(r.event(kEventManual, "go"), kPlay, {"n"});
        play->fromcurrent = c.fromcurrent;
        play->startframe = c.start;
        play->endframe = c.end;
        play->submotion = 5;
        // The true asks for the controller to be made now, before the action runs, so that there
        // is a current key to continue from.
        tvx::anim::getoldfashioncontroller(node, &r.world.animruntime(), true)->SetCurrentPlayKey(c.current);
        r.world.getevent("go")->setsignal(nullptr);
        r.frame();
        EXPECT_EQ(play->startframe, c.expect_start);
        EXPECT_EQ(play->endframe, c.expect_end);
    }
}

TEST_F(LegacyAction, PlayOverASubtreeBlocksOncePerNodeThatHasKeys) {
    SWmovable* group = rig.movable("group");
    SWmovable* a = rig.movable("a", group);
    SWmovable* b = rig.movable("b", group);
    SWmovable* still = rig.movable("still", group);
    motion(a, 3);
    motion(b, 2);
    motion(still, 0);  // a motion without keys plays nothing
    auto* play = in_sequence<SWplayactionnode>("go", kPlay, "group", "after");
    play->subtree = true;
    fire("go");
    ASSERT_EQ(running().size(), 1u);
    // Nodes a and b add one block each. The node `still` has a motion without keys and the group
    // has no motion, so the count is 2 although the action passes over four nodes.
    EXPECT_EQ(running()[0]->GetBlockCount(), 2);
    EXPECT_EQ(legacy(a)->GetPlayAction(), play);
    EXPECT_EQ(legacy(b)->GetPlayAction(), play);
    // These calls go through the pointer, so `still` and the group need a controller too, although
    // neither plays anything.
    EXPECT_EQ(legacy(still)->GetPlayAction(), nullptr);
    EXPECT_EQ(legacy(group)->GetPlayAction(), nullptr);
    // Without the subtree flag only the named node is asked.
    auto* single = in_sequence<SWplayactionnode>("one", kPlay, "group", "one after");
    single->subtree = false;
    // Reading the messages also clears them, so the check below sees just what the second event
    // sends.
    rig.messages();
    fire("one");
    EXPECT_EQ(rig.messages(), (std::vector<std::string>{"one after"})) << "the group has no keys";
    // The second action did not reach the children: a still holds the play of the first event.
    EXPECT_EQ(legacy(a)->GetPlayAction(), play);
}

TEST_F(LegacyAction, ANodeWithNothingToPlayLetsTheSequenceGoOn) {
    rig.movable("empty");
    in_sequence<SWplayactionnode>("go", kPlay, "empty", "after");
    fire("go");
    // The second frame leaves time for the marker to run and for the finished sequence to drop out
    // of the running list.
    rig.frame();
    EXPECT_EQ(rig.messages(), (std::vector<std::string>{"after"}));
    EXPECT_TRUE(running().empty());
}

TEST_F(LegacyAction, ASecondActionOfAKindFinishesTheFirstOnesSequence) {
    SWmovable* node = rig.movable("mover");
    auto* first = in_sequence<SWtranslateactionnode>("first", kTranslate, "mover", "first after");
    auto* second = in_sequence<SWtranslateactionnode>("second", kTranslate, "mover", "second after");
    fire("first");
    SWrunningsequence* s1 = running().at(0);
    EXPECT_EQ(legacy(node)->GetTranslateAction(), first);
    // Only the events are executed here, not a whole frame, so the checks below see the state
    // right after the replacement.
    rig.world.getevent("second")->setsignal(nullptr);
    rig.world.events().executeevents();
    // The first sequence ended for good without running its marker; the second waits.
    EXPECT_EQ(running().size(), 1u);
    // The old pointer is compared by address and not read, since its sequence has ended.
    EXPECT_NE(running().at(0), s1);
    EXPECT_EQ(running().at(0)->GetBlockCount(), 1);
    EXPECT_EQ(legacy(node)->GetTranslateAction(), second);
    // Further frames show that neither marker comes late: the first sequence is gone and the
    // second still waits for its translation.
    rig.frame(3);
    EXPECT_TRUE(rig.messages().empty());
}

TEST_F(LegacyAction, APlayAndASeekExcludeEachOther) {
    SWmovable* node = rig.movable("n");
    motion(node, 4);
    auto* play = in_sequence<SWplayactionnode>("play", kPlay, "n", "play after");
    auto* seek = in_sequence<SWseekactionnode>("seek", kSeek, "n", "seek after");
    fire("play");
    // The seek takes the place of the play in the controller and finishes the play's sequence, so
    // one sequence is left. The size alone cannot tell which, hence the check of the owning event.
    fire("seek");
    EXPECT_EQ(legacy(node)->GetPlayAction(), nullptr);
    EXPECT_EQ(legacy(node)->GetSeekAction(), seek);
    ASSERT_EQ(running().size(), 1u);
    EXPECT_EQ(running()[0]->GetNode()->getowner(), rig.world.getevent("seek"));
    // The same replacement the other way round: the new play removes the seek and finishes its
    // sequence.
    fire("play");
    EXPECT_EQ(legacy(node)->GetPlayAction(), play);
    EXPECT_EQ(legacy(node)->GetSeekAction(), nullptr);
    ASSERT_EQ(running().size(), 1u);
    EXPECT_EQ(running()[0]->GetNode()->getowner(), rig.world.getevent("play"));
    // No marker may have run at all, because a replaced sequence is finished rather than resumed
    // and the last play is still waiting.
    EXPECT_TRUE(rig.messages().empty());
}

TEST_F(LegacyAction, StopTranslationAndRotationEndWhatWaitsBehindThatNodesActions) {
    struct Case {
        const char* label;
        int32_t start, stop;
    };
    for (const Case& c : {Case{"translation", kTranslate, kStopTranslate}, Case{"rotation", kRotate, kStopRotate}}) {
        SCOPED_TRACE(c.label);
        ActionRig r;
        SWmovable* node = r.movable("n");
        r.movable("other");
        // Two sequences wait behind the kind: one on this node, one on another.
        for (const char* name : {"n", "other"}) {
            SWevent* e = r.event(kEventManual, name);
            SWactionnode* seq = r.action(e, kSequence);
            SWactionnode* move = r.action(e, c.start, {name});
            move->sequenceparent = seq->id;
            move->wait = true;
            r.marker(e, name)->sequenceparent = seq->id;
            e->setsignal(nullptr);
        }
        r.action(r.event(kEventManual, "stop"), c.stop, {"n"});
        // This frame starts both sequences and leaves each waiting at its move. The stop is
        // signalled after it, so there is something to end.
        r.frame();
        r.world.getevent("stop")->setsignal(nullptr);
        r.frame();
        CTvx_MotionOldFashion* ctl = tvx::anim::getoldfashioncontroller(node, nullptr, false);
        ASSERT_NE(ctl, nullptr);
        EXPECT_EQ(ctl->GetTranslateAction(), nullptr);
        EXPECT_EQ(ctl->GetRotateAction(), nullptr);
        // Finished, not resumed: the marker of that sequence never runs; the other node's waits.
        std::vector<std::string> waiting;
        for (SWlistnode* n = r.world.getfirstsequence(); n; n = n->next) {
            // Each move has its node's name as first parameter, so the text of the step where a
            // sequence stands tells which of the two is left.
            SWactionnode* step = static_cast<SWrunningsequence*>(n)->GetCurrent();
            waiting.push_back(static_cast<const char*>(step->getfirstparameter()->getcontent(tvx::interact::kParamText)));
        }
        EXPECT_EQ(waiting, (std::vector<std::string>{"other"}));
        EXPECT_TRUE(r.messages().empty());
    }
}

TEST_F(LegacyAction, StopTranslationMakesTheControllerWhenMissing) {
    SWmovable* node = rig.movable("n");
    alone("stop", kStopTranslate, "n");
    // No other action was run on the node before, so the stop itself has to make the controller.
    fire("stop");
    EXPECT_NE(legacy(node), nullptr);
}

TEST_F(LegacyAction, UnknownNamesAndOtherNodesDoNothing) {
    // rig.node() gives a node that is not a movable, so its name is found but the legacy actions
    // have nothing to drive.
    rig.node("plain");
    for (int32_t kind : {kPlay, kSeek, kTranslate, kRotate, kStopTranslate, kStopRotate, kStopPlay}) {
        SCOPED_TRACE(kind);
        // The kind is part of the event name, so that fire() finds the event just made and not one
        // from an earlier pass.
        alone(("missing" + std::to_string(kind)).c_str(), kind, "missing");
        fire(("missing" + std::to_string(kind)).c_str());
        alone(("plain" + std::to_string(kind)).c_str(), kind, "plain");
        fire(("plain" + std::to_string(kind)).c_str());
    }
    EXPECT_TRUE(running().empty());
    EXPECT_EQ(rig.world.getmotionchannels()->GetFirstMotion(), nullptr) << "no controller made";
}

TEST_F(LegacyAction, AControllerForgetsAnActionNodeThatIsDestroyed) {
    SWmovable* node = rig.movable("n");
    motion(node, 3);
    auto* play = alone<SWplayactionnode>("go", kPlay, "n");
    fire("go");
    ASSERT_EQ(legacy(node)->GetPlayAction(), play);
    // Removing the event destroys its action node while the controller still holds it as its play
    // action.
    rig.world.events().removeevent(rig.world.getevent("go"));
    rig.frame();
    EXPECT_EQ(legacy(node)->GetPlayAction(), nullptr);
    // The controller is stepped twice after the action node is gone, so a pointer left in it would
    // be used here.
    legacy(node)->SetTime(10.0f);
    legacy(node)->SetTime(20.0f);
}

}  // namespace
