// Properties and property lists: values, references and their weak links, mirrors, clones,
// kind changes, adding, lookups and removal.
#include "tests/interact/Samples.h"

#include "interact/values/Properties.h"
#include "support/AllocationCounter.h"

#include <stdexcept>

namespace {

using namespace tvxtest;
using tvx::copy_text;
using tvx::interact::PropertyLink;
using tvx::Text;

// Exercises single properties, the links between them and the lists that own them, by direct calls
// without any file. A property holds an initial, a current and a previous value: setcurvalue moves
// current into previous, reset brings initial back, and setinitialvalue writes all three. A
// reference passes reads and writes on to another property, and a mirror keeps its current value
// in a variable of its owner, so many tests destroy objects in a chosen order and look at what is
// left. A list takes ownership of what is added, which is why tests release their unique_ptr
// before calling add.
std::unique_ptr<SWproperty2> named(int32_t kind, const char* name) {
    auto p = std::make_unique<SWproperty2>(kind);
    p->setname(name);
    return p;
}

TEST(Property, FreshPropertyFields) {
    SWproperty2 p(8);
    EXPECT_EQ(p.gettype(), 8);
    EXPECT_EQ(p.getflags(), 14);
    EXPECT_EQ(p.getreferenceelement(), -1);
    EXPECT_EQ(p.getname(), nullptr);
    EXPECT_EQ(p.getfullname(), nullptr);
    EXPECT_EQ(p.getreference(), nullptr);
    EXPECT_EQ(p.getparent(), nullptr);
    EXPECT_EQ(p.gethandle(), 0u);
    for (SWvalue* v : {p.getinitialvalue(), p.getcurvalue(), p.getprevvalue()}) {
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->gettype(), 8);
    }
}

// The valid kinds are the single bits from 1 to 64. The constructor throws for anything else
// because it has no object to fall back on, while convertto ignores the request and leaves kind
// and value as they were.
TEST(Property, AKindOutsideTheSevenIsRefused) {
    EXPECT_THROW(SWproperty2(3), std::invalid_argument);
    SWproperty2 p(2);
    p.setcurvalue(int32_t(4));
    p.convertto(0);
    p.convertto(128);
    EXPECT_EQ(p.gettype(), 2);
    EXPECT_TRUE(holds(current(p), int32_t(4)));
}

// A new property has flags 14, which is 2 + 4 + 8. Setting 16 gives 30, and clearing 2 and 4
// together leaves 24. setflag changes only the given bits, while setflags replaces them all.
TEST(Property, FlagsAndNames) {
    SWproperty2 p(1);
    p.setflag(16, true);
    EXPECT_EQ(p.getflags(), 30);
    p.setflag(2 | 4, false);
    EXPECT_EQ(p.getflags(), 24);
    p.setflags(9);
    EXPECT_EQ(p.getflags(), 9);
    p.setname("Speed");
    p.setfullname("Node.Speed");
    EXPECT_STREQ(p.getname(), "Speed");
    EXPECT_STREQ(p.getfullname(), "Node.Speed");
    // The argument points into the text that is about to be replaced, so setname must not free the
    // old text before it has taken the new one.
    p.setname(p.getname());  // its own text
    EXPECT_STREQ(p.getname(), "Speed");
    p.setname(nullptr);
    EXPECT_EQ(p.getname(), nullptr);
}

TEST(Property, PreviousValueMovesOnlyOnSetCurrent) {
    SWproperty2 p(2);
    p.setcurvalue(int32_t(5));
    p.setcurvalue(int32_t(7));
    EXPECT_TRUE(holds(previous(p), int32_t(5)));
    EXPECT_TRUE(holds(current(p), int32_t(7)));
    // A reset changes current alone. Previous stays at 5 and does not become 7, so a reset is not
    // recorded as a step the way setcurvalue is.
    p.reset();
    EXPECT_TRUE(holds(current(p), int32_t(0)));
    EXPECT_TRUE(holds(previous(p), int32_t(5)));
}

TEST(Property, SetInitialSetsAllThree) {
    SWproperty2 p(8);
    p.setinitialvalue(2.5f);
    EXPECT_TRUE(holds(initial(p), 2.5f));
    EXPECT_TRUE(holds(current(p), 2.5f));
    EXPECT_TRUE(holds(previous(p), 2.5f));
    SWproperty2 q(8);
    q.setinitialvalue(&p);
    EXPECT_TRUE(holds(previous(q), 2.5f));
}

