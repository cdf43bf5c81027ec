// Action node classes: the class and defaults addaction gives each kind, copies, the transform
// node's channel and duration, the stop lists, the conditional's property cache and the
// background node's textures.
#include "anim/channels/MotionKeyframes.h"
#include "anim/channels/MotionChannel.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Events.h"
#include "scene/textures/TexPROC.h"
#include "nodes/Node.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace tvx::interact;

// Builds action nodes by handing hand-made kinds to an event of a live world, then checks what
// class, settings and links each node comes out with. The type id on the kind is what selects the
// node's class, and the event and world supply its owner and id. Two parameterised fixtures extend
// this one, for default settings and for motion channels, and the remaining tests cover copying,
// durations, id lists and references to properties and textures. The Java callback node and the
// bare parameter are constructed directly instead of through the event.
class ActionNodes : public ::testing::Test {
protected:
    // Sets only the type on a kind made here, not taken from the catalogue, so types without a
    // catalogue entry can be tested as well. Callers cast the returned base pointer to the class
    // they expect.
    SWactionnode* add(int32_t type) {
        kinds.push_back(std::make_unique<SWaction>());
        kinds.back()->settype(type);
        return event->addaction(kinds.back().get());
    }
    SWworld world;
    // The initialiser uses world, so world has to be declared above it.
    SWevent* event = world.events().addevent();
    // Nodes keep a pointer to their kind. Holding each kind in its own allocation keeps its
    // address fixed when the vector grows.
    std::vector<std::unique_ptr<SWaction>> kinds;
};

// One row of the defaults table. The name becomes part of the test's name, so it must be unique
// and made of letters and digits; check receives the base pointer so that it can judge the class
// as well as the settings.
struct DefaultsCase {
    const char* name;
    int32_t type;
    std::function<bool(SWactionnode*)> check;
};

std::ostream& operator<<(std::ostream& o, const DefaultsCase& c) { return o << c.name; }

// Turns a check on class T into one on the base pointer. T must be named at the call, since it
// cannot be deduced from a lambda; the auto& of the lambda then becomes T&.
template <class T>
std::function<bool(SWactionnode*)> is(std::function<bool(T&)> f) {
    return [f](SWactionnode* n) {
        auto* t = dynamic_cast<T*>(n);
        // A failed cast gives null and the row fails here, before f could dereference it. A class
        // derived from T would also pass.
        return t && f(*t);
    };
}

