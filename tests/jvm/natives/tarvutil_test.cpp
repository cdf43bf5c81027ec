// The engine utilities' natives called from Java's side through JNI, on the utilities' test
// world: look-ups by name, texture reads and writes, colour replacement, embedded resources,
// property getters and setters with their reports, messages and links to the page.
#include "support/javaworld/JavaWorld.h"

#include "interact/actions/ActionNodes.h"
#include "interact/values/Property.h"
#include "interact/values/Value.h"
#include "plugin/player/Browser.h"
#include "plugin/player/HostWorld.h"
#include "plugin/java/engine/JavaHandles.h"
#include "plugin/Limits.h"
#include "scene/textures/Texture.h"
#include "support/world/UtilWorld.h"
#include "interact/events/Event.h"
#include "anim/channels/MotionXYZ.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "world/resources/Resources.h"
#include "world/subworld/SubWorld.h"
#include "world/subworld/SubWorlds.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tvxtest;

// The class whose natives are under test, written with slashes as JNI names classes. The fixture's
// util() calls it from the test's own thread; tests that need a Java thread pass the same name to
// w.call inside a std::thread.
constexpr const char* kUtil = "com/tarvex/TarvUtil";
// A number that was never issued as a handle. The tests pass it as instance, texture, resource,
// property and parent node, to tell "names nothing" apart from the special value 0.
constexpr jint kMadeUp = 0x7FFF1234;

jvalue I(jint v) {
    jvalue j{};
    j.i = v;
    return j;
}
jvalue F(jfloat v) {
    jvalue j{};
    j.f = v;
    return j;
}
// A null object is a valid argument and reaches the native as Java null; many of the refusal cases
// depend on that.
jvalue L(jobject v) {
    jvalue j{};
    j.l = v;
    return j;
}
// A Java string of the text, or null for none.
jvalue S(const char* utf) { return L(utf ? jstring_of(utf) : nullptr); }

// Gives each test a freshly started utilities' world and the handle of its player instance. Tests
// reach the natives through util() and check the outcome on the engine's side through world(),
// node() and texels(), so a native's answer is compared with engine state and not only with
// another native.
class UtilJava : public testing::Test {
protected:
    // A failed ASSERT here ends the set-up and googletest then skips the test body, so tests can
    // use world() and tarv without checking them again. The handle is asked for after loading and
    // must not be 0, because 0 is what the tests pass for "no instance".
    void SetUp() override {
        ASSERT_EQ(w.start(util_world()), 0);
        ASSERT_TRUE(w.until_loaded(10000));
        tarv = w.tarv();
        ASSERT_NE(tarv, 0);
    }

    // Runs one native on the test's own thread and expects that no Java exception came of it.
    // Refused arguments go through here too, so a refusal has to show in the returned value and
    // never as a throw.
    jvalue util(const char* name, const char* signature, std::initializer_list<jvalue> args) {
        const jvalue r = w.call(kUtil, name, signature, args);
        EXPECT_EQ(take_exception(), "") << name;
        return r;
    }

    TvxPWorld* world() { return w.world(); }
    // Searches the running world's tree and gives null when no node has the name; the unload test
    // relies on that null to see that a merged node is gone.
    SWnode* node(const char* name) { return world()->getrootnode()->findbyname(name); }
    // The world is passed along because a handle belongs to an object and its world together. A
    // handle issued for another world must not resolve here, as the last test checks.
    jint handle_of(SWnode* n) { return jint(JavaHandleOf(n, world())); }
    jint texture(const char* name) { return jint(JavaHandleOf(world()->gettexture(name), world())); }
    // Copies the texels out of the engine, so the result stays as it was while later natives write
    // to the texture. The name must be one the world has, since the pointer is used unchecked.
    // Widening the width to size_t first keeps the product from being computed in int.
    std::vector<uint32_t> texels(const char* name) {
        CTvx_Texture* t = world()->gettexture(name);
        return std::vector<uint32_t>(t->Get32Bit(), t->Get32Bit() + size_t(t->GetWidth()) * t->GetHeight());
    }
    // The array must not be null, so callers first make sure of one. An empty array skips the
    // copy, as an empty vector has no storage to point to. The cast is there because jint is 32
    // bits wide on every platform but not the same type as int32_t on all of them.
    std::vector<int32_t> ints_of(jobject array) {
        auto a = static_cast<jintArray>(array);
        std::vector<int32_t> out(size_t(jenv()->GetArrayLength(a)));
        if (!out.empty()) jenv()->GetIntArrayRegion(a, 0, jsize(out.size()), reinterpret_cast<jint*>(out.data()));
        return out;
    }
    // Java bytes are signed. Copying them into unsigned storage lets a byte such as 0xE9 compare
    // as 233 and not as -23.
    std::vector<uint8_t> bytes_of(jobject array) {
        auto a = static_cast<jbyteArray>(array);
        std::vector<uint8_t> out(size_t(jenv()->GetArrayLength(a)));
        if (!out.empty()) jenv()->GetByteArrayRegion(a, 0, jsize(out.size()), reinterpret_cast<jbyte*>(out.data()));
        return out;
    }
    // An empty vector becomes a Java array of length 0, which is not the same argument as null;
    // the texture write test passes both.
    jintArray int_array(const std::vector<int32_t>& v) {
        jintArray a = jenv()->NewIntArray(jsize(v.size()));
        if (!v.empty()) jenv()->SetIntArrayRegion(a, 0, jsize(v.size()), reinterpret_cast<const jint*>(v.data()));
        return a;
    }
    jobject rgb(float r, float g, float b) { return w.make("com/tarvex/world/RGB", "(FFF)V", {F(r), F(g), F(b)}); }
    // A new report's "value" field reads 0 until a native writes to it. That makes three outcomes
    // visible: 1 for a value read, -1 for a bad selector, and 0 when the native never touched the
    // report.
    jobject report() { return w.make("com/tarvex/BackReport"); }
    // The fallback text keeps "no message yet" apart from an empty message, and avoids building a
    // std::string from a null pointer.
    std::string last_message() {
        const char* m = w.instance()->GetLastMessage();
        return m ? m : "<none>";
    }
    // Picks the browser requests out of the host's log, in the order they were made, so back() is
    // the newest. The log grows through the whole test, so callers compare with a count taken
    // earlier. Searching backwards from position 0 matches only at the start of the line.
    std::vector<std::string> links() {
        std::vector<std::string> out;
        for (const std::string& line : w.log())
            if (line.rfind("GetURL", 0) == 0) out.push_back(line);
        return out;
    }

    // Members are built in this order and destroyed in reverse, so the JNI frame is there before
    // the world starts and outlasts it.
    JniFrame frame;
    JavaWorld w;
    jint tarv = 0;
};

// ---- look-ups by name ----

