// The key table, key lookups and rendering, the key queue, and the mouse device's raw data.
#include "anim/input/Devices.h"
#include "interact/input/Keyboard.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// One expected key. The name is a std::string because the single characters and F-key names are
// built at run time.
struct Expected {
    int32_t code;
    std::string name;
};

// The table as the rules describe it, group by group; the ranges are spelled out as ranges here
// so that a slip in the product's literal list shows up.
std::vector<Expected> expected_table() {
    // Order matters here, because the table test walks the keyboard's list in step with this one.
    // Delete has code 24, not ASCII's 127, and keys without a character start at 256, beyond any
    // single byte.
    std::vector<Expected> t = {{8, "BackSpace"}, {24, "Delete"}, {9, "Tab"}, {13, "Enter"}, {27, "Esc"}, {32, "Space"},
                               {256, "Page Down"}, {257, "Page Up"}, {258, "Arrow Up"}, {259, "Arrow Down"},
                               {260, "Arrow Right"}, {261, "Arrow Left"}};
    for (char c = '0'; c <= '9'; ++c) t.push_back({c, std::string(1, c)});
    for (char c = 'A'; c <= 'Z'; ++c) t.push_back({c, std::string(1, c)});
    for (char c = 'a'; c <= 'z'; ++c) t.push_back({c, std::string(1, c)});
    // The code is the character's own value. The comma (44) is left out, and the lookup test
    // counts on that gap.
    for (const char* s : {"*", "+", "-", "/", "."}) t.push_back({s[0], s});
    // Continues straight after Arrow Left at 261: F1 is 262 and F12 is 273.
    for (int i = 1; i <= 12; ++i) t.push_back({261 + i, "F" + std::to_string(i)});
    return t;
}

TEST(Keyboard, TableHoldsTheKeysInOrder) {
    CTvx_Keyboard keyboard;
    const std::vector<Expected> want = expected_table();
    // Checks the helper before the product: 12 named keys, 10 digits, 52 letters, 5 signs and 12 F
    // keys make 91.
    ASSERT_EQ(want.size(), 91u);
    EXPECT_EQ(keyboard.getnumelements(), 91);
    size_t i = 0;
    for (CTvx_Key* k = keyboard.GetFirst(); k; k = k->GetNext(), ++i) {
        // Stops a list that is too long before want is read past its end; the check after the loop
        // catches one that is too short.
        ASSERT_LT(i, want.size());
        EXPECT_EQ(k->GetCode(), want[i].code) << "key " << i;
        EXPECT_STREQ(k->GetName(), want[i].name.c_str()) << "key " << i;
        EXPECT_FALSE(k->IsHeld());
    }
    EXPECT_EQ(i, want.size());
}

TEST(Keyboard, CodesAndNamesAreUnique) {
    CTvx_Keyboard keyboard;
    std::set<int32_t> codes;
    std::set<std::string> names;
    for (CTvx_Key* k = keyboard.GetFirst(); k; k = k->GetNext()) {
        // insert reports false in second when the value is already in the set, so a repeated code
        // or name fails here.
        EXPECT_TRUE(codes.insert(k->GetCode()).second) << k->GetCode();
        EXPECT_TRUE(names.insert(k->GetName()).second) << k->GetName();
    }
}

