// The world's event runtime: what the event engine asks of the running world, answered from the
// world's parts (motion and sound completions, the versions, the budget) and the running of one
// action node's procedure with the argument its kind takes (the node, or the channel it runs,
// shared or cloned for each call).
#include "world/events/EventRuntime.h"

#include "anim/channels/MotionChannel.h"
#include "interact/actions/Action.h"
#include "interact/actions/ActionCall.h"
#include "interact/actions/ActionKinds.h"
#include "interact/actions/ActionNodes.h"
#include "media/Sound.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "world/core/AnimRuntime.h"
#include "world/core/SoundRuntime.h"
#include "world/events/ChannelKinds.h"
#include "world/events/EventWorld.h"

#include <variant>

using namespace tvx::interact;

namespace {

// Kinds whose parameter is a byte, a bank handle or an expression entry: a clicked node's name
// or a key cannot stand in for it, and read as one it would be read past its end or followed.
bool binary_parameter(const ActionKindRow* row) {
    return row && (row->parameters == ActionParameters::kByte || row->parameters == ActionParameters::kExpressions ||
                   row->parameters == ActionParameters::kCursorBank);
}

// A text parameter's text; none for none or for another content.
const char* text_of(SWactionparameter_node* p) { return p ? static_cast<const char*>(p->getcontent(kParamText)) : nullptr; }

// The parameter as the kind's parameter form stores it; a content of another type is none.
ActionParameter parameter_of(ActionParameters form, SWactionparameter_node* p) {
    ActionParameter out;
    switch (form) {
        case ActionParameters::kByte: out.byte = static_cast<const uint8_t*>(p->getcontent(kParamByte)); break;
        case ActionParameters::kCursorBank: out.bank = static_cast<const uint32_t*>(p->getcontent(kParamWord)); break;
        case ActionParameters::kExpressions:
            out.expression = static_cast<SWexpressionnode*>(p->getcontent(kParamBorrowed));
            break;
        case ActionParameters::kTexts:
        case ActionParameters::kNone:
        case ActionParameters::kBackground: out.text = text_of(p); break;
    }
    return out;
}

// What an apply-to-hit action receives instead of its parameters: the clicked node's name, or
// the key of a key event (the engine hands on only keys of the world's keyboard).
ActionParameter hit_parameter(tvx::interact::ObjectRef object) {
    ActionParameter out;
    if (object.is_text)
        out.text = static_cast<const char*>(object.pointer);
    else
        out.key = static_cast<CTvx_Key*>(object.pointer);
    return out;
}

}  // namespace

