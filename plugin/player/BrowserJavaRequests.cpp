// What Java threads ask of the browser through the player: a page link in a one-slot mailbox and
// sub-world downloads in a short queue, both served by the GUI thread's tick.
#include "plugin/player/Browser.h"

#include "interact/actions/ActionNodes.h"
#include "plugin/player/HostWorld.h"
#include "plugin/java/engine/JavaHandles.h"
#include "plugin/Limits.h"
#include "world/subworld/SubWorlds.h"

#include <chrono>
#include <mutex>

void TvxPBrowser::OpenLinkFromJava(const char* url, const char* target) {
    if (!url) return;
    try {
        if (OnGuiThread()) {
            OpenLink(url, target);
            return;
        }
        tvx::Text link = tvx::copy_text(url);
        tvx::Text frame = tvx::copy_text(target);
        const std::lock_guard<std::mutex> hold(javalinklock_);
        javalink_ = std::move(link);
        javatarget_ = std::move(frame);
    } catch (...) {
        // Memory running short, or a browser request that failed: the link is dropped, and the
        // Java code that asked is told nothing.
    }
}

void TvxPBrowser::ServeJavaLink() {
    tvx::Text link;
    tvx::Text frame;
    {
        const std::lock_guard<std::mutex> hold(javalinklock_);
        link = std::move(javalink_);
        frame = std::move(javatarget_);
    }
    if (!link) return;
    try {
        OpenLink(link.get(), frame.get());
    } catch (...) {
        // As for a link opened at once; the tick's frame step must still come.
    }
}

bool TvxPBrowser::QueueSubWorldFromJava(uint32_t subworld, std::unique_ptr<SWimportzoactionnode> action,
                                        tvx::Text eventname) {
    if (subworld == 0 || !action || javasubworlds_.size() >= tvx::plugin::kMaxJavaSubWorldLoads) return false;
    javasubworlds_.push_back({subworld, std::move(action), std::move(eventname)});
    javasubworldcount_.store(javasubworlds_.size());
    return true;
}

void TvxPBrowser::ServeJavaSubWorlds() {
    TvxPWorld* world = GetWorld();
    if (!world || javasubworldcount_.load() == 0) return;
    // A Java thread holding the world keeps the loads waiting for a later tick.
    if (!world->trygetviewobjcontrol(std::chrono::milliseconds(tvx::plugin::kTickBracketWaitMs))) return;
    std::vector<JavaSubWorldLoad> loads = std::move(javasubworlds_);
    javasubworlds_.clear();
    javasubworldcount_.store(0);
    CTvx_SubWorlds* subworlds = world->getsubworlds();
    try {
        for (JavaSubWorldLoad& load : loads) {
            // Unloaded meanwhile, or another world's: nothing to schedule.
            CTvx_SubWorld* s = subworlds ? FindJavaSubWorld(load.subworld, world) : nullptr;
            if (s) subworlds->ScheduleDownload(s, load.action.get(), load.eventname.get());
        }
    } catch (...) {
        // The loads not yet scheduled are dropped with the failing one.
    }
    world->releaseviewobjcontrol();
}
