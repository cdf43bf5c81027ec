// The speech decoders' extension registry: servicing order by priority, enabling, detaching on
// unregistration, first-match look-up, parameter access by kind, and what an RT24 decoder registers.
#include "audiodecode/rt24/Rt24.h"
#include "audiodecode/tarvoice/Vem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises a registry that links named states to extensions and also holds named parameters.
// Servicing a state runs the callbacks of the extensions attached to it, and the callbacks here
// append a name to a shared log, so call order and missing calls show up as a plain list
// comparison. The fixture gives each test a fresh registry. Parameter tests check which kinds can
// be read and written and that writes reach the caller's own storage. The last test finds the
// registry inside a live RT24 decoder and compares its contents with a table.
struct Log {
    std::vector<std::string> calls;
};

// The callback data of one extension. It lives on the test's stack, so a test that registers a
// release callback also unregisters the extension before it ends; by TearDown these objects are
// gone.
struct Tagged {
    Log* log;
    const char* name;
};

// Servicing passes back the data pointer given at registration, which is how one function can
// serve several extensions.
int record_call(void* data, vecElement*) {
    Tagged* t = static_cast<Tagged*>(data);
    t->log->calls.push_back(t->name);
    return 0;
}

// The prefix tells a release from an ordinary call in the same log.
void record_release(void* data, vecElement*) {
    Tagged* t = static_cast<Tagged*>(data);
    t->log->calls.push_back(std::string("release ") + t->name);
}

class Registry : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests may use r_ without
    // checking it.
    void SetUp() override {
        handle_ = vemInit();
        ASSERT_NE(handle_, nullptr);
        r_ = handle_->pRegistry;
    }
    void TearDown() override { vemFree(handle_); }

    vemHandle* handle_ = nullptr;
    // Borrowed from handle_ and not freed separately.
    vemRegistry* r_ = nullptr;
    Log log_;
};

TEST_F(Registry, ServicingCallsByDescendingPriorityEqualOnesInAttachmentOrder) {
    // The labels name the priorities used below, so the expected log can be read as the servicing
    // order.
    Tagged a{&log_, "first 5"}, b{&log_, "9"}, c{&log_, "second 5"};
    vecElement* state = vemRegisterState(r_, "pre decode");
    vecElement* xa = vemRegisterExtension(r_, "a", record_call, nullptr, &a);
    vecElement* xb = vemRegisterExtension(r_, "b", record_call, nullptr, &b);
    vecElement* xc = vemRegisterExtension(r_, "c", record_call, nullptr, &c);
    EXPECT_EQ(vemServiceState(state), 0);  // nothing attached: nothing called
    EXPECT_TRUE(log_.calls.empty());
    ASSERT_EQ(vemAttachExtension(state, xa, 5), 0);
    ASSERT_EQ(vemAttachExtension(state, xb, 9), 0);
    ASSERT_EQ(vemAttachExtension(state, xc, 5), 0);
    EXPECT_EQ(vemServiceState(state), 0);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"9", "first 5", "second 5"}));

    log_.calls.clear();
    // Disabling skips the extension but keeps its link: after enabling it again further down, it
    // is called in its old place without a new attachment.
    vemDisableExtension(xb);
    vemServiceState(state);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"first 5", "second 5"}));

    log_.calls.clear();
    vemDisableState(state);
    // A disabled state answers 1 and calls nothing, while an enabled state with nothing attached
    // answered 0 above.
    EXPECT_EQ(vemServiceState(state), 1);
    EXPECT_TRUE(log_.calls.empty());
    vemEnableState(state);
    vemEnableExtension(xb);
    EXPECT_EQ(vemDetachExtension(state, xa), 0);
    EXPECT_EQ(vemDetachExtension(state, xa), 1);  // no longer linked
    vemServiceState(state);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"9", "second 5"}));
    EXPECT_EQ(vemServiceState(nullptr), 1);
}

