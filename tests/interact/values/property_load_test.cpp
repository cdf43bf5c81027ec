// Property-list records read into lists: values in every encoding, handles, references and their
// binding, name clashes, built-in properties, broken records; in both string forms.
#include "tests/interact/Samples.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/Handles.h"
#include "interact/Limits.h"
#include "interact/values/Properties.h"
#include "support/fileformat/MemoryReader.h"
#include "support/interact/PropertyRecords.h"

namespace {

using namespace tvxtest;
using tvx::copy_text;
using tvx::Text;

// Reads the payload as a record's sub-record would be read: sized, in a file of the version.
void load(SWproperties2& list, const Bytes& payload, std::string_view version) {
    // The payload is written as a sized block and read through a nested file object, so records
    // that lie about their length are tested against a real outer bound.
    ByteWriter framed;
    framed.block(payload);
    MemoryReader r(framed.bytes());
    // The four version characters are loaded as one little-endian number, so "0300" becomes
    // 0x30303330. A version text must have at least four characters, as that many bytes are read.
    r.hunk.SetVersion(tvx::load_le32(reinterpret_cast<const uint8_t*>(version.data())));
    CTvx_HunkFile sub(&r.hunk);
    // Load has to answer true for the damaged payloads as well, since the tests with cut-off or
    // oversized records come through here too. A broken record costs at most its own property, not
    // the whole load.
    EXPECT_TRUE(list.Load(&sub));
}

int count(const SWproperties2& list) {
    int n = 0;
    for (SWproperty2* p = list.getfirst(); p; p = p->getnext()) ++n;
    return n;
}

// Lists the names in list order, which the tests use to check both what survived and where it
// stands. An unnamed property shows as "-", because a std::string cannot be built from a null
// pointer.
std::vector<std::string> names(const SWproperties2& list) {
    std::vector<std::string> out;
    for (SWproperty2* p = list.getfirst(); p; p = p->getnext()) out.push_back(p->getname() ? p->getname() : "-");
    return out;
}

// The parameter is a file version, and each test runs once per version with strings written in
// that version's form. A new fixture is built for each run, so list starts empty. It is destroyed
// only after the test body has returned, and so after the body's local variables.
class PropertyLoad : public ::testing::TestWithParam<const char*> {
protected:
    std::string_view version() const { return GetParam(); }
    PropertyRecord record() const { return PropertyRecord(version()); }
    PropertyList payload() const { return PropertyList(version()); }
    void read(const PropertyList& p) { load(list, p.bytes(), version()); }
    SWproperties2 list;
};

TEST_P(PropertyLoad, AFloatPropertyWithAFreshHandle) {
    // Draws a handle just before the load. The loaded property must get a greater one, which shows
    // that a record without a handle takes a fresh number from the same rising source.
    const uint32_t before = createhandle();
    read(payload().property(8, record().value("Speed", StoredValue::real(2.5f)).end()).end());
    SWproperty2* p = list.findbyname("Speed");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->gettype(), 8);
    EXPECT_TRUE(holds(initial(*p), 2.5f));
    EXPECT_TRUE(holds(current(*p), 2.5f));
    EXPECT_TRUE(holds(previous(*p), 2.5f));
    EXPECT_GT(p->gethandle(), before);
    EXPECT_EQ(p->getparent(), &list);
    EXPECT_EQ(p->getflags(), 14);
}

// The kind in the list's tag and the encoding of the stored value are separate fields, because a
// record may hold, say, an integer for a float property, and loading then converts it.
struct Encoding {
    const char* label;
    int32_t list_kind;
    StoredValue stored;
    Sample expected;
};

