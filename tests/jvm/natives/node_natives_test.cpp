// The scene-graph node natives called from Java in a running world: the tree walked and rebuilt
// (every loop refused), transforms in both spaces with values worked out by hand from the turned
// parent of the node world, visibility, and mesh materials kept apart from other meshes.
#include "support/javaworld/JavaWorld.h"

#include "plugin/player/HostWorld.h"
#include "plugin/java/engine/JavaHandles.h"
#include "scene/materials/Material.h"
#include "scene/materials/MaterialManager.h"
#include "scene/textures/Texture.h"
#include "support/nodes/NodeWorlds.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace {

using namespace tvxtest;
using Mat16 = std::array<float, 16>;

// Calls the node natives through Java on a loaded world and checks the outcome both through other
// natives and on the engine's own objects. SetUp finds each named node by walking the tree with
// the natives and keeps its handle; the tests then pass these handles on. Thin wrappers make the
// call and expect no exception, while other helpers carry matrices, vectors and material data
// between C++ and Java objects. The material tests build on the same fixture. Each test gets a
// world of its own, so changes to the tree don't carry over.
constexpr const char* kUtil = "com/tarvex/world/NodeUtil";
constexpr const char* kMatrixSig = "(IILcom/tarvex/math/Matrix4x4;S)V";
constexpr const char* kVectorSig = "(IILcom/tarvex/math/Vector3;S)V";
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// These one-letter helpers are named after the signature letter they serve. The call reads the
// union member that the signature names, so an S parameter needs S(...), not I(...).
jvalue I(jint v) {
    jvalue x{};
    x.i = v;
    return x;
}
jvalue S(jshort v) {
    jvalue x{};
    x.s = v;
    return x;
}
jvalue Z(bool v) {
    jvalue x{};
    x.z = v ? JNI_TRUE : JNI_FALSE;
    return x;
}
jvalue B(jbyte v) {
    jvalue x{};
    x.b = v;
    return x;
}
jvalue L(jobject o) {
    jvalue x{};
    x.l = o;
    return x;
}

// Matrices are written row by row, with the translation in elements 3, 7 and 11. The turn is a
// quarter turn about z that takes (1, 0, 0) to (0, 1, 0).
Mat16 turned(float x, float y, float z) { return {0, -1, 0, x, 1, 0, 0, y, 0, 0, 1, z, 0, 0, 0, 1}; }
// The opposite quarter turn, taking (0, 1, 0) to (1, 0, 0). The translation is entered as given,
// so this is not the inverse of turned() with the same arguments.
Mat16 unturned(float x, float y, float z) { return {0, 1, 0, x, -1, 0, 0, y, 0, 0, 1, z, 0, 0, 0, 1}; }
Mat16 moved(float x, float y, float z) { return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1}; }

::testing::AssertionResult near(const Mat16& got, const Mat16& want) {
    // The test is written as "not within tolerance" so that a NaN, for which every comparison is
    // false, counts as a mismatch.
    for (size_t i = 0; i < 16; ++i)
        if (!(std::fabs(got[i] - want[i]) <= 1e-5f))
            return ::testing::AssertionFailure() << "element (" << i / 4 << ", " << i % 4 << ") is " << got[i]
                                                 << ", expected " << want[i];
    return ::testing::AssertionSuccess();
}

class NodeNatives : public ::testing::Test {
protected:
    // Loading has to finish before the names are looked up, and a node that isn't found stops the
    // test here instead of letting it run with handle 0.
    void SetUp() override {
        ASSERT_EQ(w.start(node_world()), 0);
        ASSERT_TRUE(w.until_loaded(10000));
        tarv = w.tarv();
        ASSERT_NE(tarv, 0);
        for (const char* name : {"parent", "child", "grandchild", "plain", "cam", "duo", "solo"}) {
            // Tests compare these numbers with later answers, so they rely on the natives giving
            // the same handle for the same node each time.
            handles[name] = find(name);
            ASSERT_NE(handles[name], 0) << name;
        }
    }

    jint ci(const char* method, const char* sig, std::initializer_list<jvalue> args) {
        const jint r = w.call(kUtil, method, sig, args).i;
        EXPECT_EQ(take_exception(), "") << method;
        return r;
    }
    bool cz(const char* method, const char* sig, std::initializer_list<jvalue> args) {
        const bool r = w.call(kUtil, method, sig, args).z != 0;
        EXPECT_EQ(take_exception(), "") << method;
        return r;
    }
    void cv(const char* method, const char* sig, std::initializer_list<jvalue> args) {
        w.call(kUtil, method, sig, args);
        EXPECT_EQ(take_exception(), "") << method;
    }

    std::string name_of(jint node) {
        const JniFrame frame;
        // The text is built before the frame is destroyed, so the Java string is still there while
        // it is read.
        return utf_of(static_cast<jstring>(w.call(kUtil, "getName", "(II)Ljava/lang/String;", {I(tarv), I(node)}).l));
    }
    jint first_child(jint n) { return ci("getFirstChild", "(II)I", {I(tarv), I(n)}); }
    jint next_sibling(jint n) { return ci("getNextSibling", "(II)I", {I(tarv), I(n)}); }
    jint parent_of(jint n) { return ci("getParent", "(II)I", {I(tarv), I(n)}); }

