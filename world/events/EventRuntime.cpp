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
#include "world/events/ChannelKinds.h"

using namespace tvx::interact;

namespace {

// Kinds whose parameter is a byte, a bank handle or an expression entry: a clicked node's name
// or a key cannot stand in for it, and read as one it would be read past its end or followed.
bool binary_parameter(const ActionKindRow* row) {
    return row && (row->parameters == ActionParameters::kByte || row->parameters == ActionParameters::kExpressions ||
                   row->parameters == ActionParameters::kCursorBank);
}

}  // namespace

const char* SWworld::geteventhitname() const { return eventhit_ ? eventhit_->getname() : nullptr; }

bool SWworld::takemotioncompletion(const char* name) {
    SWnode* node = getrootnode() ? getrootnode()->findbyname(name) : nullptr;
    if (!node || !(node->gettype() & tvx::nodes::kNodeMovable)) return false;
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
    const ActionKindRow* row = action_kind(kind->gettype());
    const ActionArgument form = row ? row->argument : ActionArgument::kNothing;
    auto* sequence = static_cast<SWrunningsequence*>(node->sequence);

    // The argument, and for the cloned channel kinds the template each call copies.
    void* argument = nullptr;
    CTvx_MotionChannel* cloned_from = nullptr;
    if (form == ActionArgument::kLegacyNode) {
        node->legacysequence = node->sequence;
        argument = node;
    } else if (form == ActionArgument::kNode) {
        argument = node;
    } else if (form == ActionArgument::kChannel) {
        auto* t = dynamic_cast<SWtransformactionnode*>(node);
        CTvx_MotionChannel* channel = t ? t->GetController() : nullptr;
        if (channel && channel->GetType() != 0) {
            // A look-at finds its target by name at every run: the node may have come or gone.
            if (auto* look = channel->GetType() == tvx::anim::kChannelLookAt
                                 ? dynamic_cast<CTvx_MotionOrientationTrackTarget*>(channel)
                                 : nullptr;
                look && getrootnode() && look->GetTargetName()) {
                SWnode* target = getrootnode()->findbyname(look->GetTargetName());
                look->SetTargetNode(target && (target->gettype() & tvx::nodes::kNodeMovable) ? static_cast<SWmovable*>(target) : nullptr);
            }
            if (tvx::world::shared_channel_kind(channel->GetType())) {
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
    if (form == ActionArgument::kParameterPair) {
        SWactionparameter_node* first = node->getfirstparameter();
        auto* second = first ? static_cast<SWactionparameter_node*>(first->next) : nullptr;
        procedure(event, this, first ? first->getcontent() : nullptr, second ? second->getcontent() : nullptr);
    } else if (node->applytohit) {
        call(binary_parameter(row) ? nullptr : object.pointer, argument);
    } else if (!node->parameters.getfirst()) {
        call(nullptr, argument);
    } else {
        for (SWlistnode* n = node->parameters.getfirst(); n; n = n->next) {
            call(static_cast<SWactionparameter_node*>(n)->getcontent(), argument);
            if (event && isretired(event)) return;
        }
    }
}