TEST_F(UtilJava, LookUpsByNameAnswerTheObjectsHandleOrNothing) {
    // The expected handles come straight from the engine's objects and not from a native, so a
    // look-up that answers the wrong object cannot agree with itself.
    SWnode* left = node("left");
    SWnode* rig = node("rig");
    SWnode* cam2 = node("cam2");
    // The second resource in the world's list is the first one named "notes.txt". A later one
    // shares the name, so this also fixes which of the two a look-up must answer.
    const jint notes = jint(JavaHandleOf(world()->getresources()->getfirst()->getnext(), world()));
    const jint hello = jint(JavaHandleOf(world()->getevent("Hello"), world()));
    const struct {
        const char* native;
        const char* name;
        jint expected;
    } rows[] = {
        {"getObjectReference", "left", handle_of(left)},
        {"getObjectReference", "cam2", handle_of(cam2)},
        {"getObjectReference", "Left", 0},
        {"getObjectReference", "nothing", 0},
        {"getObjectReference", nullptr, 0},
        // Any node: the camera class stands on it.
        {"getCameraReference", "cam2", handle_of(cam2)},
        {"getCameraReference", "rig", handle_of(rig)},
        {"getCameraReference", nullptr, 0},
        // Texture names compare exactly.
        {"getTextureReference", "stripes", texture("stripes")},
        {"getTextureReference", "Stripes", 0},
        {"getTextureReference", nullptr, 0},
        // A resource by its base name without regard to case; the first of two of one name.
        {"getResourceReference", "notes.txt", notes},
        {"getResourceReference", "NOTES.TXT", notes},
        {"getResourceReference", "missing.txt", 0},
        {"getResourceReference", nullptr, 0},
        // Events without regard to case.
        {"getEventReference", "hello", hello},
        {"getEventReference", "Goodbye", 0},
        {"getEventReference", nullptr, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.native) + " " + (r.name ? r.name : "null"));
        EXPECT_EQ(util(r.native, "(ILjava/lang/String;)I", {I(tarv), S(r.name)}).i, r.expected);
        // The same object keeps its handle.
        EXPECT_EQ(util(r.native, "(ILjava/lang/String;)I", {I(tarv), S(r.name)}).i, r.expected);
    }
    // An instance handle that reaches no player: the three reference look-ups answer 1.
    for (const char* native : {"getTextureReference", "getResourceReference", "getEventReference"})
        EXPECT_EQ(util(native, "(ILjava/lang/String;)I", {I(kMadeUp), S("x")}).i, 1) << native;
    // The object look-up differs from the three above: for an instance handle that reaches no
    // player it answers 0, the same as for a name it does not find, even though "left" exists.
    EXPECT_EQ(util("getObjectReference", "(ILjava/lang/String;)I", {I(kMadeUp), S("left")}).i, 0);
    // Instance 0 is not treated like a made-up instance: the same native that answers 1 for
    // kMadeUp answers 0 here, although the world has a texture called "bricks".
    EXPECT_EQ(util("getTextureReference", "(ILjava/lang/String;)I", {I(0), S("bricks")}).i, 0);
}

// ---- textures ----

TEST_F(UtilJava, TextureReadsCopyTheTexelsOfATextureHandle) {
    // Java's int is signed, so the texels are compared as int32_t. The bits are unchanged:
    // 0xFF102030 arrives as -15720400.
    const std::vector<int32_t> bricks(kBricksTexels.begin(), kBricksTexels.end());
    EXPECT_EQ(ints_of(util("getTexture", "(II)[I", {I(tarv), I(texture("bricks"))}).l), bricks);
    // Texture 0 gives an empty array; a handle of another kind gives none.
    jobject empty = util("getTexture", "(II)[I", {I(tarv), I(0)}).l;
    // The length call below needs a real array, so a null answer must stop the test here.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(jenv()->GetArrayLength(static_cast<jarray>(empty)), 0);
    EXPECT_EQ(util("getTexture", "(II)[I", {I(tarv), I(handle_of(node("left")))}).l, nullptr);
    EXPECT_EQ(util("getTexture", "(II)[I", {I(tarv), I(kMadeUp)}).l, nullptr);
    // The texture handle is good in this call; the missing instance alone turns the answer into
    // null.
    EXPECT_EQ(util("getTexture", "(II)[I", {I(0), I(texture("bricks"))}).l, nullptr);
}

TEST_F(UtilJava, TextureWritesCopyAtMostTheTexturesTexels) {
    // Kept to see that a write is noticed as well as stored. The count only has to differ
    // afterwards, so the test does not depend on how far one write advances it.
    const int32_t touched = world()->gettexture("bricks")->GetTouchCount();
    // Longer than the 2 x 2 texture: the surplus is ignored.
    util("setTexture", "(II[I)V", {I(tarv), I(texture("bricks")), L(int_array({1, 2, 3, 4, 5, 6}))});
    EXPECT_EQ(texels("bricks"), (std::vector<uint32_t>{1, 2, 3, 4}));
    // Besides the texels, a write must change the texture's touch count and leave the world marked
    // dirty. A native that only copied the numbers would pass the check above and fail these two.
    EXPECT_NE(world()->gettexture("bricks")->GetTouchCount(), touched);
    EXPECT_TRUE(world()->GetDirtyFlag());
    // Shorter than the 3 x 1 texture: only its own length.
    util("setTexture", "(II[I)V", {I(tarv), I(texture("stripes")), L(int_array({-1}))});
    // Java's -1 has all 32 bits set, so the first texel becomes 0xFFFFFFFF. The array held one
    // number for three texels, and the other two keep what the world gave them.
    EXPECT_EQ(texels("stripes"), (std::vector<uint32_t>{0xFFFFFFFFu, kStripesTexels[1], kStripesTexels[2]}));
    // Empty and null arrays, and handles that are not textures, change nothing.
    util("setTexture", "(II[I)V", {I(tarv), I(texture("stripes")), L(int_array({}))});
    util("setTexture", "(II[I)V", {I(tarv), I(texture("stripes")), L(nullptr)});
    util("setTexture", "(II[I)V", {I(tarv), I(handle_of(node("left"))), L(int_array({7, 7, 7}))});
    // Here both the texture handle and the array are good and only the instance is 0; the texels
    // compared below must still be those of the earlier write.
    util("setTexture", "(II[I)V", {I(0), I(texture("stripes")), L(int_array({7, 7, 7}))});
    EXPECT_EQ(texels("stripes"), (std::vector<uint32_t>{0xFFFFFFFFu, kStripesTexels[1], kStripesTexels[2]}));
}

// A channel value that times 255 truncates to c.
float channel(int c) { return (float(c) + 0.5f) / 255.0f; }