    // Depth first through the natives themselves, from the first top-level node.
    jint find(const std::string& name) {
        jint n = ci("getFirstNode", "(I)I", {I(tarv)});
        while (n) {
            if (name_of(n) == name) return n;
            // Children come before siblings; the climb below starts only at a node without
            // children.
            if (jint c = first_child(n)) {
                n = c;
                continue;
            }
            // Climbs until some ancestor has a next sibling. From a last grandchild, for instance,
            // it goes to the child, then to the parent, and on to the parent's sibling.
            while (n && !next_sibling(n)) {
                n = parent_of(n);
                // Type -1 alone does not mark the root, because plain nodes answer it too; having
                // no parent is what ends the search.
                if (ci("getType", "(II)I", {I(tarv), I(n)}) == -1 && !parent_of(n)) return 0;  // the root
            }
            if (n) n = next_sibling(n);
        }
        return 0;
    }

    jobject matrix(const Mat16& m) {
        jobject j = w.make("com/tarvex/math/Matrix4x4");
        // Element i goes to row i / 4 and column i % 4, so element 7, the y translation, is set at
        // (1, 3). read() uses the same order.
        for (int i = 0; i < 16; ++i) {
            jvalue f{};
            f.f = m[size_t(i)];
            w.call_void(j, "setValue", "(IIF)V", {I(i / 4), I(i % 4), f});
        }
        return j;
    }
    Mat16 read(jobject m) {
        Mat16 out{};
        for (int i = 0; i < 16; ++i) out[size_t(i)] = w.call_float(m, "getValue", "(II)F", {I(i / 4), I(i % 4)});
        return out;
    }
    jobject vector(float x, float y, float z) {
        jvalue a{}, b{}, c{};
        a.f = x, b.f = y, c.f = z;
        return w.make("com/tarvex/math/Vector3", "(FFF)V", {a, b, c});
    }
    std::array<float, 3> read_vector(jobject v) {
        return {w.call_float(v, "getX", "()F"), w.call_float(v, "getY", "()F"), w.call_float(v, "getZ", "()F")};
    }

    // The name must be one that SetUp looked up: indexing the map with another would insert handle
    // 0. The matrix starts out new, so an untouched one can be told from an identity.
    Mat16 transform(const char* name, short space) {
        const JniFrame frame;
        jobject m = w.make("com/tarvex/math/Matrix4x4");
        cv("getNodeTransform", kMatrixSig, {I(tarv), I(handles[name]), L(m), S(space)});
        return read(m);
    }
    std::array<float, 3> position(const char* name, short space) {
        const JniFrame frame;
        // The -7s show whether the native wrote at all: a refused call returns them unchanged.
        jobject v = vector(-7, -7, -7);
        cv("getNodePosition", kVectorSig, {I(tarv), I(handles[name]), L(v), S(space)});
        return read_vector(v);
    }

    // Goes from handle to engine object through the handle table, so a test can check state
    // without trusting the natives under test.
    SWnode* engine_node(const char* name) { return FindJavaNode(uint32_t(handles[name]), w.world()); }

    JavaWorld w;
    jint tarv = 0;
    std::map<std::string, jint> handles;
};

// ---- the tree ----

TEST_F(NodeNatives, TheTreeIsWalkedWithTypesNamesAndIndices) {
    // A set leaves the order of the top-level nodes open, yet a nested node such as "child"
    // turning up among them would still fail.
    std::set<std::string> top;
    for (jint n = ci("getFirstNode", "(I)I", {I(tarv)}); n; n = next_sibling(n)) top.insert(name_of(n));
    EXPECT_EQ(top, (std::set<std::string>{"cam", "parent", "plain", "duo", "solo"}));

    // The root has no lookup of its own here; it is reached as the parent of a top-level node and
    // is recognised by having no parent itself.
    const jint root = parent_of(handles["parent"]);
    ASSERT_NE(root, 0);
    EXPECT_EQ(parent_of(root), 0);
    EXPECT_EQ(parent_of(handles["child"]), handles["parent"]);
    EXPECT_EQ(ci("getChildCount", "(II)I", {I(tarv), I(handles["parent"])}), 1);
    struct Index {
        jint index;
        const char* name;  // null: none
    };
    // The parent has one child, so 0 is the only valid index; the extremes check that a negative
    // or huge index is not wrapped into range.
    for (const Index& c : {Index{0, "child"}, Index{1, nullptr}, Index{-1, nullptr}, Index{INT32_MIN, nullptr},
                           Index{INT32_MAX, nullptr}}) {
        const jint got = ci("getChildAt", "(III)I", {I(tarv), I(handles["parent"]), I(c.index)});
        EXPECT_EQ(got, c.name ? handles[c.name] : 0) << c.index;
    }
    struct Type {
        const char* name;
        jint type;
    };
    // Meshes answer 0 and the camera 1. Nodes of other kinds answer -1, the same as a handle that
    // names no node, so -1 alone does not prove a node is missing.
    for (const Type& t : {Type{"duo", 0}, Type{"solo", 0}, Type{"cam", 1}, Type{"plain", -1}, Type{"parent", -1}})
        EXPECT_EQ(ci("getType", "(II)I", {I(tarv), I(handles[t.name])}), t.type) << t.name;
    EXPECT_EQ(ci("getType", "(II)I", {I(tarv), I(root)}), -1);
    // The node handle is good but the instance handle is 0, and that is enough to give the
    // default.
    EXPECT_EQ(ci("getType", "(II)I", {I(0), I(handles["duo"])}), -1);
    EXPECT_EQ(name_of(root), "RootNode");
}

