// World streams through the real instance: the header check byte by byte, the stream mode that
// tells main worlds from sub-worlds, the numbering of streams, the loader that unpacks once the
// stream has ended and a window is there, the cap on buffered bytes, and the page's settings.
// Test framework first: the browser records' header brings in Xlib, whose None macro it uses.
#include <gtest/gtest.h>

#include "fileformat/io/Bytes.h"
#include "fileformat/records/Container.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/records/PersistenceBase.h"
#include "plugin/player/HostWorld.h"
#include "plugin/Limits.h"
#include "plugin/browser/Loader.h"
#include "plugin/browser/PluginEntry.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "scene/Object.h"
#include "support/OutputCapture.h"
#include "support/fileformat/RecordWriter.h"
#include "support/plugin/RecordingErrorManager.h"
#include "support/plugin/RecordingJava.h"
#include "support/plugin/StreamPage.h"
#include "support/interact/InteractivityRecords.h"
#include "support/world/StreamWorlds.h"
#include "support/TempDir.h"
#include "support/TestNames.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"
#include "nodes/Node.h"

#include <new>

#include <algorithm>
#include <span>

#include <filesystem>
#include <string>
#include <vector>

using namespace tvxtest;

// A record whose loading runs out of memory.
class OutOfMemoryContainer : public CTvx_Container {
public:
    // The id has to match both the factory below and the record that the out-of-memory test
    // appends to its world; otherwise the loader would not come to this Load.
    OutOfMemoryContainer() { AddID(tvx::fourcc("LOOM")); }
    bool Load(CTvx_HunkFile*) override { throw std::bad_alloc(); }
};
TVX_CONTAINER_FACTORY(OutOfMemoryContainer, "LOOM");

namespace {

using Answers = std::vector<int32_t>;

// ---- the header, without a stream ----

class HeaderOnly : public TvxPUnpacker {
public:
    // The header tests call only IdentifyHeader and IsIdentified, so the stream operations have
    // nothing to do and just make the class complete enough to be created.
    bool SendStream(const char*, int32_t) override { return true; }
    void EndStream() override {}
    void StopStream() override {}
    void Unpack() override {}
};

// One row of the header table. `writes` and `infos` must have the same number of entries, because
// the test gathers one answer per write and compares the two lists whole.
struct HeaderCase {
    const char* label;
    std::string bytes;
    std::vector<size_t> writes;  // sizes; the rest of the bytes in the last
    std::vector<int32_t> infos;  // one per write
    bool identified;
};

class HeaderIdentification : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderIdentification, ClassifiesOnTheWriteThatPassesEightBytes) {
    const HeaderCase& c = GetParam();
    HeaderOnly u;
    std::vector<int32_t> infos;
    size_t at = 0;
    for (size_t i = 0; i < c.writes.size(); ++i) {
        // The last write takes what is left, whatever its listed size. For "ThreeByThree" the nine
        // bytes go as 3, 3 and 9 - 6 = 3; a row whose last size is wrong would still send its
        // whole text.
        const size_t n = i + 1 == c.writes.size() ? c.bytes.size() - at : c.writes[i];
        infos.push_back(u.IdentifyHeader(c.bytes.data() + at, int32_t(n)));
        at += n;
    }
    EXPECT_EQ(infos, c.infos);
    EXPECT_EQ(u.IsIdentified(), c.identified);
}

// Short names for the table below. kOk is also the answer while the header is still incomplete, so
// it doesn't by itself mean that a version was checked; IsIdentified tells the two apart.
constexpr int32_t kOk = TvxPUnpacker::kHeaderAccepted;
constexpr int32_t kNot = TvxPUnpacker::kHeaderNotWorld;
constexpr int32_t kV1 = TvxPUnpacker::kHeaderVersion1;
constexpr int32_t kMinor = TvxPUnpacker::kHeaderNewerMinor;
constexpr int32_t kMajor = TvxPUnpacker::kHeaderNewerMajor;

// Most rows are nine bytes: four of magic, four of version and one more, since the verdict comes
// only once more than eight bytes are there. "ExactlyEightBytes" holds a newer major version and
// still gets kOk and stays unidentified. "JudgedOnce" sends a second, wrong header after the first
// verdict and gets kOk for it.
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderIdentification,
    ::testing::Values(
        HeaderCase{"Current", "TvxF0940x", {9}, {kOk}, true},
        HeaderCase{"Older", "TvxF0500x", {9}, {kOk}, true},
        // A space sorts before every digit.
        HeaderCase{"SpaceBeforeDigits", "TvxF 999x", {9}, {kOk}, true},
        HeaderCase{"NewerMinor", "TvxF0941x", {9}, {kMinor}, true},
        HeaderCase{"HighestMinor", "TvxF0999x", {9}, {kMinor}, true},
        HeaderCase{"MinorWithLetters", "TvxF09zzx", {9}, {kMinor}, true},
        HeaderCase{"NewerMajor", "TvxF1000x", {9}, {kMajor}, true},
        // ':' follows '9': "0:" is above "09".
        HeaderCase{"ColonAfterNine", "TvxF0:00x", {9}, {kMajor}, true},
        HeaderCase{"Version1", "TvxF0100x", {9}, {kV1}, true},
        HeaderCase{"Version1AnySuffix", "TvxF01zzx", {9}, {kV1}, true},
        HeaderCase{"WrongMagic", "TvxG0940x", {9}, {kNot}, true},
        HeaderCase{"MagicIsCaseSensitive", "tvxf0940x", {9}, {kNot}, true},
        HeaderCase{"ExactlyEightBytes", "TvxF1000", {8}, {kOk}, false},
        HeaderCase{"EightThenOne", "TvxF1000x", {8, 1}, {kOk, kMajor}, true},
        HeaderCase{"ThreeByThree", "TvxF1000x", {3, 3, 3}, {kOk, kOk, kMajor}, true},
        HeaderCase{"ByteByByte", "TvxG0940x", {1, 1, 1, 1, 1, 1, 1, 1, 1}, {kOk, kOk, kOk, kOk, kOk, kOk, kOk, kOk, kNot},
                   true},
        HeaderCase{"JudgedOnce", "TvxF1000xTvxG0940x", {9, 9}, {kMajor, kOk}, true},
        HeaderCase{"LongFirstWrite", "TvxF0941" + std::string(100, 'z'), {108}, {kMinor}, true}),
    NameByLabel());