// A stored bool counts as true for any non-zero byte, so byte 7 loaded into an integer property
// gives 1, not 7. Text "1,2" fills a vector as (1,2,0). Where the stored value cannot be used, as
// with a vector for a quaternion or the unknown value kind 3, the property still exists and keeps
// its kind's default.
const Encoding kEncodings[] = {
    {"Text", 1, StoredValue::text("hello"), text("hello")},
    {"EmptyTextIsEmptyNotMissing", 1, StoredValue::text(""), text("")},
    {"Integer", 2, StoredValue::integer(-7), int32_t(-7)},
    {"BoolByteOne", 4, StoredValue::boolean(1), true},
    {"BoolByteNonZeroIsTrue", 4, StoredValue::boolean(0x80), true},
    {"BoolByteZero", 4, StoredValue::boolean(0), false},
    {"Float", 8, StoredValue::real(-0.5f), -0.5f},
    {"Vector", 16, StoredValue::vector(1, 2, 3), vec(1, 2, 3)},
    {"Quaternion", 32, StoredValue::quaternion(1, 2, 3, 4), quat(1, 2, 3, 4)},
    {"Matrix", 64, StoredValue::matrix({1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}),
     mat({1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1})},
    // converted into the property's kind
    {"IntegerIntoFloat", 8, StoredValue::integer(3), 3.0f},
    {"TextIntoVector", 16, StoredValue::text("1,2"), vec(1, 2, 0)},
    {"EmptyTextIntoInteger", 2, StoredValue::text(""), int32_t(0)},
    {"VectorIntoMatrixTranslation", 64, StoredValue::vector(1, 2, 3), mat({1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1})},
    {"VectorIntoQuaternionIsRefused", 32, StoredValue::vector(1, 2, 3), CTvx_Quaternion()},
    {"FloatIntoText", 1, StoredValue::real(2.5f), text("2.500000")},
    {"BoolByteIntoInteger", 2, StoredValue::boolean(7), int32_t(1)},
    {"UnknownValueKindReadsNothing", 2, StoredValue::raw(3, {1, 0, 0, 0}), int32_t(0)},
};

TEST_P(PropertyLoad, ValueEncodings) {
    for (const Encoding& e : kEncodings) {
        SCOPED_TRACE(e.label);
        // Each row gets its own list, because they all name their property "P" and would otherwise
        // run into the name-clash rules.
        SWproperties2 l;
        // Flags 6 and the full name "Full" differ from a new property's 14 and null, so the checks
        // below prove that both were read from the record.
        load(l, payload().property(e.list_kind, record().value("P", e.stored, 6, "Full").end()).end().bytes(), version());
        SWproperty2* p = l.findbyname("P");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->gettype(), e.list_kind);
        EXPECT_EQ(p->getflags(), 6);
        EXPECT_STREQ(p->getfullname(), "Full");
        EXPECT_TRUE(holds(initial(*p), e.expected));
        EXPECT_TRUE(holds(current(*p), e.expected));
        EXPECT_TRUE(holds(previous(*p), e.expected));
    }
}

// The handle record is accepted on either side of the value record: A has it after the value and B
// before it.
TEST_P(PropertyLoad, HandleRecordKeepsItsHandle) {
    read(payload()
             .property(2, record().value("A", StoredValue::integer(1)).handle(12).end())
             .property(2, record().handle(13).value("B", StoredValue::integer(1)).end())
             .end());
    EXPECT_EQ(list.findbyname("A")->gethandle(), 12u);
    EXPECT_EQ(list.get(13), list.findbyname("B"));
}

// The later record wins and is appended, while the earlier one goes away. The order therefore
// becomes Other, Count and not Count, Other.
TEST_P(PropertyLoad, SecondOfTwoSameNamedPropertiesRemainsAtTheEnd) {
    read(payload()
             .property(2, record().value("Count", StoredValue::integer(1)).end())
             .property(8, record().value("Other", StoredValue::real(1)).end())
             .property(2, record().value("Count", StoredValue::integer(2)).end())
             .end());
    EXPECT_EQ(names(list), (std::vector<std::string>{"Other", "Count"}));
    EXPECT_TRUE(holds(current(*list.findbyname("Count")), int32_t(2)));
}

// A property that was in the list before the load gives way in the same manner as an earlier
// record, and the loaded one goes to the end. The pointer old must not be used after read, since
// its property has been replaced.
TEST_P(PropertyLoad, ALoadedPropertyReplacesAPlainOneOfTheList) {
    SWproperty2* old = property_of(int32_t(9)).release();
    old->setname("Count");
    list.add(&old);
    SWproperty2* keep = new SWproperty2(2);
    keep->setname("Keep");
    list.add(&keep);
    read(payload().property(2, record().value("Count", StoredValue::integer(2)).end()).end());
    EXPECT_EQ(names(list), (std::vector<std::string>{"Keep", "Count"}));
    EXPECT_TRUE(holds(current(*list.findbyname("Count")), int32_t(2)));
}