namespace tvx::world {

EventRuntime::EventRuntime(EventWorld& world, ActionContext& context, AnimRuntime& anim, SoundRuntime& sounds,
                           const std::unique_ptr<SWactions>& actions, const std::unique_ptr<SWexpressions>& expressions)
    : world_(world),
      context_(context),
      anim_(anim),
      sounds_(sounds),
      actions_(actions),
      expressions_(expressions),
      keyboard_(std::make_unique<CTvx_Keyboard_X11>()) {}

EventRuntime::~EventRuntime() = default;

void EventRuntime::ExecuteJavaMethod(SWevent* event, const char* javaclass, const char* method, const char* parameter) {
    world_.ExecuteJavaMethod(event, javaclass, method, parameter);
}

SWrootnode* EventRuntime::getrootnode() const { return anim_.getrootnode(); }

SWnode* EventRuntime::findeventnode(const char* name) { return getrootnode()->findbyname(name); }

SWexpression* EventRuntime::makeexpression(const char* text, int32_t* error, int32_t* unused) {
    return world_.makeexpression(text, error, unused);
}

SWproperty2* EventRuntime::getpropertyfromstring(const char* text, int32_t* error) {
    return world_.getpropertyfromstring(text, error);
}

SWproperty2* EventRuntime::getpropertyfromhandle(uint32_t handle) { return world_.getpropertyfromhandle(handle); }

int32_t EventRuntime::getanimationversion() const { return anim_.getanimationversion(); }

uint32_t EventRuntime::GetLoadFileVersion() { return world_.GetLoadFileVersion(); }

std::shared_ptr<tvx::scene::WorldBudget> EventRuntime::getbudget() const { return anim_.getbudget(); }

bool EventRuntime::takemotioncompletion(const char* name) {
    SWnode* node = getrootnode() ? getrootnode()->findbyname(name) : nullptr;
    if (!node || !(node->gettype() & tvx::nodes::kNodeMovable)) return false;
    auto* movable = static_cast<SWmovable*>(node);
    if (movable->getcompletion() <= 0) return false;
    movable->setcompletion(movable->getcompletion() - 1);
    return true;
}

bool EventRuntime::soundcompleted(const char* name) {
    // A world whose sounds were released has none to complete.
    CTvx_Sounds* sounds = sounds_.getsounds();
    CTvx_Sound* s = sounds ? sounds->FindByName(name) : nullptr;
    return s && s->GetCompletion();
}

void EventRuntime::releasesequence(SWrunningsequence* sequence) {
    if (CTvx_MotionChannels* channels = anim_.getmotionchannels())
        for (CTvx_MotionChannel* c = channels->GetFirstMotion(); c; c = channels->GetNextMotion(c))
            if (c->GetRunningSequence() == sequence) c->SetRunningSequence(nullptr);
}

ActionProcedure EventRuntime::getprocedure(int32_t type) const {
    return type >= 0 && type < kActionTypeLimit ? procedures_[size_t(type)] : nullptr;
}

void EventRuntime::setprocedure(int32_t type, ActionProcedure procedure) {
    if (type >= 0 && type < kActionTypeLimit) procedures_[size_t(type)] = procedure;
}

void EventRuntime::runaction(SWevent* event, SWactionnode* node, tvx::interact::ObjectRef object) {
    SWaction* kind = node->kind;
    if (!kind) return;
    const ActionKindRow* row = action_kind(kind->gettype());
    const ActionProcedure procedure = getprocedure(kind->gettype());
    if (!row || !procedure) return;
    const ActionArgument form = row->argument;
    SWrunningsequence* sequence = node->sequence;

    // The argument, and for the cloned channel kinds the template each call copies. The node
    // factory made the node of the class the row names: a channel kind's is a transform node.
    ActionArgumentValue argument;
    CTvx_MotionChannel* cloned_from = nullptr;
    if (form == ActionArgument::kLegacyNode) {
        node->legacysequence = node->sequence;
        argument = node;
    } else if (form == ActionArgument::kNode) {
        argument = node;
    } else if (form == ActionArgument::kChannel) {
        CTvx_MotionChannel* channel = tvx::anim::motion_channel(static_cast<SWtransformactionnode*>(node)->GetChannel());
        if (channel && channel->GetType() != 0) {
            const tvx::world::ChannelKindRow& rules = tvx::world::channel_kind(channel->GetType());
            if (rules.bind) rules.bind(channel, getrootnode());
            if (rules.shared) {
                channel->SetRunningSequence(sequence);
                argument = static_cast<SWactionchannel*>(channel);
            } else {
                cloned_from = channel;
            }
        } else {
            // The procedure is told of no channel rather than of a node it does not read.
            argument = static_cast<SWactionchannel*>(nullptr);
        }
    }

    // One clone per call, so that each node an action names gets a channel of its own; a clone
    // the procedure attached to nothing would run unseen until the simulation stops.
    ActionCall call{event, {}, argument};
    auto run = [&](const ActionParameter& parameter) {
        call.parameter = parameter;
        CTvx_MotionChannel* clone = nullptr;
        if (cloned_from) {
            clone = cloned_from->Clone();
            if (clone) {
                clone->SetActionClone(true);
                clone->SetRunningSequence(sequence);
                anim_.getmotionchannels()->add(clone);
                clone->Play();
            }
            call.argument = static_cast<SWactionchannel*>(clone);
        }
        procedure(context_, call);
        if (clone && !*weak_link_head(clone)) anim_.getmotionchannels()->remove(clone);
    };
    if (form == ActionArgument::kParameterPair) {
        SWactionparameter_node* first = node->getfirstparameter();
        auto* second = first ? static_cast<SWactionparameter_node*>(first->next) : nullptr;
        call.argument = ParameterPair{text_of(first), text_of(second)};
        procedure(context_, call);
    } else if (node->applytohit) {
        run(binary_parameter(row) ? ActionParameter{} : hit_parameter(object));
    } else if (!node->parameters.getfirst()) {
        run({});
    } else {
        for (SWlistnode* n = node->parameters.getfirst(); n; n = n->next) {
            run(parameter_of(row->parameters, static_cast<SWactionparameter_node*>(n)));
            if (event && isretired(event)) return;
        }
    }
}

}  // namespace tvx::world
