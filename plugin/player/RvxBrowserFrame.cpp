// The player's frame step, its redraw request and the keys it hands to the world.
#include "plugin/player/HostWorld.h"
#include "plugin/player/RvxBrowser.h"
#include "interact/input/Keyboard.h"
#include "world/ui/Window.h"

bool CRvxBrowser::StepWorld(bool noDraw, bool force) {
    if (!world_) return false;
    // Java threads reach the world through the same bracket.
    const SWworld::ViewControl bracket(world_);
    const bool drawn = world_->step(IsVisible() && !noDraw, force);
    if (drawn) ++frames_;
    return drawn;
}

void CRvxBrowser::SetFullRedraw() {
    if (SWwindow* window = GetCurrentWindow()) window->refresh();
}

void CRvxBrowser::SetKeyDown(CTvx_Key* key) {
    if (!key || !world_) return;
    const SWworld::ViewControl bracket(world_);
    key->SetHeld(true);
    world_->events().getkeyqueue()->Push(key);
}

void CRvxBrowser::SetKeyUp(CTvx_Key* key) {
    if (!key || !world_) return;
    const SWworld::ViewControl bracket(world_);
    key->SetHeld(false);
    world_->events().getkeyqueue()->Release(key);
}
