// How the entry points shield the browser: a failure of any kind inside an instance's work is
// reported through the error manager, answered with the code of its kind, and the instance is
// forgotten, after which every entry point takes its guard answer and NPP_Destroy quietly deletes
// what was kept aside; a failure inside NPP_New leaves no instance and no directory behind.
// Test framework first: the browser records' header brings in Xlib, whose None macro it uses.
#include <gtest/gtest.h>

#include "plugin/browser/ErrorManager.h"
#include "plugin/browser/PluginEntry.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "support/plugin/FakeBrowser.h"
#include "support/plugin/RecordingErrorManager.h"
#include "support/plugin/StreamPage.h"
#include "support/TempDir.h"
#include "support/TestNames.h"

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tvxtest;

namespace {

enum class Point { kNone, kInit, kNewStream, kWrite, kWriteReady, kDestroyStream, kPrint, kURLNotify, kDestroy };
enum class Kind { kBadAlloc, kTarvex, kStd, kInt };

Point g_point = Point::kNone;
Kind g_kind = Kind::kBadAlloc;
int g_deleted = 0;

void fire(Point here) {
    if (here != g_point) return;
    switch (g_kind) {
    case Kind::kBadAlloc: throw std::bad_alloc();
    case Kind::kTarvex: throw TarvexErrException<TarvexErrUnspecified>(TvxErr_GenericJava);
    case Kind::kStd: throw std::runtime_error("injected");
    case Kind::kInt: throw 7;
    }
}

// The instance with a failure injected at one point.
class ThrowingInstance : public CUnixNSPluginInstance {
public:
    using CUnixNSPluginInstance::CUnixNSPluginInstance;
    ~ThrowingInstance() override { ++g_deleted; }

    void Init() override {
        CUnixNSPluginInstance::Init();
        fire(Point::kInit);
    }
    int16_t NewStream(const char* type, NPStream* stream, bool seekable, uint16_t* stype) override {
        fire(Point::kNewStream);
        return CUnixNSPluginInstance::NewStream(type, stream, seekable, stype);
    }
    int32_t Write(NPStream* stream, int32_t offset, int32_t length, void* buffer) override {
        fire(Point::kWrite);
        return CUnixNSPluginInstance::Write(stream, offset, length, buffer);
    }
    int32_t WriteReady(NPStream* stream) override {
        fire(Point::kWriteReady);
        return CUnixNSPluginInstance::WriteReady(stream);
    }
    int16_t DestroyStream(NPStream* stream, int16_t reason) override {
        fire(Point::kDestroyStream);
        return CUnixNSPluginInstance::DestroyStream(stream, reason);
    }
    void Print(NPPrint* print) override {
        fire(Point::kPrint);
        CUnixNSPluginInstance::Print(print);
    }
    void URLNotify(const char* url, int16_t reason, void* data) override {
        fire(Point::kURLNotify);
        CUnixNSPluginInstance::URLNotify(url, reason, data);
    }
    void DestroyBrowser() override {
        fire(Point::kDestroy);
        CUnixNSPluginInstance::DestroyBrowser();
    }
};

CUnixNSPluginInstance* make_throwing(NPP npp, uint16_t mode, const char* temppath) {
    return new ThrowingInstance(npp, mode, temppath, temppath, "linux", "netscape", "5.2");
}

class FailureFixture : public ::testing::Test {
protected:
    FailureFixture() { previous_ = tvx::plugin::SetInstanceMaker(make_throwing); }
    ~FailureFixture() override {
        tvx::plugin::SetInstanceMaker(previous_);
        g_point = Point::kNone;
    }

    PluginLibraryScope library;
    TempDir area;
    TmpDirScope tmp{area.path()};
    RecordingErrorManager errors;