// A texel is replaced when red, green and blue each lie within the tolerance, ends included. Alpha
// is not compared: 0xFF102030 and 0x80102030 both match 10 20 30, and both become 0x00AABBCC, with
// alpha 0. The tolerance is held to 0 up to 200 before it is used.
TEST_F(UtilJava, ColourReplacementReadsBothColoursAndClampsTheTolerance) {
    // "bricks": 0xFF102030, 0xFF405060, 0x80102030, 0xFF708090.
    const struct {
        // In the "-5" case red is 0x11, one step from the 0x10 in the texture. Reading the
        // tolerance as 5 would replace that texel, while holding it at 0 leaves all four alone.
        const char* label;
        // Red, green and blue as 8-bit levels. In "within 0x30" the levels 0x10 and 0x70 both lie
        // exactly 0x30 from 0x40, so all four texels match only if the limit itself counts and
        // each channel is measured on its own.
        int from[3];
        // Passed to the native unclamped. In the 300 case 0xFF - 0x40 is 191 and 0xFF - 0x70 is
        // 143, both within 200, while 0xFF - 0x10 is 239. Only a limit of 200 separates them; 300
        // would replace every texel.
        jint tolerance;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"exact", {0x10, 0x20, 0x30}, 0, {0x00AABBCC, 0xFF405060, 0x00AABBCC, 0xFF708090}},
        {"-5 is exact", {0x11, 0x20, 0x30}, -5, {0xFF102030, 0xFF405060, 0x80102030, 0xFF708090}},
        {"within 0x30", {0x40, 0x50, 0x60}, 0x30, {0x00AABBCC, 0x00AABBCC, 0x00AABBCC, 0x00AABBCC}},
        // Red 0x10 lies 239 from 0xFF: beyond 200, though within 300; 0x40 and 0x70 lie within.
        {"300 is 200", {0xFF, 0xFF, 0xFF}, 300, {0xFF102030, 0x00AABBCC, 0x80102030, 0x00AABBCC}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The texture is filled again for each case because the replacement works in place;
        // without this the second case would start from the first one's result.
        util("setTexture", "(II[I)V",
             {I(tarv), I(texture("bricks")),
              L(int_array({int32_t(0xFF102030), int32_t(0xFF405060), int32_t(0x80102030), int32_t(0xFF708090)}))});
        // The extra half in channel() guards the truncation. Level 0x10 is sent as 16.5 / 255 and
        // comes back near 16.5, which truncates to 16; sent as 16 / 255 it could come back just
        // under 16 and turn into 15.
        util("replaceTextureColor", "(IILcom/tarvex/world/RGB;Lcom/tarvex/world/RGB;I)V",
             {I(tarv), I(texture("bricks")), L(rgb(channel(c.from[0]), channel(c.from[1]), channel(c.from[2]))),
              L(rgb(channel(0xAA), channel(0xBB), channel(0xCC))), I(c.tolerance)});
        EXPECT_EQ(texels("bricks"), c.expected);
    }
    // A null colour, or a handle that is no texture, changes nothing.
    const std::vector<uint32_t> kept = texels("bricks");
    // The widest tolerance is used on purpose. If the null colour were read as black, 0xFF102030
    // would lie within 200 of it and be overwritten, so the check below would notice.
    util("replaceTextureColor", "(IILcom/tarvex/world/RGB;Lcom/tarvex/world/RGB;I)V",
         {I(tarv), I(texture("bricks")), L(nullptr), L(rgb(0, 0, 0)), I(200)});
    util("replaceTextureColor", "(IILcom/tarvex/world/RGB;Lcom/tarvex/world/RGB;I)V",
         {I(tarv), I(handle_of(node("left"))), L(rgb(0, 0, 0)), L(rgb(0, 0, 0)), I(200)});
    EXPECT_EQ(texels("bricks"), kept);
}

// ---- resources ----

TEST_F(UtilJava, AResourceReadsWithinItsStoredSize) {
    // Goes through two natives, from name to handle and from handle to bytes. A name that is not
    // found gives handle 0, which reads as an empty array and not as null.
    auto read = [&](const char* name) {
        const jint r = util("getResourceReference", "(ILjava/lang/String;)I", {I(tarv), S(name)}).i;
        return util("getResource", "(II)[B", {I(tarv), I(r)}).l;
    };
    // Rebuilds the byte pattern expected of the stored resource: 3, 10, 17 and so on, wrapping
    // after 255 at index 36 to 6 at index 37. It has to stay in step with the pattern the test
    // world writes.
    std::vector<uint8_t> logo(kLogoSize);
    for (size_t i = 0; i < logo.size(); ++i) logo[i] = uint8_t((i * 7 + 3) % 256);
    EXPECT_EQ(bytes_of(read("logo.bin")), logo);
    // Its file was rewritten shorter by a later resource of the same name: zeros fill the rest.
    EXPECT_EQ(bytes_of(read("notes.txt")), (std::vector<uint8_t>{'w', 'x', 'y', 'z', 0, 0, 0, 0}));
    // Rewritten longer: the first bytes only.
    EXPECT_EQ(bytes_of(read("tiny.dat")), (std::vector<uint8_t>{'3', '4'}));
    // Handle 0 and a wrong handle are told apart, as with textures: 0 gives an array of length 0,
    // while a texture's handle or a made-up one gives null.
    jobject empty = util("getResource", "(II)[B", {I(tarv), I(0)}).l;
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(jenv()->GetArrayLength(static_cast<jarray>(empty)), 0);
    EXPECT_EQ(util("getResource", "(II)[B", {I(tarv), I(texture("bricks"))}).l, nullptr);
    EXPECT_EQ(util("getResource", "(II)[B", {I(tarv), I(kMadeUp)}).l, nullptr);
}

// ---- properties ----

TEST_F(UtilJava, OnlyPropertiesVisibleToJavaAreFound) {
    const jint left = handle_of(node("left"));
    // Node properties are looked up by the node's handle, while sound and event properties, below,
    // are looked up by the owner's name. Hence two helpers with different signatures.
    auto node_property = [&](jint n, const char* name) {
        return util("getNodeProperty", "(IILjava/lang/String;)I", {I(tarv), I(n), S(name)}).i;
    };
    auto by_names = [&](const char* native, const char* owner, const char* name) {
        return util(native, "(ILjava/lang/String;Ljava/lang/String;)I", {I(tarv), S(owner), S(name)}).i;
    };
    EXPECT_NE(node_property(left, "count"), 0);
    EXPECT_NE(node_property(left, "fixed"), 0);
    EXPECT_EQ(node_property(left, "secret"), 0) << "it exists but is not visible";
    EXPECT_EQ(node_property(left, "missing"), 0);
    EXPECT_EQ(node_property(left, nullptr), 0);
    EXPECT_EQ(node_property(0, "count"), 0);
    // The handle is live and the property name exists on "left", but the handle names a texture,
    // so nothing is found.
    EXPECT_EQ(node_property(texture("bricks"), "count"), 0);
    EXPECT_NE(by_names("getSoundProperty", "beep", "volume"), 0);
    EXPECT_EQ(by_names("getSoundProperty", "beep", "muted"), 0);
    EXPECT_EQ(by_names("getSoundProperty", "boop", "volume"), 0);
    EXPECT_EQ(by_names("getSoundProperty", nullptr, "volume"), 0);
    EXPECT_NE(by_names("getEventProperty", "Spin", "speed"), 0);
    EXPECT_EQ(by_names("getEventProperty", "Spin", "hidden"), 0);
    EXPECT_EQ(by_names("getEventProperty", "Spin", nullptr), 0);
    // The type native answers 2 for "count", the property that the getter test reads as the
    // integer 42.
    const jint count = node_property(left, "count");
    EXPECT_EQ(util("getPropertyType", "(II)I", {I(tarv), I(count)}).i, 2);
}