// When SpeedY is read there is no Velocity yet, so the name has to be kept and bound once the
// records are in. The null reference name afterwards shows that nothing is left waiting to be
// bound.
TEST_P(PropertyLoad, AReferenceMayNameAPropertyRecordedAfterIt) {
    read(payload()
             .property(8, record().reference(8, "SpeedY", "Velocity", 1).end())
             .property(16, record().value("Velocity", StoredValue::vector(1, 2, 3)).end())
             .end());
    SWproperty2* y = list.findbyname("SpeedY");
    SWproperty2* v = list.findbyname("Velocity");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->getreference(), v);
    EXPECT_EQ(y->getreferenceelement(), 1);
    EXPECT_EQ(y->getreferencename(), nullptr);
    EXPECT_STREQ(y->getfullname(), "SpeedY");
    EXPECT_EQ(y->getflags(), 14);
    EXPECT_TRUE(holds(current(*y), 2.0f));
    y->setcurvalue(5.0f);
    EXPECT_TRUE(holds(current(*v), vec(1, 5, 3)));
}

// The list tag says kind 1 but the reference record says 2, and the record wins. The property
// therefore reads 3.5 as the integer 3.
TEST_P(PropertyLoad, TheReferenceKindReplacesTheListTagsKind) {
    read(payload()
             .property(1, record().reference(2, "Z", "V", 2).end())
             .property(16, record().value("V", StoredValue::vector(1, 2, 3.5f)).end())
             .end());
    SWproperty2* z = list.findbyname("Z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->gettype(), 2);
    EXPECT_TRUE(holds(current(*z), int32_t(3)));
}

// With element -1 a vector reference views the whole vector, while a float reference reads the
// first component.
TEST_P(PropertyLoad, ReferenceWithElementMinus1) {
    read(payload()
             .property(16, record().value("M", StoredValue::matrix({1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1})).end())
             .property(16, record().reference(16, "T", "M", -1).end())
             .property(8, record().reference(8, "X", "M", -1).end())
             .end());
    // "M" was read into a vector property (its list tag): the translation.
    EXPECT_TRUE(holds(current(*list.findbyname("T")), vec(4, 5, 6)));
    EXPECT_TRUE(holds(current(*list.findbyname("X")), 4.0f));
}

// Lost finds no target, Self names itself, and A and B each wait for the other. IntoCycle is not
// part of the cycle but depends on A, which never binds, so it goes too. Only Plain is left.
TEST_P(PropertyLoad, ReferencesToMissingNamesSelfAndCyclesAreDropped) {
    read(payload()
             .property(8, record().reference(8, "Lost", "Nowhere", 0).end())
             .property(8, record().reference(8, "Self", "Self", 0).end())
             .property(8, record().reference(8, "A", "B", 0).end())
             .property(8, record().reference(8, "B", "A", 0).end())
             .property(8, record().reference(8, "IntoCycle", "A", 0).end())
             .property(8, record().value("Plain", StoredValue::real(1)).end())
             .end());
    EXPECT_EQ(names(list), (std::vector<std::string>{"Plain"}));
}

// Y names Whole, which is itself an unbound reference at that moment, so Whole has to be bound to
// Base first although Y was recorded before it. Writing 8 through Y then passes two links and
// lands in element 1 of Base.
TEST_P(PropertyLoad, ReferencesOntoReferencesBindInDependencyOrder) {
    read(payload()
             .property(8, record().reference(8, "Y", "Whole", 1).end())
             .property(16, record().reference(16, "Whole", "Base", -1).end())
             .property(16, record().value("Base", StoredValue::vector(1, 2, 3)).end())
             .end());
    SWproperty2* y = list.findbyname("Y");
    SWproperty2* whole = list.findbyname("Whole");
    SWproperty2* base = list.findbyname("Base");
    ASSERT_TRUE(y && whole && base);
    EXPECT_EQ(y->getreference(), whole);
    EXPECT_EQ(whole->getreference(), base);
    EXPECT_TRUE(holds(current(*y), 2.0f));
    y->setcurvalue(8.0f);
    EXPECT_TRUE(holds(current(*base), vec(1, 8, 3)));
}

// Kinds 3 and 0 are not property kinds. The refused reference must be dropped before its name is
// compared with the list, or it would push out the existing Count on its way. The pointer check
// shows that it is still the same object.
TEST_P(PropertyLoad, AReferenceOfNoKnownKindIsDestroyedAndReplacesNothing) {
    SWproperty2* old = property_of(int32_t(9)).release();
    old->setname("Count");
    list.add(&old);
    read(payload()
             .property(2, record().reference(3, "Count", "Base", 0).end())
             .property(2, record().reference(0, "Other", "Base", 0).end())
             .property(16, record().value("Base", StoredValue::vector(1, 2, 3)).end())
             .end());
    EXPECT_EQ(names(list), (std::vector<std::string>{"Count", "Base"}));
    EXPECT_EQ(list.findbyname("Count"), old);
}

// Covers the properties a load must not replace: the mirrors of a node's variables, a reference
// onto one of them, and a plain property that another one views. Viewed differs from the replaced
// Count of the earlier test in having Viewer refer to it.
TEST_P(PropertyLoad, BuiltInPropertiesStayAndTakeTheLoadedHandle) {
    // A node's list: its mirrored name and transform, and a reference viewing the transform.
    Text node_name = copy_text("Box");
    // The list belongs to the fixture and outlives this variable, so a mirror property must not
    // touch its variable while being destroyed.
    CTvx_Matrix transform;
    transform.settranslation(vec(1, 2, 3));
    SWproperty2* name = new SWproperty2(&node_name);
    name->setname("Name");
    name->setflags(9);
    list.add(&name);
    SWproperty2* t = new SWproperty2(&transform);
    t->setname("Transform");
    t->setflags(9);
    list.add(&t);
    SWproperty2* translation = new SWproperty2(16, t, -1);
    translation->setname("Translation");
    list.add(&translation);
    SWproperty2* plain = property_of(int32_t(1)).release();
    plain->setname("Viewed");
    list.add(&plain);
    SWproperty2* viewer = new SWproperty2(2, plain, 0);
    viewer->setname("Viewer");
    list.add(&viewer);
    const uint32_t name_handle = name->gethandle();

    read(payload()
             .property(1, record().value("Name", StoredValue::text("Other")).end())
             .property(64, record().value("Transform", StoredValue::matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}))
                               .handle(500)
                               .end())
             .property(16, record().value("Translation", StoredValue::vector(9, 9, 9)).end())
             .property(2, record().value("Viewed", StoredValue::integer(7)).end())
             .property(2, record().value("Viewer", StoredValue::integer(7)).end())
             .end());

    // Same names in the same order, and the pointer checks below show that the objects are the old
    // ones. The stored values are dropped too: the record held an identity matrix, yet the
    // translation still reads (1,2,3).
    EXPECT_EQ(names(list), (std::vector<std::string>{"Name", "Transform", "Translation", "Viewed", "Viewer"}));
    EXPECT_EQ(list.findbyname("Name"), name);
    EXPECT_EQ(list.findbyname("Transform"), t);
    EXPECT_EQ(list.findbyname("Viewed"), plain);
    EXPECT_STREQ(node_name.get(), "Box");
    EXPECT_TRUE(holds(current(*translation), vec(1, 2, 3)));
    // Only the Transform record carried a handle, so t moves to 500 while name keeps the handle it
    // got from add.
    EXPECT_EQ(t->gethandle(), 500u);
    EXPECT_EQ(name->gethandle(), name_handle);
    EXPECT_TRUE(holds(current(*viewer), int32_t(1)));
}

