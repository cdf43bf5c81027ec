// The host world: the world's host operations turned into calls on the player.
#include "plugin/player/HostWorld.h"

#include "plugin/player/Browser.h"
#include "plugin/java/engine/EmbeddedClasses.h"
#include "plugin/java/engine/JavaHandles.h"
#include "world/resources/JavaClass.h"

TvxPWorld::TvxPWorld(TvxPBrowser* player, const char* temppath, const char* javapath) : player_(player) {
    if (temppath) tempfiles().settemppath(temppath);
    if (javapath) setjavapath(javapath);
    LoadSystemClasses();
}

TvxPWorld::~TvxPWorld() {
    // What Java kept of this world names nothing from now on, before any object goes.
    ReleaseWorldJavaHandles(this);
    // The world's own destructor runs the base host operations only.
    player_ = nullptr;
}

void TvxPWorld::LoadSystemClasses() {
    for (const EmbeddedJavaClass& c : embedded_java_classes())
        getjavaclasses()->add(new SWjavaclassnode(c.name, c.path, c.image, c.size));
}

void TvxPWorld::ExecuteJavaMethod(SWevent* event, const char* javaclass, const char* method,
                                  const char* parameter) {
    if (!player_) return;
    if (parameter)
        player_->ExecuteJavaEvent(javaclass, method, parameter);
    else
        player_->ExecuteJavaEvent(javaclass, method, event);
}

void TvxPWorld::SimulationCanStart() {
    if (player_) player_->SceneLoadedSignal();
}

void TvxPWorld::StreamComplete() {
    if (player_) player_->LoadFinishedSignal();
}

void TvxPWorld::AdjustCursorPos(int32_t& x, int32_t& y) {
    if (player_ && player_->GetCursorBag()) player_->GetCursorBag()->AdjustCursorHotSpot(x, y);
}

void TvxPWorld::SetSpriteCursor(CTvx_SpriteBank* bank) {
    if (player_) player_->SelectSpriteCursor(bank);
}

void TvxPWorld::SendMessageToHost(const char* text) {
    if (player_) player_->SendMessageToHost(text);
}

bool TvxPWorld::ImportZO(const char* url, const char*) { return url && player_ && player_->OpenSubWorld(url); }

SWwindow* TvxPWorld::SetNativeWnd(Tvx_XWindow* window, bool stereo, int32_t flags) {
    return windows().newwindow(window, stereo, flags);
}