TEST_F(UtilJava, GettersReadTheSelectedValueAndReportIt) {
    const jint left = handle_of(node("left"));
    auto prop = [&](const char* name) {
        return util("getNodeProperty", "(IILjava/lang/String;)I", {I(tarv), I(left), S(name)}).i;
    };
    const jint count = prop("count");
    const jint ratio = prop("ratio");
    const jint on = prop("on");
    const jint label = prop("label");
    // The four signatures take the same arguments, namely instance, property, selector and report,
    // and differ only in the type they return.
    constexpr const char* kInt = "(IIILcom/tarvex/BackReport;)I";
    constexpr const char* kFloat = "(IIILcom/tarvex/BackReport;)F";
    constexpr const char* kBool = "(IIILcom/tarvex/BackReport;)Z";
    constexpr const char* kString = "(IIILcom/tarvex/BackReport;)Ljava/lang/String;";

    // Selectors: 0 initial, 1 current, -1 previous; any other fails with -1.
    for (const jint which : {0, 1, -1}) {
        jobject r = report();
        // All three selectors give 42 because nothing has changed the property in this world. The
        // check is therefore that each selector is accepted, not that it picks a different value.
        EXPECT_EQ(util("getPropertyInteger", kInt, {I(tarv), I(count), I(which), L(r)}).i, 42);
        EXPECT_EQ(w.int_field(r, "value"), 1);
    }
    for (const jint which : {2, -2, 100}) {
        jobject r = report();
        EXPECT_EQ(util("getPropertyInteger", kInt, {I(tarv), I(count), I(which), L(r)}).i, 0);
        // The returned 0 could also be a real value of an integer property. Only the -1 in the
        // report tells the caller that the selector was refused.
        EXPECT_EQ(w.int_field(r, "value"), -1);
    }
    jobject r = report();
    EXPECT_EQ(util("getPropertyFloat", kFloat, {I(tarv), I(ratio), I(1), L(r)}).f, 2.5f);
    EXPECT_EQ(w.int_field(r, "value"), 1);
    r = report();
    EXPECT_EQ(util("getPropertyBoolean", kBool, {I(tarv), I(on), I(1), L(r)}).z, JNI_TRUE);
    EXPECT_EQ(w.int_field(r, "value"), 1);
    // Every kind reads as text: the integer 42 is "42".
    r = report();
    EXPECT_EQ(utf_of(static_cast<jstring>(util("getPropertyString", kString, {I(tarv), I(count), I(1), L(r)}).l)), "42");
    EXPECT_EQ(w.int_field(r, "value"), 1);
    r = report();
    EXPECT_EQ(utf_of(static_cast<jstring>(util("getPropertyString", kString, {I(tarv), I(label), I(0), L(r)}).l)), "hello");

    // Property 0, a handle that names no property, or no report: the default, the report as it was.
    for (const jint wrong : {0, kMadeUp, left}) {
        r = report();
        EXPECT_EQ(util("getPropertyInteger", kInt, {I(tarv), I(wrong), I(1), L(r)}).i, 0);
        EXPECT_EQ(util("getPropertyString", kString, {I(tarv), I(wrong), I(1), L(r)}).l, nullptr);
        // Still 0, not -1: a property that cannot be found leaves the report alone, unlike a bad
        // selector on a good property. The handle of "left" is in the list because it is live but
        // of the wrong kind.
        EXPECT_EQ(w.int_field(r, "value"), 0);
    }
    // The report is required. Without one, a good property and a good selector still give the
    // default, for numbers and text alike.
    EXPECT_EQ(util("getPropertyInteger", kInt, {I(tarv), I(count), I(1), L(nullptr)}).i, 0);
    EXPECT_EQ(util("getPropertyString", kString, {I(tarv), I(count), I(1), L(nullptr)}).l, nullptr);
}

TEST_F(UtilJava, TextCrossesAsLatin1BothWays) {
    const jint label = util("getNodeProperty", "(IILjava/lang/String;)I", {I(tarv), I(handle_of(node("left"))), S("label")}).i;
    // "café" in UTF-8: the engine holds the single byte E9.
    EXPECT_EQ(util("setPropertyString", "(IILjava/lang/String;)I", {I(tarv), I(label), S("caf\xC3\xA9")}).i, 1);
    tvx::Text held;
    // The call names SWproperties2 because a node also has a findbyname of its own, which searches
    // for nodes. Reading the value on the engine's side shows the stored bytes before any
    // conversion back to Java.
    ASSERT_TRUE(node("left")->SWproperties2::findbyname("label")->getcurvalue()->getvalue(held, 0));
    EXPECT_STREQ(held.get(), "caf\xE9");
    jobject r = report();
    jstring back = static_cast<jstring>(
        util("getPropertyString", "(IIILcom/tarvex/BackReport;)Ljava/lang/String;", {I(tarv), I(label), I(1), L(r)}).l);
    // The single byte E9 becomes the two bytes C3 A9 again. Together with the check on the held
    // text this rules out a native that just passes UTF-8 through in both directions.
    EXPECT_EQ(utf_of(back), "caf\xC3\xA9");
    // Not editable: -2; no text: 0.
    const jint fixed = util("getNodeProperty", "(IILjava/lang/String;)I", {I(tarv), I(handle_of(node("left"))), S("fixed")}).i;
    // The setter's answers differ by cause: 1 for a value that was set, -2 for a property that may
    // not be edited and 0 for a null text. The next test adds -1, for a text that does not
    // convert.
    EXPECT_EQ(util("setPropertyString", "(IILjava/lang/String;)I", {I(tarv), I(fixed), S("3")}).i, -2);
    EXPECT_EQ(util("setPropertyString", "(IILjava/lang/String;)I", {I(tarv), I(label), S(nullptr)}).i, 0);
}

// A float, vector, quaternion or matrix property can view a node's transform: a text whose
// numbers are not finite floats (not a number, infinite, or beyond the float range) is refused
// as a value that does not convert, like a non-finite float, and the value stays as it was.
TEST_F(UtilJava, TextsOfNumbersThatAreNotFiniteAreRefusedByNumberProperties) {
    constexpr const char* kSet = "(IILjava/lang/String;)I";
    const jint left = handle_of(node("left"));
    auto prop = [&](const char* name) {
        return util("getNodeProperty", "(IILjava/lang/String;)I", {I(tarv), I(left), S(name)}).i;
    };
    // Reads the current value as text whatever the property's kind is, so one string comparison
    // covers float, vector, quaternion and matrix alike.
    auto current = [&](const char* name) {
        tvx::Text text;
        EXPECT_TRUE(node("left")->SWproperties2::findbyname(name)->getcurvalue()->getvalue(text, 0)) << name;
        return std::string(text ? text.get() : "<none>");
    };
    // The rows run in order on one node and accepted values stay, so the later checks see the last
    // accepted text of each property. 1e39 and -1e40 are finite as doubles but beyond the largest
    // float, about 3.4e38, so checking before narrowing to float would let them through.
    const struct {
        const char* property;
        const char* text;
        jint result;
    } rows[] = {
        {"ratio", "nan", -1},
        {"ratio", "-inf", -1},
        {"ratio", "1e39", -1},
        {"ratio", "infinity and more", -1},
        {"dir", "1,nan,3", -1},
        {"dir", "1,2,-1e40", -1},
        {"turn", "0,0,inf,1", -1},
        {"pose", "1,0,0,4,0,1,0,5,0,0,1,6,0,0,0,nan", -1},
        // Finite numbers pass; so does a number the text does not reach (it reads as 0).
        {"ratio", "0.5", 1},
        {"dir", "4,5", 1},
        // A text property takes any text, "nan" included.
        {"label", "nan", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.property) + " <- " + r.text);
        const std::string before = current(r.property);
        EXPECT_EQ(util("setPropertyString", kSet, {I(tarv), I(prop(r.property)), S(r.text)}).i, r.result);
        // Only refused rows must leave the text as it was. The accepted "ratio" and "dir" are
        // checked as numbers after the loop.
        if (r.result != 1) {
            EXPECT_EQ(current(r.property), before);
        }
    }
    float ratio = 0.0f;
    ASSERT_TRUE(node("left")->SWproperties2::findbyname("ratio")->getcurvalue()->getvalue(ratio, 0));
    EXPECT_EQ(ratio, 0.5f);
    // "4,5" reads as 4, 5 and 0: the component the text does not reach becomes 0 and does not keep
    // an older value.
    CTvx_Vector dir;
    ASSERT_TRUE(node("left")->SWproperties2::findbyname("dir")->getcurvalue()->getvalue(dir, 0));
    EXPECT_EQ(dir.x, 4.0f);
    EXPECT_EQ(dir.y, 5.0f);
    EXPECT_EQ(dir.z, 0.0f);
}

