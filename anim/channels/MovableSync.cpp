// The movable node's legacy controller on demand, and the Java-driven moves on its own XYZ
// channels.
#include "anim/channels/MovableSync.h"

#include "anim/AnimHost.h"
#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionOldFashion.h"
#include "anim/channels/MotionXYZ.h"
#include "anim/generators/ValueGenerator.h"
#include "interact/events/RunningSequence.h"
#include "nodes/Movable.h"

#include <cmath>

namespace {

// One whole turn, as the Java bridge's angles are reduced by it.
constexpr double kTurn = double(6.2831855f);

// Angles beyond a whole turn either way lose their whole turns; angles within keep them.
float reduce_turns(float a) {
    const double d = a;
    // The comparison is strict, so exactly one turn stays a full spin instead of becoming 0. An
    // angle of 7.0 becomes about 0.717, and -7.0 about -0.717, since truncation keeps the
    // direction.
    if (d > kTurn || d < -kTurn) return float(d - std::trunc(d / kTurn) * kTurn);
    return a;
}

// Channels live in no list but the running one, and leaving it clears their links.
bool in_running_list(const CTvx_MotionChannels* list, const CTvx_MotionChannel* c) {
    // A channel alone in the list has no neighbours, so it is recognised only by being the first.
    return c->next || c->previous || list->GetFirstMotion() == c;
}

// Sets the channel's three static amounts over the duration and starts it on the node.
void start_xyz(SWmovable* node, SWanimhost* world, CTvx_MotionXYZ* c, const float amounts[3], uint32_t ms, bool loop) {
    c->SetLoop(loop);
    // Set on the generators themselves; the channel's GetDuration takes the longest of them and so
    // follows.
    for (int16_t axis = 0; axis < CTvx_MotionXYZ::kSlots; ++axis)
        if (CTvx_ValueGenerator* g = c->GetValue(axis)) g->SetDuration(float(ms));
    for (int16_t axis = 0; axis < CTvx_MotionXYZ::kSlots; ++axis) {
        CTvx_ValueGenerator* g = c->GetValue(axis);
        // The type test is what makes the downcast valid; a generator of another kind keeps its
        // own curve and gets only the duration.
        if (g && g->GetType() == tvx::anim::kGeneratorStatic) static_cast<CTvx_StaticValue*>(g)->SetAmount(amounts[axis]);
    }
    // A repeated move finds the entry of the earlier one, so the channel is not attached to the
    // node twice.
    SWcontrollernode* entry = node->getcontroller(c);
    if (!entry) entry = node->addcontroller(c);
    c->InitFrameData(node, entry);
    CTvx_MotionChannels* list = world ? world->getmotionchannels() : nullptr;
    // A channel still running from an earlier move is already linked, and adding it again would
    // disturb its links.
    if (list && !in_running_list(list, c)) list->add(c);
    c->Play();
}

}  // namespace

CTvx_MotionOldFashion* tvx::anim::getoldfashioncontroller(SWmovable* node, SWanimhost* world, bool create) {
    for (SWcontrollernode* e = node->getfirstcontroller(); e; e = e->getnext()) {
        CTvx_MotionChannel* c = tvx::anim::motion_channel(e->getchannel());
        // The type test justifies the cast. An existing controller is returned even without a
        // world, which only creation needs.
        if (c && c->GetType() == tvx::anim::kChannelLegacy) return static_cast<CTvx_MotionOldFashion*>(c);
    }
    CTvx_MotionChannels* list = world ? world->getmotionchannels() : nullptr;
    // Checked before the allocation, so no channel is made that no running list would hold.
    if (!create || !list) return nullptr;
    auto* c = new CTvx_MotionOldFashion(node);
    node->addcontroller(c);
    list->add(c);
    c->Play();
    return c;
}

void tvx::anim::sync_translate(SWmovable* node, SWanimhost* world, const CTvx_Vector& v, uint32_t ms, bool loop,
                               SWevent* done) {
    CTvx_MotionXYZ* c = tvx::anim::xyz_channel(node->gettranslationchannel());
    if (!c) return;
    // The same channel serves each move, so a call during a running one starts it over with the
    // new vector, duration and event.
    c->HardReset();
    c->SetCompletionEvent(done);
    const float amounts[3] = {v.x, v.y, v.z};
    start_xyz(node, world, c, amounts, ms, loop);
}

void tvx::anim::sync_rotate(SWmovable* node, SWanimhost* world, const CTvx_Vector& angles, uint32_t ms, bool loop,
                            SWevent* done) {
    CTvx_MotionXYZ* c = tvx::anim::xyz_channel(node->getrotationchannel());
    if (!c) return;
    c->HardReset();
    c->SetCompletionEvent(done);
    const float amounts[3] = {reduce_turns(angles.x), reduce_turns(angles.y), reduce_turns(angles.z)};
    start_xyz(node, world, c, amounts, ms, loop);
}

void tvx::anim::sync_stoprotation(SWmovable* node) {
    CTvx_MotionXYZ* c = tvx::anim::xyz_channel(node->getrotationchannel());
    if (!c) return;
    c->Stop();
    // Dooming leaves the cleanup to composecontrollers, which releases a waiting sequence and
    // detaches the channel. The node's own pointer stays set until dropsyncchannels.
    c->Doom();
}

void tvx::anim::sync_stoptranslation(SWmovable* node) {
    CTvx_MotionXYZ* c = tvx::anim::xyz_channel(node->gettranslationchannel());
    if (!c) return;
    c->Stop();
    c->Doom();
}

void tvx::anim::dropsyncchannels(SWmovable* node, const CTvx_MotionChannels* running) {
    for (CTvx_MotionXYZ* c : {tvx::anim::xyz_channel(node->getrotationchannel()),
                              tvx::anim::xyz_channel(node->gettranslationchannel())})
        if (c && !(running && in_running_list(running, c))) delete c;
    node->setrotationchannel(nullptr);
    node->settranslationchannel(nullptr);
}

bool tvx::anim::composecontrollers(SWmovable* node) {
    bool moved = false;
    for (SWcontrollernode* e = node->getfirstcontroller(); e;) {
        // Taken before the entry can be removed below, after which it must not be read.
        SWcontrollernode* next = e->getnext();
        if (CTvx_MotionChannel* c = motion_channel(e->getchannel())) {
            if (c->IsPlaying()) {
                if (c->HasMoved()) moved = true;
                c->ComposeWithCurrentTransform(node);
            }
            // Tested apart from playing, so a channel that is still playing when doomed adds its
            // move before it is retired.
            if (c->IsDoomed()) {
                if (SWrunningsequence* s = c->GetRunningSequence()) {
                    s->UnBlock();
                    // Cleared so that a doomed channel that stays attached does not unblock the
                    // sequence again on the next frame.
                    c->SetRunningSequence(nullptr);
                }
                if (c->GetRemoveWhenDone()) node->removecontroller(e);
            }
        }
        e = next;
    }
    return moved;
}