// A count of zero, a negative count and a null pointer are each answered with kOk and must leave
// the collected bytes alone. The last write proves it: its nine bytes are judged as a fresh
// "TvxF1000x", which would fail had anything been collected before.
TEST(HeaderIdentificationEdges, EmptyAndNegativeWritesCollectNothing) {
    HeaderOnly u;
    const char* bytes = "TvxF1000x";
    EXPECT_EQ(u.IdentifyHeader(bytes, 0), kOk);
    EXPECT_EQ(u.IdentifyHeader(bytes, -5), kOk);
    EXPECT_EQ(u.IdentifyHeader(nullptr, 9), kOk);
    EXPECT_FALSE(u.IsIdentified());
    EXPECT_EQ(u.IdentifyHeader(bytes, 9), kMajor);
}

// ---- streams through the instance ----

class WorldStream : public ::testing::Test {
protected:
    // The order of these members matters: `tmp` takes its path from `area`, so `area` has to be
    // built before it, and it is also destroyed after it.
    PluginLibraryScope library;
    TempDir area;
    TmpDirScope tmp{area.path()};

    // Asks the page for its player on each call instead of keeping a reference. A stream that
    // arrives unasked replaces the player and its world, so a reference held across page.begin
    // could name the old ones.
    static TvxPWorld& world_of(StreamPage& page) { return *page.player()->GetWorld(); }
    static int32_t status_of(StreamPage& page) { return CTvx_ContainerBase::GetStatus(world_of(page).getobj()); }
    // The tests take a node named "rig" as the sign that the scene was decoded; a world that has
    // loaded nothing has no such node.
    static bool has_scene(StreamPage& page) { return world_of(page).getrootnode()->findbyname("rig") != nullptr; }
    // The pending states are a set of bits, so the load's end is picked out with a mask and other
    // bits may be set beside it.
    static bool finished(StreamPage& page) {
        return (page.player()->GetPendingStates() & RvxStateLoadFinished) != 0;
    }
    // This reads the signal among the player's pending states, while IsLoadAborted asks the player
    // itself. Several tests check both, because a load has to be marked and signalled.
    static bool aborted(StreamPage& page) { return (page.player()->GetPendingStates() & RvxStateLoadAborted) != 0; }
};

// The sizes are used twice, by plan_writes for the expected answers and by page.send for the
// writes themselves, so both have to cut the file in the same way.
struct PlanCase {
    const char* label;
    std::vector<size_t> sizes;
};

class WorldStreamPlans : public WorldStream, public ::testing::WithParamInterface<PlanCase> {};

// The window is given before the stream begins, so the end of the stream is the one thing the
// unpack still waits for. That is why the scene is missing after the last write and there right
// after page.end.
TEST_P(WorldStreamPlans, AWorldInAnyWritesLoadsWhenItsStreamEnds) {
    StreamPage page;
    ASSERT_EQ(page.created, NPErr_None);
    page.give_window();
    const Bytes file = scene_stream_world();
    FakeStream s;
    ASSERT_EQ(page.begin(s), NPErr_None);
    const std::vector<size_t> plan = plan_writes(file.size(), GetParam().sizes);
    // A write that is accepted answers its own length, so the plan of sizes serves as the list of
    // expected answers too.
    Answers expected(plan.begin(), plan.end());
    EXPECT_EQ(page.send(s, file, GetParam().sizes), expected) << "every write is taken whole";
    EXPECT_FALSE(has_scene(page)) << "nothing is decoded before the stream ends";
    // Cleared here so that the status lines compared below come from the end of the stream alone.
    library.browser.log.clear();
    ASSERT_EQ(page.end(s), NPErr_None);
    EXPECT_EQ(status_of(page), tvx::kStatusOk);
    EXPECT_TRUE(has_scene(page));
    EXPECT_TRUE(finished(page));
    EXPECT_EQ(page.player()->GetLoader(), nullptr) << "the loader goes once it has unpacked";
    EXPECT_EQ(library.browser.lines("status"), (std::vector<std::string>{"status Decompressing...", "status "}));
    EXPECT_STREQ(world_of(page).getbaseurl(), s.url.c_str());
    EXPECT_STREQ(page.instance()->GetBaseURL(), s.url.c_str());
}

// The plans differ in where the header check falls. "HeaderSplit" has 3 + 5 = 8 bytes after two
// writes and is judged on the third, of one byte; "EightThenRest" fills the header exactly and
// leaves the verdict to the write after it.
INSTANTIATE_TEST_SUITE_P(Plans, WorldStreamPlans,
                         ::testing::Values(PlanCase{"Whole", {}}, PlanCase{"ByteByByte", {1}},
                                           PlanCase{"HeaderSplit", {3, 5, 1, 4096}},
                                           PlanCase{"EightThenRest", {8, 16384}}, PlanCase{"Primes", {7, 13, 31}}),
                         NameByLabel());

