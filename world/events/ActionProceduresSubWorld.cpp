// The world procedures of the action catalogue: loading, unloading, hiding and showing a
// sub-world named by the action's parameter.
#include "world/events/ActionProcedures.h"

#include "interact/actions/ActionNodes.h"
#include "world/subworld/SubWorlds.h"
#include "world/ui/Windows.h"

namespace tvx::world {

using tvx::interact::ActionCall;
using tvx::interact::ParameterPair;

namespace {

CTvx_SubWorld* named_subworld(ActionContext& context, const tvx::interact::ActionCall& call) {
    const char* name = call.parameter.text;
    CTvx_SubWorlds* subworlds = context.getsubworlds();
    return name && subworlds ? subworlds->Get(name) : nullptr;
}

}  // namespace

bool loadzo(ActionContext& context, const ActionCall& call) {
    auto* node = call.node<SWimportzoactionnode>();
    CTvx_SubWorld* subworld = named_subworld(context, call);
    if (!node || !subworld) return true;
    context.getsubworlds()->ScheduleDownload(subworld, node, nullptr);
    return true;
}

// The unload brackets itself and may remove the very event that runs it: the engine defers that.
bool unloadzo(ActionContext& context, const ActionCall& call) {
    auto* node = call.node<SWunloadzoactionnode>();
    CTvx_SubWorld* subworld = named_subworld(context, call);
    if (!node || !subworld) return true;
    context.getsubworlds()->Unload(subworld, nullptr, node->first, node->second);
    context.windows().InvalidateAntialiasing(false);
    return true;
}

// Hiding and showing take no bracket.
bool hideunhidezo(ActionContext& context, const ActionCall& call) {
    auto* node = call.node<SWhideunhidezoactionnode>();
    CTvx_SubWorld* subworld = named_subworld(context, call);
    if (!node || !subworld) return true;
    if (node->hide)
        subworld->Hide(node->first, node->second);
    else
        subworld->UnHide(node->first, node->second);
    context.windows().InvalidateAntialiasing(false);
    return true;
}

}  // namespace tvx::world
