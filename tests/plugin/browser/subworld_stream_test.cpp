// Sub-world streams through the real instance: the world's request sets the stream mode, the next
// stream feeds the world's sub-world download and merges when it ends, every header is accepted
// with a warning, and a stopped or oversized sub-world stream leaves the running world alone while
// the download queue moves on.
// Test framework first: the browser records' header brings in Xlib, whose None macro it uses.
#include <gtest/gtest.h>

#include "fileformat/io/Bytes.h"
#include "interact/actions/ActionNodes.h"
#include "plugin/player/HostWorld.h"
#include "plugin/Limits.h"
#include "plugin/browser/Loader.h"
#include "plugin/browser/PluginEntry.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "support/interact/InteractivityRecords.h"
#include "support/OutputCapture.h"
#include "support/fileformat/RecordWriter.h"
#include "support/plugin/RecordingErrorManager.h"
#include "support/plugin/StreamPage.h"
#include "support/world/StreamWorlds.h"
#include "support/world/SubWorldRecords.h"
#include "support/TempDir.h"
#include "support/TestNames.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"
#include "world/subworld/SubWorlds.h"

#include <string>
#include <vector>

using namespace tvxtest;

namespace {

// A sub-world file that brings a definition of its own, "Inner": after a merge it is the world's.
Bytes subworld_file(const std::string& magic = "TvxF", const std::string& version = "0500") {
    // The definition is wrapped three times: a WRLD record in a block, the block as the body of an
    // SMTN record, and that record in the file's list. Block and list are each closed with end()
    // before their bytes are taken. Magic and version change only the header options, so tests can
    // vary these while the records stay the same.
    TaggedBlock block;
    block.record("WRLD", subworld_payload({.name = "Inner", .url = "inner.zo"})).end();
    RecordList list;
    list.add(plain_record(tvx::fourcc("SMTN"), 0, block.bytes()));
    list.end();
    WorldFileOptions o;
    o.version = version;
    o.magic = magic;
    return world_file(list.bytes(), o);
}

// Every test starts with a main world that has already been streamed and holds two definitions, A
// and B, neither of them requested yet.
class SubWorldStream : public ::testing::Test {
protected:
    SubWorldStream() {
        page.give_window();
        main_stream.url = "http://a.test/w/main.zo";
        // The record holds a bare pointer into the string, so it has to be set again after the
        // assignment, which may have moved the text.
        main_stream.stream.url = main_stream.url.c_str();
        page.stream_world(main_stream, scene_stream_world());
        subworlds = page.player()->GetWorld()->getsubworlds();
        a = define("A", "a.zo");
        b = define("B", "b.zo");
        // Drops what the set-up logged, so that the geturl lines a test reads are its own.
        library.browser.log.clear();
    }

    CTvx_SubWorld* define(const char* name, const char* url) {
        CTvx_SubWorld* d = subworlds->Add();
        d->SetName(name);
        d->SetUrl(url);
        d->SetFilename("f.zo");
        return d;
    }
    // Looks in both places an abort can show: the player's load-aborted answer and the state bit
    // that is still pending. Checking one alone could miss an abort that has not been processed
    // yet.
    bool main_aborted() {
        return page.player()->IsLoadAborted() || (page.player()->GetPendingStates() & RvxStateLoadAborted) != 0;
    }
    // The mode decides what the next stream is taken for. It is main at rest, becomes requested
    // once the browser accepts a request, and sub-world when that stream begins.
    int32_t mode() { return page.instance()->GetStreamMode(); }

