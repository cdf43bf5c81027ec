// The natives of the mouse devices and the sprite cursors, called through JNI as Java calls them:
// devices made, read (also after a mouse press through the host's script) and dropped, stale and
// foreign handles, the device cap, sprite banks by name and the cursor they select.
#include "support/javaworld/JavaWorld.h"

#include "plugin/player/Browser.h"
#include "plugin/player/HostWorld.h"
#include "plugin/java/engine/JavaHandles.h"
#include "plugin/Limits.h"
#include "plugin/unix/UnixCursorBag.h"
#include "scene/sprites/SpriteBank.h"
#include "support/world/JavaApiWorlds.h"
#include "anim/input/Devices.h"

namespace {

using namespace tvxtest;

constexpr const char* kDevice = "com/tarvex/device/Device";
constexpr const char* kSprites = "com/tarvex/world/SpriteUtil";

jvalue I(jint v) { return jvalue{.i = v}; }
jvalue L(jobject v) { return jvalue{.l = v}; }

class DeviceNatives : public ::testing::Test {
protected:
    // The instance handle is taken only after the world has loaded, since the tests look into its
    // device list and sprite banks straight away.
    void SetUp() override {
        ASSERT_EQ(w.start(java_api_world(), {}, 64, 48), 0);
        ASSERT_TRUE(w.until_loaded(10000));
        tarv = w.tarv();
    }

    // Both natives answer with an int: a new device's handle or 0 when refused, and for the drop 1
    // when a device was removed or 0 when the handle named none.
    jint make_device(jint t) { return w.call(kDevice, "getMouseDeviceReference", "(I)I", {I(t)}).i; }
    jint drop_device(jint t, jint d) { return w.call(kDevice, "delMouseDeviceReference", "(II)I", {I(t), I(d)}).i; }
    // A fresh MouseData with x = 5, y = 6, status = 7, read through the native.
    jobject read(jint t, jint d) {
        // The values are marks: a refused read leaves them in place, which zeros could not show,
        // as zero is also a valid reading.
        jobject data = w.make("com/tarvex/device/MouseData");
        w.set_int_field(data, "x", 5);
        w.set_int_field(data, "y", 6);
        jenv()->SetShortField(data, jenv()->GetFieldID(jenv()->GetObjectClass(data), "status", "S"), 7);
        w.call(kDevice, "getMouseData", "(IILcom/tarvex/device/MouseData;)V", {I(t), I(d), L(data)});
        EXPECT_EQ(take_exception(), "");
        return data;
    }
    int devices() { return w.world()->getdevices()->getnumelements(); }