    // The report's operation and identity, as "operation identity-name".
    std::vector<std::string> reports() const {
        std::vector<std::string> out;
        for (const auto& c : errors.calls) {
            if (c.operation.rfind("Present", 0) != 0) continue;
            std::string id = c.identity == &TvxErr_FatallyOutOfMemory ? "out-of-memory"
                             : c.identity == &TvxErr_Generic         ? "generic"
                             : c.identity                            ? "other"
                                                                     : "-";
            out.push_back(c.operation + " " + id + (c.text.empty() ? "" : " " + c.text));
        }
        return out;
    }

private:
    tvx::plugin::InstanceMaker previous_ = nullptr;
};

// What the error manager is told for each kind of failure of an entry point's work.
std::vector<std::string> expected_report(Kind kind) {
    switch (kind) {
    case Kind::kBadAlloc: return {"PresentErrorDialog out-of-memory"};
    // The recording manager's text of an exception: its prefix, then the empty description.
    case Kind::kTarvex: return {"PresentErrorDialog(exception) - error: "};
    case Kind::kStd: return {"PresentErrorDialog generic injected"};
    case Kind::kInt: return {"PresentErrorDialog generic"};
    }
    return {};
}

const char* kind_name(Kind k) {
    switch (k) {
    case Kind::kBadAlloc: return "OutOfMemory";
    case Kind::kTarvex: return "ProgramException";
    case Kind::kStd: return "StandardException";
    case Kind::kInt: return "Int";
    }
    return "";
}

// ---- failures inside the work of an entry point ----

struct EntryCase {
    std::string label;
    Point point;
    Kind kind;
    int32_t answer;  // what the failing call answers (ignored for calls that answer nothing)
};

class EntryFailure : public FailureFixture, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryFailure, ForgetsTheInstanceReportsAndAnswersItsCode) {
    const EntryCase& c = GetParam();
    StreamPage page;
    ASSERT_EQ(page.created, NPErr_None);
    FakeStream s;
    if (c.point != Point::kNewStream) {
        ASSERT_EQ(page.begin(s), NPErr_None);
    }
    auto* instance = page.instance();
    const std::string dir = instance->GetTempPath();
    g_point = c.point;
    g_kind = c.kind;
    char bytes[4] = {'T', 'v', 'x', 'F'};
    NPPrint print{};
    print.mode = NPMode_FullPage;
    switch (c.point) {
    case Point::kNewStream: {
        uint16_t stype = 0;
        char type[] = "application/x-Tarvex-object";
        EXPECT_EQ(NPP_NewStream(&page.npp, type, &s.stream, 0, &stype), c.answer);
        break;
    }
    case Point::kWrite: EXPECT_EQ(NPP_Write(&page.npp, &s.stream, 0, 4, bytes), c.answer); break;
    case Point::kWriteReady: EXPECT_EQ(NPP_WriteReady(&page.npp, &s.stream), c.answer); break;
    case Point::kDestroyStream: EXPECT_EQ(NPP_DestroyStream(&page.npp, &s.stream, NPReason_Done), c.answer); break;
    case Point::kPrint: NPP_Print(&page.npp, &print); break;
    case Point::kURLNotify: NPP_URLNotify(&page.npp, "http://a.test/", NPReason_Done, nullptr); break;
    default: FAIL();
    }
    g_point = Point::kNone;
    EXPECT_EQ(reports(), expected_report(c.kind));
    EXPECT_EQ(page.npp.pdata, nullptr) << "forgotten";
    EXPECT_EQ(tvx::plugin::ParkedInstanceCount(), 1) << "kept aside, not deleted";

    // Every later call takes its guard answer and does nothing.
    errors.calls.clear();
    uint16_t stype = 0;
    char type[] = "application/x-Tarvex-object";
    EXPECT_EQ(NPP_NewStream(&page.npp, type, &s.stream, 0, &stype), NPErr_InvalidInstance);
    EXPECT_EQ(NPP_WriteReady(&page.npp, &s.stream), 0);
    EXPECT_EQ(NPP_Write(&page.npp, &s.stream, 0, 4, bytes), -1);
    EXPECT_EQ(NPP_DestroyStream(&page.npp, &s.stream, NPReason_Done), NPErr_InvalidInstance);
    print.print.fullPrint.pluginPrinted = 1;
    NPP_Print(&page.npp, &print);
    EXPECT_EQ(print.print.fullPrint.pluginPrinted, 1);
    EXPECT_TRUE(errors.calls.empty());

    const int deleted = g_deleted;
    EXPECT_EQ(NPP_Destroy(&page.npp, nullptr), NPErr_None);
    EXPECT_EQ(g_deleted, deleted + 1) << "the kept instance is deleted now";
    EXPECT_EQ(tvx::plugin::ParkedInstanceCount(), 0);
    EXPECT_TRUE(errors.calls.empty()) << "quietly";
    EXPECT_TRUE(area.files().empty()) << "its directory goes with it";
    EXPECT_EQ(NPP_Destroy(&page.npp, nullptr), NPErr_None) << "a second destroy does nothing";
    EXPECT_EQ(g_deleted, deleted + 1);
}

std::vector<EntryCase> entry_cases() {
    struct Entry {
        const char* name;
        Point point;
        int32_t oom;
        int32_t other;
    };
    const Entry entries[] = {
        {"NewStream", Point::kNewStream, NPErr_OutOfMemory, NPErr_Generic},
        {"Write", Point::kWrite, -1, -1},
        {"WriteReady", Point::kWriteReady, 0, 0},
        {"DestroyStream", Point::kDestroyStream, NPErr_OutOfMemory, NPErr_Generic},
        {"Print", Point::kPrint, 0, 0},
        {"URLNotify", Point::kURLNotify, 0, 0},
    };
    std::vector<EntryCase> cases;
    for (const Entry& e : entries)
        for (Kind k : {Kind::kBadAlloc, Kind::kTarvex, Kind::kStd, Kind::kInt})
            cases.push_back({std::string(e.name) + kind_name(k), e.point, k, k == Kind::kBadAlloc ? e.oom : e.other});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryFailure, ::testing::ValuesIn(entry_cases()), NameByLabel());