// Where two types share a class, the settings are mostly checked once: type 0 checks the play node
// in full, while type 2 checks only the class.
const DefaultsCase kDefaults[] = {
    {"LegacyPlay0", 0, is<SWplayactionnode>([](auto& n) {
         return n.morphmask == 0 && n.subtree && !n.repeat && n.repeatcount == 1 && !n.legacya && !n.legacyb &&
                !n.legacyc && !n.fromcurrent && n.startframe == 0 && n.endframe == -1 && !n.useretarget &&
                n.retargettime == 0.0 && n.morphtime == 0.0 && n.submotion == 0u;
     })},
    {"LegacyPlay2", 2, is<SWplayactionnode>([](auto&) { return true; })},
    {"Seek", 32, is<SWseekactionnode>([](auto& n) {
         return n.morphmask == 0 && n.subtree && n.keyframe == 0 && n.morphtime == 0.0 && n.submotion == 0u;
     })},
    {"Arcball", 4, is<SWarcballactionnode>([](auto& n) {
         // One speed other than 100 turns the flag false for good, so the row passes only if the
         // whole array has the default.
         bool speeds = true;
         for (float s : n.speeds) speeds &= s == 100.0f;
         return n.buttonmodes[0] == 3 && n.buttonmodes[1] == 6 && n.buttonmodes[2] == 7 && speeds;
     })},
    {"Translate", 26, is<SWtranslateactionnode>([](auto& n) {
         return n.vector.x == 0.0f && n.vector.y == 0.0f && n.vector.z == 0.0f && n.period == 1000u && !n.repeat;
     })},
    {"Rotate", 27, is<SWrotateactionnode>([](auto& n) {
         return n.rotation.x == 0.0f && n.rotation.w == 1.0f && n.period == 1000u && !n.repeat;
     })},
    {"Sequence", 30, is<SWsequenceactionnode>([](auto& n) { return !n.loop && n.unused.getnumelements() == 0; })},
    {"StopSequence", 31, is<SWstopsequenceactionnode>([](auto& n) { return n.ids.getnumelements() == 0; })},
    {"Conditional", 25, is<SWconditionalactionnode>([](auto& n) {
         return n.totesthandle == 0u && n.tocomparehandle == 0u && !n.result && !n.valuetotest && n.testoperator == 1 &&
                !n.onlywhenchanged;
     })},
    {"StopTransform", 46, is<SWstoptransformactionnode>([](auto& n) { return !n.stopall && n.ids.getnumelements() == 0; })},
    {"SetBackground", 19, is<SWsetbackgroundactionnode>([](auto& n) {
         return !n.GetTextureName() && !n.GetTexture() && n.color[0] == 0.0f && n.color[1] == 0.0f &&
                n.color[2] == 1.0f && n.mode == 1u;
     })},
    {"Hide", 21, is<SWhideunhideactionnode>([](auto& n) { return n.hide && !n.subtree; })},
    {"Unhide", 22, is<SWhideunhideactionnode>([](auto& n) { return !n.hide && !n.subtree; })},
    {"Reset", 34, is<SWresetactionnode>([](auto& n) {
         return n.resetrotation && n.resettranslation && n.subtree && !n.legacyfull;
     })},
    {"Stereo", 37, is<SWstereocameraactionnode>([](auto& n) {
         // The literal rounds to the same float as 1.0f / 6, so an exact comparison works here.
         return n.stereotype == 1 && n.on && n.gradient == 0.16666667f && n.offset == 1.0f;
     })},
    {"Morph", 33, is<SWmorphactionnode>([](auto&) { return true; })},
    {"ParticlesStart", 48, is<SWparticlesactionnode>([](auto& n) { return n.start && n.unused == 0.0; })},
    {"ParticlesStop", 49, is<SWparticlesactionnode>([](auto& n) { return !n.start; })},
    {"PlaySound", 7, is<SWplaysoundactionnode>([](auto& n) {
         return !n.loop && n.times == 1 && n.startposition == 0u && n.endposition == 0u;
     })},
    {"MessageToHost", 40, is<SWmessagetohostactionnode>([](auto& n) { return !n.isreference; })},
    {"ImportZo", 54, is<SWimportzoactionnode>([](auto& n) {
         // Elements 0, 1 and 15 are a sample of the matrix, with the values an identity matrix has
         // there; the other thirteen are not checked.
         return !n.getrootname() && !n.geturltoset() && n.word == 0xFFFFFFFFu && n.bytes[0] == 1 && n.bytes[1] == 1 &&
                !n.useplacement && n.placement.data()[0] == 1.0f && n.placement.data()[1] == 0.0f &&
                n.placement.data()[15] == 1.0f;
     })},
    {"UnloadZo", 55, is<SWunloadzoactionnode>([](auto& n) { return !n.first && n.second; })},
    {"HideUnhideZo", 56, is<SWhideunhidezoactionnode>([](auto& n) { return n.hide && !n.first && n.second; })},
    {"AlterEgoOn", 57, is<SWsetalteregoactionnode>([](auto& n) { return n.mode == 1; })},
    {"AlterEgoToggle", 58, is<SWsetalteregoactionnode>([](auto& n) { return n.mode == 2; })},
    {"MouseCursorWord", 39, [](SWactionnode* n) {
         auto* p = n->getfirstparameter();
         // typeid demands the base class itself, where a dynamic_cast would accept any subclass.
         // The parameter's type is tested before its content is read as a 32-bit word, and the
         // null next means it is the only parameter.
         return typeid(*n) == typeid(SWactionnode) && p && p->gettype() == kParamWord &&
                *static_cast<uint32_t*>(p->getcontent()) == 0u && !p->next;
     }},
    {"PlainBeep", 6, [](SWactionnode* n) { return typeid(*n) == typeid(SWactionnode) && !n->getfirstparameter(); }},
};

// ActionNodes already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class Defaults : public ActionNodes, public ::testing::WithParamInterface<DefaultsCase> {};