// ---- messages and links ----

TEST_F(UtilJava, AMessageReachesTheHostUnderTheBracket) {
    util("sendMessage", "(ILjava/lang/String;)V", {I(tarv), S("from java")});
    // No tick runs between the call and this check, so a message sent from the test's thread has
    // to arrive at once.
    EXPECT_EQ(last_message(), "from java");
    util("sendMessage", "(ILjava/lang/String;)V", {I(tarv), S(nullptr)});
    // A null text and an instance of 0 are both dropped; if either were sent on, the last message
    // would no longer be "from java".
    util("sendMessage", "(ILjava/lang/String;)V", {I(0), S("lost")});
    EXPECT_EQ(last_message(), "from java");
}

TEST_F(UtilJava, ALinkFromAJavaThreadOpensOnceAtTheNextTick) {
    // Counted first because the log can already hold requests from loading the world; everything
    // below is measured from here.
    const size_t before = links().size();
    // JNI local references belong to one thread, so the new thread opens its own frame. It is
    // joined before anything is checked, so the log is not read while the thread still runs.
    std::thread java([&] {
        JniFrame local;
        w.call(kUtil, "showDocument", "(ILjava/lang/String;Ljava/lang/String;)V", {I(tarv), S("first.html"), S("one")});
        EXPECT_EQ(take_exception(), "");
        w.call(kUtil, "showDocument", "(ILjava/lang/String;Ljava/lang/String;)V", {I(tarv), S("page.html"), S("frame")});
        EXPECT_EQ(take_exception(), "");
    });
    java.join();
    EXPECT_EQ(links().size(), before) << "a Java thread never calls the browser";
    ASSERT_TRUE(w.ticks(3));
    std::vector<std::string> got = links();
    got.erase(got.begin(), got.begin() + std::ptrdiff_t(before));
    // Two links were asked for before the tick and only one opens. The later request replaces the
    // one still waiting, so "first.html" must not appear.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("page.html target=frame"), std::string::npos) << got[0];

    // On the GUI thread the link opens at once; a refused scheme never reaches the browser.
    util("showDocument", "(ILjava/lang/String;Ljava/lang/String;)V", {I(tarv), S("now.html"), S(nullptr)});
    // The two are "page.html" from the tick and "now.html" from this call. No tick runs in
    // between, so the second must have gone straight to the browser, with "_self" standing in for
    // the null target.
    EXPECT_EQ(links().size(), before + 2);
    EXPECT_NE(links().back().find("now.html target=_self"), std::string::npos) << links().back();
    std::thread refused([&] {
        JniFrame local;
        w.call(kUtil, "showDocument", "(ILjava/lang/String;Ljava/lang/String;)V", {I(tarv), S("javascript:alert(1)"), S(nullptr)});
        EXPECT_EQ(take_exception(), "");
    });
    refused.join();
    // The refused scheme is tried on both paths, through the waiting request of a Java thread and
    // directly on this one. The ticks that follow matter for the first, since a request still
    // waiting would show up only then.
    util("showDocument", "(ILjava/lang/String;Ljava/lang/String;)V", {I(tarv), S("javascript:alert(2)"), S(nullptr)});
    util("showDocument", "(ILjava/lang/String;Ljava/lang/String;)V", {I(tarv), S(nullptr), S("frame")});
    ASSERT_TRUE(w.ticks(3));
    EXPECT_EQ(links().size(), before + 2);
}

}  // namespace

namespace {

// ---- sub-worlds ----

constexpr const char* kName = "(IILjava/lang/String;)Ljava/lang/String;";
// The arguments are instance, URL, name, event to signal once merged, parent node and placement
// matrix; the answer is the sub-world's handle, or 0. Name, event, parent and placement may each
// be left out with null or 0.
constexpr const char* kLoad =
    "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;ILcom/tarvex/math/Matrix4x4;)I";

class UtilSubWorld : public UtilJava {
protected:
    // The file is written before the world starts so that it is in the folder whenever a test asks
    // for it. Closing the stream flushes it, and binary mode keeps bytes equal to a newline from
    // being altered on Windows. The base set-up, which starts the world, comes last.
    void SetUp() override {
        const Bytes file = util_subworld();
        std::ofstream out(w.folder() + kSubWorldUrl, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        out.close();
        UtilJava::SetUp();
    }

    // Asks what an object called "name" in the sub-world's file is called now that it is merged.
    // Null becomes a text, so that the table can expect it like any other answer.
    std::string merged(const char* native, jint subworld, const char* name) {
        jobject s = util(native, kName, {I(tarv), I(subworld), S(name)}).l;
        return s ? utf_of(static_cast<jstring>(s)) : "<null>";
    }
    jint reference(const char* name) { return util("getWorldReference", "(ILjava/lang/String;)I", {I(tarv), S(name)}).i; }
    jboolean visible(jint s) { return util("isWorldVisible", "(II)Z", {I(tarv), I(s)}).z; }
};

TEST_F(UtilSubWorld, LoadsMergesAnswersItsNamesHidesShowsAndUnloads) {
    const jint s = util("loadWorld", kLoad, {I(tarv), S(kSubWorldUrl), S("Second"), S("Hello"), I(0), L(nullptr)}).i;
    ASSERT_NE(s, 0);
    // Found by its name at once, before its download has begun; nothing merged yet.
    EXPECT_EQ(reference("Second"), s);
    // The load has been answered but the loop has not turned since, so there is nothing to map
    // yet: names give null and the sub-world counts as not visible.
    EXPECT_EQ(merged("getWorldSceneGraphName", s, "rig"), "<null>");
    EXPECT_EQ(merged("getWorldTextureName", s, "bricks"), "<null>");
    EXPECT_EQ(visible(s), JNI_FALSE);
    // Once merged, the event named is signalled: its action sends "hello".
    ASSERT_TRUE(w.turn_until([&] { return last_message() == "hello"; }, 10000));

    // The running world had "rig", "left", "cam" and the event "Spin": the merge renamed its own.
    const struct {
        const char* native;
        const char* name;
        const char* expected;
    } rows[] = {
        {"getWorldSceneGraphName", "rig", "rig0"},   {"getWorldSceneGraphName", "left", "left0"},
        {"getWorldSceneGraphName", "bone", "bone"},  {"getWorldSceneGraphName", "cam", "cam0"},
        {"getWorldSceneGraphName", "arm", "<null>"}, {"getWorldSceneGraphName", nullptr, "<null>"},
        {"getWorldTextureName", "bricks", "bricks0"}, {"getWorldTextureName", "sky", "<null>"},
        {"getWorldEventName", "Wave", "Wave"},       {"getWorldEventName", "Spin", "Spin0"},
        {"getWorldEventName", "wave", "<null>"},     {"getWorldSoundName", "beep", "<null>"},
        {"getWorldName", "Extra", "<null>"},         {"getWorldToolTipName", "x", "<null>"},
        {"getWorldExpressionName", "x", "<null>"},   {"getWorldActionName", "x", "<null>"},
        {"getWorldMaterialName", "x", "<null>"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.native) + " " + (r.name ? r.name : "null"));
        EXPECT_EQ(merged(r.native, s, r.name), r.expected);
    }
    EXPECT_NE(node("rig0"), nullptr);
    EXPECT_EQ(merged("getWorldSceneGraphName", 0, "rig"), "<null>");
    EXPECT_EQ(merged("getWorldSceneGraphName", texture("bricks"), "rig"), "<null>");

