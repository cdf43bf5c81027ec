// The sound, connection, event, render, expression and cursor procedures of the action catalogue.
#include "world/events/ActionProcedures.h"

#include "interact/ActionNodes.h"
#include "interact/Event.h"
#include "interact/Expression.h"
#include "interact/Property.h"
#include "interact/Value.h"
#include "media/Sound.h"
#include "render/display/WindowManagerX11.h"
#include "scene/nodes/Background.h"
#include "scene/Object.h"
#include "scene/sprites/SpriteBank.h"
#include "scene/textures/TexCI24.h"
#include "world/nodes/Hotspot.h"
#include "interact/Key.h"
#include "interact/Keyboard.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <cmath>
#include <memory>

namespace tvx::world {

namespace {

// The node of that name from the scene root; none for no name.
SWnode* named_node(SWworld* world, void* parameter) {
    const char* name = parameter_text(world, parameter);
    return name && world && world->getrootnode() ? world->getrootnode()->findbyname(name) : nullptr;
}

SWevent* named_event(SWworld* world, void* parameter) {
    const char* name = parameter_text(world, parameter);
    return name && world ? world->getevent(name) : nullptr;
}

// One colour channel: the whole part of c x 255 + 0.5, kept to a byte so that a value out of
// range (Java can set any) cannot reach the neighbouring channel; not a number gives 0.
uint32_t colour_channel(float c) {
    if (std::isnan(c)) return 0;
    const double v = double(c * 255.0f) + 0.5;
    if (v <= 0.0) return 0;
    if (v >= 255.0) return 255;
    return uint32_t(v);
}

// The node's background: a copy of its texture when it has one with texels, else its colour.
CTvx_Background* make_background(SWworld* world, SWsetbackgroundactionnode* node) {
    // A texture found by name is only linked: one deleted since comes back by name here.
    if (!node->GetTexture() && node->GetTextureName()) node->SetFoundTexture(world->gettexture(node->GetTextureName()));
    if (CTvx_Texture* texture = node->GetTexture()) {
        const uint32_t* texels = texture->Get32Bit();
        if (texels && texture->GetWidth() && texture->GetHeight()) {
            auto copy = std::make_unique<CTvx_TexCI24>("bgtexture", texture->GetWidth(), texture->GetHeight(), texels);
            if (copy->Get32Bit()) return new CTvx_Background(copy.release(), int32_t(node->mode));
        }
    }
    const uint32_t rgb = colour_channel(node->color[0]) << 16 | colour_channel(node->color[1]) << 8 |
                         colour_channel(node->color[2]);
    return new CTvx_Background(int32_t(rgb));
}

void hide_visitor(SWnode* node, void* flag, void*) { nodesethide(node, *static_cast<bool*>(flag)); }

void hide(SWworld* world, void* parameter, void* argument, bool flag) {
    SWnode* node = named_node(world, parameter);
    if (!node) return;
    auto* settings = dynamic_cast<SWhideunhideactionnode*>(static_cast<SWactionnode*>(argument));
    if (settings && settings->subtree)
        node->dispatch(&hide_visitor, &flag, nullptr);
    else
        node->execute(&hide_visitor, &flag, nullptr);
    world->windows().InvalidateAntialiasing(false);
}

}  // namespace

const char* parameter_text(SWworld* world, void* parameter) {
    if (!parameter) return nullptr;
    if (CTvx_Keyboard* keys = world ? world->getkeyboard() : nullptr)
        for (CTvx_Key* k = keys->GetFirst(); k; k = k->GetNext())
            if (k == parameter) return nullptr;
    return static_cast<const char*>(parameter);
}

// ---------------------------------------------------------------------------------------------
// Sound

bool systembeep(SWevent*, SWworld*, void*, void*) { return true; }

bool playsound(SWevent*, SWworld* world, void* parameter, void* argument) {
    auto* node = dynamic_cast<SWplaysoundactionnode*>(static_cast<SWactionnode*>(argument));
    const char* name = parameter_text(world, parameter);
    CTvx_Sounds* sounds = world && name ? world->getsounds() : nullptr;
    CTvx_Sound* sound = sounds ? sounds->FindByName(name) : nullptr;
    if (!node || !sound) return true;
    // Worked out for this run only: the node keeps the end it was loaded with, so a sound whose
    // duration changes later is played to its new end.
    const uint32_t duration = sound->GetDuration();
    uint32_t end = node->endposition;
    if (end <= node->startposition) end = duration;
    if (end > duration) end = duration;
    sound->SetLoop(node->loop);
    sound->SetTimes(node->times);
    sound->SetStartPos(node->startposition);
    sound->SetEndPos(end);
    world->soundruntime().asynplaysound(sound);
    return true;
}

bool stopsound(SWevent*, SWworld* world, void* parameter, void*) {
    const char* name = parameter_text(world, parameter);
    CTvx_Sounds* sounds = world && name ? world->getsounds() : nullptr;
    if (CTvx_Sound* sound = sounds ? sounds->FindByName(name) : nullptr) world->soundruntime().asynstopsound(sound);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Connection

bool loadurl(SWevent*, SWworld* world, void* parameter, void* argument) {
    const char* url = parameter_text(world, parameter);
    if (!world || !url) return true;
    world->seturltoload(url);
    world->seturltarget(parameter_text(world, argument));
    return true;
}

bool loadtvx(SWevent*, SWworld* world, void* parameter, void*) {
    const char* url = parameter_text(world, parameter);
    if (world && url) world->settvxtoload(url);
    return true;
}

bool sendmessagehost(SWevent*, SWworld* world, void* parameter, void* argument) {
    const char* text = parameter_text(world, parameter);
    if (!world || !text) return true;
    auto* node = dynamic_cast<SWmessagetohostactionnode*>(static_cast<SWactionnode*>(argument));
    if (!node || !node->isreference) {
        world->SendMessageToHost(text);
        return true;
    }
    SWproperty2* property = world->getpropertyfromstring(text, nullptr);
    tvx::Text value;
    if (property && property->getcurvalue(value) && value) world->SendMessageToHost(value.get());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Event

bool event_signal(SWevent*, SWworld* world, void* parameter, void*) {
    if (SWevent* e = named_event(world, parameter)) e->setsignal(nullptr);
    return true;
}

bool event_reset(SWevent*, SWworld* world, void* parameter, void*) {
    if (SWevent* e = named_event(world, parameter)) e->reset();
    return true;
}

bool event_activate(SWevent*, SWworld* world, void* parameter, void*) {
    if (SWevent* e = named_event(world, parameter)) e->markstatus(true);
    return true;
}

bool event_disactivate(SWevent*, SWworld* world, void* parameter, void*) {
    if (SWevent* e = named_event(world, parameter)) e->markstatus(false);
    return true;
}

bool event_toggle(SWevent*, SWworld* world, void* parameter, void*) {
    if (SWevent* e = named_event(world, parameter)) e->setstatus(!e->getstatus());
    return true;
}

bool event_swap(SWevent* event, SWworld* world, void* parameter, void*) {
    SWevent* other = named_event(world, parameter);
    if (!event || !other) return true;
    const bool acting = event->getstatus();
    event->setstatus(other->getstatus());
    other->setstatus(acting);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Render and textures

void nodesethide(SWnode* node, bool flag) {
    if (node && (node->gettype() & nodes::kNodeMovable)) static_cast<SWmovable*>(node)->sethidestatus(flag);
}

bool render_setbackgroundcolor(SWevent*, SWworld* world, void*, void* argument) {
    auto* node = dynamic_cast<SWsetbackgroundactionnode*>(static_cast<SWactionnode*>(argument));
    CTvx_Object* object = world ? world->getobj() : nullptr;
    if (!node || !object) return true;
    CTvx_Background* background = make_background(world, node);
    // The object deletes the background the window managers still hold: each gets the new one
    // before anything can draw.
    object->SetBackground(background);
    world->showbackground(background);
    world->windows().InvalidateAntialiasing(false);
    return true;
}

bool render_hideobject(SWevent*, SWworld* world, void* parameter, void* argument) {
    hide(world, parameter, argument, true);
    return true;
}

bool render_unhideobject(SWevent*, SWworld* world, void* parameter, void* argument) {
    hide(world, parameter, argument, false);
    return true;
}

bool render_bilinear(SWevent*, SWworld* world, void* parameter, void*) {
    if (!world || !parameter) return true;
    world->setglobalbilinearfilter(*static_cast<const uint8_t*>(parameter) != 0);
    world->windows().InvalidateAntialiasing(false);
    return true;
}

bool render_sethotspotalterego(SWevent*, SWworld* world, void* parameter, void* argument) {
    auto* node = dynamic_cast<SWsetalteregoactionnode*>(static_cast<SWactionnode*>(argument));
    auto* hotspot = dynamic_cast<SWhotspot*>(named_node(world, parameter));
    if (!node || !hotspot) return true;
    const bool show = node->mode == 1 || (node->mode == 2 && !hotspot->GetAlterEgoStatus());
    if (hotspot->SetAlterEgoStatus(show)) world->windows().InvalidateAntialiasing(false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Expressions

bool expression_evaluate(SWevent*, SWworld* world, void* parameter, void*) {
    auto* entry = static_cast<SWexpressionnode*>(parameter);
    SWexpression* expression = entry ? entry->expression.get() : nullptr;
    if (!world || !expression) return true;
    std::unique_ptr<SWproperty2> result(world->solveexpression(expression));
    if (result) expression->storedest(result.get());
    return true;
}

bool expression_test(SWevent*, SWworld*, void*, void* argument) {
    auto* node = dynamic_cast<SWconditionalactionnode*>(static_cast<SWactionnode*>(argument));
    SWproperty2* test = node ? node->getproptotest() : nullptr;
    if (!test) return true;
    if (!test->ischanged() && node->onlywhenchanged) return true;
    SWproperty2* compare = node->getproptocomparewith();
    uint8_t relation = 2;
    if (compare) {
        relation = test->relationship(compare);
    } else if (node->valuetotest) {
        SWproperty2 value(tvx::interact::kKindFloat);
        value.setinitialvalue(*node->valuetotest);
        relation = test->relationship(&value);
    }
    if ((compare || node->valuetotest) && (relation & node->testoperator)) node->result = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cursors

bool sprite_setcursor(SWevent*, SWworld* world, void* parameter, void*) {
    if (!world) return true;
    if (!parameter) {
        world->handspritecursor(nullptr);
        return true;
    }
    CTvx_Sprites* sprites = world->getsprites();
    if (CTvx_SpriteBank* bank = sprites ? sprites->Get(*static_cast<const uint32_t*>(parameter)) : nullptr)
        world->handspritecursor(bank);
    return true;
}

}  // namespace tvx::world