// A vector cannot be written into a quaternion, and the false answer is the only sign of it. Text
// can be converted: "0,0,0,1" parses to the same value as a default quaternion.
TEST(Property, SetCurrentAnswersTheWriteAndARefusedWriteChangesNothing) {
    auto p = property_of(quat(1, 2, 3, 4));
    EXPECT_FALSE(p->setcurvalue(vec(1, 1, 1)));
    EXPECT_TRUE(holds(current(*p), quat(1, 2, 3, 4)));
    EXPECT_TRUE(p->setcurvalue("0,0,0,1"));
    EXPECT_TRUE(holds(current(*p), CTvx_Quaternion()));
}

// The source holds 3 as initial and 9 as current, so the results show which one each setter reads:
// setcurvalue takes 9 and setinitialvalue takes 3.
TEST(Property, SetFromAnotherPropertyUsesItsCurrentOrInitialValue) {
    auto src = property_of(int32_t(3));
    src->setcurvalue(int32_t(9));
    SWproperty2 p(8);
    p.setcurvalue(src.get());
    EXPECT_TRUE(holds(current(p), 9.0f));
    p.setinitialvalue(src.get());
    EXPECT_TRUE(holds(initial(p), 3.0f));
    // By value: a copy of the right operand.
    p.setcurvalue(*src);
    EXPECT_TRUE(holds(current(p), 9.0f));
}

// ---- references ----

TEST(PropertyReference, FloatOntoVectorElement1) {
    auto v = property_of(vec(1, 2, 3));
    SWproperty2 y(8, v.get(), 1);
    EXPECT_EQ(y.getreference(), v.get());
    EXPECT_EQ(y.getreferenceelement(), 1);
    EXPECT_TRUE(holds(current(y), 2.0f));
    // Writes only the second component, but previous moves for the vector as a whole. The
    // reference has no history of its own: its previous value 2 is read from the vector's previous
    // (1,2,3).
    EXPECT_TRUE(y.setcurvalue(9.0f));
    EXPECT_TRUE(holds(current(*v), vec(1, 9, 3)));
    EXPECT_TRUE(holds(previous(*v), vec(1, 2, 3)));
    EXPECT_TRUE(holds(previous(y), 2.0f));
}

TEST(PropertyReference, InitialValuesAndResetsAreLeftToTheReferenced) {
    auto v = property_of(vec(1, 2, 3));
    SWproperty2 y(2, v.get(), 2);
    // Ignored on a reference, as is reset two lines below. Otherwise one component's view could
    // change the starting value of the whole vector. Only the reset of v itself brings back 3.
    y.setinitialvalue(int32_t(40));
    EXPECT_TRUE(holds(initial(*v), vec(1, 2, 3)));
    y.setcurvalue(int32_t(8));
    y.reset();
    EXPECT_TRUE(holds(current(*v), vec(1, 2, 8)));
    v->reset();
    EXPECT_TRUE(holds(current(y), int32_t(3)));
}

TEST(PropertyReference, MatrixElementsVectorsAndRotations) {
    auto m = property_of(CTvx_Matrix());
    SWproperty2 ty(8, m.get(), 7);
    ty.setcurvalue(4.0f);
    SWproperty2 t(16, m.get(), 3);  // a vector reference is the translation whatever its element
    EXPECT_TRUE(holds(current(t), vec(0, 4, 0)));
    t.setcurvalue(vec(1, 2, 3));
    EXPECT_TRUE(holds(current(ty), 2.0f));
    SWproperty2 r(32, m.get(), -1);
    EXPECT_TRUE(holds(current(r), CTvx_Quaternion()));
    // A half turn about x, which flips the signs of y and z. The expected matrix has no
    // translation, although (1,2,3) was set above: writing a rotation replaces the whole matrix.
    r.setcurvalue(quat(1, 0, 0, 0));
    EXPECT_TRUE(holds(current(*m), mat({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1})));
}

// The write passes through whole into v, and v's previous value is (1,2,3) afterwards, so the two
// links cause only one step of history.
TEST(PropertyReference, ChainsReadAndWriteTheSameComponent) {
    auto v = property_of(vec(1, 2, 3));
    SWproperty2 whole(16, v.get(), -1);
    SWproperty2 z(8, &whole, 2);
    EXPECT_TRUE(holds(current(z), 3.0f));
    z.setcurvalue(7.0f);
    EXPECT_TRUE(holds(current(*v), vec(1, 2, 7)));
    EXPECT_TRUE(holds(previous(*v), vec(1, 2, 3)));
}

