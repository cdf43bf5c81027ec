// The world procedures of the action catalogue: loading, unloading, hiding and showing a
// sub-world named by the action's parameter.
#include "world/events/ActionProcedures.h"

#include "interact/ActionNodes.h"
#include "world/subworld/SubWorlds.h"
#include "world/core/World.h"

namespace tvx::world {

namespace {

CTvx_SubWorld* named_subworld(SWworld* world, void* parameter) {
    const char* name = parameter_text(world, parameter);
    CTvx_SubWorlds* subworlds = world ? world->getsubworlds() : nullptr;
    return name && subworlds ? subworlds->Get(name) : nullptr;
}

}  // namespace

bool loadzo(SWevent*, SWworld* world, void* parameter, void* argument) {
    auto* node = dynamic_cast<SWimportzoactionnode*>(static_cast<SWactionnode*>(argument));
    CTvx_SubWorld* subworld = named_subworld(world, parameter);
    if (!node || !subworld) return true;
    world->getsubworlds()->ScheduleDownload(subworld, node, nullptr);
    return true;
}

// The unload brackets itself and may remove the very event that runs it: the engine defers that.
bool unloadzo(SWevent*, SWworld* world, void* parameter, void* argument) {
    auto* node = dynamic_cast<SWunloadzoactionnode*>(static_cast<SWactionnode*>(argument));
    CTvx_SubWorld* subworld = named_subworld(world, parameter);
    if (!node || !subworld) return true;
    world->getsubworlds()->Unload(subworld, nullptr, node->first, node->second);
    world->windows().InvalidateAntialiasing(false);
    return true;
}

// Hiding and showing take no bracket.
bool hideunhidezo(SWevent*, SWworld* world, void* parameter, void* argument) {
    auto* node = dynamic_cast<SWhideunhidezoactionnode*>(static_cast<SWactionnode*>(argument));
    CTvx_SubWorld* subworld = named_subworld(world, parameter);
    if (!node || !subworld) return true;
    if (node->hide)
        subworld->Hide(node->first, node->second);
    else
        subworld->UnHide(node->first, node->second);
    world->windows().InvalidateAntialiasing(false);
    return true;
}

}  // namespace tvx::world