TEST_F(Registry, UnregisteringDetachesAndReleases) {
    Tagged a{&log_, "a"}, b{&log_, "b"};
    vecElement* s1 = vemRegisterState(r_, "post decode");
    vecElement* s2 = vemRegisterState(r_, "post unquan");
    vecElement* xa = vemRegisterExtension(r_, "a", record_call, record_release, &a);
    vecElement* xb = vemRegisterExtension(r_, "b", record_call, record_release, &b);
    vemAttachExtension(s1, xa, 1);
    // The same extension hangs on two states, so unregistering it has to remove both links.
    vemAttachExtension(s2, xa, 1);
    vemAttachExtension(s1, xb, 2);
    vemUnregisterExtension(r_, xa);
    // One release is logged although there were two attachments, and unregistering does not run
    // the ordinary callback.
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"release a"}));
    log_.calls.clear();
    vemServiceState(s1);
    vemServiceState(s2);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"b"}));
    EXPECT_EQ(vemGetExtension(r_, "a"), nullptr);
    // This state goes away while xb is still attached. The extension survives it and gets its
    // release only when it is unregistered itself.
    vemUnregisterState(r_, s1);
    EXPECT_EQ(vemGetState(r_, "post decode"), nullptr);
    log_.calls.clear();
    vemUnregisterExtension(r_, xb);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"release b"}));
    log_.calls.clear();
    vemServiceState(s2);
    EXPECT_TRUE(log_.calls.empty());
}

TEST_F(Registry, LookUpFindsTheFirstOfEqualNames) {
    vecElement* first = vemRegisterState(r_, "twice");
    vecElement* second = vemRegisterState(r_, "twice");
    // Equal names are accepted and give separate elements; the later one is hidden from look-up
    // until the first is unregistered.
    EXPECT_NE(first, second);
    EXPECT_EQ(vemGetState(r_, "twice"), first);
    vemUnregisterState(r_, first);
    EXPECT_EQ(vemGetState(r_, "twice"), second);
    vecElement* p1 = vemRegisterConstShort(r_, 1, "n");
    vemRegisterConstShort(r_, 2, "n");
    EXPECT_EQ(vemGetParameter(r_, "n"), p1);
    EXPECT_EQ(vemGetState(r_, "missing"), nullptr);
    EXPECT_EQ(vemRegisterState(r_, std::string(100, 'x').c_str()), nullptr);  // over-long name refused
}

TEST_F(Registry, ParameterDataByKind) {
    float variable = 1.25f;
    float array[3] = {1, 2, 3};
    float table[2] = {7, 8};
    struct {
        int32_t a;
        int16_t b;
    } record{5, 6};
    vecElement* pv = vemRegisterVariable(r_, &variable, VEM_TYPE_FLOAT, "v");
    vecElement* pa = vemRegisterArray(r_, array, VEM_TYPE_FLOAT, 3, "a");
    vecElement* pt = vemRegisterTable(r_, table, VEM_TYPE_FLOAT, 2, "t");
    vecElement* ps = vemRegisterStruct(r_, &record, sizeof record, "s");
    vecElement* pf = vemRegisterConstFloat(r_, 2.5f, "f");
    vecElement* ph = vemRegisterConstShort(r_, -7, "h");
    // 11 stands for a type the registry does not accept. Whatever registration returns for it,
    // reading and writing through the result must answer 1.
    vecElement* bad = vemRegisterVariable(r_, &variable, 11, "bad type");

    float f = 0;
    EXPECT_EQ(vemGetParameterData(pv, &f), 0);
    EXPECT_EQ(f, 1.25f);
    float three[3] = {};
    // The whole array is copied, so the destination must have room for all three floats.
    EXPECT_EQ(vemGetParameterData(pa, three), 0);
    EXPECT_EQ(three[2], 3.0f);
    EXPECT_EQ(vemGetParameterData(pf, &f), 0);
    EXPECT_EQ(f, 2.5f);
    int16_t h = 0;
    EXPECT_EQ(vemGetParameterData(ph, &h), 0);
    EXPECT_EQ(h, -7);
    EXPECT_EQ(vemGetParameterData(bad, &f), 1);

    const float nine = 9.0f;
    EXPECT_EQ(vemSetParameterData(pv, &nine), 0);
    // The write arrives in the test's own variable: the registry works on the caller's storage,
    // which must therefore outlive the element.
    EXPECT_EQ(variable, 9.0f);
    const float fresh[3] = {4, 5, 6};
    EXPECT_EQ(vemSetParameterData(pa, fresh), 0);
    EXPECT_EQ(array[1], 5.0f);
    // The struct type has no name, so decltype is the way to declare a second one. Its bytes are
    // copied over the registered record.
    decltype(record) other{11, 12};
    EXPECT_EQ(vemSetParameterData(ps, &other), 0);
    EXPECT_EQ(record.b, 12);
    // Constants and tables are read-only.
    EXPECT_EQ(vemSetParameterData(pf, &nine), 1);
    EXPECT_EQ(vemSetParameterData(ph, &nine), 1);
    EXPECT_EQ(vemSetParameterData(pt, fresh), 1);
    EXPECT_EQ(table[0], 7.0f);
    // Reading the constant again shows that the refused write did not change it before answering
    // 1.
    EXPECT_EQ(vemGetParameterData(pf, &f), 0);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(vemSetParameterData(bad, &nine), 1);
    EXPECT_EQ(vemGetParameterData(nullptr, &f), 1);

    // An element's pData leads to its parameter record, where constants carry both a kind and the
    // matching value type.
    const vemParameter* cf = static_cast<vemParameter*>(pf->pData);
    const vemParameter* ch = static_cast<vemParameter*>(ph->pData);
    EXPECT_EQ(cf->wKind, VEM_CONST_FLOAT);
    EXPECT_EQ(cf->wType, VEM_TYPE_FLOAT);
    EXPECT_EQ(ch->wKind, VEM_CONST_SHORT);
    EXPECT_EQ(ch->wType, VEM_TYPE_SHORT);
}

