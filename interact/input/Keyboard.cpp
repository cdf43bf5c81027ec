// The key table in its fixed order, key lookups and the key queue.
#include "interact/input/Keyboard.h"

#include <cstdio>
#include <cstring>

namespace {

// Builds the world's keyboard from a constant table, one list node per key, and renders keys as
// text for Java code. Lookups by code or by name walk the list from the front. The queue holds
// nodes of its own that only point at keys, so a key must outlive the reports queued for it. Push
// and Release add reports, and Transfer hands a whole chain to an empty queue by relinking it
// instead of copying nodes.
struct KeyEntry {
    int32_t code;
    const char* name;
};

// Order and codes are part of the format: event records name keys by code, sub-world merging by
// name, and the lookups answer the first match. Delete is 24, not 127, as stored files expect.
constexpr KeyEntry kKeyTable[] = {
    {8, "BackSpace"}, {24, "Delete"}, {9, "Tab"}, {13, "Enter"}, {27, "Esc"}, {32, "Space"},
    {256, "Page Down"}, {257, "Page Up"}, {258, "Arrow Up"}, {259, "Arrow Down"}, {260, "Arrow Right"},
    {261, "Arrow Left"},
    {48, "0"}, {49, "1"}, {50, "2"}, {51, "3"}, {52, "4"}, {53, "5"}, {54, "6"}, {55, "7"}, {56, "8"}, {57, "9"},
    {65, "A"}, {66, "B"}, {67, "C"}, {68, "D"}, {69, "E"}, {70, "F"}, {71, "G"}, {72, "H"}, {73, "I"},
    {74, "J"}, {75, "K"}, {76, "L"}, {77, "M"}, {78, "N"}, {79, "O"}, {80, "P"}, {81, "Q"}, {82, "R"},
    {83, "S"}, {84, "T"}, {85, "U"}, {86, "V"}, {87, "W"}, {88, "X"}, {89, "Y"}, {90, "Z"},
    {97, "a"}, {98, "b"}, {99, "c"}, {100, "d"}, {101, "e"}, {102, "f"}, {103, "g"}, {104, "h"}, {105, "i"},
    {106, "j"}, {107, "k"}, {108, "l"}, {109, "m"}, {110, "n"}, {111, "o"}, {112, "p"}, {113, "q"}, {114, "r"},
    {115, "s"}, {116, "t"}, {117, "u"}, {118, "v"}, {119, "w"}, {120, "x"}, {121, "y"}, {122, "z"},
    {42, "*"}, {43, "+"}, {45, "-"}, {47, "/"}, {46, "."},
    {262, "F1"}, {263, "F2"}, {264, "F3"}, {265, "F4"}, {266, "F5"}, {267, "F6"}, {268, "F7"}, {269, "F8"},
    {270, "F9"}, {271, "F10"}, {272, "F11"}, {273, "F12"},
};
// Adding or dropping a key stops the build until this count is changed too, so the table cannot
// grow or shrink by accident.
static_assert(sizeof(kKeyTable) / sizeof(kKeyTable[0]) == 91);

}  // namespace

bool CTvx_Key::Render(char* out, size_t size) const {
    if (!out || size == 0) return false;
    // Set first, so that a failure further down leaves a terminated empty text.
    out[0] = '\0';
    if (code_ <= 255) {
        if (size < 2) return false;
        out[0] = static_cast<char>(code_);
        out[1] = '\0';
        return true;
    }
    // Formatting goes to a local buffer first, so a short `out` never receives a cut number; 16
    // bytes hold any 32-bit value with sign and terminator.
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%03d", static_cast<int>(code_));
    // n leaves out the terminator: code 262 gives n = 3, which fails for size 3 and fits size 4.
    if (n < 0 || static_cast<size_t>(n) >= size) return false;
    std::memcpy(out, text, static_cast<size_t>(n) + 1);
    return true;
}

CTvx_Keyboard::CTvx_Keyboard() {
    for (const KeyEntry& e : kKeyTable) add(new CTvx_Key(e.code, e.name));
}

CTvx_Key* CTvx_Keyboard::Get(void*, void*) { return nullptr; }

CTvx_Key* CTvx_Keyboard::Get(int32_t code) const {
    for (CTvx_Key* k = GetFirst(); k; k = k->GetNext())
        if (k->GetCode() == code) return k;
    return nullptr;
}

CTvx_Key* CTvx_Keyboard::Get(const char* name) const {
    if (!name) return nullptr;
    for (CTvx_Key* k = GetFirst(); k; k = k->GetNext())
        if (k->GetName() && std::strcmp(k->GetName(), name) == 0) return k;
    return nullptr;
}

void CTvx_Keyboard::Reset() {
    for (CTvx_Key* k = GetFirst(); k; k = k->GetNext()) k->SetHeld(false);
}

void CTvx_Keyboard::Clean() {
    while (SWlistnode* n = getfirst()) remove(n);
}

CTvx_Key* CTvx_Keyboard_X11::Get(void*, void*) { return nullptr; }

void CTvx_KeyQueue::Push(CTvx_Key* key) {
    if (key) add(new CTvx_KeyQueueNode(key, tvx::interact::kKeyPressed));
}

void CTvx_KeyQueue::Release(CTvx_Key* key) {
    if (key) add(new CTvx_KeyQueueNode(key, tvx::interact::kKeyReleased));
}

bool CTvx_KeyQueue::Transfer(CTvx_KeyQueue* target) {
    // Taking over a chain overwrites the target's ends, so nodes already there would be lost.
    if (!target || target == this || target->getfirst()) return false;
    target->first = first;
    target->last = last;
    target->count = count;
    // The source must let go of the chain, or both queues would own and destroy the same nodes.
    first = last = nullptr;
    count = 0;
    return true;
}

CTvx_Key* CTvx_KeyQueue::Search(CTvx_Key* key) const {
    if (!key) return nullptr;
    // Keys are compared by address and the action is not looked at, so a queued release counts as
    // well as a press.
    for (CTvx_KeyQueueNode* n = GetFirst(); n; n = n->GetNext())
        if (n->key == key) return key;
    return nullptr;
}

void CTvx_KeyQueue::Clear() {
    while (SWlistnode* n = getfirst()) remove(n);
}