TEST_P(PropertyLoad, AReferenceOntoABuiltInProperty) {
    CTvx_Matrix transform;
    transform.settranslation(vec(1, 2, 3));
    SWproperty2* t = new SWproperty2(&transform);
    t->setname("Transform");
    list.add(&t);
    // The target is not in the payload at all, so binding has to search the properties already in
    // the list. Element 7 is the y translation, and writing it reaches the local matrix through
    // the mirror.
    read(payload().property(8, record().reference(8, "TY", "Transform", 7).end()).end());
    SWproperty2* ty = list.findbyname("TY");
    ASSERT_NE(ty, nullptr);
    EXPECT_TRUE(holds(current(*ty), 2.0f));
    ty->setcurvalue(6.0f);
    EXPECT_EQ(transform.data()[7], 6.0f);
}

// The foreign records stand before, between and after known ones, both in the list and inside a
// property. Skipping has to go by each record's size, or the five junk bytes would throw off
// whatever follows.
TEST_P(PropertyLoad, UnknownTagsAreSkippedAtBothLevels) {
    const Bytes junk = {1, 2, 3, 4, 5};
    read(payload()
             .record(tag("XXXX"), junk)
             .property(2, record().record(tag("7400"), junk).value("A", StoredValue::integer(4)).record(tag("ZZZZ"), junk).end())
             .record(tag("7407"), junk)
             .end());
    EXPECT_EQ(names(list), (std::vector<std::string>{"A"}));
    EXPECT_TRUE(holds(current(*list.findbyname("A")), int32_t(4)));
}

