// The player's mailbox of links asked for by Java threads, served by the GUI thread's tick.
#include "plugin/Browser.h"

#include <mutex>


void TvxPBrowser::OpenLinkFromJava(const char* url, const char* target) {
    if (!url) return;
    try {
        if (OnGuiThread()) {
            OpenLink(url, target);
            return;
        }
        tvx::interact::Text link = tvx::interact::copy_text(url);
        tvx::interact::Text frame = tvx::interact::copy_text(target);
        const std::lock_guard<std::mutex> hold(javalinklock_);
        javalink_ = std::move(link);
        javatarget_ = std::move(frame);
    } catch (...) {
        // Memory running short, or a browser request that failed: the link is dropped, and the
        // Java code that asked is told nothing.
    }
}

void TvxPBrowser::ServeJavaLink() {
    tvx::interact::Text link;
    tvx::interact::Text frame;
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
