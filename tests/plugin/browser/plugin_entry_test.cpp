// The plug-in library's boundary in process: the table check and fill of the library start, the
// name, description and MIME type, the start and end of the library's globals, and instances
// with their private temporary directory.
// Test framework first: the browser records' header brings in Xlib, whose None macro it uses.
#include <gtest/gtest.h>

#include "plugin/browser/ErrorManager.h"
#include "plugin/player/HostWorld.h"
#include "plugin/java/engine/JavaMachine.h"
#include "plugin/browser/PluginEntry.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "render/engineroot/Tarvex.h"
#include "support/plugin/FakeBrowser.h"
#include "support/OutputCapture.h"
#include "support/TempDir.h"
#include "support/TestNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace tvxtest;

namespace {

// The least sizes of the tables on this machine: up to the end of the browser's getvalue entry
// (17 entries after the two 16-bit words padded to a pointer) and of the plug-in's Java class
// slot (12 slots after them).
constexpr uint16_t kBrowserNeeds = sizeof(void*) + 17 * sizeof(void*);
constexpr uint16_t kPluginNeeds = sizeof(void*) + 12 * sizeof(void*);

// ---- the library start ----

struct TableCase {
    const char* label;
    bool browser_table;
    bool plugin_table;
    uint16_t browser_size;
    uint16_t plugin_size;
    uint16_t browser_version;
    NPError answer;
};

class LibraryStart : public ::testing::TestWithParam<TableCase> {};

TEST_P(LibraryStart, AnswersByTheTablesItIsHanded) {
    const TableCase& c = GetParam();
    FakeBrowser browser;
    browser.funcs.size = c.browser_size;
    browser.funcs.version = c.browser_version;
    NPPluginFuncs plugin{};
    plugin.size = c.plugin_size;
    const NPError answer = NP_Initialize(c.browser_table ? &browser.funcs : nullptr, c.plugin_table ? &plugin : nullptr);
    EXPECT_EQ(answer, c.answer);
    if (answer == NPErr_None) NP_Shutdown();
    if (c.answer != NPErr_None) {
        EXPECT_EQ(plugin.newp, nullptr) << "a refused table is not filled";
        EXPECT_TRUE(browser.log.empty()) << "a refused start calls no service";
    }
}

constexpr uint16_t kV09 = np_version(0, 9);

INSTANTIATE_TEST_SUITE_P(
    Tables, LibraryStart,
    ::testing::Values(
        TableCase{"NoBrowserTable", false, true, sizeof(NPNetscapeFuncs), sizeof(NPPluginFuncs), kV09,
                  NPErr_InvalidFuncTable},
        TableCase{"NoPluginTable", true, false, sizeof(NPNetscapeFuncs), sizeof(NPPluginFuncs), kV09,
                  NPErr_InvalidFuncTable},
        TableCase{"BrowserTableOneByteShort", true, true, kBrowserNeeds - 1, sizeof(NPPluginFuncs), kV09,
                  NPErr_InvalidFuncTable},
        TableCase{"PluginTableOneByteShort", true, true, sizeof(NPNetscapeFuncs), kPluginNeeds - 1, kV09,
                  NPErr_InvalidFuncTable},
        // The tables of a 32-bit browser, which a 64-bit plug-in cannot read.
        TableCase{"ThirtyTwoBitBrowserTable", true, true, 72, sizeof(NPNetscapeFuncs), kV09, NPErr_InvalidFuncTable},
        TableCase{"ThirtyTwoBitPluginTable", true, true, sizeof(NPNetscapeFuncs), 52, kV09, NPErr_InvalidFuncTable},
        // A later browser's tables, with entries appended to both.
        TableCase{"LargerTables", true, true, 448, 200, np_version(0, 19), NPErr_None},
        TableCase{"MajorVersionOne", true, true, sizeof(NPNetscapeFuncs), sizeof(NPPluginFuncs), np_version(1, 0),
                  NPErr_IncompatibleVersion},
        TableCase{"ShortTableBeforeVersion", true, true, 8, sizeof(NPPluginFuncs), np_version(1, 0),
                  NPErr_InvalidFuncTable},
        TableCase{"ExactSizes", true, true, kBrowserNeeds, kPluginNeeds, kV09, NPErr_None},
        TableCase{"OlderMinorVersion", true, true, sizeof(NPNetscapeFuncs), sizeof(NPPluginFuncs), np_version(0, 5),
                  NPErr_None}),
    NameByLabel());

TEST(LibraryStart, FillsThePluginTableAndStartsTheGlobals) {
    ASSERT_EQ(TvxErrorManager, nullptr);
    ASSERT_EQ(JavaMachine, nullptr);
    {
        PluginLibraryScope library;
        ASSERT_EQ(library.init_answer, NPErr_None);
        const NPPluginFuncs& p = library.plugin;
        EXPECT_EQ(p.size, sizeof(NPPluginFuncs));
        EXPECT_EQ(p.version, np_version(0, 9));
        EXPECT_NE(p.newp, nullptr);
        EXPECT_NE(p.destroy, nullptr);
        EXPECT_NE(p.newstream, nullptr);
        EXPECT_NE(p.destroystream, nullptr);
        EXPECT_NE(p.asfile, nullptr);
        EXPECT_NE(p.writeready, nullptr);
        EXPECT_NE(p.write, nullptr);
        EXPECT_NE(p.print, nullptr);
        EXPECT_EQ(p.event, nullptr);
        EXPECT_EQ(p.urlnotify, nullptr);
        EXPECT_EQ(p.javaClass, nullptr);
        // The Java class is asked for first (it needs the browser's Java environment), then the
        // cache flush of the library start.
        EXPECT_EQ(library.browser.log, (std::vector<std::string>{"javaenv", "memflush 100000"}));
        EXPECT_NE(dynamic_cast<TarvexErrorManagerUnix*>(TvxErrorManager), nullptr);
        EXPECT_NE(dynamic_cast<TvxPDummyJavaMachine*>(JavaMachine), nullptr) << "no Java environment: the dummy";
        EXPECT_TRUE(gTarvexBaseObject.IsInitialized());
    }
    EXPECT_EQ(TvxErrorManager, nullptr);
    EXPECT_EQ(JavaMachine, nullptr);
    EXPECT_FALSE(gTarvexBaseObject.IsInitialized());
}

TEST(LibraryStart, AnExistingErrorManagerIsKept) {
    TarvexErrorManagerUnix* own = new TarvexErrorManagerUnix();
    TvxErrorManager = own;
    FakeBrowser browser;
    NPPluginFuncs plugin{};
    plugin.size = sizeof plugin;
    ASSERT_EQ(NP_Initialize(&browser.funcs, &plugin), NPErr_None);
    EXPECT_EQ(TvxErrorManager, own);
    NP_Shutdown();  // deletes it
    EXPECT_EQ(TvxErrorManager, nullptr);
}

// ---- names ----

struct ValueCase {
    const char* label;
    int32_t variable;
    NPError answer;
    const char* text;  // null: nothing stored
};

class LibraryValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(LibraryValues, AnswerTheNameAndTheDescriptionOnly) {
    const ValueCase& c = GetParam();
    const char* untouched = "untouched";
    const char* value = untouched;
    EXPECT_EQ(NP_GetValue(nullptr, c.variable, &value), c.answer);
    if (c.text)
        EXPECT_STREQ(value, c.text);
    else
        EXPECT_EQ(value, untouched);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, LibraryValues,
    ::testing::Values(ValueCase{"Name", NPVar_PluginName, NPErr_None, "Tarvex Plugin"},
                      ValueCase{"Description", NPVar_PluginDescription, NPErr_None,
                                "Tarvex Plugin<br><br>v5.2 Beta 1<br><br>Shows Tarvex worlds in X11 browsers."},
                      ValueCase{"Zero", 0, NPErr_Generic, nullptr}, ValueCase{"Three", 3, NPErr_Generic, nullptr},
                      ValueCase{"Negative", -1, NPErr_Generic, nullptr}),
    NameByLabel());

// Browsers that can embed a plug-in either way ask before they hand over a window; the player
// draws into the browser's widget, never into an XEmbed socket.
TEST(LibraryValues, XEmbedIsNotWanted) {
    NPBool needs = 1;
    EXPECT_EQ(NP_GetValue(nullptr, NPVar_PluginNeedsXEmbed, &needs), NPErr_None);
    EXPECT_EQ(needs, 0);
    // Written as the one byte a browser's bool is: the bytes after it stay.
    unsigned char wide[4] = {1, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(NP_GetValue(nullptr, NPVar_PluginNeedsXEmbed, wide), NPErr_None);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[1], 0xAA);
}

TEST(LibraryValues, ANullValuePointerIsRefused) {
    EXPECT_EQ(NP_GetValue(nullptr, NPVar_PluginName, nullptr), NPErr_Generic);
}

TEST(LibraryValues, TheMimeDescriptionNamesTheTypeAndExtension) {
    EXPECT_STREQ(NP_GetMIMEDescription(), "application/x-Tarvex-object:zo:Tarvex object");
}

// ---- instances and their directories ----

class InstanceLife : public ::testing::Test {
protected:
    PluginLibraryScope library;
    TempDir area;
    TmpDirScope tmp{area.path().substr(0, area.path().size() - 1)};
    NPP_t npp{};
    char type[32] = "application/x-Tarvex-object";