TEST(Keyboard, LookupsByCodeAndName) {
    CTvx_Keyboard keyboard;
    struct Case {
        int32_t code;
        const char* name;  // of the key the code finds; null for none
    };
    // The misses sit at the edges: 127 is not this table's Delete, 274 is one past F12, and 44
    // falls between "+" (43) and "-" (45).
    const Case by_code[] = {{8, "BackSpace"}, {24, "Delete"}, {127, nullptr}, {97, "a"}, {65, "A"},
                            {256, "Page Down"}, {273, "F12"}, {274, nullptr}, {0, nullptr}, {-1, nullptr}, {44, nullptr}};
    for (const Case& c : by_code) {
        CTvx_Key* k = keyboard.Get(c.code);
        if (!c.name) {
            EXPECT_EQ(k, nullptr) << c.code;
            continue;
        }
        ASSERT_NE(k, nullptr) << c.code;
        EXPECT_STREQ(k->GetName(), c.name);
    }
    struct NameCase {
        const char* name;
        int32_t code;  // -1: none
    };
    // Names match whole and by case: "delete" does not find Delete, and "Page" does not find "Page
    // Down".
    const NameCase by_name[] = {{"a", 97}, {"A", 65}, {"Delete", 24}, {"F10", 271}, {"delete", -1}, {"Page", -1}, {"", -1}};
    for (const NameCase& c : by_name) {
        CTvx_Key* k = keyboard.Get(c.name);
        if (c.code < 0) {
            EXPECT_EQ(k, nullptr) << c.name;
        } else {
            ASSERT_NE(k, nullptr) << c.name;
            EXPECT_EQ(k->GetCode(), c.code);
        }
    }
    // The cast selects the lookup by name, where a null name finds no key.
    EXPECT_EQ(keyboard.Get(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(keyboard.Get(nullptr, nullptr), nullptr);
    CTvx_Keyboard_X11 x11;
    EXPECT_EQ(x11.Get(nullptr, nullptr), nullptr);
    // Lookup by code must stay callable on the derived type too. Wrapping the name in std::string
    // compares text rather than pointers.
    EXPECT_EQ(x11.Get(262)->GetName(), std::string("F1"));
}

TEST(Keyboard, ResetClearsHeldAndCleanEmpties) {
    CTvx_Keyboard keyboard;
    keyboard.Get(65)->SetHeld(true);
    // F12 is the last key in the table, so Reset has to reach the end of the list to clear it.
    keyboard.Get(273)->SetHeld(true);
    keyboard.Reset();
    for (CTvx_Key* k = keyboard.GetFirst(); k; k = k->GetNext()) EXPECT_FALSE(k->IsHeld()) << k->GetName();
    keyboard.Clean();
    EXPECT_EQ(keyboard.getnumelements(), 0);
    EXPECT_EQ(keyboard.GetFirst(), nullptr);
    EXPECT_EQ(keyboard.Get(65), nullptr);
}

TEST(KeyRender, CharacterUpTo255AndThreeDigitsAbove) {
    struct Case {
        int32_t code;
        size_t size;
        bool fits;
        const char* text;
    };
    // The size includes the terminating null: "262" needs 4 bytes, so 3 is refused, and "1000"
    // needs 5. A refused call must still leave an empty string in the buffer.
    const Case cases[] = {
        {65, 4, true, "A"},     {255, 2, true, "\xff"}, {256, 4, true, "256"}, {262, 4, true, "262"},
        {262, 3, false, ""},    {65, 1, false, ""},     {1000, 4, false, ""},  {1000, 5, true, "1000"},
        {300, 16, true, "300"},
    };
    for (const Case& c : cases) {
        CTvx_Key key(c.code, "k");
        char buffer[16];
        // The filler exposes writes past the given size, and it tells a buffer that Render emptied
        // from one it never touched.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(key.Render(buffer, c.size), c.fits) << c.code << " in " << c.size;
        EXPECT_STREQ(buffer, c.text) << c.code << " in " << c.size;
        // Nothing beyond the given size is touched.
        for (size_t i = c.size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << c.code;
    }
    CTvx_Key key(65, "A");
    EXPECT_FALSE(key.Render(nullptr, 4));
}

// Copies the entries in queue order and removes nothing, so the queue can still be searched or
// transferred afterwards.
std::vector<std::pair<CTvx_Key*, uint8_t>> drain(const CTvx_KeyQueue& q) {
    std::vector<std::pair<CTvx_Key*, uint8_t>> out;
    for (CTvx_KeyQueueNode* n = q.GetFirst(); n; n = q.GetNext(n)) out.emplace_back(n->key, n->action);
    return out;
}

TEST(KeyQueue, PushReleaseTransferSearchClear) {
    CTvx_Keyboard keyboard;
    CTvx_Key* a = keyboard.Get(97);
    CTvx_Key* f1 = keyboard.Get(262);
    CTvx_Key* space = keyboard.Get(32);
    CTvx_KeyQueue q;
    q.Push(a);
    q.Push(nullptr);
    q.Release(a);
    q.Release(nullptr);
    q.Push(f1);
    using V = std::vector<std::pair<CTvx_Key*, uint8_t>>;
    // Five calls leave three entries, since the null ones add nothing. Push records action 0 and
    // Release 2, and a key may appear more than once. The extra parentheses keep the macro from
    // splitting the list at its commas.
    EXPECT_EQ(drain(q), (V{{a, 0}, {a, 2}, {f1, 0}}));
    EXPECT_EQ(q.Search(a), a);
    EXPECT_EQ(q.Search(space), nullptr);
    EXPECT_EQ(q.Search(nullptr), nullptr);
    EXPECT_EQ(q.GetNext(nullptr), nullptr);

    CTvx_KeyQueue pass;
    // A transfer to an empty queue hands over every entry in order and leaves the source empty.
    ASSERT_TRUE(q.Transfer(&pass));
    EXPECT_EQ(q.GetFirst(), nullptr);
    EXPECT_EQ(q.getnumelements(), 0);
    EXPECT_EQ(drain(pass), (V{{a, 0}, {a, 2}, {f1, 0}}));
    EXPECT_EQ(pass.getnumelements(), 3);

    // A target that is not empty takes nothing, and nothing is lost.
    q.Push(space);
    EXPECT_FALSE(q.Transfer(&pass));
    EXPECT_FALSE(q.Transfer(nullptr));
    EXPECT_FALSE(q.Transfer(&q));
    EXPECT_EQ(drain(q), (V{{space, 0}}));
    EXPECT_EQ(pass.getnumelements(), 3);

    // Keys reported after the transfer queue up behind nothing.
    pass.Clear();
    EXPECT_EQ(pass.GetFirst(), nullptr);
    // The press of space is still queued from the refused transfers, so this release joins it and
    // both move together.
    q.Release(space);
    ASSERT_TRUE(q.Transfer(&pass));
    EXPECT_EQ(drain(pass), (V{{space, 0}, {space, 2}}));
    // The source must start a new list after handing over its entries, not append to those now
    // held by pass.
    q.Push(a);
    EXPECT_EQ(drain(q), (V{{a, 0}}));
}

TEST(MouseDevice, RawDataAndTranslation) {
    CTvx_MouseDevice mouse;
    EXPECT_EQ(mouse.GetType(), tvx::anim::kDeviceMouse);
    EXPECT_TRUE(mouse.Open());
    EXPECT_TRUE(mouse.Update());
    EXPECT_TRUE(mouse.Close());
    const CTvx_Quaternion q = mouse.GetOrientation();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);

    // One byte more than the 12-byte record, so the last byte shows any overrun.
    unsigned char raw[13];
    std::memset(raw, 0xAA, sizeof raw);
    ASSERT_TRUE(mouse.GetRawData(raw, 12));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(raw[i], 0) << i;
    EXPECT_EQ(raw[12], 0xAA);

    mouse.x = -2;  // 0xFFFFFFFE
    mouse.y = 0x01020304;
    mouse.buttons = tvx::anim::kMouseLeft | tvx::anim::kMouseMiddle;  // 6
    std::memset(raw, 0xAA, sizeof raw);
    ASSERT_TRUE(mouse.GetRawData(raw, sizeof raw));
    // Three 32-bit values, x, y and buttons, each with its lowest byte first: 0x01020304 becomes
    // 04 03 02 01.
    const unsigned char want[12] = {0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x06, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(raw, want, 12), 0);
    EXPECT_EQ(raw[12], 0xAA);
    std::memset(raw, 0xAA, sizeof raw);
    // One byte short is refused outright, with no partial record written.
    EXPECT_FALSE(mouse.GetRawData(raw, 11));
    EXPECT_EQ(raw[0], 0xAA);
    EXPECT_FALSE(mouse.GetRawData(nullptr, 12));

    const CTvx_Vector t = mouse.GetTranslation();
    EXPECT_EQ(t.x, -2.0f);
    // 0x01020304 is 16909060. That is above 2^24, where a float holds only even integers, so this
    // even value converts exactly.
    EXPECT_EQ(t.y, 16909060.0f);
    EXPECT_EQ(t.z, 0.0f);

    CTvx_Device plain;
    EXPECT_EQ(plain.GetType(), 0);
    // The base device has no raw data to give, even with a large enough buffer.
    EXPECT_FALSE(plain.GetRawData(raw, sizeof raw));
}

TEST(WorldInput, KeyboardQueueAndDevicesLiveWithTheWorld) {
    SWworld world;
    ASSERT_NE(world.getkeyboard(), nullptr);
    EXPECT_NE(dynamic_cast<CTvx_Keyboard_X11*>(world.getkeyboard()), nullptr);
    EXPECT_EQ(world.getkeyboard()->getnumelements(), 91);
    EXPECT_EQ(world.events().getkeyqueue()->GetFirst(), nullptr);
    world.events().getkeyqueue()->Push(world.getkeyboard()->Get(13));
    world.getdevices()->add(new CTvx_MouseDevice());
    // The literal 1 pins the number behind kDeviceMouse, which the device test compares only by
    // name.
    EXPECT_EQ(world.getdevices()->GetFirst()->GetType(), 1);
}

}  // namespace