    EXPECT_EQ(visible(s), JNI_TRUE);
    // The answer says that the sub-world was found and changed, not whether it is now visible, so
    // it is true for hiding as well as for showing.
    EXPECT_EQ(util("setWorldVisible", "(IIZ)Z", {I(tarv), I(s), jvalue{.z = JNI_FALSE}}).z, JNI_TRUE);
    EXPECT_EQ(visible(s), JNI_FALSE);
    EXPECT_EQ(util("setWorldVisible", "(IIZ)Z", {I(tarv), I(s), jvalue{.z = JNI_TRUE}}).z, JNI_TRUE);
    EXPECT_EQ(visible(s), JNI_TRUE);

    EXPECT_EQ(util("unloadWorld", "(II)Z", {I(tarv), I(s)}).z, JNI_TRUE);
    // Unloading takes the merged nodes out of the running tree and frees the name "Second". The
    // old handle then has to give each native's default, which the remaining calls check.
    EXPECT_EQ(node("rig0"), nullptr);
    EXPECT_EQ(reference("Second"), 0);
    // The handle went with the sub-world.
    EXPECT_EQ(util("unloadWorld", "(II)Z", {I(tarv), I(s)}).z, JNI_FALSE);
    EXPECT_EQ(util("setWorldVisible", "(IIZ)Z", {I(tarv), I(s), jvalue{.z = JNI_TRUE}}).z, JNI_FALSE);
    EXPECT_EQ(visible(s), JNI_FALSE);
    EXPECT_EQ(merged("getWorldSceneGraphName", s, "rig"), "<null>");
}

// A timed motion keeps the event it signals when it ends. When that event goes with its sub-world
// before the motion ends, the motion must forget it, or its end would signal freed memory.
TEST_F(UtilSubWorld, AMotionWhoseCompletionEventIsUnloadedForgetsIt) {
    const jint s = util("loadWorld", kLoad, {I(tarv), S(kSubWorldUrl), S("Second"), S("Hello"), I(0), L(nullptr)}).i;
    ASSERT_NE(s, 0);
    ASSERT_TRUE(w.turn_until([&] { return last_message() == "hello"; }, 10000));
    SWevent* wave = world()->getevent("Wave");
    ASSERT_NE(wave, nullptr) << "the sub-world's event is merged under its own name";
    const jint event = util("getEventReference", "(ILjava/lang/String;)I", {I(tarv), S("Wave")}).i;
    ASSERT_NE(event, 0);
    auto* left = static_cast<SWmovable*>(node("left"));
    // The pointer to member picks the channel that each native fills, so one loop can check both
    // motions before and after the unload.
    const struct {
        const char* native;
        const char* signature;
        SWcontroller* (SWmovable::*channel)() const;
    } motions[] = {
        {"rotate", "(IIIFDZI)V", &SWmovable::getrotationchannel},
        {"translate", "(IIFFFDZI)V", &SWmovable::gettranslationchannel},
    };
    for (const auto& m : motions) {
        SCOPED_TRACE(m.native);
        // The two natives take different arguments: rotate takes an int and one float, translate
        // takes three floats. Both end in duration, flag and completion event, and the long
        // duration is there to keep the motion running while the sub-world is unloaded.
        if (std::string(m.native) == "rotate")
            util(m.native, m.signature,
                 {I(tarv), I(handle_of(left)), I(2), F(1.0f), jvalue{.d = 60000.0}, jvalue{.z = JNI_FALSE}, I(event)});
        else
            util(m.native, m.signature,
                 {I(tarv), I(handle_of(left)), F(1.0f), F(0.0f), F(0.0f), jvalue{.d = 60000.0}, jvalue{.z = JNI_FALSE},
                  I(event)});
        ASSERT_NE((left->*m.channel)(), nullptr);
        // The channel holds the event's own pointer and not a handle, so it cannot notice by
        // itself that the event has gone. The unload has to clear it.
        EXPECT_EQ(tvx::anim::xyz_channel((left->*m.channel)())->GetCompletionEvent(), wave);
    }
    // From here on "wave" points to an event that has been removed. It must not be used again,
    // which is why the checks below compare with nullptr.
    EXPECT_EQ(util("unloadWorld", "(II)Z", {I(tarv), I(s)}).z, JNI_TRUE);
    EXPECT_EQ(world()->getevent("Wave"), nullptr);
    for (const auto& m : motions)
        EXPECT_EQ(tvx::anim::xyz_channel((left->*m.channel)())->GetCompletionEvent(), nullptr) << m.native;
    // Ending the motions now signals nothing (under the address checker: no freed memory touched).
    util("stopRotation", "(II)V", {I(tarv), I(handle_of(left))});
    util("stopTranslation", "(II)V", {I(tarv), I(handle_of(left))});
    EXPECT_TRUE(w.ticks(3));
}

// Scheduling a download asks the browser for the file: a Java thread's load is scheduled by the
// next tick, on the browser's thread.
TEST_F(UtilSubWorld, ALoadFromAJavaThreadAsksTheBrowserAtTheNextTick) {
    // Counts the browser requests for the sub-world's file since the start of the test; a download
    // goes out through the same GetURL log as a link.
    auto requests = [&] {
        size_t n = 0;
        for (const std::string& line : links())
            if (line.find(kSubWorldUrl) != std::string::npos) ++n;
        return n;
    };
    // Starts a load from a thread of its own and hands back the handle. The local variable is
    // written by that thread and read only after the join.
    auto load_from_thread = [&](const char* name) {
        jint s = 0;
        std::thread java([&] {
            JniFrame local;
            s = w.call(kUtil, "loadWorld", kLoad, {I(tarv), S(kSubWorldUrl), S(name), S("Hello"), I(0), L(nullptr)}).i;
            EXPECT_EQ(take_exception(), "");
        });
        java.join();
        return s;
    };
    // Unloaded before the tick: never asked for.
    const jint gone = load_from_thread("Gone");
    ASSERT_NE(gone, 0);
    // Unloading takes the waiting load with it; the ticks that follow would otherwise send it to
    // the browser.
    EXPECT_EQ(util("unloadWorld", "(II)Z", {I(tarv), I(gone)}).z, JNI_TRUE);
    ASSERT_TRUE(w.ticks(3));
    EXPECT_EQ(requests(), 0u);

    const jint s = load_from_thread("Third");
    ASSERT_NE(s, 0);
    // The handle and the name are valid as soon as the native returns, even though the browser has
    // not been asked for anything.
    EXPECT_EQ(reference("Third"), s);
    EXPECT_EQ(requests(), 0u) << "a Java thread never calls the browser";
    ASSERT_TRUE(w.turn_until([&] { return last_message() == "hello"; }, 10000));
    EXPECT_EQ(requests(), 1u);
    // The name is "rig0" and not a higher number because "Gone" was never merged and so never took
    // it.
    EXPECT_EQ(merged("getWorldSceneGraphName", s, "rig"), "rig0");
}

// A native's world step on a Java thread plays the scene but runs no event: a load action armed
// before it runs at the next tick, on the browser's thread, and only then is the browser asked.
TEST_F(UtilSubWorld, ALoadActionArmedBeforeAJavaThreadsWorldStepAsksTheBrowserAtTheTick) {
    auto requests = [&] {
        size_t n = 0;
        for (const std::string& line : links())
            if (line.find(kSubWorldUrl) != std::string::npos) ++n;
        return n;
    };
    {
        // A world-step event that loads "Extra" once; the loop does not turn until the Java
        // thread has stepped the world.
        const SWworld::ViewControl bracket(world());
        // Builds by hand what a published world would bring: an event raised by the world step,
        // with one load action for the "Extra" definition. The view control that guards this
        // editing ends with the block, before the Java thread starts.
        SWevent* go = world()->events().addevent(false, tvx::interact::kEventWorldStep);
        go->setname("Go");
        // The number passed here and to findaction must be the same, so that the node and its kind
        // describe one action.
        SWactionnode* load = make_action_node(54);
        load->kind = world()->getactions()->findaction(54);
        load->id = world()->events().getnextactionid();
        load->addparameter(const_cast<char*>("Extra"), tvx::interact::kParamText, true);
        go->attachaction(load);
        go->setinitialstatus(true);
        go->setstatus(true);
    }
    std::thread java([&] {
        JniFrame local;
        // This native is used for its side effect: it steps the world on the calling thread.
        // "left" has no motion that matters here.
        w.call(kUtil, "stopRotation", "(II)V", {I(tarv), I(handle_of(node("left")))});
        EXPECT_EQ(take_exception(), "");
    });
    java.join();
    // The step played the scene but left the armed event alone, so the loader has nothing
    // scheduled and the browser has seen no request.
    EXPECT_EQ(world()->getsubworlds()->GetScheduler()->GetCurrentSchedule(), nullptr);
    EXPECT_EQ(requests(), 0u) << "a Java thread never calls the browser";
    ASSERT_TRUE(w.ticks(1));
    EXPECT_EQ(requests(), 1u);
    // The request went out within the tick itself and was not left in the queue for a later one.
    EXPECT_EQ(w.instance()->WaitingBrowserRequests(), 0u);
    // The stream it brings is taken as the sub-world's and merges.
    EXPECT_TRUE(w.turn_until([&] { return node("rig0") != nullptr; }, 10000));
    EXPECT_EQ(requests(), 1u);
}

// The blit lock, held from two Java threads, stops the frame step (and with it the events) but
// not the loader: a sub-world's download still arrives and merges.
TEST_F(UtilSubWorld, UnderTheBlitLockTheLoaderAdvancesButNoFrameIsStepped) {
    // Each call gets a new thread, so the lock's count cannot belong to one thread: the two stops
    // and the two resumes come from four different ones.
    auto from_thread = [&](const char* native) {
        std::thread java([&] {
            JniFrame local;
            w.call(kUtil, native, "(I)V", {I(tarv)});
            EXPECT_EQ(take_exception(), "");
        });
        java.join();
    };
    from_thread("stopBlitting");
    from_thread("stopBlitting");
    // The frame counter stands still while the lock is held, and it is compared after the
    // sub-world has merged and ten more ticks have run.
    const uint64_t frames = uint64_t(w.player()->GetFrame());
    const jint s = util("loadWorld", kLoad, {I(tarv), S(kSubWorldUrl), S("Locked"), S("Hello"), I(0), L(nullptr)}).i;
    ASSERT_NE(s, 0);
    ASSERT_TRUE(w.turn_until([&] { return node("rig0") != nullptr; }, 10000)) << "the loader merged it";
    ASSERT_TRUE(w.ticks(10));
    EXPECT_EQ(uint64_t(w.player()->GetFrame()), frames);
    // "Hello" is signalled by the merge, but its action needs a frame step to run. The message is
    // therefore held back until the second resume brings the count to zero.
    EXPECT_NE(last_message(), "hello") << "its event waits for a frame step";
    from_thread("resumeBlitting");
    ASSERT_TRUE(w.ticks(10));
    EXPECT_NE(last_message(), "hello") << "one lock is still held";
    from_thread("resumeBlitting");
    EXPECT_TRUE(w.turn_until([&] { return last_message() == "hello"; }, 10000));
}

TEST_F(UtilSubWorld, AJavaThreadCannotQueueLoadsWithoutBound) {
    std::vector<jint> answers;
    std::thread java([&] {
        JniFrame local;
        // The loop runs once more than the limit allows, so the last call is the one that must be
        // refused.
        for (size_t i = 0; i <= tvx::plugin::kMaxJavaSubWorldLoads; ++i) {
            // A frame for each round releases the strings made for that call; otherwise the
            // references would pile up in the outer frame until the thread ended.
            JniFrame each;
            answers.push_back(w.call(kUtil, "loadWorld", kLoad, {I(tarv), S("javascript:void(0)"), S(nullptr), S(nullptr), I(0), L(nullptr)}).i);
            EXPECT_EQ(take_exception(), "");
        }
    });
    java.join();
    // Checked before the indexing below, which needs that many answers.
    ASSERT_EQ(answers.size(), tvx::plugin::kMaxJavaSubWorldLoads + 1);
    for (size_t i = 0; i < tvx::plugin::kMaxJavaSubWorldLoads; ++i) EXPECT_NE(answers[i], 0) << i;
    EXPECT_EQ(answers.back(), 0);
    // The refused one left no definition behind: "Extra" and the queued ones.
    size_t definitions = 0;
    // Counts what is in the list itself. With the limit at N there must be N queued definitions
    // plus "Extra", so N + 1; a refused load that left its definition behind would make it N + 2.
    for (CTvx_SubWorld* s = world()->getsubworlds()->GetFirst(); s; s = s->GetNext()) ++definitions;
    EXPECT_EQ(definitions, tvx::plugin::kMaxJavaSubWorldLoads + 1);
    // The tick takes the queue: room again.
    ASSERT_TRUE(w.ticks(3));
    // The queued URLs are ones the check refuses, yet they took up room until a tick dealt with
    // them. After the ticks a new load is accepted again.
    EXPECT_NE(util("loadWorld", kLoad, {I(tarv), S("javascript:void(0)"), S(nullptr), S(nullptr), I(0), L(nullptr)}).i, 0);
}

TEST_F(UtilSubWorld, ALoadIsRefusedForWhatItCannotUse) {
    // This matrix, left as its constructor made it, is the placement of the accepted load further
    // down. It shows that passing a matrix is not in itself a reason to refuse.
    jobject zero = w.make("com/tarvex/math/Matrix4x4");
    jobject bad = w.make("com/tarvex/math/Matrix4x4");
    // One infinite element is enough to make the whole placement unusable.
    w.call_void(bad, "setValue", "(IIF)V", {I(2), I(1), F(std::numeric_limits<float>::infinity())});
    ASSERT_EQ(take_exception(), "");
    const struct {
        const char* label;
        // In this table -1 means the fixture's own instance, filled in at the call; 0 is passed on
        // as it is to test a missing one.
        jint tarv;
        const char* url;
        jint parent;
        jobject placement;
    } refused[] = {
        {"no URL", -1, nullptr, 0, nullptr},
        {"no instance", 0, kSubWorldUrl, 0, nullptr},
        {"a parent that is no node", -1, kSubWorldUrl, texture("bricks"), nullptr},
        {"a made-up parent", -1, kSubWorldUrl, kMadeUp, nullptr},
        {"a placement that is not finite", -1, kSubWorldUrl, 0, bad},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(util("loadWorld", kLoad, {I(c.tarv == -1 ? tarv : c.tarv), S(c.url), S("Refused"), S(nullptr), I(c.parent),
                                            L(c.placement)}).i,
                  0);
        // A refusal must leave no definition behind, so the name it asked for stays unknown.
        EXPECT_EQ(reference("Refused"), 0);
    }
    // Without a name it keeps the free name the list gave it ("Extra" is the first definition).
    const jint unnamed = util("loadWorld", kLoad, {I(tarv), S(kSubWorldUrl), S(nullptr), S(nullptr),
                                                   I(handle_of(node("arm"))), L(zero)}).i;
    ASSERT_NE(unnamed, 0);
    EXPECT_EQ(reference("World1"), unnamed);
    // A URL that the check refuses: defined, answered, never loaded, its event never signalled.
    const jint never = util("loadWorld", kLoad, {I(tarv), S("javascript:alert(1)"), S("Never"), S("Hello"), I(0), L(nullptr)}).i;
    // A refused URL is not a refused load: the caller gets a handle and the name resolves. Only
    // the download never happens, so the sub-world is never merged, never visible and never
    // signals "Hello".
    EXPECT_NE(never, 0);
    EXPECT_EQ(reference("Never"), never);
    w.ticks(20);
    EXPECT_NE(last_message(), "hello");
    EXPECT_EQ(visible(never), JNI_FALSE);
}

}  // namespace