TEST_F(NodeNatives, NamesGoInAsLatinOneAndComeBackEqual) {
    {
        const JniFrame frame;
        cv("setName", "(IILjava/lang/String;)V", {I(tarv), I(handles["plain"]), L(jstring_of("caf\xC3\xA9"))});
    }
    // The two UTF-8 bytes C3 A9 become the single byte E9 in the engine, and getName turns it back
    // into the same Java text.
    EXPECT_STREQ(engine_node("plain")->getname(), "caf\xE9");
    EXPECT_EQ(name_of(handles["plain"]), "caf\xC3\xA9");
    // A null name is ignored and does not clear the old one.
    cv("setName", "(IILjava/lang/String;)V", {I(tarv), I(handles["plain"]), L(nullptr)});
    EXPECT_STREQ(engine_node("plain")->getname(), "caf\xE9");
}

TEST_F(NodeNatives, EveryLoopIsRefusedAndChangesNothing) {
    const jint root = parent_of(handles["parent"]);
    struct Case {
        const char* what;
        jint parent, child;
    };
    const Case cases[] = {
        {"a node under itself", handles["child"], handles["child"]},
        {"a node under its child", handles["child"], handles["parent"]},
        {"a node under its grandchild", handles["grandchild"], handles["parent"]},
        {"a node under the root through addChild", handles["parent"], root},
    };
    for (const Case& c : cases) {
        // The arguments are the new parent, then the node to move. All three links are checked
        // after each attempt, because a refusal that came too late could already have detached the
        // node.
        cv("addChild", "(III)V", {I(tarv), I(c.parent), I(c.child)});
        EXPECT_EQ(parent_of(handles["parent"]), root) << c.what;
        EXPECT_EQ(parent_of(handles["child"]), handles["parent"]) << c.what;
        EXPECT_EQ(parent_of(handles["grandchild"]), handles["child"]) << c.what;
    }
    // The root itself is no movable node: it never moves to the root.
    cv("addChildToRoot", "(II)V", {I(tarv), I(root)});
    EXPECT_EQ(parent_of(root), 0);
    // The world still draws its frames: no walk loops.
    EXPECT_TRUE(w.ticks(3));
}

TEST_F(NodeNatives, ReparentedNodesKeepTheirPlaceInTheWorld) {
    cv("addChild", "(III)V", {I(tarv), I(handles["plain"]), I(handles["child"])});
    EXPECT_EQ(parent_of(handles["child"]), handles["plain"]);
    // inverse(T(0, 0, 4)) x [turn | (1, 5, 0)]
    EXPECT_TRUE(near(transform("child", 0), turned(1, 5, -4)));
    // The ticks let the global transforms catch up with the new parent before they are read.
    ASSERT_TRUE(w.ticks(2));
    EXPECT_TRUE(near(transform("child", 1), turned(1, 5, 0)));
    // The grandchild was not touched, but it hangs under the moved child, so its place in the
    // world must hold as well.
    EXPECT_TRUE(near(transform("grandchild", 1), turned(0, 5, 0)));

    cv("addChildToRoot", "(II)V", {I(tarv), I(handles["grandchild"])});
    // The new parent is the root, known by having no parent of its own.
    EXPECT_EQ(parent_of(parent_of(handles["grandchild"])), 0);
    // Directly under the root, the node's own transform equals its world transform, so the old
    // world matrix is expected in space 0.
    EXPECT_TRUE(near(transform("grandchild", 0), turned(0, 5, 0)));
}

TEST_F(NodeNatives, DisconnectTakesTheNodeOutUntilItIsAddedAgain) {
    cv("disconnect", "(II)V", {I(tarv), I(handles["child"])});
    EXPECT_EQ(parent_of(handles["child"]), 0);
    EXPECT_EQ(ci("getChildCount", "(II)I", {I(tarv), I(handles["parent"])}), 0);
    // The walk starts from the top-level nodes, so a node below the detached child can't be
    // reached either.
    EXPECT_EQ(find("grandchild"), 0);
    // Still a node of this world: it can be added back.
    cv("addChild", "(III)V", {I(tarv), I(handles["parent"]), I(handles["child"])});
    EXPECT_EQ(parent_of(handles["child"]), handles["parent"]);
    // The subtree stayed attached to the child while it was out, and the handle found now is the
    // same number as before.
    EXPECT_EQ(find("grandchild"), handles["grandchild"]);
}