    NPError make(int16_t argc = 0, char** argn = nullptr, char** argv = nullptr) {
        return NPP_New(type, &npp, NPMode_Embedded, argc, argn, argv, nullptr);
    }
};

TEST_F(InstanceLife, EachInstanceGetsAPrivateDirectoryThatGoesWithIt) {
    ASSERT_EQ(make(), NPErr_None);
    auto* instance = tvx::plugin::InstanceOf(&npp);
    ASSERT_NE(instance, nullptr);
    const std::string dir = instance->GetTempPath();
    // "tvx-<pid>-" and mkdtemp's six characters: the sweep at a later start knows the folder by it.
    const std::string stem = area.path() + "tvx-" + std::to_string(getpid()) + "-";
    ASSERT_EQ(dir.rfind(stem, 0), 0u) << dir;
    EXPECT_EQ(dir.size(), stem.size() + 6 + 1);
    EXPECT_EQ(dir.back(), '/');
    EXPECT_STREQ(instance->GetJavaPath(), dir.c_str());
    struct stat st{};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_NE(instance->GetBrowser(), nullptr) << "the player is built with the instance";
    EXPECT_STREQ(instance->GetOSName(), "linux");
    EXPECT_STREQ(instance->GetBrowserName(), "netscape");
    EXPECT_STREQ(instance->GetShortVersionStr(), "5.2");

    // A second instance has a directory of its own.
    NPP_t other{};
    ASSERT_EQ(NPP_New(type, &other, NPMode_Embedded, 0, nullptr, nullptr, nullptr), NPErr_None);
    EXPECT_STRNE(tvx::plugin::InstanceOf(&other)->GetTempPath(), dir.c_str());
    EXPECT_EQ(NPP_Destroy(&other, nullptr), NPErr_None);

    OutputCapture err(OutputCapture::kStderr);
    EXPECT_EQ(NPP_Destroy(&npp, nullptr), NPErr_None);
    EXPECT_EQ(npp.pdata, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_EQ(err.take(), "");
    EXPECT_TRUE(area.files().empty());
}

TEST_F(InstanceLife, TheParametersAreReadIntoTheInstance) {
    char n0[] = "ANTIALIASING", v0[] = "2", n1[] = "onSceneLoaded", v1[] = "go()", n2[] = "src", v2[] = "w.zo";
    char* argn[] = {n0, n1, n2};
    char* argv[] = {v0, v1, v2};
    ASSERT_EQ(make(3, argn, argv), NPErr_None);
    const NSEmbedParams& p = tvx::plugin::InstanceOf(&npp)->GetParams();
    EXPECT_EQ(p.antialiasing, 2);
    EXPECT_STREQ(p.onsceneloaded.get(), "go()");
    EXPECT_EQ(NPP_Destroy(&npp, nullptr), NPErr_None);
}

TEST_F(InstanceLife, WithoutAUsableTemporaryAreaTheInstanceComesUpWithoutADirectory) {
    struct Case {
        const char* label;
        std::string tmpdir;
    };
    const Case cases[] = {
        {"Missing", area.path() + "missing"},
        {"TooLong", "/" + std::string(300, 'd')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TmpDirScope bad(c.tmpdir);
        OutputCapture err(OutputCapture::kStderr);
        ASSERT_EQ(make(), NPErr_None);
        const std::string said = err.take();
        EXPECT_EQ(said.rfind("mkdir: ", 0), 0u) << said;
        auto* instance = tvx::plugin::InstanceOf(&npp);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->GetTempPath(), nullptr);
        EXPECT_EQ(instance->GetJavaPath(), nullptr);
        EXPECT_EQ(instance->GetBrowser()->GetWorld()->tempfiles().gettemppath(), nullptr);
        EXPECT_EQ(NPP_Destroy(&npp, nullptr), NPErr_None);
        EXPECT_EQ(err.take(), "") << "nothing was made, so nothing is removed";
    }
    EXPECT_TRUE(area.files().empty());
}

// Whatever a world left in the directory (a file it never registered, a folder, a link) goes
// with the instance; a link's target is not followed and stays.
TEST_F(InstanceLife, WhateverIsLeftInTheDirectoryGoesWithTheInstance) {
    ASSERT_EQ(make(), NPErr_None);
    const std::string dir = tvx::plugin::InstanceOf(&npp)->GetTempPath();
    { std::FILE* f = std::fopen((dir + "stray").c_str(), "w"); ASSERT_NE(f, nullptr); std::fputs("x", f); std::fclose(f); }
    ASSERT_TRUE(std::filesystem::create_directory(dir + "sub"));
    { std::FILE* f = std::fopen((dir + "sub/deeper").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    const std::string outside = area.path() + "outside";
    ASSERT_TRUE(std::filesystem::create_directory(outside));
    { std::FILE* f = std::fopen((outside + "/keep").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    std::filesystem::create_directory_symlink(outside, dir + "link");
    OutputCapture err(OutputCapture::kStderr);
    EXPECT_EQ(NPP_Destroy(&npp, nullptr), NPErr_None);
    EXPECT_EQ(err.take(), "");
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_TRUE(std::filesystem::exists(outside + "/keep"));
    std::filesystem::remove_all(outside);
}

// ---- a library started once per instance ----

// A host's calls in order: "init", "shutdown", "new N" and "destroy N" for instance N (0 to 2).
struct CallOrderCase {
    const char* label;
    std::vector<std::string> calls;
};

class LibraryCallOrder : public ::testing::TestWithParam<CallOrderCase> {};

// While an instance lives, the library's state it uses lives; once every start has had its end
// and every instance is gone, the state is freed and no instance folder is left.
TEST_P(LibraryCallOrder, FreesTheLibraryOnlyAfterTheLastEndAndTheLastInstance) {
    ASSERT_EQ(TvxErrorManager, nullptr);
    TempDir area;
    TmpDirScope tmp{area.path().substr(0, area.path().size() - 1)};
    FakeBrowser browser;
    NPPluginFuncs plugin{};
    NPP_t npp[3]{};
    char type[32] = "application/x-Tarvex-object";
    for (const std::string& call : GetParam().calls) {
        SCOPED_TRACE(call);
        const size_t n = call.empty() ? 0 : size_t(call.back() - '0');
        if (call == "init") {
            plugin = NPPluginFuncs{};
            plugin.size = sizeof plugin;
            ASSERT_EQ(NP_Initialize(&browser.funcs, &plugin), NPErr_None);
            EXPECT_NE(plugin.newp, nullptr) << "every start fills the table";
        } else if (call == "shutdown") {
            EXPECT_EQ(NP_Shutdown(), NPErr_None);
        } else if (call.rfind("new ", 0) == 0) {
            ASSERT_EQ(NPP_New(type, &npp[n], NPMode_Embedded, 0, nullptr, nullptr, nullptr), NPErr_None);
        } else {
            ASSERT_EQ(call.rfind("destroy ", 0), 0u);
            EXPECT_EQ(NPP_Destroy(&npp[n], nullptr), NPErr_None);
            EXPECT_EQ(npp[n].pdata, nullptr);
        }
        bool live = false;
        for (const NPP_t& p : npp) live = live || p.pdata != nullptr;
        if (live) {
            EXPECT_NE(JavaMachine, nullptr);
            EXPECT_NE(TvxErrorManager, nullptr);
            EXPECT_TRUE(gTarvexBaseObject.IsInitialized());
        }
    }
    EXPECT_EQ(JavaMachine, nullptr);
    EXPECT_EQ(TvxErrorManager, nullptr);
    EXPECT_FALSE(gTarvexBaseObject.IsInitialized());
    EXPECT_TRUE(area.files().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Orders, LibraryCallOrder,
    ::testing::Values(
        CallOrderCase{"OneStartOneInstance", {"init", "new 0", "destroy 0", "shutdown"}},
        // A start per instance, the first end between the two destructions.
        CallOrderCase{"StartPerInstanceEndBeforeTheLastDestroy",
                      {"init", "new 0", "init", "new 1", "destroy 0", "shutdown", "destroy 1", "shutdown"}},
        // Both ends before the last destruction: that destruction ends the library.
        CallOrderCase{"BothEndsBeforeTheLastDestroy",
                      {"init", "init", "new 0", "new 1", "destroy 0", "shutdown", "shutdown", "destroy 1"}},
        CallOrderCase{"OneStartEndedBeforeAnyDestroy", {"init", "new 0", "new 1", "shutdown", "destroy 1", "destroy 0"}},
        // A start after the deferred end was asked for keeps the library; its own end frees it.
        CallOrderCase{"StartAgainWhileAnInstanceLives",
                      {"init", "new 0", "shutdown", "init", "new 1", "destroy 0", "destroy 1", "shutdown"}},
        // After a full end the next start starts anew.
        CallOrderCase{"StartAfterAFullEnd",
                      {"init", "new 0", "destroy 0", "shutdown", "init", "new 2", "destroy 2", "shutdown"}}),
    NameByLabel());

struct GuardCase {
    const char* label;
    NPError answer;
};

TEST(InstanceGuards, CallsWithoutAnInstanceHandleTakeTheGuardAnswers) {
    char type[] = "application/x-Tarvex-object";
    FakeStream s;
    char byte = 'x';
    EXPECT_EQ(NPP_New(type, nullptr, NPMode_Embedded, 0, nullptr, nullptr, nullptr), NPErr_InvalidInstance);
    EXPECT_EQ(NPP_Destroy(nullptr, nullptr), NPErr_InvalidInstance);
    uint16_t stype = 0;
    EXPECT_EQ(NPP_NewStream(nullptr, type, &s.stream, 0, &stype), NPErr_InvalidInstance);
    EXPECT_EQ(NPP_WriteReady(nullptr, &s.stream), 0);
    EXPECT_EQ(NPP_Write(nullptr, &s.stream, 0, 1, &byte), -1);
    EXPECT_EQ(NPP_DestroyStream(nullptr, &s.stream, NPReason_Done), NPErr_InvalidInstance);
    NPPrint print{};
    print.mode = NPMode_FullPage;
    print.print.fullPrint.pluginPrinted = 1;
    NPP_Print(nullptr, &print);
    EXPECT_EQ(print.print.fullPrint.pluginPrinted, 1) << "no instance: nothing done";
    NPP_URLNotify(nullptr, "http://x.test/", NPReason_Done, nullptr);
    NPP_StreamAsFile(nullptr, &s.stream, "/nonexistent");
}

}  // namespace