namespace {

// ---- handles that name nothing here ----

// Handles of the right kind for live objects, but owned by another world (foreign) or given back
// to the table (stale): every native answers its default and changes nothing.
TEST_F(UtilJava, ForeignAndStaleHandlesNameNothing) {
    // Only the address of this variable is used, as an owner that cannot be equal to the running
    // world. It is never a world, so nothing may look inside it.
    int other_world = 0;
    auto foreign = [&](void* object, JavaHandleKind kind) { return jint(JavaHandles().issue(object, kind, &other_world)); };
    auto stale = [&](void* object, JavaHandleKind kind) {
        // Issued for the right object, kind and world and then given back, so the only thing wrong
        // with the number is that it is no longer in use. The cast hands over the owner as an
        // SWworld pointer, not as the player's derived type.
        const jint h = jint(JavaHandles().issue(object, kind, static_cast<const SWworld*>(world())));
        JavaHandles().release(uint32_t(h));
        return h;
    };
    CTvx_Texture* bricks = world()->gettexture("bricks");
    SWproperty2* count = node("left")->SWproperties2::findbyname("count");
    SWevent* spin = world()->getevent("Spin");
    SWresource* logo = world()->getresources()->getfirst();
    SWnode* arm = node("arm");
    const std::vector<uint32_t> kept = texels("bricks");
    // Runs the same calls with both sorts of handle. Each names a live object of the right kind,
    // so a native that skipped the owner or the in-use check would find the object and change it.
    for (const bool is_foreign : {true, false}) {
        SCOPED_TRACE(is_foreign ? "foreign" : "stale");
        auto make = [&](void* o, JavaHandleKind k) { return is_foreign ? foreign(o, k) : stale(o, k); };
        const jint t = make(bricks, kJavaHandleTexture);
        const jint p = make(count, kJavaHandleProperty);
        const jint e = make(spin, kJavaHandleEvent);
        const jint r = make(logo, kJavaHandleResource);
        const jint n = make(arm, kJavaHandleNode);
        EXPECT_EQ(util("getTextureWidth", "(II)I", {I(tarv), I(t)}).i, 0);
        EXPECT_EQ(util("getTexture", "(II)[I", {I(tarv), I(t)}).l, nullptr);
        // The new texels are all 0 and the replacement uses the widest tolerance, so either write
        // would show in the comparison with the kept texels.
        util("setTexture", "(II[I)V", {I(tarv), I(t), L(int_array({0, 0, 0, 0}))});
        util("replaceTextureColor", "(IILcom/tarvex/world/RGB;Lcom/tarvex/world/RGB;I)V",
             {I(tarv), I(t), L(rgb(0, 0, 0)), L(rgb(1, 1, 1)), I(200)});
        EXPECT_EQ(texels("bricks"), kept);
        EXPECT_EQ(util("getPropertyType", "(II)I", {I(tarv), I(p)}).i, 0);
        EXPECT_EQ(util("setPropertyInteger", "(III)I", {I(tarv), I(p), I(5)}).i, 0);
        jobject rep = report();
        EXPECT_EQ(util("getPropertyInteger", "(IIILcom/tarvex/BackReport;)I", {I(tarv), I(p), I(1), L(rep)}).i, 0);
        EXPECT_EQ(w.int_field(rep, "value"), 0);
        util("deactivate", "(II)V", {I(tarv), I(e)});
        // The event object itself is looked at, since the native returns nothing that would show
        // whether it had been reached.
        EXPECT_EQ(spin->getpendingstatus(), 0);
        EXPECT_EQ(util("getResource", "(II)[B", {I(tarv), I(r)}).l, nullptr);
        EXPECT_EQ(util("getNodeProperty", "(IILjava/lang/String;)I", {I(tarv), I(n), S("count")}).i, 0);
        const CTvx_Vector before = static_cast<SWmovable*>(arm)->getglobalxform().gettranslation();
        util("translate", "(IIFFFDZI)V", {I(tarv), I(n), F(1), F(1), F(1), jvalue{.d = 0.0}, jvalue{.z = JNI_FALSE}, I(0)});
        EXPECT_EQ(static_cast<SWmovable*>(arm)->getglobalxform().gettranslation().x, before.x);
    }
    // Each round tried to set the property to 5 through a bad handle; the engine must still hold
    // 42.
    int32_t value = 0;
    count->getcurvalue()->getvalue(value, 0);
    EXPECT_EQ(value, 42);
}

}  // namespace