    // The order of these members counts. The library starts before the page makes its instance and
    // ends after it is gone, and the temporary area is in place before the instance asks for its
    // folder.
    PluginLibraryScope library;
    TempDir area;
    TmpDirScope tmp{area.path()};
    StreamPage page;
    FakeStream main_stream;
    CTvx_SubWorlds* subworlds = nullptr;
    CTvx_SubWorld* a = nullptr;
    CTvx_SubWorld* b = nullptr;
    SWimportzoactionnode action;
};

TEST_F(SubWorldStream, TheRequestedStreamIsMergedAndTheNextOneAsked) {
    ASSERT_TRUE(subworlds->ScheduleDownload(a, &action, nullptr));
    ASSERT_TRUE(subworlds->ScheduleDownload(b, &action, nullptr));
    // Two downloads are scheduled but only one request goes out: the queue fetches one at a time,
    // and B waits until A is finished.
    EXPECT_EQ(library.browser.lines("geturl"), std::vector<std::string>{"geturl http://a.test/w/a.zo -"});
    EXPECT_EQ(mode(), NSStreamSubWorldRequested);

    FakeStream sub("http://a.test/w/a.zo");
    page.begin(sub);
    EXPECT_EQ(mode(), NSStreamSubWorld);
    EXPECT_TRUE(page.instance()->LoadingSubWorld());
    const Bytes file = subworld_file();
    // The first two pieces end after 5 and 12 bytes, so the 16 bytes on which the header is judged
    // arrive in several writes.
    const size_t sizes[] = {5, 7, 64};
    const std::vector<int32_t> answers = page.send(sub, file, sizes);
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_GT(answers[i], 0) << i;
    EXPECT_EQ(subworlds->Get("Inner"), nullptr) << "nothing merges before the stream ends";
    page.end(sub);
    EXPECT_NE(subworlds->Get("Inner"), nullptr) << "merged";
    EXPECT_EQ(page.player()->GetLoader(), nullptr);
    // The end of the stream alone completes the merge and sends the request for B; no loader step
    // is needed, unlike after an abort.
    EXPECT_EQ(library.browser.lines("geturl"),
              (std::vector<std::string>{"geturl http://a.test/w/a.zo -", "geturl http://a.test/w/b.zo -"}));
    EXPECT_EQ(mode(), NSStreamSubWorldRequested);
    EXPECT_FALSE(main_aborted());
    EXPECT_TRUE(page.player()->GetWorld()->getrootnode()->findbyname("rig")) << "the main world stays";
}

TEST_F(SubWorldStream, EveryHeaderIsAcceptedWithTheWarningForTheThreeKinds) {
    struct Case {
        const char* label;
        std::string magic;
        std::string version;
        bool warns;
    };
    // An older version passes silently, while a foreign magic draws the same warning as a newer
    // version does, even beside a current version number.
    const Case cases[] = {
        {"Current", "TvxF", "0500", false},
        {"Version1", "TvxF", "0100", false},
        {"NewerMinor", "TvxF", "0941", true},
        {"NewerMajor", "TvxF", "1000", true},
        {"NotAWorld", "RIFF", "0500", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(subworlds->ScheduleDownload(a, &action, nullptr));
        FakeStream sub("http://a.test/w/a.zo");
        page.begin(sub);
        OutputCapture out(OutputCapture::kStdout);
        const Bytes file = subworld_file(c.magic, c.version);
        // With no piece sizes the file goes in one write, hence the single answer equal to its
        // whole length, warning or not.
        const std::vector<int32_t> answers = page.send(sub, file, {});
        const std::string said = out.take();
        EXPECT_EQ(answers, std::vector<int32_t>{int32_t(file.size())});
        // Only the start of the output is compared, so the text may go on after "You may".
        EXPECT_EQ(said.rfind("Tarvex warning: Object version is newer than viewer version. You may", 0) == 0, c.warns)
            << said;
        page.end(sub);
        EXPECT_FALSE(page.player()->IsVersion1()) << "a version-1 sub-world switches nothing";
        EXPECT_FALSE(main_aborted());
    }
}

TEST_F(SubWorldStream, EveryKindGoesToTheMinorDialogWhoseAnswerDecides) {
    struct Case {
        const char* label;
        std::string magic;
        std::string version;
        const TarvexError* identity;
        int answer;
        bool accepted;
        bool upgrade;
        bool state_raised;  // the load-aborted state, raised without the load-aborted signal
    };
    // The answer picks the outcome: 1 lets the load go on, 2 refuses the stream but opens one
    // further address for the upgrade, and 0 refuses it and raises the load-aborted state.
    const Case cases[] = {
        {"UnknownLoad", "RIFF", "0500", &TvxErr_ZoVersionUnknown, 1, true, false, false},
        {"MinorUpgrade", "TvxF", "0941", &TvxErr_ZoVersionMinor, 2, false, true, false},
        {"MajorRefused", "TvxF", "1000", &TvxErr_ZoVersionMajor, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Made anew in every round, so its list of calls starts empty and exactly one dialog is
        // expected each time.
        RecordingErrorManager errors;
        errors.minor_answer = c.answer;
        ASSERT_TRUE(subworlds->ScheduleDownload(a, &action, nullptr));
        FakeStream sub("http://a.test/w/a.zo");
        page.begin(sub);
        // Cleared after the stream has begun, which removes the request for A itself; a geturl
        // line found later can only come from the upgrade.
        library.browser.log.clear();
        const Bytes file = subworld_file(c.magic, c.version);
        // Sixteen bytes are enough to bring up the dialog, and its answer decides the result of
        // this same write: 16 if accepted, -1 if not.
        EXPECT_EQ(page.send(sub, std::span(file).first(16), {}), std::vector<int32_t>{c.accepted ? 16 : -1});
        ASSERT_EQ(errors.calls.size(), 1u);
        EXPECT_EQ(errors.calls[0].operation, "PresentMinorVersionErrorDialog");
        EXPECT_EQ(errors.calls[0].identity, c.identity);
        EXPECT_EQ(library.browser.lines("geturl").size(), c.upgrade ? 1u : 0u);
        EXPECT_EQ((page.player()->GetPendingStates() & RvxStateLoadAborted) != 0, c.state_raised);
        EXPECT_FALSE(page.player()->IsLoadAborted()) << "no load-aborted signal for a sub-world";
        page.end(sub, c.accepted ? NPReason_Done : NPReason_NetworkError);
        // Gives the loader its chance to act on the ended download. The pending state must not
        // turn into a load-aborted signal at this step either.
        page.player()->StepLoader();
        EXPECT_FALSE(page.player()->IsLoadAborted());
    }
}

TEST_F(SubWorldStream, AnAbortedStreamLeavesTheWorldAloneAndTheQueueMovesOn) {
    ASSERT_TRUE(subworlds->ScheduleDownload(a, &action, nullptr));
    ASSERT_TRUE(subworlds->ScheduleDownload(b, &action, nullptr));
    FakeStream sub("http://a.test/w/a.zo");
    page.begin(sub);
    const Bytes file = subworld_file();
    // Twenty bytes reach just past the 16 of the header, so the stream breaks off after the header
    // was accepted and within the records.
    page.send(sub, std::span(file).first(20), {});
    page.end(sub, NPReason_NetworkError);
    EXPECT_FALSE(main_aborted()) << "a sub-world's abort is not the world's";
    // The stopped download is cleaned up at the next step of the loader, as a tick takes it.
    page.player()->StepLoader();
    EXPECT_EQ(page.player()->GetLoader(), nullptr);
    EXPECT_EQ(subworlds->Get("Inner"), nullptr) << "nothing merged";
    EXPECT_EQ(library.browser.lines("geturl").back(), "geturl http://a.test/w/b.zo -") << "the queue moved on";
    EXPECT_EQ(mode(), NSStreamSubWorldRequested);
    EXPECT_FALSE(main_aborted());
}

TEST_F(SubWorldStream, AWritePastTheCapStopsOnlyTheSubWorld) {
    ASSERT_TRUE(subworlds->ScheduleDownload(a, &action, nullptr));
    ASSERT_TRUE(subworlds->ScheduleDownload(b, &action, nullptr));
    FakeStream sub("http://a.test/w/a.zo");
    page.begin(sub);
    Bytes file = subworld_file();
    char* head = reinterpret_cast<char*>(file.data());
    // These 16 bytes count towards the cap. The next write claims the cap less 16 plus 1, which
    // makes a total of one byte too many. Its length is far more than the buffer holds, so the
    // check has to come before any byte is read.
    ASSERT_EQ(NPP_Write(&page.npp, &sub.stream, 0, 16, head), 16);
    // Refused on the length alone: only the file lies behind the pointer.
    EXPECT_EQ(NPP_Write(&page.npp, &sub.stream, 16, int32_t(tvx::plugin::kMaxStreamBytes - 16 + 1), head), -1);
    EXPECT_FALSE(main_aborted());
    page.end(sub, NPReason_NetworkError);
    page.player()->StepLoader();
    EXPECT_EQ(subworlds->Get("Inner"), nullptr);
    EXPECT_EQ(library.browser.lines("geturl").back(), "geturl http://a.test/w/b.zo -");
    EXPECT_FALSE(main_aborted());
}

TEST_F(SubWorldStream, ARefusedRequestLeavesTheModeAsItWas) {
    // The browser turns the request down, though the call still shows up in its log. Were the mode
    // set to requested all the same, the next stream to arrive would be taken for a sub-world that
    // was never on its way.
    library.browser.geturl_answer = NPErr_Generic;
    EXPECT_TRUE(subworlds->ScheduleDownload(a, &action, nullptr)) << "a refusal still answers true";
    EXPECT_EQ(mode(), NSStreamMain);
    EXPECT_EQ(library.browser.lines("geturl"), std::vector<std::string>{"geturl http://a.test/w/a.zo -"});
}

}  // namespace