TEST_F(Registry, OperationTableInItsOrder) {
    const vemInterface* t = handle_->pInterface;
    EXPECT_EQ(t->vemUnregisterState, &vemUnregisterState);
    EXPECT_EQ(t->vemServiceState, &vemServiceState);
    EXPECT_EQ(t->vemAttachExtension, &vemAttachExtension);
    EXPECT_EQ(t->vemShowExtensions, &vemShowExtensions);
    EXPECT_EQ(t->vemRegisterConstShort, &vemRegisterConstShort);
    EXPECT_EQ(t->vemShowParameters, &vemShowParameters);
    // Thirty pointers and nothing else: adding or removing a slot stops the build here.
    static_assert(sizeof(vemInterface) == 30 * sizeof(void*));
}

TEST(RegistryOfRt24, HoldsTheDecodersStatesAndParameters) {
    vciHandle* h = nullptr;
    ASSERT_EQ(vciInitDecodeRT24(&h), VCI_NO_ERROR);
    // The decoder keeps its registry handle in the second codec word and owns it, so this test
    // does not free it and must finish with it before releasing the decoder.
    vemRegistry* r = static_cast<vemHandle*>(h->pCodecWords[1])->pRegistry;
    for (const char* state : {"pre decode", "post decode", "post quan", "post unquan"})
        EXPECT_NE(vemGetState(r, state), nullptr) << state;
    // A count of 0 marks single values, and only arrays have an element count. The constant is
    // compared for short constants alone and is a filler in the other rows.
    struct Expect {
        const char* name;
        uint16_t kind, type;
        uint32_t count;
        int16_t constant;
    };
    const Expect expected[] = {
        {"rate", VEM_CONST_SHORT, VEM_TYPE_SHORT, 0, 8000},
        {"frame length", VEM_CONST_SHORT, VEM_TYPE_SHORT, 0, 180},
        {"lpc order", VEM_CONST_SHORT, VEM_TYPE_SHORT, 0, 10},
        {"max pitch", VEM_CONST_SHORT, VEM_TYPE_SHORT, 0, 125},
        {"min pitch", VEM_CONST_SHORT, VEM_TYPE_SHORT, 0, 16},
        {"write flag", VEM_VARIABLE, VEM_TYPE_UCHAR, 0, 0},
        {"amplitudes", VEM_ARRAY, VEM_TYPE_FLOAT, 90, 0},
        {"lpc", VEM_ARRAY, VEM_TYPE_FLOAT, 10, 0},
        {"pv", VEM_VARIABLE, VEM_TYPE_FLOAT, 0, 0},
        {"pitch", VEM_VARIABLE, VEM_TYPE_FLOAT, 0, 0},
        {"resEnergy", VEM_VARIABLE, VEM_TYPE_FLOAT, 0, 0},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        vecElement* el = vemGetParameter(r, e.name);
        // ASSERT ends the test before a missing parameter would be dereferenced.
        ASSERT_NE(el, nullptr);
        const vemParameter* p = static_cast<vemParameter*>(el->pData);
        EXPECT_EQ(p->wKind, e.kind);
        EXPECT_EQ(p->wType, e.type);
        EXPECT_EQ(p->dwCount, e.count);
        if (e.kind == VEM_CONST_SHORT) {
            EXPECT_EQ(p->value.sConst, e.constant);
        }
    }
    // The output-ready byte is what "write flag" exposes: 1 after creation.
    uint8_t flag = 0;
    EXPECT_EQ(vemGetParameterData(vemGetParameter(r, "write flag"), &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(vciFreeDecodeRT24(&h), VCI_NO_ERROR);
}

}  // namespace
