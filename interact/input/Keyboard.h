// The world's key table: a fixed set of 91 named keys that key reports and key events refer to,
// and the queue that carries key presses and releases from the front end to the event engine.
#pragma once

#include "fileformat/List.h"
#include "interact/input/Key.h"

#include <cstdint>

class CTvx_Keyboard : public SWlist {
public:
    // Builds the table.
    CTvx_Keyboard();
    // Destroys the keys.
    ~CTvx_Keyboard() override = default;

    // A hook for translating a platform's own key events; nothing uses it and it answers none.
    virtual CTvx_Key* Get(void* event, void* data);

    CTvx_Key* GetFirst() const { return static_cast<CTvx_Key*>(getfirst()); }
    // The first key with the code, or none.
    CTvx_Key* Get(int32_t code) const;
    // The first key whose name equals the text (case counts), or none; none for no text.
    CTvx_Key* Get(const char* name) const;
    // Clears every key's held flag.
    void Reset();
    // Removes and destroys every key.
    void Clean();
};

// The keyboard the world creates for an X11 front end; the key-code mapping lives with the
// front end.
class CTvx_Keyboard_X11 : public CTvx_Keyboard {
public:
    CTvx_Key* Get(void* event, void* data) override;
    using CTvx_Keyboard::Get;
};

namespace tvx::interact {
// What a key-queue node reports.
constexpr uint8_t kKeyPressed = 0;
constexpr uint8_t kKeyReleased = 2;
}  // namespace tvx::interact

// One key report; the key belongs to the keyboard.
class CTvx_KeyQueueNode : public SWlistnode {
public:
    CTvx_KeyQueueNode(CTvx_Key* key, uint8_t action) : key(key), action(action) {}
    CTvx_KeyQueueNode* GetNext() const { return static_cast<CTvx_KeyQueueNode*>(next); }

    CTvx_Key* key;
    uint8_t action;
};

// Key reports in arrival order; the queue owns its nodes.
class CTvx_KeyQueue : public SWlist {
public:
    // Queue (key, pressed); nothing for no key.
    void Push(CTvx_Key* key);
    // Queue (key, released); nothing for no key.
    void Release(CTvx_Key* key);
    // Moves every node, in order, into the target, which must be empty: answers false and moves
    // nothing when it is not (or when there is no target), so that no report is lost or
    // reordered behind older ones.
    bool Transfer(CTvx_KeyQueue* target);
    CTvx_KeyQueueNode* GetFirst() const { return static_cast<CTvx_KeyQueueNode*>(getfirst()); }
    // The node after the given one; none for none.
    CTvx_KeyQueueNode* GetNext(CTvx_KeyQueueNode* node) const { return node ? node->GetNext() : nullptr; }
    // The key when a node for it is queued, else none.
    CTvx_Key* Search(CTvx_Key* key) const;
    // Removes and destroys every node.
    void Clear();
};