TEST(PropertyReference, ReferencedDyingFirstLeavesAPlainPropertyWithTheLastValues) {
    auto v = property_of(vec(1, 2, 3));
    auto y = std::make_unique<SWproperty2>(8, v.get(), 1);
    y->setcurvalue(5.0f);
    // Destroying the target has to reach the reference, which copies the last values for itself
    // before they go: current 5 and previous 2. It then stands alone, with no reference and
    // element -1.
    v.reset();
    EXPECT_EQ(y->getreference(), nullptr);
    EXPECT_EQ(y->getreferenceelement(), -1);
    EXPECT_TRUE(holds(current(*y), 5.0f));
    EXPECT_TRUE(holds(previous(*y), 2.0f));
    // Now an ordinary property: its own initial value and resets work again.
    y->setinitialvalue(1.5f);
    y->setcurvalue(3.0f);
    y->reset();
    EXPECT_TRUE(holds(current(*y), 1.5f));
}

// A clone still views the same property but stores element 0 in place of -1. For a float both read
// the first component, here 4.
TEST(PropertyReference, CloneOfElementMinus1HasElement0AndReadsTheSame) {
    auto v = property_of(vec(4, 5, 6));
    SWproperty2 x(8, v.get(), -1);
    auto c = x.clone();
    EXPECT_EQ(c->getreference(), v.get());
    EXPECT_EQ(c->getreferenceelement(), 0);
    EXPECT_TRUE(holds(current(*c), 4.0f));
    EXPECT_EQ(c->getflags(), 14);
}

TEST(PropertyReference, ConvertToMakesNewViewsThroughChannel0) {
    auto v = property_of(vec(4, 5, 6));
    SWproperty2 y(8, v.get(), 1);
    // The new views go through channel 0 whatever element the property had, so it now reads x,
    // which is 4, and no longer y, which is 5. The write of 8 below lands in x as well.
    y.convertto(2);
    EXPECT_EQ(y.gettype(), 2);
    EXPECT_EQ(y.getreferenceelement(), 1);  // stored, not applied again
    EXPECT_TRUE(holds(current(y), int32_t(4)));
    y.setcurvalue(int32_t(8));
    EXPECT_TRUE(holds(current(*v), vec(8, 5, 6)));
}

// The link calls back once when its property dies, after its pointer has been cleared or on the
// way to it. A link that was reset beforehand hears nothing. The link stores the holder's this
// pointer, so a Holder must stay where it was built.
TEST(PropertyLinkTest, ClearedAndToldWhenThePropertyDies) {
    struct Holder {
        PropertyLink link{[](void* self) { ++static_cast<Holder*>(self)->told; }, this};
        int told = 0;
    } a, b;
    auto p = std::make_unique<SWproperty2>(2);
    a.link.set(p.get());
    b.link.set(p.get());
    b.link.reset();
    p.reset();
    EXPECT_EQ(a.link.get(), nullptr);
    EXPECT_EQ(a.told, 1);
    EXPECT_EQ(b.told, 0);
}

// ---- mirrors ----

TEST(PropertyMirror, OwnerChangesShowAsAChange) {
    CTvx_Matrix transform;
    SWproperty2 p(&transform);
    EXPECT_EQ(p.gettype(), 64);
    // The owner writes its variable directly, so no setcurvalue runs and previous stays at the
    // default matrix. That gap is what ischanged reports.
    transform.settranslation(vec(1, 2, 3));
    EXPECT_TRUE(holds(current(p), transform));
    EXPECT_TRUE(holds(previous(p), CTvx_Matrix()));
    EXPECT_TRUE(p.ischanged());
    // Writing the same matrix again moves current into previous, which makes the two equal. This
    // is how a change made by the owner is acknowledged.
    p.setcurvalue(transform);
    EXPECT_FALSE(p.ischanged());
}

// Initial and previous are copies made when the mirror is created, while current is the variable
// itself. That is why initial stays 4 after the owner writes 6, and why reset puts 4 back into the
// variable.
TEST(PropertyMirror, InitialAndPreviousTakeTheVariableNow) {
    int32_t count = 4;
    SWproperty2 p(&count);
    count = 6;
    EXPECT_TRUE(holds(initial(p), int32_t(4)));
    EXPECT_TRUE(holds(current(p), int32_t(6)));
    p.reset();
    EXPECT_EQ(count, 4);
}

TEST(PropertyMirror, StringMirrorOwnsTheOwnersText) {
    Text name = copy_text("Box01");
    {
        SWproperty2 p(&name);
        EXPECT_TRUE(holds(initial(p), text("Box01")));
        // Replaces the text held by the owner's variable. The property goes out of scope before
        // the last check, which needs the new text to belong to the variable and not to the
        // property.
        p.setcurvalue("Box02");
        EXPECT_STREQ(name.get(), "Box02");
        EXPECT_TRUE(holds(previous(p), text("Box01")));
    }
    EXPECT_STREQ(name.get(), "Box02");  // destroying the property leaves the variable alone
}