// The stream has ended and its bytes are kept by the loader, so only the window changes between
// the steps. Each StepLoader call tries again: no window, a window whose X window is 0, then one
// with a non-zero id, on which the scene appears and the loader goes.
TEST_F(WorldStream, WithoutAWindowTheUnpackWaitsForOneWithAnXWindow) {
    StreamPage page;
    FakeStream s;
    const Bytes file = scene_stream_world();
    page.stream_world(s, file);
    EXPECT_FALSE(has_scene(page));
    ASSERT_NE(page.player()->GetLoader(), nullptr);
    page.player()->StepLoader();
    EXPECT_FALSE(has_scene(page)) << "no window yet";
    page.give_window(0);
    page.player()->StepLoader();
    EXPECT_FALSE(has_scene(page)) << "a window without an X window";
    page.give_window(0x77);
    page.player()->StepLoader();
    EXPECT_TRUE(has_scene(page));
    EXPECT_EQ(page.player()->GetLoader(), nullptr);
}

struct VersionCase {
    const char* label;
    std::string magic;
    std::string version;
    const char* warning;  // the start of what standard output shows, "" for nothing
    bool accepted;
};

// Both messages open with the same sentence, so the constants run on into the second one; cut any
// shorter they would match either warning.
constexpr char kMinorWarning[] = "Tarvex warning: Object version is newer than viewer version. You may";
constexpr char kMajorWarning[] = "Tarvex warning: Object version is newer than viewer version. Please check";

class WorldStreamVersions : public WorldStream, public ::testing::WithParamInterface<VersionCase> {};

// Follows a header through the instance with the error manager that prints to standard output. A
// newer minor version is reported and loaded; a newer major version or a foreign magic is
// reported, refused and aborted.
TEST_P(WorldStreamVersions, TheHeaderIsJudgedOnceWithTheUnixWarnings) {
    const VersionCase& c = GetParam();
    StreamPage page;
    page.give_window();
    const Bytes file = scene_stream_world(c.magic, c.version);
    FakeStream s;
    page.begin(s);
    OutputCapture out(OutputCapture::kStdout);
    // Five bytes are too few for the header check and ten are enough, so the verdict falls on the
    // second write. The third carries the remaining file.size() - 10 bytes, which have to fit in
    // 16384 for there to be exactly three answers.
    const size_t sizes[] = {5, 5, 16384};
    const Answers answers = page.send(s, file, sizes);
    const std::string said = out.take();
    EXPECT_EQ(said.rfind(c.warning, 0), 0u) << said;
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], 5) << "the first bytes only fill the header";
    if (c.accepted) {
        EXPECT_EQ(answers[1], 5);
        page.end(s);
        EXPECT_TRUE(has_scene(page));
        EXPECT_FALSE(aborted(page));
        EXPECT_FALSE(page.player()->IsLoadAborted());
    } else {
        EXPECT_EQ(answers[1], -1) << "the write that completes the header is refused";
        EXPECT_EQ(answers[2], answers.back()) << "judged once: a later write goes into the stopped pipe";
        EXPECT_EQ(answers[2], int32_t(file.size() - 10));
        EXPECT_TRUE(aborted(page));
        EXPECT_TRUE(page.player()->IsLoadAborted());
        // The browser ends a refused stream with an error: the loader stays, stopped.
        page.end(s, NPReason_NetworkError);
        EXPECT_NE(page.player()->GetLoader(), nullptr);
        EXPECT_FALSE(has_scene(page));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, WorldStreamVersions,
    ::testing::Values(VersionCase{"Current", "TvxF", "0940", "", true}, VersionCase{"Older", "TvxF", "0300", "", true},
                      VersionCase{"NewerMinor", "TvxF", "0941", kMinorWarning, true},
                      VersionCase{"HighestMinor", "TvxF", "0999", kMinorWarning, true},
                      VersionCase{"NewerMajor", "TvxF", "1000", kMajorWarning, false},
                      VersionCase{"NotAWorld", "RIFF", "0940", kMajorWarning, false}),
    NameByLabel());

// The answers a version dialog may give (the Unix manager gives only 1 and 0).
struct DialogCase {
    // In each row exactly one of `accepted`, `upgrade` and `aborted` is true: answer 1 loads, 2
    // opens the upgrade page, and the other answers tried (0, 3 and -1) abort.
    const char* label;
    std::string magic;
    std::string version;
    const char* dialog;             // the manager operation asked
    const TarvexError* identity;
    int answer;
    bool accepted;
    bool upgrade;                   // the upgrade page was opened
    bool aborted;
};

class WorldStreamDialogs : public WorldStream, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(WorldStreamDialogs, TheAnswerDecides) {
    const DialogCase& c = GetParam();
    RecordingErrorManager errors;
    // Both dialogs get the same answer, so a wrong dialog would lead to the same outcome; the
    // recorded operation and error identity are what tell them apart.
    errors.minor_answer = c.answer;
    errors.major_answer = c.answer;
    StreamPage page;
    FakeStream s;
    page.begin(s);
    library.browser.log.clear();
    const Bytes file = scene_stream_world(c.magic, c.version);
    // Sixteen bytes in one write pass the eight that the check needs, so there is one answer and
    // one dialog. The stream is not ended, so nothing is decoded and the outcome is the dialog's
    // alone.
    const Answers answers = page.send(s, std::span(file).first(16), {});
    EXPECT_EQ(answers, Answers{c.accepted ? 16 : -1});
    ASSERT_EQ(errors.calls.size(), 1u);
    EXPECT_EQ(errors.calls[0].operation, c.dialog);
    EXPECT_EQ(errors.calls[0].identity, c.identity);
    const std::vector<std::string> upgrade = {
        "geturl http://www.tarvex.example/upgrade/index.html?ver=5.2&os=linux&browser=netscape _top"};
    EXPECT_EQ(library.browser.lines("geturl"), c.upgrade ? upgrade : std::vector<std::string>{});
    // Choosing the upgrade refuses the write with -1 but is not an abort, so refusal and abort
    // have to be checked separately.
    EXPECT_EQ(aborted(page), c.aborted);
    EXPECT_EQ(page.player()->IsLoadAborted(), c.aborted);
}

