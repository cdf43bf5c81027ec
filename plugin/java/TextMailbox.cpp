// The text mailbox between Java threads and the GUI thread.
#include "plugin/java/TextMailbox.h"

#include <chrono>
#include <functional>
#include <random>

namespace tvx::plugin {

namespace {

// A poller waits at most this long per look: a text is served after one tick plus one sleep.
constexpr int32_t kPollMicroSecsLimit = 30000;

std::atomic<std::thread::id> g_gui_thread{};

}  // namespace

TextMailbox& TheTextMailbox() {
    static TextMailbox mailbox;
    return mailbox;
}

void MailboxPollSleep() {
    // rand() is not thread-safe: every poster has a generator of its own.
    thread_local std::minstd_rand generator(
        uint32_t(std::hash<std::thread::id>{}(std::this_thread::get_id())) ^
        uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int32_t> pick(0, kPollMicroSecsLimit - 1);
    std::this_thread::sleep_for(std::chrono::microseconds(pick(generator)));
}

void RecordGuiThread() { g_gui_thread.store(std::this_thread::get_id(), std::memory_order_release); }

bool OnGuiThread() {
    const std::thread::id gui = g_gui_thread.load(std::memory_order_acquire);
    return gui != std::thread::id{} && gui == std::this_thread::get_id();
}

bool TextMailbox::post(uint32_t graphics, int32_t x, int32_t y, const char* text) {
    // Take the slot: test and set in one step, so two posters never hold it together.
    for (;;) {
        if (quitting()) return false;
        int32_t free = 0;
        if (magic_pending_foo_1.compare_exchange_strong(free, 1, std::memory_order_acquire,
                                                        std::memory_order_relaxed))
            break;
        MailboxPollSleep();
    }
    magic_obj_1.store(graphics, std::memory_order_relaxed);
    magic_x.store(x, std::memory_order_relaxed);
    magic_y.store(y, std::memory_order_relaxed);
    magic_string_1.store(text, std::memory_order_relaxed);
    // Last, with release order: the GUI thread never sees the flag before the words above.
    magic_pending_1.store(kPosted, std::memory_order_release);

    bool drawn = true;
    for (;;) {
        if (magic_pending_1.load(std::memory_order_acquire) == kFree) break;
        if (quitting()) {
            // Withdraw the post unless the GUI thread has it in hand; then the text may be read
            // until it is done, so wait for that (a deferred post comes back as posted and is
            // withdrawn on the next look).
            int32_t posted = kPosted;
            if (magic_pending_1.compare_exchange_strong(posted, kFree, std::memory_order_acq_rel,
                                                        std::memory_order_acquire)) {
                drawn = false;
                break;
            }
            if (posted == kFree) break;
            std::this_thread::yield();
            continue;
        }
        MailboxPollSleep();
    }
    magic_string_1.store(nullptr, std::memory_order_relaxed);
    magic_pending_foo_1.store(0, std::memory_order_release);
    return drawn;
}

bool TextMailbox::serve(Drawer drawer, void* context) {
    int32_t posted = kPosted;
    if (!magic_pending_1.compare_exchange_strong(posted, kDrawing, std::memory_order_acquire,
                                                 std::memory_order_relaxed))
        return false;
    MailboxService result = MailboxService::kDropped;
    try {
        result = drawer(context, magic_obj_1.load(std::memory_order_relaxed),
                        magic_x.load(std::memory_order_relaxed), magic_y.load(std::memory_order_relaxed),
                        magic_string_1.load(std::memory_order_relaxed));
    } catch (...) {
        // A text that cannot be drawn is dropped; the poster must not wait for it for ever.
        result = MailboxService::kDropped;
    }
    // Release order: the poster frees the text only after the drawing is complete.
    magic_pending_1.store(result == MailboxService::kDeferred ? kPosted : kFree, std::memory_order_release);
    return true;
}

void TextMailbox::instance_created() {
    live_instances_.fetch_add(1, std::memory_order_acq_rel);
    reopen();
}

void TextMailbox::instance_gone() {
    const int32_t before = live_instances_.fetch_sub(1, std::memory_order_acq_rel);
    if (before <= 1) {
        // Never below zero, whatever the callers' counting.
        live_instances_.store(0, std::memory_order_release);
        quit();
    }
}

}  // namespace tvx::plugin