TEST_P(PropertyLoad, NothingAfterTheListsEnd) {
    // The end record comes first here, so the valid property behind it must be ignored.
    read(payload().end().property(2, record().value("After", StoredValue::integer(1)).end()));
    EXPECT_EQ(count(list), 0);
}

TEST_P(PropertyLoad, APayloadWithoutEndEndsAtItsLastByte) {
    // Both end records are missing, that of the property and that of the list. Running out of
    // bytes closes either level normally.
    read(payload().property(2, record().value("A", StoredValue::integer(1))));
    EXPECT_EQ(names(list), (std::vector<std::string>{"A"}));
}

TEST_P(PropertyLoad, ARecordThatEndsEarlyKeepsWhatWasRead) {
    // The value record stops two bytes into its float; the handle record after it is not read;
    // the next property is read as usual.
    ByteWriter body(version());
    // Builds the value record by hand, as flags, name, empty full name and kind, followed by only
    // two of the float's four bytes.
    body.u8(14).str("Speed").str("").i32(8).u16(0x4020);
    read(payload()
             .property(8, record().record(tag("7499"), body.bytes()).handle(12).end())
             .property(2, record().value("Next", StoredValue::integer(3)).end())
             .end());
    SWproperty2* p = list.findbyname("Speed");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(holds(current(*p), 0.0f));  // the missing bytes read as zeros
    // Once a record has ended early, the rest of its property is given up, so handle 12 is not
    // taken and a fresh one is given. The next property is found by the outer record's size.
    EXPECT_NE(p->gethandle(), 12u);
    EXPECT_TRUE(holds(current(*list.findbyname("Next")), int32_t(3)));
}

// The last argument makes the value record claim 100000 bytes. Reading must stop at the end of the
// surrounding property, so 5 is still read and Next begins where it should.
TEST_P(PropertyLoad, AValueRecordClaimingMoreThanItsPropertyHolds) {
    read(payload()
             .property(2, record().value("Big", StoredValue::integer(5), 14, std::nullopt, 100000).end())
             .property(2, record().value("Next", StoredValue::integer(3)).end())
             .end());
    SWproperty2* p = list.findbyname("Big");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(holds(current(*p), int32_t(5)));
    EXPECT_TRUE(holds(current(*list.findbyname("Next")), int32_t(3)));
}

// Writes five properties more than the cap allows. They are unnamed because equal names would
// replace one another and the list would never fill up.
TEST_P(PropertyLoad, TheListStopsGrowingAtItsCap) {
    PropertyList p = payload();
    const PropertyRecord unnamed = record().value(std::nullopt, StoredValue::integer(1)).end();
    for (int i = 0; i < tvx::interact::kMaxListProperties + 5; ++i) p.property(2, unnamed);
    read(p.end());
    EXPECT_EQ(count(list), tvx::interact::kMaxListProperties);
}

// The second character of the version tells the two apart: "0100" has a 1 there and becomes
// NulTerminated, while "0300" becomes LengthPrefixed.
INSTANTIATE_TEST_SUITE_P(StringForms, PropertyLoad, ::testing::Values("0300", "0100"),
                         [](const auto& info) { return std::string(info.param[1] == '1' ? "NulTerminated" : "LengthPrefixed"); });

}  // namespace
