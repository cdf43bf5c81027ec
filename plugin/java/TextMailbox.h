// The one-slot mailbox through which Java threads hand text to the GUI thread: only the GUI
// thread may draw text, since a surface draws it through the X connection of the browser's
// display. Process-wide, shared by every instance; whichever instance's tick comes first serves it.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace tvx::plugin {

// What the GUI thread made of a post.
enum class MailboxService : uint8_t {
    kDrawn,     // drawn (or silently refused by the context): the poster goes on
    kDropped,   // the context is gone: nothing drawn, the poster goes on
    kDeferred,  // its world was busy: the post waits for the next tick
};

class TextMailbox {
public:
    // Draws one post on the GUI thread: the drawing context's handle, the position (left end of
    // the baseline) and the text. `context` is the server's own.
    using Drawer = MailboxService (*)(void* context, uint32_t graphics, int32_t x, int32_t y, const char* text);

    // Takes the slot, posts the text and waits until a tick has drawn or dropped it. Answers
    // false, without drawing, when the mailbox is told to quit first: the post is then withdrawn
    // and the slot freed. The text stays the caller's; the mailbox no longer reads it once this
    // returns. Never call it on the GUI thread: nothing would serve the post.
    bool post(uint32_t graphics, int32_t x, int32_t y, const char* text);

    // The tick's service: when a text waits, hands it to the drawer and frees the poster unless
    // the drawer defers it. Answers whether a text was taken.
    bool serve(Drawer drawer, void* context);

    // Every wait ends at once, and new posts are refused, until `reopen`.
    void quit() { magic_quit.store(1, std::memory_order_release); }
    void reopen() { magic_quit.store(0, std::memory_order_release); }
    bool quitting() const { return magic_quit.load(std::memory_order_acquire) != 0; }

    // An instance whose timer can run was made: the mailbox is open again.
    void instance_created();
    // An instance was destroyed or forgotten: with the last of them no tick will come, so every
    // poster is let go.
    void instance_gone();

    // States of magic_pending_1.
    static constexpr int32_t kFree = 0;
    static constexpr int32_t kPosted = 1;
    static constexpr int32_t kDrawing = 2;

    // The slot is taken by a poster (0 or 1).
    std::atomic<int32_t> magic_pending_foo_1{0};
    // The drawing context's handle, never its address: the context may be deleted after the post.
    std::atomic<uint32_t> magic_obj_1{0};
    std::atomic<int32_t> magic_x{0};
    std::atomic<int32_t> magic_y{0};
    std::atomic<const char*> magic_string_1{nullptr};
    // kFree, kPosted, or kDrawing while the GUI thread draws the text.
    std::atomic<int32_t> magic_pending_1{kFree};
    std::atomic<int32_t> magic_quit{0};

private:
    std::atomic<int32_t> live_instances_{0};
};

// The process's mailbox.
TextMailbox& TheTextMailbox();

// Sleeps a random time of 0 to 29,999 microseconds, from a generator of the calling thread's own.
void MailboxPollSleep();

// The tick's drawer: draws a post into the drawing context its handle names, under the bracket
// of the world that owns it (defined with the drawing-surface natives).
MailboxService DrawPostedText(void* context, uint32_t graphics, int32_t x, int32_t y, const char* text);

// The browser's GUI thread is the one that initialised the plug-in.
void RecordGuiThread();
bool OnGuiThread();

}  // namespace tvx::plugin
