// What the event engine asks of the running world: the clicked node's name, motion and sound
// completions, and the running of one action node's procedure with the argument its kind takes
// (the node, or the channel it runs, shared or cloned for each call).
#include "world/core/World.h"

#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionKinds.h"
#include "anim/channels/MotionOrientationTrackTarget.h"
#include "interact/Action.h"
#include "interact/ActionKinds.h"
#include "interact/ActionNodes.h"
#include "media/Sound.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"

using namespace tvx::interact;

namespace {

// Action kinds by what their procedure receives as its argument.
bool legacy_motion_kind(int32_t t) {
    return t == kActionUnlistedPlay || t == kActionOldAnimationPlay || t == kActionOldTranslation ||
           t == kActionOldRotation || t == kActionOldStopTranslation || t == kActionOldStopRotation ||
           t == kActionOldAnimationJumpTo;
}

bool node_argument_kind(int32_t t) {
    switch (t) {
        case kActionOldBindArcball: case kActionPlaySound: case kActionSetBackground: case kActionHideObject:
        case kActionUnhideObject: case kActionConditionalTest: case kActionStopSequenceActions:
        case kActionUnlistedMorph: case kActionReset: case kActionStereoscopicFeatures: case kActionSendMessageToHost:
        case kActionStopChannel: case kActionStartParticleEmission: case kActionStopParticleEmission:
        case kActionLoadWorld: case kActionUnloadWorld: case kActionHideUnhideWorld: case kActionUnlistedAlterEgo:
        case kActionToggleHotspotAlterEgo: return true;
        default: return false;
    }
}

// Kinds whose parameter is a byte, a bank handle or an expression entry: a clicked node's name
// or a key cannot stand in for it, and read as one it would be read past its end or followed.
bool binary_parameter_kind(int32_t t) {
    return t == kActionBilinearFilter || t == kActionExecuteExpression || t == kActionSetMousePointer;
}

// Channel types that run as the action's own channel rather than as a clone.
bool shared_channel_type(uint8_t t) {
    switch (t) {
        case 1: case 4: case 5: case 6: case 7: case 8: case 10: case 13: case 14: return true;
        default: return false;
    }
}

}  // namespace

const char* SWworld::geteventhitname() const { return eventhit_ ? eventhit_->getname() : nullptr; }

bool SWworld::takemotioncompletion(const char* name) {
    SWnode* node = getrootnode() ? getrootnode()->findbyname(name) : nullptr;
    if (!node || !(node->gettype() & tvx::world::kNodeMovable)) return false;
    auto* movable = static_cast<SWmovable*>(node);
    if (movable->getcompletion() <= 0) return false;
    movable->setcompletion(movable->getcompletion() - 1);
    return true;
}

bool SWworld::soundcompleted(const char* name) {
    // A world whose sounds were released has none to complete.
    CTvx_Sounds* sounds = getsounds();
    CTvx_Sound* s = sounds ? sounds->FindByName(name) : nullptr;
    return s && s->GetCompletion();
}

void SWworld::releasesequence(SWrunningsequence* sequence) {
    if (CTvx_MotionChannels* channels = getmotionchannels())
        for (CTvx_MotionChannel* c = channels->GetFirstMotion(); c; c = channels->GetNextMotion(c))
            if (c->GetRunningSequence() == sequence) c->SetRunningSequence(nullptr);
}

void SWworld::runaction(SWevent* event, SWactionnode* node, tvx::interact::ObjectRef object) {
    SWaction* kind = node->kind;
    if (!kind) return;
    const int32_t type = kind->gettype();
    auto* sequence = static_cast<SWrunningsequence*>(node->sequence);

    // The argument, and for the cloned channel kinds the template each call copies.
    void* argument = nullptr;
    CTvx_MotionChannel* cloned_from = nullptr;
    if (legacy_motion_kind(type)) {
        node->legacysequence = node->sequence;
        argument = node;
    } else if (node_argument_kind(type)) {
        argument = node;
    } else if (is_channel_kind(type)) {
        auto* t = dynamic_cast<SWtransformactionnode*>(node);
        CTvx_MotionChannel* channel = t ? t->GetController() : nullptr;
        if (channel && channel->GetType() != 0) {
            // A look-at finds its target by name at every run: the node may have come or gone.
            if (auto* look = channel->GetType() == tvx::anim::kChannelLookAt
                                 ? dynamic_cast<CTvx_MotionOrientationTrackTarget*>(channel)
                                 : nullptr;
                look && getrootnode() && look->GetTargetName()) {
                SWnode* target = getrootnode()->findbyname(look->GetTargetName());
                look->SetTargetNode(target && (target->gettype() & tvx::world::kNodeMovable) ? static_cast<SWmovable*>(target) : nullptr);
            }
            if (shared_channel_type(channel->GetType())) {
                channel->SetRunningSequence(sequence);
                argument = channel;
            } else {
                cloned_from = channel;
            }
        }
    }

    SWaction::Procedure procedure = kind->getproc();
    if (!procedure) return;
    // One clone per call, so that each node an action names gets a channel of its own; a clone
    // the procedure attached to nothing would run unseen until the simulation stops.
    auto call = [&](void* parameter, void* arg) {
        CTvx_MotionChannel* clone = nullptr;
        if (cloned_from) {
            clone = cloned_from->Clone();
            if (clone) {
                clone->SetActionClone(true);
                clone->SetRunningSequence(sequence);
                getmotionchannels()->add(clone);
                clone->Play();
            }
            arg = clone;
        }
        procedure(event, this, parameter, arg);
        if (clone && !*weak_link_head(clone)) getmotionchannels()->remove(clone);
    };
    if (type == kActionLoadUrl) {
        SWactionparameter_node* first = node->getfirstparameter();
        auto* second = first ? static_cast<SWactionparameter_node*>(first->next) : nullptr;
        procedure(event, this, first ? first->getcontent() : nullptr, second ? second->getcontent() : nullptr);
    } else if (node->applytohit) {
        call(binary_parameter_kind(type) ? nullptr : object.pointer, argument);
    } else if (!node->parameters.getfirst()) {
        call(nullptr, argument);
    } else {
        for (SWlistnode* n = node->parameters.getfirst(); n; n = n->next) {
            call(static_cast<SWactionparameter_node*>(n)->getcontent(), argument);
            if (event && isretired(event)) return;
        }
    }
}
