// The sound, connection, event, render, expression and cursor procedures of the action catalogue.
#include "world/events/ActionProcedures.h"

#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "interact/expressions/Expression.h"
#include "interact/values/Property.h"
#include "interact/values/Value.h"
#include "media/Sound.h"
#include "render/display/WindowManagerX11.h"
#include "scene/nodes/Background.h"
#include "scene/Object.h"
#include "scene/sprites/SpriteBank.h"
#include "scene/textures/TexCI24.h"
#include "world/nodes/Hotspot.h"
#include "interact/input/Key.h"
#include "interact/input/Keyboard.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "nodes/NodeWalk.h"
#include "world/ui/Window.h"
#include "world/core/SoundRuntime.h"
#include "world/ui/Windows.h"

#include <cmath>
#include <memory>

namespace tvx::world {

using tvx::interact::ActionCall;
using tvx::interact::ParameterPair;

namespace {

// The node of that name from the scene root; none for no name.
SWnode* named_node(ActionContext& context, const ActionCall& call) {
    const char* name = call.parameter.text;
    // A missing root gives null just as a missing name does, so callers need a single null test
    // before they use the node.
    return name && context.getrootnode() ? context.getrootnode()->findbyname(name) : nullptr;
}

// Resolves the event by name at the moment of the call and keeps nothing, so a null result covers
// both no name and no such event; the event procedures then do nothing and still return true.
SWevent* named_event(ActionContext& context, const ActionCall& call) {
    const char* name = call.parameter.text;
    return name ? context.getevent(name) : nullptr;
}

// One colour channel: the whole part of c x 255 + 0.5, kept to a byte so that a value out of
// range (Java can set any) cannot reach the neighbouring channel; not a number gives 0.
uint32_t colour_channel(float c) {
    // This test has to come first: both range comparisons below are false for not-a-number, and
    // converting it to an unsigned integer is undefined.
    if (std::isnan(c)) return 0;
    // For example 0.5 gives 127.5, then 128.0 with the half added, so the channel is 128; 1.0
    // gives 255.5, which the upper bound turns into 255.
    const double v = double(c * 255.0f) + 0.5;
    if (v <= 0.0) return 0;
    if (v >= 255.0) return 255;
    return uint32_t(v);
}

// The node's background: a copy of its texture when it has one with texels, else its colour.
CTvx_Background* make_background(ActionContext& context, SWsetbackgroundactionnode* node) {
    // A texture found by name is only linked: one deleted since comes back by name here.
    if (!node->GetTexture() && node->GetTextureName()) node->SetFoundTexture(context.gettexture(node->GetTextureName()));
    // Each way this branch can fail (no texture, no texels, a zero width or height, a copy that
    // holds no texels) falls through to the plain colour, so the caller receives a background in
    // every case.
    if (CTvx_Texture* texture = node->GetTexture()) {
        const uint32_t* texels = texture->Get32Bit();
        if (texels && texture->GetWidth() && texture->GetHeight()) {
            auto copy = std::make_unique<CTvx_TexCI24>("bgtexture", texture->GetWidth(), texture->GetHeight(), texels);
            if (copy->Get32Bit()) return new CTvx_Background(copy.release(), int32_t(node->mode));
        }
    }
    // Red lands in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: the colour 1, 0.5, 0
    // becomes 0xFF8000. The top byte stays zero, so the signed value passed on is never negative.
    const uint32_t rgb = colour_channel(node->color[0]) << 16 | colour_channel(node->color[1]) << 8 |
                         colour_channel(node->color[2]);
    return new CTvx_Background(int32_t(rgb));
}

// Shared by the hide and unhide procedures, which differ only in the flag. An unknown name changes
// nothing and leaves antialiasing valid.
void hide(ActionContext& context, const ActionCall& call, bool flag) {
    SWnode* node = named_node(context, call);
    if (!node) return;
    auto* settings = call.node<SWhideunhideactionnode>();
    auto set = [flag](SWnode* n) { nodesethide(n, flag); };
    // The subtree is walked only when the action node asks for it; without an action node the flag
    // goes to the named node alone. Nodes that are not movable pass through nodesethide unchanged.
    if (settings && settings->subtree)
        nodes::walk_nodes(node, set);
    else
        nodes::visit_node(node, set);
    context.windows().InvalidateAntialiasing(false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sound

bool systembeep(ActionContext&, const ActionCall&) { return true; }

// The play settings are written to the sound found by name, not to a separate playback, so two
// actions naming the same sound overwrite each other's loop, times and positions.
bool playsound(ActionContext& context, const ActionCall& call) {
    auto* node = call.node<SWplaysoundactionnode>();
    const char* name = call.parameter.text;
    CTvx_Sounds* sounds = name ? context.getsounds() : nullptr;
    CTvx_Sound* sound = sounds ? sounds->FindByName(name) : nullptr;
    if (!node || !sound) return true;
    // Worked out for this run only: the node keeps the end it was loaded with, so a sound whose
    // duration changes later is played to its new end.
    const uint32_t duration = sound->GetDuration();
    // An end at or before the start stands for the sound's full length. With a duration of 5000
    // and a start of 2000, an end of 0 becomes 5000, 3000 stays, and 9000 is cut to 5000.
    uint32_t end = node->endposition;
    if (end <= node->startposition) end = duration;
    if (end > duration) end = duration;
    // The runtime is handed only the sound, so everything this run needs must be set on it before
    // the play call.
    sound->SetLoop(node->loop);
    sound->SetTimes(node->times);
    sound->SetStartPos(node->startposition);
    sound->SetEndPos(end);
    context.soundruntime().asynplaysound(sound);
    return true;
}

// Needs just the name, not the action node, so it stops the sound whichever action started it.
bool stopsound(ActionContext& context, const ActionCall& call) {
    const char* name = call.parameter.text;
    CTvx_Sounds* sounds = name ? context.getsounds() : nullptr;
    if (CTvx_Sound* sound = sounds ? sounds->FindByName(name) : nullptr) context.soundruntime().asynstopsound(sound);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Connection

bool loadurl(ActionContext& context, const ActionCall& call) {
    // The pair holds the texts of the action's first two parameters, filled in by runaction.
    // Without a first text nothing is changed, neither address nor target.
    const ParameterPair* pair = call.pair();
    const char* url = pair ? pair->first : nullptr;
    if (!url) return true;
    context.seturltoload(url);
    // The second text is null when the action has a single parameter, and that null is passed on
    // to replace an earlier target.
    context.seturltarget(pair->second);
    return true;
}

bool loadtvx(ActionContext& context, const ActionCall& call) {
    const char* url = call.parameter.text;
    if (url) context.settvxtoload(url);
    return true;
}

bool sendmessagehost(ActionContext& context, const ActionCall& call) {
    const char* text = call.parameter.text;
    if (!text) return true;
    auto* node = call.node<SWmessagetohostactionnode>();
    // The parameter is sent literally unless the node marks it as a reference; a call without that
    // node counts as literal too.
    if (!node || !node->isreference) {
        context.SendMessageToHost(text);
        return true;
    }
    // The reference is resolved at each run, so the host receives the property's value at that
    // moment. An unknown property or one that yields no text sends nothing.
    SWproperty2* property = context.getpropertyfromstring(text, nullptr);
    tvx::Text value;
    if (property && property->getcurvalue(value) && value) context.SendMessageToHost(value.get());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Event

bool event_signal(ActionContext& context, const ActionCall& call) {
    if (SWevent* e = named_event(context, call)) e->setsignal(nullptr);
    return true;
}

bool event_reset(ActionContext& context, const ActionCall& call) {
    if (SWevent* e = named_event(context, call)) e->reset();
    return true;
}

bool event_activate(ActionContext& context, const ActionCall& call) {
    if (SWevent* e = named_event(context, call)) e->markstatus(true);
    return true;
}

bool event_disactivate(ActionContext& context, const ActionCall& call) {
    if (SWevent* e = named_event(context, call)) e->markstatus(false);
    return true;
}

bool event_toggle(ActionContext& context, const ActionCall& call) {
    if (SWevent* e = named_event(context, call)) e->setstatus(!e->getstatus());
    return true;
}

// Exchanges the status of the event running the action with that of the named one. Both must
// exist, otherwise neither is touched.
bool event_swap(ActionContext& context, const ActionCall& call) {
    SWevent* event = call.event;
    SWevent* other = named_event(context, call);
    if (!event || !other) return true;
    // Saved before the first write, which would otherwise overwrite it: with the running event on
    // and the other off, the running one ends off and the other on.
    const bool acting = event->getstatus();
    event->setstatus(other->getstatus());
    other->setstatus(acting);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Render and textures

void nodesethide(SWnode* node, bool flag) {
    // The type bit is what makes the static cast valid; null and nodes of other types are ignored,
    // which lets a tree walk pass in whatever it meets.
    if (node && (node->gettype() & nodes::kNodeMovable)) static_cast<SWmovable*>(node)->sethidestatus(flag);
}

bool render_setbackgroundcolor(ActionContext& context, const ActionCall& call) {
    auto* node = call.node<SWsetbackgroundactionnode>();
    CTvx_Object* object = context.getobj();
    // Tested before the background is made, since the object is what takes ownership of it.
    if (!node || !object) return true;
    CTvx_Background* background = make_background(context, node);
    // The object deletes the background the window managers still hold: each gets the new one
    // before anything can draw.
    object->SetBackground(background);
    context.showbackground(background);
    context.windows().InvalidateAntialiasing(false);
    return true;
}

bool render_hideobject(ActionContext& context, const ActionCall& call) {
    hide(context, call, true);
    return true;
}

bool render_unhideobject(ActionContext& context, const ActionCall& call) {
    hide(context, call, false);
    return true;
}

bool render_bilinear(ActionContext& context, const ActionCall& call) {
    // Null when the parameter holds other content, and for an apply-to-hit action, whose clicked
    // name or key is not a byte. The filter then keeps its setting.
    const uint8_t* on = call.parameter.byte;
    if (!on) return true;
    context.setglobalbilinearfilter(*on != 0);
    context.windows().InvalidateAntialiasing(false);
    return true;
}

bool render_sethotspotalterego(ActionContext& context, const ActionCall& call) {
    auto* node = call.node<SWsetalteregoactionnode>();
    // The dynamic cast gives null for a null node as well, so the test below covers a missing
    // name, an unknown node and a node that is no hotspot.
    auto* hotspot = dynamic_cast<SWhotspot*>(named_node(context, call));
    if (!node || !hotspot) return true;
    // Mode 1 shows, mode 2 flips the current status, and other modes hide. With mode 2 and the
    // alter ego shown, the result is false.
    const bool show = node->mode == 1 || (node->mode == 2 && !hotspot->GetAlterEgoStatus());
    // Antialiasing is invalidated only when the setter returns true.
    if (hotspot->SetAlterEgoStatus(show)) context.windows().InvalidateAntialiasing(false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Expressions

bool expression_evaluate(ActionContext&, const ActionCall& call) {
    SWexpressionnode* entry = call.parameter.expression;
    SWexpression* expression = entry ? entry->expression.get() : nullptr;
    // Solving an inconsistent expression gives a float 0 that storing leaves unused; a
    // consistent one is solved in its own working memory, with nothing made per run.
    if (!expression || !expression->checkconsistence()) return true;
    expression->storedest(expression->solve());
    return true;
}

bool expression_test(ActionContext&, const ActionCall& call) {
    // The outcome is left in the node's result, which is only ever set to true here: a failed or
    // skipped test leaves the earlier value, so clearing it is up to the reader of the result.
    auto* node = call.node<SWconditionalactionnode>();
    SWproperty2* test = node ? node->getproptotest() : nullptr;
    if (!test) return true;
    if (!test->ischanged() && node->onlywhenchanged) return true;
    SWproperty2* compare = node->getproptocomparewith();
    uint8_t relation = 2;
    // A property to compare with takes precedence over the constant. With neither, the starting
    // relation is never consulted, because the final condition requires one of them.
    if (compare) {
        relation = test->relationship(compare);
    } else if (node->valuetotest) {
        // The constant is wrapped in a temporary float property so that both cases go through the
        // same relationship call.
        SWproperty2 value(tvx::interact::kKindFloat);
        value.setinitialvalue(*node->valuetotest);
        relation = test->relationship(&value);
    }
    // The operator is a mask of accepted relations: a testoperator of 3 is met by a relation of 1
    // or 2, but not by 4.
    if ((compare || node->valuetotest) && (relation & node->testoperator)) node->result = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cursors

bool sprite_setcursor(ActionContext& context, const ActionCall& call) {
    const uint32_t* handle = call.parameter.bank;
    // No handle takes the sprite cursor away, whereas a handle that finds no bank, or a world
    // without sprites, leaves the present cursor as it is.
    if (!handle) {
        context.handspritecursor(nullptr);
        return true;
    }
    CTvx_Sprites* sprites = context.getsprites();
    if (CTvx_SpriteBank* bank = sprites ? sprites->Get(*handle) : nullptr)
        context.handspritecursor(bank);
    return true;
}

}  // namespace tvx::world