TEST_P(Defaults, ClassAndSettings) {
    SWactionnode* n = add(GetParam().type);
    EXPECT_TRUE(GetParam().check(n));
    EXPECT_EQ(n->getowner(), event);
    // The back pointer leads to the world's event collection, not to the world itself.
    EXPECT_EQ(n->world, &world.events());
    EXPECT_EQ(n->delay, 0.0);
    EXPECT_EQ(n->thenparent, -1);
    EXPECT_EQ(n->elseparent, -1);
    EXPECT_EQ(n->sequenceparent, -1);
    EXPECT_EQ(event->getlastaction(), n);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Defaults, ::testing::ValuesIn(kDefaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Pairs an action type with the motion channel type its node must create. These are separate
// numberings: kind 44 has channel type 1, kind 47 has type 6.
struct ChannelCase {
    int32_t kind;
    uint8_t type;  // 0: no channel
};

class Channels : public ActionNodes, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(Channels, TransformNodeOwnsItsChannelUnderItsId) {
    auto* t = dynamic_cast<SWtransformactionnode*>(add(GetParam().kind));
    ASSERT_NE(t, nullptr);
    CTvx_MotionChannel* c = tvx::anim::motion_channel(t->GetChannel());
    // Kind 52 is a transform node without a channel, so the test has to return before the channel
    // is dereferenced.
    if (GetParam().type == 0) {
        EXPECT_EQ(c, nullptr);
        return;
    }
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetType(), GetParam().type);
    // The channel carries the id of its node, which ties the two together.
    EXPECT_EQ(c->GetActionID(), t->id);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Channels,
                         ::testing::Values(ChannelCase{41, 2}, ChannelCase{42, 4}, ChannelCase{43, 3}, ChannelCase{44, 1},
                                           ChannelCase{45, 5}, ChannelCase{47, 6}, ChannelCase{50, 7}, ChannelCase{51, 8},
                                           ChannelCase{52, 0}, ChannelCase{53, 11}, ChannelCase{59, 13},
                                           ChannelCase{60, 14}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

// Nodes of different classes draw on one counter, so two added in a row get consecutive ids, and
// the lookup returns the node itself.
TEST_F(ActionNodes, IdsComeFromTheWorld) {
    SWactionnode* a = add(6);
    SWactionnode* b = add(44);
    EXPECT_EQ(b->id, a->id + 1);
    EXPECT_EQ(world.events().findactionbyid(b->id), b);
}

TEST_F(ActionNodes, LoopingTwoSecondKeyframeDuration) {
    auto* t = static_cast<SWtransformactionnode*>(add(44));
    tvx::anim::motion_channel(t->GetChannel())->SetDuration(2000.0f);
    tvx::anim::motion_channel(t->GetChannel())->SetLoop(true);
    // Starting at -1 shows that GetDuration really writes both outputs.
    int32_t repeats = -1, frames = -1;
    // Durations are in milliseconds and frames count 30 to the second: 2000 * 30 / 1000 = 60.
    EXPECT_EQ(t->GetDuration(repeats, &frames), 2000);
    // A looping channel reports 0 repeats; without the loop, the channel's own repeat count comes
    // back, 3 further down.
    EXPECT_EQ(repeats, 0);
    EXPECT_EQ(frames, 60);
    tvx::anim::motion_channel(t->GetChannel())->SetLoop(false);
    tvx::anim::motion_channel(t->GetChannel())->SetRepeatCount(3);
    tvx::anim::motion_channel(t->GetChannel())->SetDuration(1010.0f);  // 30.3 frames, truncated
    EXPECT_EQ(t->GetDuration(repeats, &frames), 1010);
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(frames, 30);
    // The keyframe channel keeps its duration when stretched; the jump-to channel takes the value.
    t->StretchDuration(500.0);
    EXPECT_EQ(tvx::anim::motion_channel(t->GetChannel())->GetDuration(), 1010.0f);
    auto* jump = static_cast<SWtransformactionnode*>(add(47));
    jump->StretchDuration(500.0);
    EXPECT_EQ(tvx::anim::motion_channel(jump->GetChannel())->GetDuration(), 500.0f);
    auto* empty = static_cast<SWtransformactionnode*>(add(52));
    // With no channel the outputs are still written: repeats and frames hold 3 and 30 from the
    // earlier call and must become 1 and 0.
    EXPECT_EQ(empty->GetDuration(repeats, &frames), 0);
    EXPECT_EQ(repeats, 1);
    EXPECT_EQ(frames, 0);
}

// Adding 7, 7, 8 leaves 7 and 8, and removing 7 leaves 8. Removing 99, which was never added,
// changes nothing.
TEST_F(ActionNodes, StopListsKeepIdsOnce) {
    auto* s = static_cast<SWstoptransformactionnode*>(add(46));
    s->AddControllerID(7);
    s->AddControllerID(7);
    s->AddControllerID(8);
    EXPECT_EQ(s->ids.getnumelements(), 2);
    s->RemoveControllerID(7);
    s->RemoveControllerID(99);
    ASSERT_EQ(s->ids.getnumelements(), 1);
    EXPECT_EQ(static_cast<SWstannode*>(s->ids.getfirst())->id, 8);
}

TEST_F(ActionNodes, FiveClassesCannotBeCopied) {
    // Sequence, conditional, morph, keyframe transform and stop-transform nodes answer null from
    // SClone, so a caller has to test the result.
    for (int32_t type : {30, 25, 33, 44, 46}) {
        std::unique_ptr<SWactionnode> c(add(type)->SClone());
        EXPECT_EQ(c, nullptr) << type;
    }
    std::unique_ptr<SWactionnode> plain(add(6)->SClone());
    ASSERT_NE(plain, nullptr);
    // SClone leaves the copy without identity: id -1 and no kind. Clone, tested next, carries both
    // over.
    EXPECT_EQ(plain->id, -1);
    EXPECT_EQ(plain->kind, nullptr);
}

TEST_F(ActionNodes, CopiesCarryTheClassSettings) {
    auto* p = static_cast<SWplaysoundactionnode*>(add(7));
    p->loop = true;
    p->times = 4;
    p->endposition = 9;
    // A recognisable id, so that the check on the copy cannot pass with a default or a newly drawn
    // id.
    p->id = 12;
    std::unique_ptr<SWactionnode> c(p->Clone("Bell"));
    auto* copy = dynamic_cast<SWplaysoundactionnode*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->loop);
    EXPECT_EQ(copy->times, 4);
    EXPECT_EQ(copy->endposition, 9u);
    EXPECT_EQ(copy->id, 12);
    // The copy points to the same kind object as the original, so an ordinary node's kind must
    // outlive both.
    EXPECT_EQ(copy->kind, p->kind);

    auto* s = static_cast<SWstereocameraactionnode*>(add(37));
    // Both values differ from the defaults (on, one sixth), so a copy that was merely
    // default-constructed would fail.
    s->on = false;
    s->gradient = 0.5f;
    std::unique_ptr<SWactionnode> sc(s->SClone());
    EXPECT_FALSE(static_cast<SWstereocameraactionnode*>(sc.get())->on);
    EXPECT_EQ(static_cast<SWstereocameraactionnode*>(sc.get())->gradient, 0.5f);

    auto* i = static_cast<SWimportzoactionnode*>(add(54));
    i->seturltoset("sub.zo");
    i->setrootname("Sub");
    std::unique_ptr<SWactionnode> ic(i->SClone());
    EXPECT_STREQ(static_cast<SWimportzoactionnode*>(ic.get())->geturltoset(), "sub.zo");
    EXPECT_STREQ(static_cast<SWimportzoactionnode*>(ic.get())->getrootname(), "Sub");
}

TEST_F(ActionNodes, JavaCallbackOwnsAPrivateKindThatCopiesNeverShare) {
    // Declared outside the block so that the copy outlives the original, whose destruction at the
    // closing brace also ends its kind.
    std::unique_ptr<SWactionnode> copy;
    {
        SWjavacallbackactionnode callback("Greeter", "wave");
        ASSERT_NE(callback.kind, nullptr);
        EXPECT_STREQ(callback.kind->getname(), "Java callback");
        EXPECT_EQ(callback.kind->gettype(), 16);
        EXPECT_STREQ(callback.kind->getjavaclass(), "Greeter");
        EXPECT_STREQ(callback.kind->getjavamethod(), "wave");
        // No catalogue group knows the kind.
        EXPECT_EQ(world.getactions()->findaction(16), nullptr);

        callback.id = 5;
        copy.reset(callback.Clone("arg"));
        ASSERT_NE(copy, nullptr);
        // Unlike the sound node above, which shares its kind with its copy, this class must give
        // each copy a kind of its own; a shared one would dangle after the block.
        EXPECT_NE(copy->kind, callback.kind);
        EXPECT_EQ(copy->id, 5);
    }
    // The original and its kind are gone; the copy's own kind still names the method.
    EXPECT_STREQ(copy->kind->getname(), "Java callback");
    EXPECT_EQ(copy->kind->gettype(), 16);
    EXPECT_STREQ(copy->kind->getjavaclass(), "Greeter");
    EXPECT_STREQ(copy->kind->getjavamethod(), "wave");
}

// The conditional holds a handle and a cached pointer. Removing the property clears the pointer
// but keeps the handle, so a later property with the same handle is found again.
TEST_F(ActionNodes, ConditionalCachesPropertiesWeaklyByHandle) {
    auto* n = new SWnode();
    n->setname("Box");
    // Hangs the node under the world's root, where a search by handle can reach its properties.
    n->add(world.getrootnode());
    auto* p = new SWproperty2(kKindFloat);
    p->setname("Power");
    // The qualified name picks the property list's add; the plain add two steps above attaches the
    // node to its parent.
    n->SWproperties2::add(&p);
    const uint32_t handle = p->gethandle();
    auto* c = static_cast<SWconditionalactionnode*>(add(25));
    c->setproptotest(p);
    EXPECT_EQ(c->totesthandle, handle);
    EXPECT_EQ(c->getproptotest(), p);
    n->SWproperties2::remove(p);
    EXPECT_EQ(c->getproptotest(), nullptr);
    // A different object under the old handle: getting this one back shows that the lookup goes by
    // handle and not by the remembered address.
    auto* again = new SWproperty2(kKindFloat);
    again->setname("Power");
    again->sethandle(handle);
    n->SWproperties2::add(&again);
    EXPECT_EQ(c->getproptotest(), again);
    // Null is a valid argument and is stored as handle 0, which reads back as no property.
    c->setproptocomparewith(nullptr);
    EXPECT_EQ(c->tocomparehandle, 0u);
    EXPECT_EQ(c->getproptocomparewith(), nullptr);
}

TEST_F(ActionNodes, BackgroundOwnsOnlyTheTextureItRead) {
    auto* b = static_cast<SWsetbackgroundactionnode*>(add(19));
    b->color[0] = 0.5f;
    b->mode = 3;
    b->SetOwnedTexture(new CTvx_TexPROC());
    std::unique_ptr<SWactionnode> copy(b->SClone());
    auto* bc = static_cast<SWsetbackgroundactionnode*>(copy.get());
    ASSERT_NE(bc->GetOwnedTexture(), nullptr);
    // Original and copy each own a texture, so the copy needs a separate object; sharing one would
    // have it deleted twice.
    EXPECT_NE(bc->GetOwnedTexture(), b->GetOwnedTexture());
    EXPECT_EQ(bc->color[0], 0.5f);
    EXPECT_EQ(bc->mode, 3u);

    auto* found = static_cast<SWsetbackgroundactionnode*>(add(19));
    found->SetTextureName("Sky");
    auto* sky = new CTvx_Texture(1, 1, new uint32_t[1]{0});
    // A found texture is only borrowed: the test deletes it itself below, and the node must then
    // answer null instead of a stale pointer.
    found->SetFoundTexture(sky);
    EXPECT_EQ(found->GetTexture(), sky);
    std::unique_ptr<SWactionnode> named(found->SClone());
    EXPECT_STREQ(static_cast<SWsetbackgroundactionnode*>(named.get())->GetTextureName(), "Sky");
    // The copy takes the name but not the borrowed pointer, so its texture has to be found anew.
    EXPECT_EQ(static_cast<SWsetbackgroundactionnode*>(named.get())->GetTexture(), nullptr);
    delete sky;
    EXPECT_EQ(found->GetTexture(), nullptr);
}

TEST(ActionParameterReplace, TextThenBorrowedExpression) {
    SWactionparameter_node p;
    char first[] = "one";
    p.setcontent(first, kParamText, true);
    // Setting content again replaces the earlier text. The const_cast is there only because
    // setcontent takes a non-const pointer.
    p.setcontent(const_cast<char*>("two"), kParamText, true);
    EXPECT_STREQ(static_cast<const char*>(p.getcontent()), "two");
    int expression = 0;
    // Passing false leaves ownership with the caller, which matters here because the address is
    // that of a local variable; the same address must come back.
    p.setcontent(&expression, kParamBorrowed, false);
    EXPECT_EQ(p.getcontent(kParamBorrowed), &expression);
    EXPECT_FALSE(p.getowned());
}

}  // namespace