// ---- a failure inside the instance's own deletion ----

class DestroyFailure : public FailureFixture, public ::testing::WithParamInterface<Kind> {};

TEST_P(DestroyFailure, IsReportedAndTheInstanceIsNeverDeletedASecondTime) {
    const Kind kind = GetParam();
    StreamPage page;
    ThrowingInstance* instance = static_cast<ThrowingInstance*>(page.instance());
    const std::string dir = instance->GetTempPath();
    g_point = Point::kDestroy;
    g_kind = kind;
    const int deleted = g_deleted;
    EXPECT_EQ(NPP_Destroy(&page.npp, nullptr), kind == Kind::kBadAlloc ? NPErr_OutOfMemory : NPErr_Generic);
    g_point = Point::kNone;
    EXPECT_EQ(reports(), expected_report(kind));
    EXPECT_EQ(page.npp.pdata, nullptr);
    EXPECT_EQ(tvx::plugin::ParkedInstanceCount(), 0) << "not kept for a second deletion";
    EXPECT_EQ(NPP_Destroy(&page.npp, nullptr), NPErr_None);
    EXPECT_EQ(g_deleted, deleted) << "nothing deleted it";
    // What the plug-in gave up on, the test cleans up.
    instance->DestroyBrowser();
    delete instance;
    rmdir(dir.c_str());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DestroyFailure,
                         ::testing::Values(Kind::kBadAlloc, Kind::kTarvex, Kind::kStd, Kind::kInt),
                         [](const auto& info) { return std::string(kind_name(info.param)); });

// ---- a failure while the instance is made ----

class NewFailure : public FailureFixture, public ::testing::WithParamInterface<Kind> {};

TEST_P(NewFailure, LeavesNoInstanceAndNoDirectory) {
    const Kind kind = GetParam();
    g_point = Point::kInit;
    g_kind = kind;
    const int deleted = g_deleted;
    NPP_t npp{};
    char type[] = "application/x-Tarvex-object";
    const NPError answer = NPP_New(type, &npp, NPMode_Embedded, 0, nullptr, nullptr, nullptr);
    g_point = Point::kNone;
    EXPECT_EQ(answer, kind == Kind::kBadAlloc ? NPErr_OutOfMemory : NPErr_Generic);
    EXPECT_EQ(npp.pdata, nullptr);
    EXPECT_EQ(g_deleted, deleted + 1) << "the constructed instance is deleted";
    EXPECT_TRUE(area.files().empty()) << "and its directory removed";
    // Only a program exception is shown; the other kinds answer without a report.
    const std::vector<std::string> shown =
        kind == Kind::kTarvex ? expected_report(Kind::kTarvex) : std::vector<std::string>{};
    EXPECT_EQ(reports(), shown);
    EXPECT_EQ(NPP_Destroy(&npp, nullptr), NPErr_None);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NewFailure, ::testing::Values(Kind::kBadAlloc, Kind::kTarvex, Kind::kStd, Kind::kInt),
                         [](const auto& info) { return std::string(kind_name(info.param)); });

// ---- the library's end ----

TEST_F(FailureFixture, TheLibrarysEndDeletesEveryInstanceStillKeptAside) {
    auto* first = new StreamPage;
    auto* second = new StreamPage;
    FakeStream s;
    g_point = Point::kWriteReady;
    g_kind = Kind::kStd;
    NPP_WriteReady(&first->npp, &s.stream);
    NPP_WriteReady(&second->npp, &s.stream);
    g_point = Point::kNone;
    ASSERT_EQ(tvx::plugin::ParkedInstanceCount(), 2);
    const int deleted = g_deleted;
    // The pages' handles are gone before the library ends, as a browser's may be.
    first->npp.pdata = nullptr;
    second->npp.pdata = nullptr;
    // The library's end deletes the process's error manager: the recording one stays out of it.
    TarvexErrorManager* recording = TvxErrorManager;
    TvxErrorManager = nullptr;
    NP_Shutdown();
    EXPECT_EQ(g_deleted, deleted + 2);
    EXPECT_EQ(tvx::plugin::ParkedInstanceCount(), 0);
    EXPECT_TRUE(area.files().empty());
    // Start again for the scope's own end.
    library.init_answer = NP_Initialize(&library.browser.funcs, &library.plugin);
    delete TvxErrorManager;
    TvxErrorManager = recording;
    delete first;
    delete second;
}

}  // namespace