TEST_F(NodeNatives, HandlesOfAnotherKindWorldOrTimeNameNoNode) {
    // A surface's handle, a node's handle owned by another world, a handle given back, and
    // numbers never issued.
    const jint surface = w.call("com/tarvex/SurfaceGfx", "addSurface", "(III)I", {I(tarv), I(4), I(4)}).i;
    ASSERT_NE(surface, 0);
    int other_world = 0;
    SWnode* child = engine_node("child");
    // The handle names a real node, but its owner is the address of a local int, which can't equal
    // the world's address.
    const jint foreign = jint(JavaHandles().issue(child, kJavaHandleNode, &other_world));
    const jint given_back = jint(JavaHandles().issue(child, kJavaHandleNode, static_cast<const SWworld*>(w.world())));
    // Giving this handle back must not disturb the child's other handle, which the checks after
    // the loop still use.
    JavaHandles().release(uint32_t(given_back));
    const Mat16 before = transform("child", 0);
    for (const jint bad : {surface, foreign, given_back, jint(0x7FF01234), jint(-1)}) {
        EXPECT_EQ(parent_of(bad), 0) << bad;
        EXPECT_EQ(ci("getType", "(II)I", {I(tarv), I(bad)}), -1) << bad;
        EXPECT_EQ(ci("getChildCount", "(II)I", {I(tarv), I(bad)}), 0) << bad;
        cv("disconnect", "(II)V", {I(tarv), I(bad)});
        // The bad handle is tried as the node to move and then, in the next call, as the new
        // parent, where the valid child must stay where it is.
        cv("addChild", "(III)V", {I(tarv), I(handles["plain"]), I(bad)});
        cv("addChild", "(III)V", {I(tarv), I(bad), I(handles["child"])});
        const JniFrame frame;
        cv("setNodeTransform", kMatrixSig, {I(tarv), I(bad), L(matrix(moved(1, 2, 3))), S(0)});
        cv("setName", "(IILjava/lang/String;)V", {I(tarv), I(bad), L(jstring_of("bad"))});
    }
    EXPECT_EQ(parent_of(handles["child"]), handles["parent"]);
    EXPECT_TRUE(near(transform("child", 0), before));
    EXPECT_STREQ(child->getname(), "child");
    // Released only after the loop, so that inside it the handle is refused for its owner and not
    // for having been given back.
    JavaHandles().release(uint32_t(foreign));
}

// ---- transforms ----

