// Test-only stand-ins around the event engine.
#include "support/world/EventStandIns.h"

#include "interact/actions/ActionCall.h"
#include "interact/actions/ActionNodes.h"
#include "interact/input/Keyboard.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"

#include <utility>

namespace tvxtest {

namespace {

// Gives a test control over what the event engine reads and a record of what it calls. The clock
// and the procedures are plain functions without an object, so the current time and the current
// catalogue are kept in file-level variables. A RecordingCatalogue installs one instantiation of
// record per action kind, and each call the engine makes is appended to its list. The script
// functions write clicks and key states straight into the world for the engine to find, and
// ScriptedChannel supplies a motion that ends on request.
uint32_t g_now = 0;
uint32_t now() { return g_now; }

// The catalogue constructed last receives the calls; null means that none does, and record then
// answers false.
RecordingCatalogue* g_catalogue = nullptr;

constexpr int32_t kConditional = 25;

// The gaps matter: 46, 48, 49 and 54 to 58 are not channel kinds, and their argument must not be
// cast to a channel.
constexpr bool is_channel_kind(int32_t t) { return (t >= 41 && t <= 45) || t == 47 || (t >= 50 && t <= 53) || t == 59 || t == 60; }

// The call's parameter and argument as the recording keeps them: whichever part is set.
void* parameter_of(const tvx::interact::ActionCall& call) {
    // The order decides when several parts are set: a pair wins over the text, the text over the
    // key. With none set the result is the null bank pointer. The casts only drop const so that
    // one void pointer can hold each kind.
    const tvx::interact::ActionParameter& p = call.parameter;
    if (const tvx::interact::ParameterPair* pair = call.pair()) return const_cast<char*>(pair->first);
    if (p.text) return const_cast<char*>(p.text);
    if (p.key) return p.key;
    if (p.byte) return const_cast<uint8_t*>(p.byte);
    if (p.expression) return p.expression;
    return const_cast<uint32_t*>(p.bank);
}

void* argument_of(const tvx::interact::ActionCall& call) {
    if (const tvx::interact::ParameterPair* pair = call.pair()) return const_cast<char*>(pair->second);
    if (SWactionchannel* channel = call.channel()) return tvx::anim::motion_channel(channel);
    return call.node<SWactionnode>();
}

// One instantiation exists per kind, which is how a procedure knows its type without being told.
// The text is copied during the call, so later changes to the parameter do not alter the
// recording. A channel whose node is not found or not movable is still recorded and answered with
// true, but attached to nothing.
template <int32_t Type>
bool record(tvx::world::ActionContext& context, const tvx::interact::ActionCall& in) {
    RecordingCatalogue* c = g_catalogue;
    if (!c) return false;
    void* parameter = parameter_of(in);
    void* argument = argument_of(in);
    ProcedureCall call{in.event, Type, parameter, {}, in.parameter.key, argument};
    if (parameter && !call.key) call.text = static_cast<const char*>(parameter);
    c->calls.push_back(call);
    // The result is set on the node itself, so the argument of a conditional call must not be
    // null.
    if constexpr (Type == kConditional) static_cast<SWconditionalactionnode*>(argument)->result = c->condition;
    if constexpr (is_channel_kind(Type)) {
        auto* channel = static_cast<CTvx_MotionChannel*>(argument);
        SWnode* node = parameter && !call.key ? context.getrootnode()->findbyname(call.text.c_str()) : nullptr;
        if (channel && node && (node->gettype() & tvx::nodes::kNodeMovable)) {
            static_cast<SWmovable*>(node)->addcontroller(channel);
            if (SWrunningsequence* s = channel->GetRunningSequence()) s->Block();
        }
    }
    return true;
}

template <int32_t... Types>
constexpr tvx::world::ActionProcedure procedure_for(int32_t type, std::integer_sequence<int32_t, Types...>) {
    // The fold tests each type in turn and keeps the match: 25 gives &record<25>, while a type
    // outside the sequence leaves null.
    tvx::world::ActionProcedure p = nullptr;
    ((p = type == Types ? &record<Types> : p), ...);
    return p;
}

}  // namespace

// Time starts at `start` again for each new clock, because all of them share g_now.
TestClock::TestClock(uint32_t start) : previous_(CTvx_Timer::SetClock(&now)) { g_now = start; }
TestClock::~TestClock() { CTvx_Timer::SetClock(previous_); }
// Unsigned addition wraps: 0xFFFFFFFF advanced by 2 is 1, which lets a test cross the timer's
// overflow.
void TestClock::advance(uint32_t ms) { g_now += ms; }
void TestClock::set(uint32_t ms) { g_now = ms; }

// The sequence covers the types 0 to 60; a kind beyond that would get a null procedure, so the
// bound must grow with the catalogue.
RecordingCatalogue::RecordingCatalogue(SWworld* world) : world_(world) {
    g_catalogue = this;
    for (SWactiongroup* g = world->getactions()->getfirst(); g; g = g->getnext())
        for (SWaction* a = g->getfirst(); a; a = a->getnext())
            world->events().setprocedure(a->gettype(), procedure_for(a->gettype(), std::make_integer_sequence<int32_t, 61>{}));
}

// The procedures stay installed in the world. The comparison keeps an older catalogue from
// switching off a newer one.
RecordingCatalogue::~RecordingCatalogue() {
    if (g_catalogue == this) g_catalogue = nullptr;
}

SWaction* RecordingCatalogue::kind(int32_t type) const { return world_->getactions()->findaction(type); }

std::vector<std::string> RecordingCatalogue::texts() const {
    std::vector<std::string> out;
    for (const ProcedureCall& c : calls) {
        // The key comes first because a key call has a parameter too, but its text was left empty.
        if (c.key)
            out.push_back(std::string("<key ") + c.key->GetName() + ">");
        else if (!c.parameter)
            out.push_back("<none>");
        else
            out.push_back(c.text);
    }
    return out;
}

void RecordingWorld::ExecuteJavaMethod(SWevent* event, const char* javaclass, const char* method,
                                       const char* parameter) {
    // Null strings are stored as empty ones; of the parameter only its being null is kept.
    javacalls.push_back({event, javaclass ? javaclass : "", method ? method : "", parameter == nullptr});
}

void script_click(SWworld* world, SWnode* node, int32_t button) {
    world->events().seteventhitnode(node);
    world->events().sethitbutton(button);
}

void script_press(SWworld* world, int32_t code) {
    CTvx_Key* key = world->getkeyboard()->Get(code);
    if (!key) return;
    key->SetHeld(true);
    world->events().getkeyqueue()->Push(key);
}

void script_release(SWworld* world, int32_t code) {
    CTvx_Key* key = world->getkeyboard()->Get(code);
    if (!key) return;
    key->SetHeld(false);
    world->events().getkeyqueue()->Release(key);
}

// Raised by the Counted member's default constructor and lowered by the destructor.
// Copy-constructing a channel would bypass the increment, which is why Clone constructs a new one
// from its type.
int32_t ScriptedChannel::alive = 0;

CTvx_MotionChannel* ScriptedChannel::Clone() {
    auto* c = new ScriptedChannel(GetType());
    Copy(c);
    return c;
}

void ScriptedChannel::finish(SWworld* world, CTvx_MotionChannel* channel) {
    // The mark has to come before the sweep, which looks for doomed channels. Without a world the
    // channel is only marked.
    channel->Doom();
    if (world) world->getmotionchannels()->KillTheDoomed();
}

}  // namespace tvxtest