constexpr char kMinorDialog[] = "PresentMinorVersionErrorDialog";
constexpr char kMajorDialog[] = "PresentMajorVersionErrorDialog";

// The magic decides the error's identity and the version the dialog: "RIFF" with the current
// version 0940 still asks through the major dialog, but as an unknown format.
INSTANTIATE_TEST_SUITE_P(
    Answers, WorldStreamDialogs,
    ::testing::Values(
        DialogCase{"MinorLoad", "TvxF", "0941", kMinorDialog, &TvxErr_ZoVersionMinor, 1, true, false, false},
        DialogCase{"MinorUpgrade", "TvxF", "0941", kMinorDialog, &TvxErr_ZoVersionMinor, 2, false, true, false},
        DialogCase{"MinorAbort", "TvxF", "0941", kMinorDialog, &TvxErr_ZoVersionMinor, 0, false, false, true},
        DialogCase{"MinorOtherAnswer", "TvxF", "0941", kMinorDialog, &TvxErr_ZoVersionMinor, 3, false, false, true},
        DialogCase{"MajorLoadAnyway", "TvxF", "1000", kMajorDialog, &TvxErr_ZoVersionMajor, 1, true, false, false},
        DialogCase{"MajorUpgrade", "TvxF", "1000", kMajorDialog, &TvxErr_ZoVersionMajor, 2, false, true, false},
        DialogCase{"MajorAbort", "TvxF", "1000", kMajorDialog, &TvxErr_ZoVersionMajor, 0, false, false, true},
        DialogCase{"UnknownUpgrade", "RIFF", "0940", kMajorDialog, &TvxErr_ZoVersionUnknown, 2, false, true, false},
        DialogCase{"UnknownAbort", "RIFF", "0940", kMajorDialog, &TvxErr_ZoVersionUnknown, -1, false, false, true}),
    NameByLabel());

TEST_F(WorldStream, AVersion1HeaderTurnsThePlayerIntoVersion1Mode) {
    // The 3 is set as a page parameter and is looked for in the browse info at the end, which
    // shows that the version-1 header made the player take the page's settings over.
    StreamPage page(StreamPage::Params{{"RVERSION", "3"}});
    page.give_window();
    FakeStream s;
    OutputCapture out(OutputCapture::kStdout);
    page.stream_world(s, version1_stream_world());
    // Unlike a newer version, version 1 prints no warning; it only switches the mode.
    EXPECT_EQ(out.take(), "");
    EXPECT_TRUE(page.player()->IsVersion1());
    EXPECT_EQ(page.player()->GetBrowseInfo()->version, 3) << "the page's version-1 settings were applied";
}

// Eight bytes never complete the header check on the way in; the loader finds a newer major
// version and loads nothing, and the check's refusal is made then, so that the load is aborted
// instead of showing an empty world.
TEST_F(WorldStream, AFileOfExactlyEightBytesIsJudgedWhenItIsLoaded) {
    StreamPage page;
    page.give_window();
    FakeStream s;
    OutputCapture out(OutputCapture::kStdout);
    // The write is accepted whole, because a check that needs more than eight bytes has not been
    // made yet. The verdict therefore comes out of the same call, but only when the stream ends
    // and the loader unpacks.
    const Answers answers = page.stream_world(s, bare_header("TvxF", "1000"));
    EXPECT_EQ(answers, Answers{8});
    const std::string said = out.take();
    // With a position of 0, rfind can match only at the very start, so this is a prefix test that
    // leaves the rest of the message open.
    EXPECT_EQ(said.rfind(kMajorWarning, 0), 0u) << said;
    EXPECT_EQ(status_of(page), tvx::kStatusNewerMajor);
    EXPECT_FALSE(has_scene(page));
    EXPECT_TRUE(page.player()->IsLoadAborted());
}

// The 64 bytes carry a good header and are cut off in the middle of the file, so the abort comes
// from the reason given at the stream's end. Ending the stream is itself no error: the browser
// gets NPErr_None.
TEST_F(WorldStream, AnAbortedStreamSignalsTheAbortAndKeepsItsLoader) {
    StreamPage page(StreamPage::Params{{"ONLOADABORTED", "gone()"}});
    page.give_window();
    FakeStream s;
    page.begin(s);
    const Bytes file = scene_stream_world();
    const size_t sizes[] = {64};
    page.send(s, std::span(file).first(64), sizes);
    EXPECT_EQ(page.end(s, NPReason_UserBreak), NPErr_None);
    EXPECT_TRUE(page.player()->IsLoadAborted());
    EXPECT_NE(page.player()->GetLoader(), nullptr);
    EXPECT_FALSE(has_scene(page));
}

TEST_F(WorldStream, WritesOfAStreamThatIsNotCurrentAreRefused) {
    StreamPage page;
    FakeStream first, second;
    page.begin(first);
    // The stream's pdata holds its number, not an address, so it is cast back to an integer and
    // not followed.
    const int32_t first_id = int32_t(reinterpret_cast<intptr_t>(first.stream.pdata));
    page.begin(second);
    const int32_t second_id = int32_t(reinterpret_cast<intptr_t>(second.stream.pdata));
    EXPECT_EQ(second_id, first_id + 1);
    char bytes[4] = {'T', 'v', 'x', 'F'};
    // Both writes carry the same four bytes at the same offset, so the stream they name is the
    // only thing that can make one refused and the other taken.
    EXPECT_EQ(NPP_Write(&page.npp, &first.stream, 0, 4, bytes), -1);
    EXPECT_EQ(NPP_Write(&page.npp, &second.stream, 0, 4, bytes), 4);
    // Ending the old stream does nothing to the current one.
    page.end(first, NPReason_NetworkError);
    EXPECT_FALSE(page.player()->IsLoadAborted());
}