    JavaWorld w;
    // Opened before SetUp and, being declared after w, closed before the world goes; the local
    // references a test makes need no deletion of their own.
    JniFrame frame;
    jint tarv = 0;
};

TEST_F(DeviceNatives, ADeviceJoinsTheWorldAndReadsItsRawData) {
    const int before = devices();
    const jint d = make_device(tarv);
    ASSERT_NE(d, 0);
    EXPECT_EQ(devices(), before + 1);
    // The handle is turned back into the engine's object so that the raw fields can be set
    // directly, without passing through the host's input.
    CTvx_MouseDevice* device = FindJavaMouseDevice(uint32_t(d), w.world());
    ASSERT_NE(device, nullptr);
    struct Case {
        int32_t x, y;
        uint16_t buttons;
        short status;
    };
    // The button state is 16 bits: above 0x7FFF it reads as a negative short.
    for (const Case& c : {Case{12, -3, 2, 2}, Case{0, 0, 0, 0}, Case{-70000, 70000, 7, 7}, Case{1, 2, 0x8001, -32767}}) {
        device->x = c.x;
        device->y = c.y;
        device->buttons = c.buttons;
        jobject data = read(tarv, d);
        EXPECT_EQ(w.int_field(data, "x"), c.x);
        EXPECT_EQ(w.int_field(data, "y"), c.y);
        EXPECT_EQ(w.short_field(data, "status"), c.status);
    }
}

TEST_F(DeviceNatives, AMousePressReachesTheDevice) {
    const jint d = make_device(tarv);
    ASSERT_NE(d, 0);
    tvx::host::ScriptCommand press;
    press.verb = tvx::host::ScriptVerb::PressButton;
    press.button = 1;  // the left button: code 2
    press.x = 20;
    press.y = 30;
    w.host().run_command(press);
    jobject data = nullptr;
    // The press arrives in a later turn, so the device is polled. The last object read is kept, so
    // the position checked below belongs to the same reading as the status. An object left unread
    // still has status 7, which passes for neither the 2 awaited here nor the 0 awaited after the
    // release.
    ASSERT_TRUE(w.turn_until([&] {
        data = read(tarv, d);
        return w.short_field(data, "status") == 2;
    }));
    EXPECT_EQ(w.int_field(data, "x"), 20);
    EXPECT_EQ(w.int_field(data, "y"), 30);
    tvx::host::ScriptCommand release = press;
    release.verb = tvx::host::ScriptVerb::ReleaseButton;
    w.host().run_command(release);
    EXPECT_TRUE(w.turn_until([&] { return w.short_field(read(tarv, d), "status") == 0; }));
}

TEST_F(DeviceNatives, OnlyALiveDeviceOfTheWorldIsReadOrDropped) {
    const jint d = make_device(tarv);
    ASSERT_NE(d, 0);
    const int count = devices();
    int other_world = 0;
    CTvx_MouseDevice outsider;
    // The right kind with the wrong owner: the address of a local int stands for another world, as
    // it only has to differ from this world's.
    const jint foreign = jint(JavaHandles().issue(&outsider, kJavaHandleMouseDevice, &other_world));
    // The reverse case: this world as owner, but a kind that is not a mouse device.
    const jint wrong_kind = jint(JavaHandles().issue(&outsider, kJavaHandleSurface, static_cast<const SWworld*>(w.world())));
    // Zero, another world's handle, another kind's handle and a made-up number are all refused
    // alike: the data stays untouched, the drop answers 0 and the device count holds.
    for (jint bad : {jint(0), foreign, wrong_kind, jint(0x7FF01234)}) {
        SCOPED_TRACE(bad);
        jobject data = read(tarv, bad);
        EXPECT_EQ(w.int_field(data, "x"), 5) << "left as it was";
        EXPECT_EQ(w.short_field(data, "status"), 7);
        EXPECT_EQ(drop_device(tarv, bad), 0);
        EXPECT_EQ(devices(), count);
    }
    // The outsider is a local of this test, so its handles are withdrawn before it goes; left in
    // the table they would point at a dead object.
    JavaHandles().release(uint32_t(foreign));
    JavaHandles().release(uint32_t(wrong_kind));

    EXPECT_EQ(drop_device(tarv, d), 1);
    EXPECT_EQ(devices(), count - 1);
    // The handle is stale now, as a finalizer finds it after the device went with its world.
    EXPECT_EQ(drop_device(tarv, d), 0);
    EXPECT_EQ(w.int_field(read(tarv, d), "x"), 5);
    EXPECT_EQ(drop_device(0, d), 0);

    // A null data object is never touched.
    const jint e = make_device(tarv);
    // The device is live here, so the null object is the only thing wrong with this call.
    w.call(kDevice, "getMouseData", "(IILcom/tarvex/device/MouseData;)V", {I(tarv), I(e), L(nullptr)});
    EXPECT_EQ(take_exception(), "");
    EXPECT_EQ(make_device(0), 0);
}

TEST_F(DeviceNatives, AWorldKeepsABoundedNumberOfJavaDevices) {
    const int before = devices();
    int made = 0;
    // Five more attempts than the cap, so some are refused even if the world begins with no
    // device.
    for (int i = 0; i < tvx::plugin::kMaxJavaMouseDevices + 5; ++i)
        if (make_device(tarv) != 0) ++made;
    // Devices the world already had count toward the cap: with one present beforehand, one fewer
    // can be made from Java, and the remaining attempts answer 0.
    EXPECT_EQ(before + made, tvx::plugin::kMaxJavaMouseDevices);
    EXPECT_EQ(devices(), tvx::plugin::kMaxJavaMouseDevices);
}

TEST_F(DeviceNatives, SpriteBanksByTheirExactName) {
    const char* sig = "(ILjava/lang/String;)I";
    const jint arrow = w.call(kSprites, "getSpriteReference", sig, {I(tarv), L(jstring_of(kArrowBank))}).i;
    const jint hand = w.call(kSprites, "getSpriteReference", sig, {I(tarv), L(jstring_of(kHandBank))}).i;
    ASSERT_NE(arrow, 0);
    ASSERT_NE(hand, 0);
    EXPECT_NE(arrow, hand);
    // The handle must lead to the very bank the world's table holds under that name, not to a
    // copy.
    EXPECT_EQ(FindJavaSpriteBank(uint32_t(arrow), w.world()), w.world()->getsprites()->Get(kArrowBank));
    EXPECT_EQ(w.call(kSprites, "getSpriteReference", sig, {I(tarv), L(jstring_of(kArrowBank))}).i, arrow)
        << "one handle per bank";
    // The lookup neither folds case nor trims blanks, and a miss answers 0 rather than throwing.
    for (const char* missing : {"arrow", "Arrow ", "", "Nothing"})
        EXPECT_EQ(w.call(kSprites, "getSpriteReference", sig, {I(tarv), L(jstring_of(missing))}).i, 0) << missing;
    EXPECT_EQ(w.call(kSprites, "getSpriteReference", sig, {I(tarv), L(nullptr)}).i, 0);
    EXPECT_EQ(w.call(kSprites, "getSpriteReference", sig, {I(0), L(jstring_of(kArrowBank))}).i, 0);
}

TEST_F(DeviceNatives, TheCursorTakesALiveBankOrNone) {
    // The concrete bag is needed because the selection is read back through its own getters.
    auto* bag = dynamic_cast<CUnixCursorBag*>(w.player()->GetCursorBag());
    ASSERT_NE(bag, nullptr);
    const jint arrow =
        w.call(kSprites, "getSpriteReference", "(ILjava/lang/String;)I", {I(tarv), L(jstring_of(kArrowBank))}).i;
    ASSERT_NE(arrow, 0);
    int other_world = 0;
    CTvx_SpriteBank outsider;
    const jint foreign = jint(JavaHandles().issue(&outsider, kJavaHandleSpriteBank, &other_world));
    // The bag records the choice: a bank handed to it selects the arrow in place of the
    // pointing hand, since this bag keeps no sprite cursors; none and refused handles leave the
    // hand as it is.
    struct Case {
        const char* label;
        jint bank;
        UnixCursorKind after;
    };
    for (const Case& c : {Case{"none", 0, UnixCursorKind::Point}, Case{"foreign", foreign, UnixCursorKind::Point},
                          Case{"made up", 0x7FF04321, UnixCursorKind::Point},
                          Case{"live", arrow, UnixCursorKind::Arrow}}) {
        SCOPED_TRACE(c.label);
        // Each case starts from the pointing hand, so its result does not depend on the case
        // before it.
        bag->SetNativeCursor(RvxCursorPoint, false, false);
        ASSERT_EQ(bag->GetSelectedNativeCursor(), UnixCursorKind::Point);
        // The native returns nothing, so a refusal shows only in the bag: the hand stays selected
        // and no exception is pending.
        w.call(kSprites, "setCursor", "(II)V", {I(tarv), I(c.bank)});
        EXPECT_EQ(take_exception(), "");
        EXPECT_EQ(bag->GetSelectedNativeCursor(), c.after);
        EXPECT_EQ(bag->GetSelectedSpriteCursor(), nullptr);
    }
    // Withdrawn because the bank behind it is a local that ends with this test.
    JavaHandles().release(uint32_t(foreign));
}

}  // namespace