TEST_F(NodeNatives, TransformsAndOrientationsReadTheSameMatrixInEitherSpace) {
    struct Case {
        const char* name;
        short space;
        Mat16 want;
    };
    // The parent is the quarter turn at (1, 2, 0) and the child sits at (3, 0, 0) in its space.
    // The turn takes (3, 0, 0) to (0, 3, 0), which gives (1, 5, 0) in the world. Spaces other than
    // 0 and 1 yield the identity, which differs from the zeros of a new matrix.
    const Case cases[] = {
        {"parent", 1, turned(1, 2, 0)},  {"child", 1, turned(1, 5, 0)}, {"child", 0, moved(3, 0, 0)},
        {"grandchild", 1, turned(0, 5, 0)}, {"child", 2, moved(0, 0, 0)}, {"child", -1, moved(0, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(near(transform(c.name, c.space), c.want)) << c.name << " " << c.space;
        const JniFrame frame;
        jobject m = w.make("com/tarvex/math/Matrix4x4");
        cv("getNodeOrientation", kMatrixSig, {I(tarv), I(handles[c.name]), L(m), S(c.space)});
        // The orientation getter fills in the whole matrix, translation included, so the expected
        // value is the same as for the transform.
        EXPECT_TRUE(near(read(m), c.want)) << "orientation of " << c.name << " " << c.space;
    }
}

TEST_F(NodeNatives, PositionsReadInEitherSpaceAndOtherSpacesLeaveTheVector) {
    EXPECT_EQ(position("child", 1), (std::array<float, 3>{1, 5, 0}));
    EXPECT_EQ(position("child", 0), (std::array<float, 3>{3, 0, 0}));
    // Unlike the matrix getters, which write an identity for an unknown space, the position getter
    // writes nothing.
    EXPECT_EQ(position("child", 2), (std::array<float, 3>{-7, -7, -7}));
    const JniFrame frame;
    // Both start at (9, 9, 9), which matches no coordinate of the expected corners, so a vector
    // that was not written can't pass.
    jobject lo = vector(9, 9, 9), hi = vector(9, 9, 9);
    cv("getMinVertexPosition", "(IILcom/tarvex/math/Vector3;)V", {I(tarv), I(handles["duo"]), L(lo)});
    cv("getMaxVertexPosition", "(IILcom/tarvex/math/Vector3;)V", {I(tarv), I(handles["duo"]), L(hi)});
    EXPECT_EQ(read_vector(lo), (std::array<float, 3>{-1, -2, -3}));
    EXPECT_EQ(read_vector(hi), (std::array<float, 3>{4, 5, 6}));
    // Not a mesh: left as it was.
    jobject untouched = vector(9, 9, 9);
    cv("getMinVertexPosition", "(IILcom/tarvex/math/Vector3;)V", {I(tarv), I(handles["plain"]), L(untouched)});
    EXPECT_EQ(read_vector(untouched), (std::array<float, 3>{9, 9, 9}));
}

TEST_F(NodeNatives, WorldAndNodeSpaceConvertIntoEachOther) {
    const JniFrame frame;
    // The child stands at (1, 5, 0) with the quarter turn. The offset (0, 1, 0) turned back gives
    // (1, 0, 0), and the unturned world matrix appears with the opposite turn.
    jobject m = matrix(moved(1, 6, 0));
    cv("worldToNode", "(IILcom/tarvex/math/Matrix4x4;)V", {I(tarv), I(handles["child"]), L(m)});
    EXPECT_TRUE(near(read(m), unturned(1, 0, 0)));
    // Both natives rewrite the matrix they are given, so this call takes the result of the one
    // before and must arrive at the starting matrix.
    cv("nodeToWorld", "(IILcom/tarvex/math/Matrix4x4;)V", {I(tarv), I(handles["child"]), L(m)});
    EXPECT_TRUE(near(read(m), moved(1, 6, 0)));
}

TEST_F(NodeNatives, SettersPlaceTheNodeInEitherSpaceAndTheWorldFollowsAtOnce) {
    {
        const JniFrame frame;
        cv("setNodePosition", kVectorSig, {I(tarv), I(handles["child"]), L(vector(1, 1, 1)), S(1)});
    }
    // The step inside the native lets the global transform follow before any tick.
    EXPECT_EQ(position("child", 1), (std::array<float, 3>{1, 1, 1}));
    // Seen from the parent at (1, 2, 0), the point lies at (0, -1, 1); turning that back gives
    // (-1, 0, 1). The child's own rotation is still the identity.
    EXPECT_TRUE(near(transform("child", 0), moved(-1, 0, 1)));

    {
        const JniFrame frame;
        // Only the rotation may be taken from this matrix: the translation of 100s and the odd
        // bottom row are there to show that they are ignored.
        Mat16 m = turned(100, 100, 100);
        m[12] = 5, m[13] = 6, m[14] = 7, m[15] = 8;
        cv("setNodeOrientation", kMatrixSig, {I(tarv), I(handles["child"]), L(matrix(m)), S(1)});
    }
    // The parent's own turn in world space is no turn in its space; the position stays.
    EXPECT_TRUE(near(transform("child", 0), moved(-1, 0, 1)));
    EXPECT_EQ(position("child", 1), (std::array<float, 3>{1, 1, 1}));

    {
        const JniFrame frame;
        cv("setNodeTransform", kMatrixSig, {I(tarv), I(handles["child"]), L(matrix(moved(1, 5, 0))), S(1)});
    }
    // The world matrix has no turn, so relative to the turned parent the child needs the opposite
    // one. The offset (0, 3, 0) turned back is (3, 0, 0).
    EXPECT_TRUE(near(transform("child", 0), unturned(3, 0, 0)));
    EXPECT_TRUE(near(transform("child", 1), moved(1, 5, 0)));
    {
        const JniFrame frame;
        // A setter given an unknown space still places the node, where a getter would not report a
        // place. The node is at the top level, so its own and its world transform are the same
        // here.
        cv("setNodeTransform", kMatrixSig, {I(tarv), I(handles["plain"]), L(matrix(moved(7, 8, 9))), S(5)});
    }
    EXPECT_TRUE(near(transform("plain", 1), moved(7, 8, 9)));
}

TEST_F(NodeNatives, NonFiniteValuesNeverReachATransform) {
    const Mat16 before = transform("child", 0);
    const JniFrame frame;
    // One bad component must refuse the whole call. If just that component were dropped, the zeros
    // beside it would still move the child away from (3, 0, 0).
    for (float bad : {kNaN, kInf, -kInf}) {
        cv("setNodePosition", kVectorSig, {I(tarv), I(handles["child"]), L(vector(0, bad, 0)), S(0)});
        cv("setNodePosition", kVectorSig, {I(tarv), I(handles["child"]), L(vector(bad, 0, 0)), S(1)});
        Mat16 m = moved(0, 0, 0);
        // Element 5 belongs to the rotation, so the orientation setter, which ignores the
        // translation, meets it too.
        m[5] = bad;
        cv("setNodeOrientation", kMatrixSig, {I(tarv), I(handles["child"]), L(matrix(m)), S(1)});
        cv("setNodeTransform", kMatrixSig, {I(tarv), I(handles["child"]), L(matrix(m)), S(0)});
        // Here the rotation is sound and only the translation, in element 11, is bad.
        m = moved(0, 0, bad);
        cv("setNodeTransform", kMatrixSig, {I(tarv), I(handles["child"]), L(matrix(m)), S(1)});
        EXPECT_TRUE(near(transform("child", 0), before)) << bad;
    }
    // A null vector or matrix is never called into.
    cv("setNodePosition", kVectorSig, {I(tarv), I(handles["child"]), L(nullptr), S(0)});
    cv("setNodeTransform", kMatrixSig, {I(tarv), I(handles["child"]), L(nullptr), S(0)});
    EXPECT_TRUE(near(transform("child", 0), before));
}

// ---- visibility ----

TEST_F(NodeNatives, MeshesShowAndHideWithTheirBoxes) {
    const jint duo = handles["duo"];
    EXPECT_TRUE(cz("isVisible", "(II)Z", {I(tarv), I(duo)}));
    cv("setVisible", "(IIZ)V", {I(tarv), I(duo), Z(false)});
    EXPECT_FALSE(cz("isVisible", "(II)Z", {I(tarv), I(duo)}));
    // The engine keeps the opposite flag, hidden instead of visible, so a false from the native
    // goes with a true here.
    EXPECT_TRUE(static_cast<SWmeshnode*>(engine_node("duo"))->gethidestatus());
    cv("setVisible", "(IIZ)V", {I(tarv), I(duo), Z(true)});
    EXPECT_TRUE(cz("isVisible", "(II)Z", {I(tarv), I(duo)}));

    EXPECT_FALSE(cz("isBBVisible", "(II)Z", {I(tarv), I(duo)}));
    cv("setBBVisible", "(IIZ)V", {I(tarv), I(duo), Z(true)});
    EXPECT_TRUE(cz("isBBVisible", "(II)Z", {I(tarv), I(duo)}));
    cv("setInteractivityFeedbackStatus", "(IIZ)V", {I(tarv), I(duo), Z(false)});
    EXPECT_FALSE(static_cast<SWmeshnode*>(engine_node("duo"))->getinteractivityfeedbackstatus());
    // Draws some frames while the box is switched on.
    EXPECT_TRUE(w.ticks(2));

    // Not meshes: the type test refuses them.
    EXPECT_FALSE(cz("isVisible", "(II)Z", {I(tarv), I(handles["plain"])}));
    // The camera can be hidden in the engine, so its flag must be read there to show that the
    // native left it alone.
    cv("setVisible", "(IIZ)V", {I(tarv), I(handles["cam"]), Z(false)});
    EXPECT_FALSE(static_cast<SWmovable*>(engine_node("cam"))->gethidestatus());
}

// ---- materials ----

class MaterialNatives : public NodeNatives {
protected:
    static constexpr const char* kAtSig = "(IIILcom/tarvex/world/MaterialData;)V";
    static constexpr const char* kSetSig = "(IIILcom/tarvex/world/MaterialData;ZZB)V";

    // A data object whose every value means "unchanged".
    jobject unchanged() {
        jobject d = w.make("com/tarvex/world/MaterialData");
        // -1 keeps the render method and 1000 keeps a factor or a colour channel. A test then
        // overwrites just the fields it wants changed.
        w.set_int_field(d, "renderMethod", -1);
        for (const char* f : {"kA", "kD", "kS", "smoothness", "transparancy", "texOpacity", "bump", "reflection",
                              "selfIllum", "refraction", "smoothAngle"})
            w.set_float_field(d, f, 1000.0f);
        for (const char* c : {"ambient", "diffuse", "specular"}) {
            // The colour objects already exist in a new data object, so their channels are filled
            // in place.
            jobject rgb = w.object_field(d, c, "Lcom/tarvex/world/RGB;");
            for (const char* ch : {"R", "G", "B"}) w.set_float_field(rgb, ch, 1000.0f);
        }
        return d;
    }
    jobject read_at(jint index) {
        jobject d = w.make("com/tarvex/world/MaterialData");
        // 77 is a marker: if it is still there after the call, the index found no material.
        w.set_int_field(d, "renderMethod", 77);
        cv("getMaterialAt", kAtSig, {I(tarv), I(handles["duo"]), I(index), L(d)});
        return d;
    }
    // The index of duo's material whose ambient factor is the value (-1 for none).
    jint index_with_ka(float ka) {
        for (jint i = 0; i < 2; ++i) {
            const JniFrame frame;
            // Exact comparison works because the factors searched for, 0.25 and 0.0625, have exact
            // binary forms.
            if (w.float_field(read_at(i), "kA") == ka) return i;
        }
        return -1;
    }
    CTvx_MaterialManager* manager() { return w.world()->getmaterialmanager(); }
    // The texture a material draws from its next frame on.
    static CTvx_Texture* texture_of(CTvx_Material* m) {
        return m->GetAttachedTexture() ? m->GetAttachedTexture() : m->GetTexture();
    }
    // The cast is unchecked, so the name must be that of a mesh node.
    CTvx_Mesh* mesh(const char* name) { return static_cast<SWmeshnode*>(engine_node(name))->getenginemesh(); }
};

TEST_F(MaterialNatives, MaterialsAreReadWholeAndIndicesOutsideFindNothing) {
    EXPECT_EQ(ci("getMaterialCount", "(II)I", {I(tarv), I(handles["duo"])}), 2);
    EXPECT_EQ(ci("getMaterialCount", "(II)I", {I(tarv), I(handles["solo"])}), 1);
    EXPECT_EQ(ci("getMaterialCount", "(II)I", {I(tarv), I(handles["plain"])}), 0);
    const jint shared = index_with_ka(0.25f);
    ASSERT_NE(shared, -1);
    const JniFrame frame;
    jobject d = read_at(shared);
    EXPECT_EQ(w.int_field(d, "renderMethod"), 2);
    struct Field {
        const char* name;
        float value;
    };
    for (const Field& f : {Field{"kA", 0.25f}, Field{"kD", 0.5f}, Field{"kS", 0.75f}, Field{"smoothness", 8},
                           Field{"transparancy", 0.125f}, Field{"texOpacity", 0.25f}, Field{"bump", 0.375f},
                           Field{"reflection", 0.5f}, Field{"selfIllum", 0.625f}, Field{"refraction", 0.875f}})
        EXPECT_EQ(w.float_field(d, f.name), f.value) << f.name;
    jobject diffuse = w.object_field(d, "diffuse", "Lcom/tarvex/world/RGB;");
    EXPECT_EQ(w.float_field(diffuse, "R"), 0.4f);
    EXPECT_EQ(w.float_field(diffuse, "G"), 0.5f);
    EXPECT_EQ(w.float_field(diffuse, "B"), 0.6f);
    // Valid indices are 0 and 1, so -1 and 2 are the nearest ones outside.
    for (jint index : {-1, 2, INT32_MIN})
        EXPECT_EQ(w.int_field(read_at(index), "renderMethod"), 77) << "index " << index << " changed the data";
}

TEST_F(MaterialNatives, UnchangedValuesStillGiveTheMeshItsOwnMaterial) {
    const jint shared = index_with_ka(0.25f);
    ASSERT_NE(shared, -1);
    // The pointer is taken before the change, since the test is about which material object each
    // mesh uses and not just about values.
    CTvx_Material* solo_material = manager()->GetMaterial(mesh("solo"), 0);
    const JniFrame frame;
    cv("setMaterialAt", kSetSig, {I(tarv), I(handles["duo"]), I(shared), L(unchanged()), Z(false), Z(false), B(0)});
    EXPECT_EQ(manager()->GetMaterial(mesh("solo"), 0), solo_material);
    // The duo must not be the only user of the material that solo still draws with.
    EXPECT_FALSE(manager()->IsUniqueUser(mesh("duo"), solo_material));
    EXPECT_EQ(ci("getMaterialCount", "(II)I", {I(tarv), I(handles["duo"])}), 2);
    // The new material has the old values, so the same factor finds it again.
    const jint own = index_with_ka(0.25f);
    ASSERT_NE(own, -1);
    jobject d = read_at(own);
    EXPECT_EQ(w.int_field(d, "renderMethod"), 2);
    EXPECT_EQ(w.float_field(d, "smoothness"), 8);
}

TEST_F(MaterialNatives, GivenValuesChangeWithinTheLoadersBoundsAndOthersStay) {
    const jint shared = index_with_ka(0.25f);
    ASSERT_NE(shared, -1);
    CTvx_Material* solo_material = manager()->GetMaterial(mesh("solo"), 0);
    const JniFrame frame;
    jobject d = unchanged();
    w.set_int_field(d, "renderMethod", 3);
    // Comes back as 100: a value that is too large is cut to the bound, not refused.
    w.set_float_field(d, "smoothness", 500);     // above the loaders' bound
    w.set_float_field(d, "transparancy", kNaN);  // not finite: unchanged
    w.set_float_field(d, "bump", -kInf);
    // The largest float below 1000. It must be stored as an ordinary value, which shows that only
    // 1000 itself, not the numbers near it, means "unchanged".
    w.set_float_field(d, "reflection", 999.99994f);
    w.set_float_field(d, "kA", 0.0625f);
    w.set_float_field(w.object_field(d, "diffuse", "Lcom/tarvex/world/RGB;"), "R", 0.9f);
    // Channels are judged one by one: red changes to 0.9, while green at 1000 and blue at NaN keep
    // 0.5 and 0.6.
    w.set_float_field(w.object_field(d, "diffuse", "Lcom/tarvex/world/RGB;"), "B", kNaN);
    // A null colour object leaves the material's specular colour as it was.
    jenv()->SetObjectField(d, jenv()->GetFieldID(jenv()->GetObjectClass(d), "specular", "Lcom/tarvex/world/RGB;"),
                           nullptr);
    cv("setMaterialAt", kSetSig, {I(tarv), I(handles["duo"]), I(shared), L(d), Z(false), Z(false), B(1)});
    // The new ambient factor also serves as the mark by which the changed material is found.
    const jint own = index_with_ka(0.0625f);
    ASSERT_NE(own, -1);
    jobject got = read_at(own);
    EXPECT_EQ(w.int_field(got, "renderMethod"), 3);
    EXPECT_EQ(w.float_field(got, "smoothness"), 100);
    EXPECT_EQ(w.float_field(got, "transparancy"), 0.125f);
    EXPECT_EQ(w.float_field(got, "bump"), 0.375f);
    EXPECT_EQ(w.float_field(got, "reflection"), 999.99994f);
    EXPECT_EQ(w.float_field(got, "kD"), 0.5f);
    jobject diffuse = w.object_field(got, "diffuse", "Lcom/tarvex/world/RGB;");
    EXPECT_EQ(w.float_field(diffuse, "R"), 0.9f);
    EXPECT_EQ(w.float_field(diffuse, "G"), 0.5f);
    EXPECT_EQ(w.float_field(diffuse, "B"), 0.6f);
    jobject specular = w.object_field(got, "specular", "Lcom/tarvex/world/RGB;");
    EXPECT_EQ(w.float_field(specular, "R"), 0.7f);
    // The solo mesh's material is as loaded.
    EXPECT_EQ(solo_material->GetRenderMethod(), 2u);
    // The values are read from the engine's object, so a change written into the old material
    // instead of a new one would show.
    EXPECT_EQ(solo_material->GetSmoothness(), 8);
    EXPECT_EQ(solo_material->GetkAmbient(), 0.25f);
    EXPECT_TRUE(w.ticks(2));
}

TEST_F(MaterialNatives, AllMaterialsMakeOneAndAnIndexOutsideChangesNothing) {
    const JniFrame frame;
    jobject d = unchanged();
    w.set_float_field(d, "kS", 0.5f);
    // With the second flag false, -3 is just an index out of range. The call below differs only in
    // that flag, which makes one material for the whole mesh whatever the index.
    cv("setMaterialAt", kSetSig, {I(tarv), I(handles["duo"]), I(-3), L(d), Z(false), Z(false), B(0)});
    EXPECT_EQ(ci("getMaterialCount", "(II)I", {I(tarv), I(handles["duo"])}), 2);
    EXPECT_EQ(index_with_ka(0.25f) != -1, true);
    EXPECT_NE(w.float_field(read_at(0), "kS"), 0.5f);
    EXPECT_NE(w.float_field(read_at(1), "kS"), 0.5f);
    cv("setMaterialAt", kSetSig, {I(tarv), I(handles["duo"]), I(-3), L(d), Z(false), Z(true), B(0)});
    EXPECT_EQ(ci("getMaterialCount", "(II)I", {I(tarv), I(handles["duo"])}), 1);
    EXPECT_EQ(w.float_field(read_at(0), "kS"), 0.5f);
    // Solo keeps its 0.75, although the duo's materials were replaced by one with 0.5.
    EXPECT_EQ(manager()->GetMaterial(mesh("solo"), 0)->GetkSpecular(), 0.75f);
}

TEST_F(MaterialNatives, ReplaceTextureColorRecoloursOnlyThisMesh) {
    CTvx_Material* solo_material = manager()->GetMaterial(mesh("solo"), 0);
    CTvx_Texture* solo_texture = texture_of(solo_material);
    ASSERT_NE(solo_texture, nullptr);
    // The pixel is copied before the call, because the pointer would show the changed colour if
    // the texture were edited in place.
    const uint32_t solo_first = solo_texture->Get32Bit()[0];
    const JniFrame frame;
    // Channels are v x 255 cut toward zero: (200, 100, 50) and (1, 2, 3).
    jvalue a{}, b{}, c{};
    // The extra half keeps rounding from changing the channel: 200.5 / 255 x 255 is about 200.5
    // and is cut to 200, while an exact 200 might land just below and become 199.
    a.f = 200.5f / 255, b.f = 100.5f / 255, c.f = 50.5f / 255;
    jobject from = w.make("com/tarvex/world/RGB", "(FFF)V", {a, b, c});
    a.f = 1.5f / 255, b.f = 2.5f / 255, c.f = 3.5f / 255;
    jobject to = w.make("com/tarvex/world/RGB", "(FFF)V", {a, b, c});
    cv("replaceTextureColor", "(IILcom/tarvex/world/RGB;Lcom/tarvex/world/RGB;ZI)V",
       {I(tarv), I(handles["duo"]), L(from), L(to), Z(false), I(5)});
    // The solo mesh keeps its material and its texture's colours.
    EXPECT_EQ(manager()->GetMaterial(mesh("solo"), 0), solo_material);
    EXPECT_EQ(solo_texture->Get32Bit()[0], solo_first);
    // Every texture the duo draws now has the colour replaced.
    for (jint i = 0; i < 2; ++i) {
        CTvx_Material* m = manager()->GetMaterial(mesh("duo"), i);
        ASSERT_NE(m, nullptr);
        CTvx_Texture* t = texture_of(m);
        ASSERT_NE(t, nullptr);
        // The channels 1, 2 and 3 packed with red highest give 0x010203.
        EXPECT_EQ(t->Get32Bit()[0], 0x010203u) << i;
    }
    // Null colours are never read.
    cv("replaceTextureColor", "(IILcom/tarvex/world/RGB;Lcom/tarvex/world/RGB;ZI)V",
       {I(tarv), I(handles["duo"]), L(nullptr), L(to), Z(false), I(5)});
}

}  // namespace