// The streams go to a, b and a again, and the numbers still rise by one each time, so the counter
// is shared by the instances and not kept in each. The first number has only a lower bound and the
// others are measured from it, so earlier streams don't disturb the test.
TEST_F(WorldStream, StreamIdsGrowAcrossInstancesAndStartAboveOne) {
    StreamPage a, b;
    FakeStream s1, s2, s3;
    a.begin(s1);
    b.begin(s2);
    a.begin(s3);
    const auto id = [](FakeStream& s) { return int32_t(reinterpret_cast<intptr_t>(s.stream.pdata)); };
    EXPECT_GE(id(s1), 2);
    EXPECT_EQ(id(s2), id(s1) + 1);
    EXPECT_EQ(id(s3), id(s1) + 2);
    EXPECT_EQ(CNSBrowser::PeekNextStreamID(), id(s3) + 1);
}

// No world was requested between the streams, so the second counts as unasked: the mode goes from
// main to replacing, and the third stream finds replacing and leaves it so.
TEST_F(WorldStream, AStreamThatArrivesUnaskedReplacesThePlayerAndItsWorld) {
    StreamPage page;
    page.give_window();
    FakeStream s1("http://a.test/one.zo");
    page.stream_world(s1, scene_stream_world());
    ASSERT_TRUE(has_scene(page));
    ASSERT_TRUE(finished(page));
    EXPECT_EQ(page.instance()->GetStreamMode(), NSStreamMain);

    FakeStream s2("http://b.test/two.zo");
    page.begin(s2);
    // The helpers fetch the player anew, so from here on they see the replacement; the first
    // world's scene and its finished state must not show through.
    EXPECT_FALSE(finished(page)) << "a new player";
    EXPECT_FALSE(has_scene(page)) << "with an empty world";
    EXPECT_EQ(page.instance()->GetStreamMode(), NSStreamReplacing);
    EXPECT_EQ(page.player()->GetNPWindow(), &page.window) << "the new player has the window";
    EXPECT_STREQ(page.instance()->GetBaseURL(), "http://b.test/two.zo");
    page.send(s2, scene_stream_world(), {});
    page.end(s2);
    EXPECT_TRUE(has_scene(page));
    FakeStream s3("http://c.test/three.zo");
    page.begin(s3);
    EXPECT_EQ(page.instance()->GetStreamMode(), NSStreamReplacing);
}

TEST_F(WorldStream, AWriteThatWouldPassTheCapIsRefusedAndAbortsTheLoad) {
    StreamPage page;
    page.give_window();
    FakeStream s;
    page.begin(s);
    const Bytes file = scene_stream_world();
    // NPP_Write takes a buffer that isn't const, so the const of the file's bytes has to be cast
    // away for the call.
    char* head = reinterpret_cast<char*>(const_cast<uint8_t*>(file.data()));
    ASSERT_EQ(NPP_Write(&page.npp, &s.stream, 0, 16, head), 16);
    // The plug-in must refuse on the length alone: only 16 bytes lie behind the pointer.
    const int32_t past_cap = int32_t(tvx::plugin::kMaxStreamBytes - 16 + 1);
    // With 16 bytes already buffered, a write of the cap - 15 bytes brings the total to the cap +
    // 1, the smallest length that has to be refused.
    EXPECT_EQ(NPP_Write(&page.npp, &s.stream, 16, past_cap, head), -1);
    EXPECT_TRUE(aborted(page));
    EXPECT_TRUE(page.player()->IsLoadAborted());
    const auto* unpacker = page.player()->GetLoader()->GetUnpacker();
    // The refused write is not counted: the total stays at the 16 bytes of the first one. The
    // loader is still there to be asked, since an abort doesn't remove it.
    EXPECT_EQ(unpacker->GetBufferedBytes(), 16);
}

TEST_F(WorldStream, TheCapAdmitsAStreamUpToItsLastByte) {
    StreamPage page;
    FakeStream s;
    page.begin(s);
    // The header's own writes, then a length that reaches the cap exactly: counted, not read,
    // since the refusal test needs none and this one must not copy 256 MiB. Only the count is
    // checked here, through an unpacker of our own.
    struct Counting : TvxPUnpacker {
        // Admit both decides and counts, so the whole rule can be tried without any data; the
        // pointer is ignored, which lets the calls below pass null.
        bool SendStream(const char*, int32_t n) override { return Admit(n); }
        void EndStream() override {}
        void StopStream() override {}
        void Unpack() override {}
    } u;
    EXPECT_TRUE(u.SendStream(nullptr, int32_t(tvx::plugin::kMaxStreamBytes - 1)));
    EXPECT_TRUE(u.SendStream(nullptr, 1));
    // The count stands exactly at the cap here: cap - 1 and then 1 were admitted. One byte more is
    // refused, and so is a negative length, which would otherwise lower the count and make room
    // again. The final count shows that neither changed it.
    EXPECT_FALSE(u.SendStream(nullptr, 1));
    EXPECT_FALSE(u.SendStream(nullptr, -1));
    EXPECT_EQ(u.GetBufferedBytes(), tvx::plugin::kMaxStreamBytes);
}

TEST_F(WorldStream, RunningOutOfMemoryWhileUnpackingMarksTheWorldAndForgetsTheInstance) {
    RecordList list;
    add_scene_records(list);
    // Placed after the scene's records, so memory runs out partway through an unpack that has
    // already begun, not at its start.
    list.add(plain_record(tvx::fourcc("LOOM"), 0, {}));
    list.end();
    const Bytes file = world_file(list.bytes());
    StreamPage page;
    page.give_window();
    // Taken before the stream ends: the failure clears npp.pdata, and after that the page no
    // longer leads to the player whose world is checked.
    CUnixNSBrowser* player = page.player();
    FakeStream s;
    page.begin(s);
    page.send(s, file, {});
    library.browser.log.clear();
    EXPECT_EQ(page.end(s), NPErr_OutOfMemory);
    EXPECT_EQ(page.npp.pdata, nullptr) << "forgotten";
    EXPECT_EQ(CTvx_ContainerBase::GetStatus(player->GetWorld()->getobj()), tvx::kStatusOutOfMemory);
    EXPECT_EQ(library.browser.lines("status"), (std::vector<std::string>{"status Decompressing...", "status "}))
        << "the unpack's end runs also when it fails";
}