// Writes through a mirror are converted to the variable's type like any others: integer 3 reaches
// the float as 3.0, and "4,5,6" fills the vector.
TEST(PropertyMirror, EveryKind) {
    bool b = true;
    float f = 1.5f;
    CTvx_Vector v(1, 2, 3);
    CTvx_Quaternion q(0, 0, 0, 1);
    SWproperty2 pb(&b), pf(&f), pv(&v), pq(&q);
    EXPECT_EQ(pb.gettype(), 4);
    EXPECT_EQ(pf.gettype(), 8);
    EXPECT_EQ(pv.gettype(), 16);
    EXPECT_EQ(pq.gettype(), 32);
    pb.setcurvalue(false);
    pf.setcurvalue(int32_t(3));
    pv.setcurvalue("4,5,6");
    pq.setcurvalue(quat(1, 0, 0, 0));
    EXPECT_FALSE(b);
    EXPECT_EQ(f, 3.0f);
    EXPECT_TRUE(holds(v, vec(4, 5, 6)));
    EXPECT_TRUE(holds(q, quat(1, 0, 0, 0)));
}

TEST(PropertyClone, CopiesValuesButNotNamesListHandleOrMirror) {
    float owner = 2.0f;
    SWproperty2 p(&owner);
    p.setname("Speed");
    p.setflags(9);
    p.sethandle(44);
    // Changed after the mirror was made, so that the three values are not all alike: initial and
    // previous hold 2 and current holds 3. The clone copies them into storage of its own, so
    // writing 9 to it leaves owner at 3.
    owner = 3.0f;
    auto c = p.clone();
    EXPECT_EQ(c->getname(), nullptr);
    EXPECT_EQ(c->getflags(), 14);
    EXPECT_EQ(c->gethandle(), 0u);
    EXPECT_FALSE(c->getcurvalue()->ismirrored());
    EXPECT_TRUE(holds(initial(*c), 2.0f));
    EXPECT_TRUE(holds(previous(*c), 2.0f));
    EXPECT_TRUE(holds(current(*c), 3.0f));
    c->setcurvalue(9.0f);
    EXPECT_EQ(owner, 3.0f);
}

// Converting a plain property starts over with the new kind's defaults. The old 5 is not carried
// over, unlike a write of 5 into a vector property, which would be converted.
TEST(PropertyConvert, PlainPropertyLosesItsContent) {
    auto p = property_of(int32_t(5));
    p->convertto(16);
    EXPECT_EQ(p->gettype(), 16);
    EXPECT_TRUE(holds(current(*p), vec(0, 0, 0)));
    EXPECT_TRUE(holds(initial(*p), vec(0, 0, 0)));
}

// ---- lists ----

TEST(PropertyList, AddGivesFreshHandlesAndKeepsExistingOnes) {
    SWproperties2 list;
    SWproperty2* a = named(2, "A").release();
    SWproperty2* b = named(2, "B").release();
    b->sethandle(77);
    // add takes the address of the pointer so that it can null the caller's copy when it refuses
    // the property. It returns the handle: a new one if the property had 0, or the one already
    // set, such as 77.
    const uint32_t ha = list.add(&a);
    EXPECT_NE(ha, 0u);
    EXPECT_EQ(a->gethandle(), ha);
    EXPECT_EQ(list.add(&b), 77u);
    EXPECT_EQ(a->getparent(), &list);
    EXPECT_EQ(list.getfirst(), a);
    EXPECT_EQ(a->getnext(), b);
    EXPECT_EQ(list.get(77), b);
    EXPECT_EQ(list.get(ha), a);
    EXPECT_EQ(list.get(12345678), nullptr);
}

// On a name clash the newcomer is destroyed and the property already in the list stays, which is
// the reverse of what loading does. The caller sees handle 0 and a nulled pointer. Names are
// compared with regard to case.
TEST(PropertyList, ASecondPropertyOfTheSameNameIsDestroyed) {
    SWproperties2 list;
    SWproperty2* a = named(8, "Speed").release();
    SWproperty2* b = named(8, "Speed").release();
    list.add(&a);
    EXPECT_EQ(list.add(&b), 0u);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(list.findbyname("speed"), nullptr);
    EXPECT_EQ(list.findbyname("Speed"), a);
    // Unnamed properties never clash and never match.
    SWproperty2* u1 = new SWproperty2(2);
    SWproperty2* u2 = new SWproperty2(2);
    EXPECT_NE(list.add(&u1), 0u);
    EXPECT_NE(list.add(&u2), 0u);
    // Two unnamed properties are in the list by now, but neither a null nor an empty name finds
    // them.
    EXPECT_EQ(list.findbyname(nullptr), nullptr);
    EXPECT_EQ(list.findbyname(""), nullptr);
}

