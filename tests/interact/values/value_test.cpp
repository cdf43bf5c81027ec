// Typed values beyond the conversion table: views and their channels, mirrors, texts without
// text, creation, and the small helpers.
#include "tests/interact/Samples.h"

#include <climits>

namespace {

using namespace tvxtest;
using tvx::copy_text;
using tvx::Text;

TEST(ValueCreate, KindsOutsideTheSevenGiveNoValue) {
    // Covers no bit at all, two combinations of valid bits, the first bit past the last kind, and
    // all bits set. Create must want exactly one known bit, not merely a bit that overlaps.
    for (int32_t k : {0, 3, 5, 128, -1}) {
        EXPECT_EQ(SWvalue::Create(k), nullptr) << k;
        // A usable source value makes sure that the null result comes from the kind and not from a
        // missing source.
        SWintegervalue w;
        EXPECT_EQ(SWvalue::Create(k, &w, true), nullptr) << k;
    }
}

TEST(ValueCreate, DefaultsOfEveryKind) {
    for (int32_t k : kSampleKinds) {
        auto v = SWvalue::Create(k);
        // Must be an ASSERT because v is dereferenced right after; a failure ends the test and
        // skips the remaining kinds.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->gettype(), k);
        EXPECT_TRUE(holds(content(*v), default_of(k))) << k;
    }
}

TEST(ValueCreate, FromAnotherValueCopiesThroughChannel0) {
    SWvectorvalue w(vec(1, 2, 3));
    // The last argument chooses between a copy (false) and a view (true). Kind 8 is float, and
    // reading the vector through channel 0 gives its x, 1.
    auto f = SWvalue::Create(8, &w, false);
    // Changing w afterwards tells the two apart: a view would now read 7, while a copy still holds
    // 1.
    w.setvalue(vec(7, 8, 9), 0);
    EXPECT_TRUE(holds(content(*f), 1.0f));  // a copy, not a view
    EXPECT_EQ(f->getviewed(), nullptr);
}

TEST(ValueCopy, WritesThroughChannel0AndRefusesMissingValues) {
    SWfloatvalue f(2.5f);
    SWvectorvalue v(vec(1, 2, 3));
    // The target comes first and the source second. A float copied into a vector through channel 0
    // replaces x and keeps y and z.
    EXPECT_TRUE(SWvalue::Copy(&v, &f));
    EXPECT_TRUE(holds(content(v), vec(2.5f, 2, 3)));
    EXPECT_FALSE(SWvalue::Copy(nullptr, &f));
    EXPECT_FALSE(SWvalue::Copy(&v, nullptr));
}

TEST(ValueConstructors, FromTheirType) {
    EXPECT_TRUE(holds(content(*std::make_unique<SWintegervalue>(-4)), int32_t(-4)));
    EXPECT_TRUE(holds(content(*std::make_unique<SWboolvalue>(true)), true));
    EXPECT_TRUE(holds(content(*std::make_unique<SWfloatvalue>(0.25f)), 0.25f));
    EXPECT_TRUE(holds(content(*std::make_unique<SWstringvalue>("x")), text("x")));
    // A null pointer makes a string value without text, which is a different state from one
    // holding "".
    EXPECT_TRUE(holds(content(*std::make_unique<SWstringvalue>(nullptr)), no_text()));
    EXPECT_TRUE(holds(content(*std::make_unique<SWquaternionvalue>(quat(1, 2, 3, 4))), quat(1, 2, 3, 4)));
}

// ---- views ----

TEST(ValueView, FloatViewThroughChannel2ReadsAndWritesZ) {
    SWvectorvalue w(vec(1, 2, 3));
    auto view = SWvalue::Create(8, &w, true);
    EXPECT_TRUE(holds(content(*view), 1.0f));  // created through channel 0
    view->SetRefChannel(2);
    EXPECT_EQ(view->GetRefChannel(), 2);
    EXPECT_TRUE(holds(content(*view), 3.0f));
    // Channel 0 would mean x, but the view writes through its own channel 2, so 7.5 lands in z.
    EXPECT_TRUE(view->setvalue(7.5f, 0));  // the caller's channel is not the view's
    EXPECT_TRUE(holds(content(w), vec(1, 2, 7.5f)));
    w.setvalue(vec(4, 5, 6), 0);
    EXPECT_TRUE(holds(content(*view), 6.0f));  // every read refreshes
}

TEST(ValueView, IntegerViewOfMatrixChannel7IsTranslationYTruncated) {
    CTvx_Matrix m;
    // Elements are stored row by row, four to a row, so index 7 is the fourth element of the
    // second row, the y of the translation.
    m.data()[7] = 4.75f;
    SWmatrixvalue w(m);
    SWintegervalue view(&w, true);
    view.SetRefChannel(7);
    // The view converts on each read, 4.75 to 4. The fraction is still in the matrix until the
    // view writes to it, as the next step does.
    EXPECT_TRUE(holds(content(view), int32_t(4)));
    view.setvalue(int32_t(-9), 0);
    EXPECT_EQ(w.storage() != nullptr, true);
    EXPECT_TRUE(holds(content(w), [] {
        CTvx_Matrix r;
        r.data()[7] = -9.0f;
        return Sample(r);
    }()));
}

TEST(ValueView, VectorViewOfMatrixIsTheTranslationWhateverItsChannel) {
    CTvx_Matrix m;
    m.settranslation(vec(1, 2, 3));
    SWmatrixvalue w(m);
    SWvectorvalue view(&w, true);
    // Neither this channel nor the 9 passed to the write below matters: a vector maps to the whole
    // translation, elements 3, 7 and 11, and the rotation part stays as it was.
    view.SetRefChannel(5);
    EXPECT_TRUE(holds(content(view), vec(1, 2, 3)));
    view.setvalue(vec(4, 5, 6), 9);
    EXPECT_TRUE(holds(content(w), mat({1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1})));
}

TEST(ValueView, QuaternionViewOfMatrixReadsRotationAndReplacesTheWholeMatrix) {
    SWmatrixvalue w(mat({1, 0, 0, 7, 0, -1, 0, 8, 0, 0, -1, 9, 0, 0, 0, 1}));
    SWquaternionvalue view(&w, true);
    EXPECT_TRUE(holds(content(view), quat(1, 0, 0, 0)));
    // A quaternion written to a matrix rebuilds all sixteen elements, so 7, 8 and 9 are lost. Code
    // that wants to keep the translation must save it first, unlike with a vector view, which
    // touches just three elements.
    EXPECT_TRUE(view.setvalue(CTvx_Quaternion(), 0));
    EXPECT_TRUE(holds(content(w), CTvx_Matrix()));  // the translation went too
}

TEST(ValueView, ARefusedWriteGoesToTheViewedValueUnderItsRules) {
    // A vector written into a quaternion view of a matrix sets the matrix's translation; the
    // view then holds the matrix's rotation.
    SWmatrixvalue w(mat({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}));
    SWquaternionvalue view(&w, true);
    // Written straight into a quaternion value, a vector is refused. Through the view it reaches
    // the matrix, which accepts it, and the true answer comes from reading the rotation back
    // afterwards.
    EXPECT_TRUE(view.setvalue(vec(1, 2, 3), 0));
    EXPECT_TRUE(holds(content(w), mat({1, 0, 0, 1, 0, -1, 0, 2, 0, 0, -1, 3, 0, 0, 0, 1})));
    EXPECT_TRUE(holds(content(view), quat(1, 0, 0, 0)));
}

TEST(ValueView, EveryOperationAnswersTheRefresh) {
    // A vector view of a quaternion cannot read it: every operation answers false, and the
    // view's content stays what it was.
    SWquaternionvalue w(quat(1, 2, 3, 4));
    SWvectorvalue view(&w, true);
    float f = 0.0f;
    EXPECT_FALSE(view.getvalue(f, 0));
    EXPECT_FALSE(view.setvalue(2.0f, 0));  // written into w's x, then the refresh fails
    // A false answer from a view therefore does not mean that nothing was written: w's x is
    // already 2.
    EXPECT_TRUE(holds(content(w), quat(2, 2, 3, 4)));
    // The view never managed to read w, not even when it was created, so it still has a vector's
    // default content.
    EXPECT_TRUE(holds(content(view), vec(0, 0, 0)));
}

TEST(ValueView, StringViewReadsTheWholeTextWhateverItsChannel) {
    SWvectorvalue w(vec(1, 2, 3));
    SWstringvalue view(&w, true);
    view.SetRefChannel(2);
    EXPECT_TRUE(holds(content(view), text("1.0000,2.0000,3.0000")));
}

// Each row writes one sample through a string view whose own channel is always 2, so the component
// that changes shows which channel was used.
struct StringViewWrite {
    const char* label;
    Sample written;
    // Chosen to tell the channels apart. In BoolChannel0 true sets x to 1, which it was already,
    // whereas the caller's channel 2 would have given (1, 2, 1). FloatCallerChannel0 changes x, so
    // the view's own channel 2 was not used.
    int32_t caller_channel;
    Sample after;  // the viewed vector afterwards (it starts as (1, 2, 3); the view's channel is 2)
};

// A string view writes texts, bools and composites with channel 0, and integers and floats with
// its caller's channel.
const StringViewWrite kStringViewWrites[] = {
    {"TextWholeValue", text("4,5,6"), 1, vec(4, 5, 6)},
    {"IntegerCallerChannel", int32_t(9), 1, vec(1, 9, 3)},
    {"FloatCallerChannel", 9.5f, 2, vec(1, 2, 9.5f)},
    {"FloatCallerChannel0", 9.5f, 0, vec(9.5f, 2, 3)},
    {"BoolChannel0", true, 2, vec(1, 2, 3)},
    {"VectorWhole", vec(7, 8, 9), 1, vec(7, 8, 9)},
    {"MatrixTranslation", mat({1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1}), 1, vec(4, 5, 6)},
};

class StringViewWrites : public ::testing::TestWithParam<StringViewWrite> {};

TEST_P(StringViewWrites, ChannelOfTheWrite) {
    const auto& c = GetParam();
    SWvectorvalue w(vec(1, 2, 3));
    SWstringvalue view(&w, true);
    view.SetRefChannel(2);
    // The sample's type selects the setvalue overload, and that overload decides whether the
    // caller's channel is passed on or replaced by 0.
    EXPECT_TRUE(set_sample(view, c.written, c.caller_channel));
    EXPECT_TRUE(holds(content(w), c.after));
}

INSTANTIATE_TEST_SUITE_P(Table, StringViewWrites, ::testing::ValuesIn(kStringViewWrites),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ValueView, StringViewPassesTheCallersChannelForValues) {
    SWvectorvalue w(vec(1, 2, 3));
    SWstringvalue view(&w, true);
    view.SetRefChannel(0);
    SWfloatvalue source(8.0f);
    // The view's channel 0 would have changed x. The 8 lands in y, so the caller's channel 1 was
    // used.
    EXPECT_TRUE(view.setvalue(&source, 1));
    EXPECT_TRUE(holds(content(w), vec(1, 8, 3)));
}

TEST(ValueView, NonStringViewUsesItsOwnChannelForValues) {
    SWvectorvalue w(vec(1, 2, 3));
    SWfloatvalue view(&w, true);
    view.SetRefChannel(2);
    SWfloatvalue source(8.0f);
    // The reverse of the string view: the caller's channel 1 is ignored and the view's own channel
    // 2 sends the 8 to z.
    EXPECT_TRUE(view.setvalue(&source, 1));
    EXPECT_TRUE(holds(content(w), vec(1, 2, 8)));
}

TEST(ValueView, ChainsPassReadsAndWritesAlong) {
    // The viewed values are declared before their views, so they are destroyed after them and no
    // view outlasts what it points to.
    SWmatrixvalue m;
    SWvectorvalue translation(&m, true);
    SWfloatvalue y(&translation, true);
    y.SetRefChannel(1);
    m.setvalue(int32_t(5), 7);
    EXPECT_TRUE(holds(content(y), 5.0f));
    // A write lands where the read comes from: the y of the translation.
    EXPECT_TRUE(y.setvalue(3.0f, 0));
    // Channel 1 counts within the translation, not within the matrix. The 3 must be in element 7,
    // while element 1, which channel 1 would select on the matrix itself, stays 0.
    EXPECT_TRUE(holds(content(m), mat({1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1, 0, 0, 0, 0, 1})));
}

TEST(ValueView, ChainWritesUseTheOuterChannel) {
    // A float view of y, over a vector view (channel -1) of a vector.
    SWvectorvalue w(vec(1, 2, 3));
    SWvectorvalue whole(&w, true);
    // An out-of-range channel on the middle view. If it took part in the write, 9 would land in x
    // and give (9, 2, 3); the expected (1, 9, 3) shows that the outer channel 1 decides.
    whole.SetRefChannel(-1);
    SWfloatvalue y(&whole, true);
    y.SetRefChannel(1);
    EXPECT_TRUE(holds(content(y), 2.0f));
    EXPECT_TRUE(y.setvalue(9.0f, 0));
    EXPECT_TRUE(holds(content(w), vec(1, 9, 3)));
    SWfloatvalue source(4.0f);
    EXPECT_TRUE(y.setvalue(&source, 0));
    EXPECT_TRUE(holds(content(w), vec(1, 4, 3)));
    // A string view over the float view: a text goes in as the float's text.
    SWstringvalue s(&y, true);
    // The text passes through two views. It is converted to the float 6.5 and stored in y, and
    // reading back gives the float's six-decimal text rather than the vector's list.
    EXPECT_TRUE(s.setvalue("6.5", 0));
    EXPECT_TRUE(holds(content(w), vec(1, 6.5f, 3)));
    EXPECT_TRUE(holds(content(s), text("6.500000")));
}

TEST(ValueView, UnviewKeepsTheLastContent) {
    SWvectorvalue w(vec(1, 2, 3));
    SWfloatvalue view(&w, true);
    view.SetRefChannel(1);
    // Nothing reads the view between the channel change and this call, so the 2 expected below
    // shows that the content is brought up to date without an explicit read.
    view.unview();
    w.setvalue(vec(7, 7, 7), 0);
    EXPECT_TRUE(holds(content(view), 2.0f));
    // Once unviewed, the value accepts writes into its own content and w no longer sees them.
    EXPECT_TRUE(view.setvalue(4.0f, 0));
    EXPECT_TRUE(holds(content(w), vec(7, 7, 7)));
}

// ---- mirrors ----

TEST(ValueMirror, OwnerChangesAreSeenAndWritesLandInTheVariable) {
    int32_t owner = 3;
    SWintegervalue v;
    // The value keeps the address of the variable and uses it as its storage, so the variable must
    // stay alive until the mirror is removed.
    v.setmirror(&owner);
    EXPECT_EQ(v.getmirror(), &owner);
    EXPECT_TRUE(v.ismirrored());
    EXPECT_EQ(owner, 3);  // binding does not change the variable
    owner = 11;
    EXPECT_TRUE(holds(content(v), int32_t(11)));
    // The write is converted to the mirror's type before it is stored, so 2.9 arrives in owner as
    // 2.
    v.setvalue(2.9f, 0);
    EXPECT_EQ(owner, 2);
    // Nothing is copied back on release: the value shows the 0 of its own storage, not the 2 left
    // in owner.
    v.setmirror(nullptr);
    EXPECT_FALSE(v.ismirrored());
    EXPECT_TRUE(holds(content(v), int32_t(0)));  // back to its own storage
}

TEST(ValueMirror, StringMirrorReplacesTheOwnersText) {
    Text owner = copy_text("first");
    SWstringvalue v;
    v.setmirror(&owner);
    EXPECT_TRUE(v.setvalue("second", 0));
    ASSERT_TRUE(owner);
    EXPECT_STREQ(owner.get(), "second");
    // Cleaning a mirrored string empties the owner's pointer as well, but the binding stays, so
    // the copystr() below puts its text into the same variable.
    v.clean();
    EXPECT_FALSE(owner);
    v.copystr("third");
    EXPECT_STREQ(owner.get(), "third");
}

TEST(ValueMirror, AMirroredViewKeepsItsCopyInTheVariable) {
    SWvectorvalue w(vec(1, 2, 3));
    float owner = 0.0f;
    SWfloatvalue view(&w, true);
    view.setmirror(&owner);
    view.SetRefChannel(2);
    // No read has taken place yet, so setting the channel refreshes the view at once, and the
    // refreshed copy is stored in the mirrored variable.
    EXPECT_EQ(owner, 3.0f);
    w.setvalue(vec(0, 0, 6), 0);
    float f = 0;
    // Reading the view fetches z from w again and stores it in owner as a side effect, so owner
    // changes although nobody wrote to the view.
    view.getvalue(f, 0);
    EXPECT_EQ(owner, 6.0f);
}

// ---- texts ----

TEST(ValueText, ReadingIntoItsOwnStorage) {
    Text owner = copy_text("self");
    SWstringvalue v;
    v.setmirror(&owner);
    // Source and destination are the same storage here. An implementation that freed the old text
    // before copying would read released memory; the copystr() and setvalue() calls below check
    // the same for a pointer into the value's own text.
    EXPECT_TRUE(v.getvalue(owner, 0));
    EXPECT_STREQ(owner.get(), "self");
    v.copystr(v.text());
    EXPECT_STREQ(v.text(), "self");
    EXPECT_TRUE(v.setvalue(v.text(), 0));
    EXPECT_STREQ(v.text(), "self");
}

TEST(ValueText, ATextResultIsAFreshCopy) {
    SWstringvalue v("abc");
    Text t;
    v.getvalue(t, 0);
    ASSERT_TRUE(t);
    // The caller owns the returned text, so it must be a separate allocation that can be changed,
    // as the next line does, without touching the value.
    EXPECT_NE(t.get(), v.text());
    t[0] = 'X';
    EXPECT_STREQ(v.text(), "abc");
}

TEST(ValueText, EmptyTextIsNotNoText) {
    SWstringvalue v;
    EXPECT_TRUE(v.setvalue("", 0));
    ASSERT_NE(v.text(), nullptr);
    EXPECT_STREQ(v.text(), "");
    // The cast picks the text overload, because a bare nullptr would also match the overload that
    // takes a value pointer.
    EXPECT_TRUE(v.setvalue(static_cast<const char*>(nullptr), 0));
    EXPECT_EQ(v.text(), nullptr);
}

TEST(ValueText, ViewOfAStringPassesNoTextOn) {
    SWstringvalue w("abc");
    SWstringvalue view(&w, true);
    EXPECT_TRUE(view.setvalue(static_cast<const char*>(nullptr), 0));
    EXPECT_EQ(w.text(), nullptr);
    SWintegervalue w2(5);
    SWintegervalue iview(&w2, true);
    // The integer refuses a null text and keeps its 5, yet the view answers true because its
    // refresh from w2 succeeds.
    EXPECT_TRUE(iview.setvalue(static_cast<const char*>(nullptr), 0));  // the refresh's answer
    EXPECT_TRUE(holds(content(w2), int32_t(5)));
}

// ---- helpers ----

TEST(ValueCanReference, Table) {
    // Rows: this kind; columns: viewed kind 1, 2, 4, 8, 16, 32, 64.
    const struct {
        int32_t kind;
        // Columns follow the order of kSampleKinds. Strings and scalars may view every kind. A
        // vector or quaternion may view a string, its own kind or a matrix, and a matrix may view
        // a string or any composite. The constructor does not enforce this:
        // EveryOperationAnswersTheRefresh builds a vector view of a quaternion, which this table
        // denies.
        bool may[7];
    } rows[] = {
        {1, {true, true, true, true, true, true, true}},      {2, {true, true, true, true, true, true, true}},
        {4, {true, true, true, true, true, true, true}},      {8, {true, true, true, true, true, true, true}},
        {16, {true, false, false, false, true, false, true}}, {32, {true, false, false, false, false, true, true}},
        {64, {true, false, false, false, true, true, true}},
    };
    for (const auto& r : rows) {
        auto v = SWvalue::Create(r.kind);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(v->canreference(kSampleKinds[i]), r.may[i]) << r.kind << " on " << kSampleKinds[i];
        // Values that are not a single kind are denied even by the four kinds that accept all
        // seven.
        EXPECT_FALSE(v->canreference(3));
        EXPECT_FALSE(v->canreference(0));
    }
}

TEST(ValueMatrix, Channel2Indexes) {
    // Both results count from 1. Channel 7 gives column 7 % 4 + 1 = 4 and row 7 / 4 + 1 = 2.
    // Channels outside 0 to 15 give (1, 1), the same fallback to element 0 that conversions use.
    const struct {
        int32_t channel, column, row;
    } rows[] = {{0, 1, 1}, {3, 4, 1}, {4, 1, 2}, {7, 4, 2}, {11, 4, 3}, {15, 4, 4}, {16, 1, 1}, {-1, 1, 1}, {INT_MAX, 1, 1}};
    for (const auto& r : rows) {
        // -5 is not a possible result, so a call that left either output unset would be noticed.
        int32_t column = -5, row = -5;
        SWmatrixvalue::Channel2Indexes(r.channel, column, row);
        EXPECT_EQ(column, r.column) << r.channel;
        EXPECT_EQ(row, r.row) << r.channel;
    }
}

}  // namespace