// ---- the page's settings and requests ----

TEST_F(WorldStream, TheStreamSettingsAreAppliedWhenAMainStreamBegins) {
    // The settings are page parameters and reach the world when the main stream begins, so no data
    // is sent. Each case makes its own page, because the parameters are handed over when it is
    // created.
    struct Case {
        const char* label;
        StreamPage::Params params;
        bool fixed;
        int16_t antialiasing;
        double delay;
        bool progress;
    };
    // Two rows show less obvious readings: ANTIALIASING "0" gives 1, the same as the default, and
    // FRAMESKIP "abc", which is no number, gives the fixed rate just as "0" does.
    const Case cases[] = {
        {"Defaults", {}, false, 1, 500.0, true},
        {"FixedRateIdleAntiAliasing",
         {{"FRAMESKIP", "0"}, {"ANTIALIASING", "0"}, {"ANTIALIASINGDELAY", "5"}, {"DISABLEPB", "1"}},
         true, 1, 5.0, false},
        {"HighAntiAliasing", {{"ANTIALIASING", "2"}, {"FRAMESKIP", "abc"}}, true, 2, 500.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StreamPage page(c.params);
        FakeStream s;
        page.begin(s);
        TvxPWorld& w = world_of(page);
        // What the table calls fixed is the world's unrestrained mode; its rate of 30 frames a
        // second is looked at only when the mode is on.
        EXPECT_EQ(w.GetUnrestrained(), c.fixed);
        if (c.fixed) {
            EXPECT_DOUBLE_EQ(w.GetUnrestrainedFPS(), 30.0);
        }
        EXPECT_EQ(w.windows().GetAntiAliasing(), c.antialiasing);
        EXPECT_DOUBLE_EQ(w.windows().GetAntiAliasingIdleTime(), c.delay);
        EXPECT_EQ(w.getobj()->GetShowLoadProgressbar(), c.progress);
    }
}

// The mode may change only when the browser took the request. When it answers with an error, or
// when the scheme keeps the request from being made at all, the mode has to be the main one that
// page.begin set.
TEST_F(WorldStream, RequestsForStreamsSetTheModeOnlyWhenTheBrowserTakesThem) {
    struct Case {
        const char* label;
        bool subworld;
        const char* url;
        NPError browser_answer;
        bool asked;
        int32_t mode;  // afterwards, from the main mode 1
        bool answer;   // OpenSubWorld's
    };
    const Case cases[] = {
        {"WorldTaken", false, "http://a.test/next.zo", NPErr_None, true, NSStreamReplaceWorld, true},
        {"WorldBrowserFails", false, "http://a.test/next.zo", NPErr_Generic, true, NSStreamMain, true},
        {"WorldRefusedScheme", false, "mailto:x@a.test", NPErr_None, false, NSStreamMain, true},
        {"SubWorldTaken", true, "http://a.test/part.zo", NPErr_None, true, NSStreamSubWorldRequested, true},
        {"SubWorldBrowserFails", true, "http://a.test/part.zo", NPErr_Generic, true, NSStreamMain, false},
        {"SubWorldRefusedScheme", true, "mailto:x@a.test", NPErr_None, false, NSStreamMain, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StreamPage page;
        FakeStream s("http://a.test/world.zo");
        page.begin(s);
        library.browser.log.clear();
        library.browser.geturl_answer = c.browser_answer;
        OutputCapture err(OutputCapture::kStderr);
        // OpenTarvex gives no answer, so the rows for whole worlds keep this true and expect it in
        // the table; only OpenSubWorld can turn it to false.
        bool answer = true;
        if (c.subworld)
            answer = page.instance()->OpenSubWorld(c.url);
        else
            page.instance()->OpenTarvex(c.url);
        err.take();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(page.instance()->GetStreamMode(), c.mode);
        EXPECT_EQ(library.browser.lines("geturl"),
                  c.asked ? std::vector<std::string>{std::string("geturl ") + c.url + " -"} : std::vector<std::string>{});
        // The fake browser is shared by all the cases, and the next page is created and its stream
        // begun before that case sets its own answer, so a failure must not be left standing.
        library.browser.geturl_answer = NPErr_None;
    }
}

TEST_F(WorldStream, StatusTextGoesToTheBrowser) {
    StreamPage page;
    page.instance()->SetStatusText("hello");
    EXPECT_EQ(library.browser.lines("status"), std::vector<std::string>{"status hello"});
}

TEST_F(WorldStream, ASubWorldStreamDropsAMainWorldThatHasNotUnpacked) {
    StreamPage page(StreamPage::Params{{"ONLOADABORTED", "gone()"}});
    FakeStream main_stream("http://a.test/world.zo");
    page.begin(main_stream);
    // The main stream is sent in full but not ended, and the page has no window, so the main world
    // has all its bytes and is still not unpacked when the sub-world's stream begins.
    page.send(main_stream, scene_stream_world(), {});
    ASSERT_TRUE(page.instance()->OpenSubWorld("http://a.test/part.zo"));
    FakeStream sub("http://a.test/part.zo");
    page.begin(sub);
    EXPECT_EQ(page.instance()->GetStreamMode(), NSStreamSubWorld);
    EXPECT_TRUE(aborted(page)) << "the player does not stay loading for good";
    EXPECT_TRUE(page.player()->IsLoadAborted());
}

// ---- the page's abort script ----

// How a load is driven through the instance, as a browser drives it.
struct AbortCase {
    const char* label;
    // A plain function pointer, so the lambdas in the table can capture nothing and get all they
    // work on through the page and the stream.
    void (*drive)(StreamPage& page, FakeStream& s);
    int scripts;  // ONLOADABORTED runs: once for a load that ends without a world, never otherwise
};

// The span points into `b` and owns nothing. A temporary file may be passed as long as the span is
// used up within the same expression, as the table does. The length is capped at the file's size
// because asking a span for more than it has is undefined.
std::span<const uint8_t> first(const Bytes& b, size_t n) { return std::span(b).first(std::min(n, b.size())); }

// The browser ends a stream whose write was refused with an error.
void refused(StreamPage& page, FakeStream& s, std::span<const uint8_t> bytes) {
    page.begin(s);
    const Answers answers = page.send(s, bytes, {});
    // Only the first answer is checked, so the bytes given have to bring more than a full header
    // in the first write.
    EXPECT_EQ(answers.front(), -1);
    page.end(s, NPReason_NetworkError);
}

// The rows that expect one script differ in where the load fails: at the header, at the cap, at a
// broken stream, while decoding, or through a sub-world taking its place. The rows that expect
// none all load their world first.
const AbortCase kAbortCases[] = {
    {"RefusedNewerMajorHeader",
     [](StreamPage& page, FakeStream& s) { refused(page, s, scene_stream_world("TvxF", "1000")); }, 1},
    {"RefusedNotAWorld",
     [](StreamPage& page, FakeStream& s) { refused(page, s, Bytes(17768, uint8_t(0xA5))); }, 1},
    {"RefusedDataPastTheCap",
     [](StreamPage& page, FakeStream& s) {
         page.begin(s);
         const Bytes file = scene_stream_world();
         char* head = reinterpret_cast<char*>(const_cast<uint8_t*>(file.data()));
         // A failed ASSERT here leaves only this lambda; the test that called it goes on to its
         // frames and its count.
         ASSERT_EQ(NPP_Write(&page.npp, &s.stream, 0, 16, head), 16);
         // The 16 bytes before it are already counted, so a write as long as the cap passes it by
         // 16. The buffer is far shorter than the length claimed, which works because the refusal
         // comes before any copying.
         ASSERT_EQ(NPP_Write(&page.npp, &s.stream, 16, int32_t(tvx::plugin::kMaxStreamBytes), head), -1);
         page.end(s, NPReason_NetworkError);
     },
     1},
    {"BrokenOff",
     [](StreamPage& page, FakeStream& s) {
         page.begin(s);
         page.send(s, first(scene_stream_world(), 100), {});
         page.end(s, NPReason_UserBreak);
     },
     1},
    // Taken whole, and failing only when it is decoded: the status watch aborts it.
    {"CutInsideARecord", [](StreamPage& page, FakeStream& s) { page.stream_world(s, first(scene_stream_world(), 64)); },
     1},
    {"CutInsideTheHeader", [](StreamPage& page, FakeStream& s) { page.stream_world(s, first(scene_stream_world(), 3)); },
     1},
    {"Empty", [](StreamPage& page, FakeStream& s) { page.stream_world(s, {}); }, 1},
    // Too short for the check on the way in: refused when it is loaded.
    {"ShortNotAWorld", [](StreamPage& page, FakeStream& s) { page.stream_world(s, Bytes{'Z', 'Z'}); }, 1},
    {"ShortNewerMajor", [](StreamPage& page, FakeStream& s) { page.stream_world(s, bare_header("TvxF", "1000")); }, 1},
    {"DroppedForASubWorld",
     [](StreamPage& page, FakeStream& s) {
         page.begin(s);
         page.send(s, scene_stream_world(), {});
         ASSERT_TRUE(page.instance()->OpenSubWorld("http://example.test/part.zo"));
         // Static because this stream is still open when the lambda returns and the page goes on
         // to run frames with it; a local would be destroyed too early.
         static FakeStream sub("http://example.test/part.zo");
         page.begin(sub);
     },
     1},
    {"Whole", [](StreamPage& page, FakeStream& s) { page.stream_world(s, scene_stream_world()); }, 0},
    {"NewerMinorVersion",
     [](StreamPage& page, FakeStream& s) { page.stream_world(s, scene_stream_world("TvxF", "0941")); }, 0},
    // A stream the browser breaks off after the world has loaded takes nothing away from it.
    {"BrokenOffAfterTheWorldLoaded",
     [](StreamPage& page, FakeStream& s) {
         page.stream_world(s, scene_stream_world());
         // The stream's regular end has already passed inside stream_world, so the abort is called
         // on the player directly.
         static_cast<TvxPBrowser*>(page.player())->AbortStream();
     },
     0},
};

class WorldStreamAbortScript : public WorldStream, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(WorldStreamAbortScript, RunsOnceForALoadThatEndsWithoutAWorld) {
    const AbortCase& c = GetParam();
    RecordingErrorManager errors;
    // The recording machine is put in place before the page is created, so that the player's Java
    // engine is the recording one whose log is read at the end.
    RecordingJavaMachine machine;
    MachineScope java(&machine);
    StreamPage page(StreamPage::Params{{"ONLOADABORTED", "gone()"}});
    // Without a window the whole worlds would not be unpacked, and the rows that expect no script
    // would not test a loaded world.
    page.give_window();
    FakeStream s;
    OutputCapture out(OutputCapture::kStdout);
    c.drive(page, s);
    // Frames after the load: the status watch sees what the load left.
    for (int frame = 0; frame < 4; ++frame) page.player()->PreRenderWorld();
    out.take();
    auto* engine = dynamic_cast<RecordingJavaEngine*>(page.player()->GetJavaEngine());
    ASSERT_NE(engine, nullptr);
    // The exact count catches both mistakes, a missing script and a repeated one. Several frames
    // have run by now, so a script started anew on each frame would show as more than one.
    EXPECT_EQ(std::count(engine->log.begin(), engine->log.end(), "script gone()"), c.scripts);
}

INSTANTIATE_TEST_SUITE_P(Causes, WorldStreamAbortScript, ::testing::ValuesIn(kAbortCases), NameByLabel());

// ---- the instance's entry points for a live instance ----

TEST_F(WorldStream, EntryPointsOfALiveInstanceAnswerTheirGuards) {
    StreamPage page;
    FakeStream s;
    // The answer is the same before the stream has begun; only a null stream gets 0.
    EXPECT_EQ(NPP_WriteReady(&page.npp, &s.stream), 16384);
    EXPECT_EQ(NPP_WriteReady(&page.npp, nullptr), 0);
    page.begin(s);
    char byte = 'T';
    EXPECT_EQ(NPP_Write(&page.npp, &s.stream, 0, -1, &byte), -1);
    EXPECT_EQ(NPP_Write(&page.npp, &s.stream, 0, 1, nullptr), -1);
    EXPECT_EQ(NPP_Write(&page.npp, nullptr, 0, 1, &byte), -1);
    // A write of no bytes is not an error: it answers 0, the number taken, while a negative length
    // or a null pointer answers -1.
    EXPECT_EQ(NPP_Write(&page.npp, &s.stream, 0, 0, &byte), 0);
    EXPECT_EQ(NPP_DestroyStream(&page.npp, nullptr, NPReason_Done), NPErr_Generic);
    NPPrint full{};
    full.mode = NPMode_FullPage;
    // Set to 1 first, so that the 0 found afterwards can only have been written by the plug-in.
    full.print.fullPrint.pluginPrinted = 1;
    NPP_Print(&page.npp, &full);
    EXPECT_EQ(full.print.fullPrint.pluginPrinted, 0) << "the browser prints the page itself";
    NPPrint embedded{};
    embedded.mode = NPMode_Embedded;
    // The width and the pointer are marks with no meaning of their own; finding them unchanged
    // shows that the call left the record alone.
    embedded.print.embedPrint.window.width = 7;
    embedded.print.embedPrint.platformPrint = &embedded;
    NPP_Print(&page.npp, &embedded);
    EXPECT_EQ(embedded.print.embedPrint.window.width, 7u) << "embedded printing does nothing";
    EXPECT_EQ(embedded.print.embedPrint.platformPrint, &embedded);
    // These three calls have no result to check. They must simply return, and the last line sees
    // that the instance is still attached.
    NPP_Print(&page.npp, nullptr);
    NPP_URLNotify(&page.npp, "http://a.test/", NPReason_Done, nullptr);
    NPP_StreamAsFile(&page.npp, &s.stream, "/nonexistent");
    EXPECT_NE(page.instance(), nullptr);
}

// ---- the temporary directory and the world's files ----

TEST_F(WorldStream, AResourceIsWrittenInTheInstanceDirectoryAndGoesWithIt) {
    // The name has a folder part with a backslash, yet the file is looked for as "sky.bin"
    // directly in the instance's directory: only the last part of the name is kept.
    const ResourceEntry res[] = {{.name = "pics\\sky.bin", .contents = {1, 2, 3}}};
    std::string dir;
    {
        StreamPage page;
        page.give_window();
        // Copied into a string because the path is needed after the instance, which hands it out,
        // has been destroyed.
        dir = page.instance()->GetTempPath();
        FakeStream s;
        page.stream_world(s, scene_stream_world("TvxF", "0500", res));
        ASSERT_TRUE(has_scene(page));
        EXPECT_TRUE(std::filesystem::exists(dir + "sky.bin"));
        // Standard error is captured just around the destruction, so that a complaint about a
        // directory that could not be removed would be seen.
        OutputCapture err(OutputCapture::kStderr);
        EXPECT_EQ(NPP_Destroy(&page.npp, nullptr), NPErr_None);
        EXPECT_EQ(err.take(), "") << "the world's files go first, so the directory is empty";
    }
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_TRUE(area.files().empty());
}

TEST_F(WorldStream, WithoutADirectoryAResourceIsWrittenNowhere) {
    const ResourceEntry res[] = {{.name = "pics\\sky.bin", .contents = {1, 2, 3}}};
    TempDir cwd_area;
    const std::filesystem::path old_cwd = std::filesystem::current_path();
    // The working directory is moved to an empty scratch area, so that a resource written under a
    // bare relative name would land there and be found.
    std::filesystem::current_path(cwd_area.path());
    {
        // The path names a directory that doesn't exist, so the instance can make no folder of its
        // own in it and has no temporary path.
        TmpDirScope missing(area.path() + "missing");
        OutputCapture err(OutputCapture::kStderr);
        StreamPage page;
        err.take();
        ASSERT_EQ(page.instance()->GetTempPath(), nullptr);
        page.give_window();
        FakeStream s;
        page.stream_world(s, scene_stream_world("TvxF", "0500", res));
        EXPECT_TRUE(has_scene(page)) << status_of(page);
    }
    // Restored before the scratch area is destroyed at the end of the test, so that the process
    // isn't left standing in a removed directory.
    std::filesystem::current_path(old_cwd);
    EXPECT_TRUE(cwd_area.files().empty()) << "not the working directory";
    // The working directory's scratch area was made under the same temporary area.
    const std::string cwd_name = std::filesystem::path(cwd_area.path()).parent_path().filename();
    // The scratch path ends in '/', so its parent_path only drops the slash and filename then
    // gives the directory's own name: "/a/b/" becomes "/a/b" and then "b". That name alone may be
    // found in the shared area.
    EXPECT_EQ(area.files(), std::vector<std::string>{cwd_name}) << "not the shared directory";
}

}  // namespace