TEST(PropertyList, RemoveKeepsFirstAndLastRight) {
    SWproperties2 list;
    SWproperty2* p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = named(2, std::string(1, char('a' + i)).c_str()).release();
        list.add(&p[i]);
    }
    // Removes the last property, so the list's end has to step back to b. Otherwise d would be
    // hung onto the destroyed one and never be reached from b. remove destroys its argument, so
    // p[2] must not be used again.
    list.remove(p[2]);
    SWproperty2* d = named(2, "d").release();
    list.add(&d);
    EXPECT_EQ(p[1]->getnext(), d);
    list.remove(p[0]);
    EXPECT_EQ(list.getfirst(), p[1]);
    SWproperty2 outsider(2);
    // This one lives on the stack, so the list has to look for it among its own before unlinking
    // or destroying anything.
    list.remove(&outsider);  // not in the list: nothing happens
    list.remove(nullptr);
    EXPECT_EQ(list.findbyname("b"), p[1]);
    EXPECT_EQ(list.findbyname("a"), nullptr);
}

TEST(PropertyList, RemovingAReferencedPropertyLeavesTheReferenceReadable) {
    SWproperties2 list;
    SWproperty2* v = property_of(vec(1, 2, 3)).release();
    v->setname("Velocity");
    list.add(&v);
    SWproperty2* y = new SWproperty2(8, v, 1);
    y->setname("SpeedY");
    list.add(&y);
    // Destroys v while y still views it. y turns into a plain property with the last value it
    // could read, 2, and accepts writes of its own from then on.
    list.remove(v);
    EXPECT_EQ(y->getreference(), nullptr);
    EXPECT_TRUE(holds(current(*y), 2.0f));
    y->setcurvalue(4.0f);
    EXPECT_TRUE(holds(current(*y), 4.0f));
}

// r adds nothing to the reset, since resetting a reference does nothing. It reads 1 again only
// because v, which it views, is itself in the list and gets reset.
TEST(PropertyList, ResetBringsEveryCurrentValueBack) {
    SWproperties2 list;
    SWproperty2* a = property_of(int32_t(1)).release();
    SWproperty2* v = property_of(vec(1, 2, 3)).release();
    list.add(&a);
    list.add(&v);
    SWproperty2* r = new SWproperty2(8, v, 0);
    list.add(&r);
    a->setcurvalue(int32_t(5));
    r->setcurvalue(9.0f);
    list.reset();
    EXPECT_TRUE(holds(current(*a), int32_t(1)));
    EXPECT_TRUE(holds(current(*v), vec(1, 2, 3)));
    EXPECT_TRUE(holds(current(*r), 1.0f));
}

TEST(PropertyList, DestroyingTheListWithReferencesInAnyOrder) {
    // A reference before and after its referenced property: both read through it while the list
    // stands, and the list frees all three, neither order touching freed values (which the
    // sanitizer build checks). Counted on a second list, once the first has made whatever the
    // program keeps for good.
    const auto run = [](bool check) {
        auto list = std::make_unique<SWproperties2>();
        SWproperty2* v = property_of(vec(1, 2, 3)).release();
        SWproperty2* before = new SWproperty2(8, v, 1);
        list->add(&before);
        list->add(&v);
        SWproperty2* after = new SWproperty2(8, v, 2);
        list->add(&after);
        if (check) {
            EXPECT_EQ(before->getreference(), v);
            EXPECT_EQ(after->getreference(), v);
            EXPECT_TRUE(holds(current(*before), 2.0f));
            EXPECT_TRUE(holds(current(*after), 3.0f));
        }
        // Destroys the list with its three properties. Whatever order it goes in, one of the
        // references is on the far side of v, so links must survive either end dying first.
        list.reset();
    };
    run(true);
    uint64_t made = 0, released = 0;
    {
        const AllocationCounter counter;
        // Runs without the checks, so that only the work of the list and its properties is
        // counted. The counts are read while the counter still exists.
        run(false);
        made = counter.count();
        released = counter.releases();
    }
    // Without this lower bound the comparison below would also pass if nothing had been counted at
    // all, as 0 equals 0.
    EXPECT_GE(made, 4u);  // the list and its three properties at least
    EXPECT_EQ(released, made);
}

}  // namespace
