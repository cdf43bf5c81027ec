// Sub-world definitions and their download queue: the "WRLD" record, naming, the instance limit,
// the host requests with their URL gate, the stream from the front end into the temporary
// world, the merge's event, refusals, aborts and cancellations.
#include "fileformat/io/Bytes.h"
#include "fileformat/io/Stream.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "scene/Header.h"
#include "scene/Object.h"
#include "support/fileformat/Delivery.h"
#include "support/interact/InteractivityRecords.h"
#include "support/scene/MeshRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/world/RecordingHostWorld.h"
#include "support/world/SubWorldDownload.h"
#include "support/world/SubWorldRecords.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"
#include "world/subworld/SubWorlds.h"
#include "world/subworld/SubworldExtendedWorld.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// A sub-world file whose interactivity block holds the given records.
Bytes subworld_file(const TaggedBlock& block, const std::string& magic = "TvxF") {
    // The block's bytes become the payload of one "SMTN" record, the list is closed, and
    // world_file wraps it with the version and the magic. A test that passes another magic gets a
    // file that differs in nothing else, so a rejection can be put down to the magic alone.
    RecordList list;
    list.add(plain_record(fourcc("SMTN"), 0, block.bytes()));
    list.end();
    WorldFileOptions o;
    o.version = "0500";
    o.magic = magic;
    return world_file(list.bytes(), o);
}

// Loads the file as the front end loads a main world, without ending the load.
int32_t load_into(SWworld& world, const Bytes& file) {
    // begindownload comes first and gets the same version code as Load. The pipe is a local, so
    // nothing may go on reading from it after the return. The result is Load's own, with 0
    // standing for success in the record test below.
    world.begindownload(fourcc("0940"));
    CTvx_Stream pipe;
    feed_pipe(pipe, file);
    return world.getobj()->Load(&pipe, fourcc("0940"), fourcc("TvxF"));
}

// A stored text, or none where none is expected.
void expect_text(const char* actual, const char* expected) {
    // "None" means a null pointer here: a getter that answered "" would fail where nullptr is
    // expected, which is what the EmptyNameLeavesNone case relies on.
    if (expected)
        EXPECT_STREQ(actual, expected);
    else
        EXPECT_EQ(actual, nullptr);
}

// A file that brings one definition of its own, "Inner": after a merge it is the world's.
Bytes file_with_inner_definition() {
    // "Inner" serves as the probe for a merge: looking it up in the main world's definitions gives
    // a pointer once the file was merged and null when it was stopped, cancelled or rejected.
    TaggedBlock block;
    block.record("WRLD", subworld_payload({.name = "Inner", .url = "inner.zo"})).end();
    return subworld_file(block);
}

// A host world with its sub-world list and an action that carries no URL. The world must stay
// declared before subworlds, because members are initialised in declaration order and subworlds is
// fetched from the finished world.
struct Rig {
    RecordingHostWorld world;
    CTvx_SubWorlds* subworlds = world.getsubworlds();
    SWimportzoactionnode action;

    Rig() { world.setbaseurl("http://example.test/worlds/main.zo"); }

    // The definition is added to the world's own list, and Add's generated name is then replaced.
    // A null url is allowed and gives a definition that is refused without asking the host.
    CTvx_SubWorld* define(const char* name, const char* url, const char* file = "f.zo") {
        CTvx_SubWorld* d = subworlds->Add();
        d->SetName(name);
        d->SetUrl(url);
        d->SetFilename(file);
        return d;
    }
    // The URLs the host was asked for, in order.
    std::vector<std::string> requests() const {
        // Filtering by op keeps other host calls out of the comparison. Text 0 is the URL and text
        // 1 the file name; at(0) throws if a call recorded no text, so the test fails instead of
        // reading past the end.
        std::vector<std::string> urls;
        for (const HostCall& c : world.calls())
            if (c.op == "ImportZO") urls.push_back(c.texts.at(0));
        return urls;
    }
    // A download that the host accepted but has not delivered still counts as current, so the
    // queue is idle only after a merge, a refusal, a stop or a cancellation has cleared it.
    bool idle() const { return subworlds->GetScheduler()->GetCurrentSchedule() == nullptr; }
    // Definitions A and B scheduled with a host that accepts: A is asked for, B waits.
    std::pair<CTvx_SubWorld*, CTvx_SubWorld*> queue_two() {
        // The answer must be set before the first ScheduleDownload, since an idle queue asks the
        // host within that call. Afterwards requests() holds just "a.zo", yet both definitions
        // already count one instance.
        world.import_answer = true;
        CTvx_SubWorld* a = define("A", "a.zo");
        CTvx_SubWorld* b = define("B", "b.zo");
        subworlds->ScheduleDownload(a, &action, nullptr);
        subworlds->ScheduleDownload(b, &action, nullptr);
        return {a, b};
    }
};

// ---- definitions and their record ----

TEST(SubWorldDefinitions, AddTakesTheSmallestFreeWorldNumber) {
    // The number comes from the names in use, not from a running counter. With World1 and World2
    // taken, renaming the first to "Shop" frees 1, so the third Add answers World1 and not World3.
    Rig r;
    CTvx_SubWorld* a = r.subworlds->Add();
    CTvx_SubWorld* b = r.subworlds->Add();
    EXPECT_STREQ(a->GetName(), "World1");
    EXPECT_STREQ(b->GetName(), "World2");
    a->SetName("Shop");
    EXPECT_STREQ(r.subworlds->Add()->GetName(), "World1") << "World1 is free again";
    EXPECT_EQ(r.subworlds->Get("World2"), b);
    EXPECT_EQ(r.subworlds->Get("Nowhere"), nullptr);
    EXPECT_EQ(r.subworlds->Get(nullptr), nullptr);
}

// The maximum of 1 has no effect while the limit is off: the camera tests of the handover file
// load two instances of one definition that never had its limit set.
TEST(SubWorldDefinitions, ADefinitionStartsEmptyAndUnlimited) {
    CTvx_SubWorld d;
    EXPECT_EQ(d.GetUrl(), nullptr);
    EXPECT_FALSE(d.GetLimit());
    EXPECT_EQ(d.GetMaxInstances(), 1u);
    EXPECT_EQ(d.GetInstanceCount(), 0u);
    EXPECT_EQ(d.GetFirstInstance(), nullptr);
    // Creating makes the instance the current one but leaves the count at 0. Counting is done by
    // ScheduleDownload, so code that creates instances directly must not expect the limit to see
    // them.
    CTvx_SubWorldInstance* i = d.CreateNewInstance();
    EXPECT_EQ(d.GetCurrentInstance(), i);
    EXPECT_EQ(d.GetInstanceCount(), 0u) << "creating an instance does not count it";
    EXPECT_FALSE(i->IsHidden());
    EXPECT_EQ(i->GetPlacementNode(), nullptr);
}

// Neither record carries a name, so each definition keeps the one it was given on being added. The
// second finds World1 taken and becomes World2, which also shows that the list keeps the order of
// the file.
TEST(SubWorldRecord, TwoRecordsWithoutFieldsGiveWorld1AndWorld2) {
    SWworld world;
    TaggedBlock block;
    block.record("WRLD", wrld_payload({})).record("WRLD", wrld_payload({})).end();
    ASSERT_EQ(load_into(world, subworld_file(block)), 0);
    CTvx_SubWorld* first = world.getsubworlds()->GetFirst();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetNext(), nullptr);
    EXPECT_STREQ(first->GetName(), "World1");
    EXPECT_STREQ(first->GetNext()->GetName(), "World2");
    EXPECT_TRUE(world.getinitialised()) << "the row raises the initialised flag";
}

// The fields of "WRL1" through the block's reader, and what broken records leave.
struct Wrl1Case {
    // This becomes the test's suffix, so it must be unique within the table and made of letters,
    // digits or underscores, as GoogleTest requires.
    const char* name;
    // These are written back to back into a single "WRLD" payload, so several of them act on the
    // same definition; the test adds the closing "END " itself.
    std::vector<Bytes> hunks;
    const char* expect_name;  // nullptr: no name
    const char* expect_url;
    const char* expect_file;
    uint32_t id;
    bool limit;
    uint32_t max;
};

class SubWorldRecordFields : public testing::TestWithParam<Wrl1Case> {};

TEST_P(SubWorldRecordFields, AreReadInStoredOrder) {
    const Wrl1Case& c = GetParam();
    SWworld world;
    ByteWriter w;
    for (const Bytes& h : c.hunks) w.raw(h);
    w.tag("END ");
    TaggedBlock block;
    block.record("WRLD", w.bytes()).end();
    // The load's answer is left unchecked on purpose of scope: the cases look at what the
    // definition holds afterwards, and the cut record is among them.
    load_into(world, subworld_file(block));
    CTvx_SubWorld* d = world.getsubworlds()->GetFirst();
    ASSERT_NE(d, nullptr);
    expect_text(d->GetName(), c.expect_name);
    expect_text(d->GetUrl(), c.expect_url);
    expect_text(d->GetFilename(), c.expect_file);
    EXPECT_EQ(d->GetID(), c.id);
    EXPECT_EQ(d->GetLimit(), c.limit);
    EXPECT_EQ(d->GetMaxInstances(), c.max);
}

// Fields that a case leaves out are expected at the values of a fresh definition: no text, id 0,
// no limit, maximum 1. The cut record differs, as its maximum is overwritten by the zero read for
// the missing word and ends at 0 instead of 1. A limit byte of 0x80 shows that any non-zero value
// counts as set, not just 1.
const Wrl1Case kWrl1Cases[] = {
    {"AllFields",
     {wrl1_hunk({.name = "Shop", .url = "shop.zo", .file = "shop", .id = 77, .limit = 1, .max_instances = 3})},
     "Shop", "shop.zo", "shop", 77, true, 3},
    {"NonZeroLimitByteSets", {wrl1_hunk({.name = "A", .limit = 0x80, .max_instances = 2})}, "A", nullptr, nullptr, 0,
     true, 2},
    {"EmptyNameLeavesNone", {wrl1_hunk({.name = "", .url = "u.zo"})}, nullptr, "u.zo", nullptr, 0, false, 1},
    {"LaterRecordOverwrites",
     {wrl1_hunk({.name = "Old", .url = "old.zo", .id = 1}), wrl1_hunk({.name = "New", .url = "new.zo", .id = 2})},
     "New", "new.zo", nullptr, 2, false, 1},
    {"OtherTagsAreSkipped", {hunk("ZZZZ", Bytes{1, 2, 3}), wrl1_hunk({.name = "B"})}, "B", nullptr, nullptr, 0, false,
     1},
    // Cut after the name: the missing words read as zero.
    {"ShortRecord", {wrl1_hunk({.name = "C", .url = "c.zo", .id = 5, .max_instances = 9, .cut = 5})}, "C", nullptr,
     nullptr, 0, false, 0},
};

// The lambda names each instance after its case, so a failure reads as
// Cases/SubWorldRecordFields.AreReadInStoredOrder/ShortRecord instead of ending in an index.
INSTANTIATE_TEST_SUITE_P(Cases, SubWorldRecordFields, testing::ValuesIn(kWrl1Cases),
                         [](const testing::TestParamInfo<Wrl1Case>& info) { return std::string(info.param.name); });

// ---- scheduling and the host ----

TEST(SubWorldSchedule, MissingDefinitionOrActionIsRefused) {
    // Both calls fail before an instance is made and before the host is involved, so there is
    // nothing to undo. The answer is false, unlike a refusal by the host, which answers true.
    Rig r;
    CTvx_SubWorld* d = r.define("A", "a.zo");
    EXPECT_FALSE(r.subworlds->ScheduleDownload(nullptr, &r.action, nullptr));
    EXPECT_FALSE(r.subworlds->ScheduleDownload(d, nullptr, nullptr));
    EXPECT_EQ(d->GetFirstInstance(), nullptr);
    EXPECT_TRUE(r.requests().empty());
}

// The host receives the URL as stored, "a.zo", not joined to the base URL, followed by the file
// name. The current schedule points at the very instance that hangs on the definition, not at a
// copy.
TEST(SubWorldSchedule, AskingTheHostWithTheUrlAndFileName) {
    Rig r;
    r.world.import_answer = true;
    CTvx_SubWorld* d = r.define("A", "a.zo", "a-file");
    ASSERT_TRUE(r.subworlds->ScheduleDownload(d, &r.action, nullptr));
    ASSERT_EQ(r.world.calls().size(), 1u);
    EXPECT_EQ(r.world.calls()[0].op, "ImportZO");
    EXPECT_EQ(r.world.calls()[0].texts, (std::vector<std::string>{"a.zo", "a-file"}));
    EXPECT_EQ(d->GetInstanceCount(), 1u) << "the count grows at scheduling";
    ASSERT_NE(r.subworlds->GetScheduler()->GetCurrentSchedule(), nullptr);
    EXPECT_EQ(r.subworlds->GetScheduler()->GetCurrentSchedule()->GetInstance(), d->GetFirstInstance());
}

// The action's URL is written into the definition itself and not just used for this request, so
// GetUrl answers "b.zo" afterwards. The Rig's own action has no URL and leaves the definition's in
// place.
TEST(SubWorldSchedule, TheActionsUrlReplacesTheDefinitions) {
    Rig r;
    r.world.import_answer = true;
    CTvx_SubWorld* d = r.define("A", "a.zo");
    SWimportzoactionnode action("b.zo");
    r.subworlds->ScheduleDownload(d, &action, nullptr);
    EXPECT_STREQ(d->GetUrl(), "b.zo");
    EXPECT_EQ(r.requests(), (std::vector<std::string>{"b.zo"}));
}

// True means that the request was taken up, not that a file will come. The instance created and
// counted for it is removed again, so the count is back at 0, and with no current schedule
// InitDownload has no stream to give.
TEST(SubWorldSchedule, ARefusalGivesTheInstanceBackAndLeavesTheQueueIdle) {
    Rig r;
    r.world.import_answer = false;
    CTvx_SubWorld* d = r.define("A", "a.zo");
    EXPECT_TRUE(r.subworlds->ScheduleDownload(d, &r.action, nullptr)) << "a refusal still answers true";
    EXPECT_EQ(d->GetInstanceCount(), 0u);
    EXPECT_EQ(d->GetFirstInstance(), nullptr);
    EXPECT_TRUE(r.idle());
    EXPECT_EQ(r.subworlds->InitDownload(), nullptr);
}

// URLs that may not be fetched never reach the host and count as refusals.
struct UrlCase {
    const char* name;
    const char* url;  // nullptr: the definition has none
    // One flag stands for three results: the host was asked, the instance stays counted, and the
    // queue is busy. A URL that is turned away gives the opposite of all three.
    bool asked;
};

class SubWorldUrlGate : public testing::TestWithParam<UrlCase> {};

// The host is set to accept, so a missing request can come only from the check of the URL before
// it. The cleanup is the same as after a refusal by the host: count 0 and an idle queue.
TEST_P(SubWorldUrlGate, OnlyFetchableUrlsReachTheHost) {
    Rig r;
    r.world.import_answer = true;
    CTvx_SubWorld* d = r.define("A", GetParam().url);
    r.subworlds->ScheduleDownload(d, &r.action, nullptr);
    EXPECT_EQ(r.requests().size(), GetParam().asked ? 1u : 0u);
    EXPECT_EQ(d->GetInstanceCount(), GetParam().asked ? 1u : 0u);
    EXPECT_EQ(r.idle(), !GetParam().asked);
}

// The first two cases pass, one relative and one with http. The rest fail for a missing URL, a
// scheme that is not fetched, a local file under an http base, or a control byte. In the last
// string the hex escape ends at the dot, as a dot is no hex digit, so it holds the byte 1 followed
// by ".zo".
const UrlCase kUrlCases[] = {
    {"Relative", "sub/a.zo", true},
    {"Http", "http://example.test/a.zo", true},
    {"NoUrl", nullptr, false},
    {"Script", "javascript:alert(1)", false},
    {"Mail", "mailto:someone@example.test", false},
    {"LocalFileUnderHttpBase", "file:///etc/passwd", false},
    {"ControlByte", "a\x01.zo", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SubWorldUrlGate, testing::ValuesIn(kUrlCases),
                         [](const testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

// With maximum 1 and one instance counted, the second call is turned down at scheduling: it
// answers false, never enters the queue and leaves the count at 1. The first download need not
// have finished, since scheduling already counts it.
TEST(SubWorldSchedule, ALimitedDefinitionTakesNoMoreThanItsMaximum) {
    Rig r;
    r.world.import_answer = true;
    CTvx_SubWorld* d = r.define("A", "a.zo");
    d->SetLimit(true);
    d->SetMaxInstances(1);
    EXPECT_TRUE(r.subworlds->ScheduleDownload(d, &r.action, nullptr));
    EXPECT_FALSE(r.subworlds->ScheduleDownload(d, &r.action, nullptr)) << "the first is still counted";
    EXPECT_EQ(r.requests().size(), 1u);
    EXPECT_EQ(d->GetInstanceCount(), 1u);
}

// Delivering A's file runs its stream through to the merge, and that same step takes B from the
// queue and asks the host for it. No further call from the test is needed to start B.
TEST(SubWorldSchedule, TwoDownloadsRunOneAfterTheOther) {
    Rig r;
    auto [a, b] = r.queue_two();
    EXPECT_EQ(r.requests(), (std::vector<std::string>{"a.zo"})) << "the second waits";
    ASSERT_TRUE(deliver_subworld(r.world, file_with_inner_definition()));
    EXPECT_EQ(r.requests(), (std::vector<std::string>{"a.zo", "b.zo"})) << "asked after the first merge";
    EXPECT_EQ(r.subworlds->GetScheduler()->GetCurrentSchedule()->GetSubWorld(), b);
}

// After A's merge the queue comes to B, finds no URL, drops B with its instance and goes straight
// on to C in the same step. If it stopped at B, C would wait forever, because nothing else would
// move the queue on.
TEST(SubWorldSchedule, ARefusalNeverStopsTheQueue) {
    Rig r;
    r.world.import_answer = true;
    CTvx_SubWorld* a = r.define("A", "a.zo");
    CTvx_SubWorld* b = r.define("B", nullptr);  // refused without asking
    CTvx_SubWorld* c = r.define("C", "c.zo");
    r.subworlds->ScheduleDownload(a, &r.action, nullptr);
    r.subworlds->ScheduleDownload(b, &r.action, nullptr);
    r.subworlds->ScheduleDownload(c, &r.action, nullptr);
    EXPECT_EQ(b->GetInstanceCount(), 1u) << "counted while it waits";
    ASSERT_TRUE(deliver_subworld(r.world, file_with_inner_definition()));
    EXPECT_EQ(r.requests(), (std::vector<std::string>{"a.zo", "c.zo"}));
    EXPECT_EQ(b->GetInstanceCount(), 0u);
    EXPECT_EQ(b->GetFirstInstance(), nullptr);
    EXPECT_EQ(r.subworlds->GetScheduler()->GetCurrentSchedule()->GetSubWorld(), c);
}

// An accepted request without a stream is a valid state that can last. Download must leave it
// alone: if it dropped A here, scheduling B would ask the host for "b.zo" and a second entry would
// show in requests().
TEST(SubWorldSchedule, AHostThatNeverDeliversLeavesTheQueueRequested) {
    Rig r;
    r.world.import_answer = true;
    CTvx_SubWorld* a = r.define("A", "a.zo");
    CTvx_SubWorld* b = r.define("B", "b.zo");
    r.subworlds->ScheduleDownload(a, &r.action, nullptr);
    r.subworlds->Download();  // no stream yet: nothing happens
    r.subworlds->ScheduleDownload(b, &r.action, nullptr);
    EXPECT_EQ(r.requests(), (std::vector<std::string>{"a.zo"}));
    EXPECT_EQ(r.subworlds->GetScheduler()->GetCurrentSchedule()->GetSubWorld(), a);
}

// ---- the stream ----

TEST(SubWorldStream, OneStreamAtATime) {
    // InitDownload needs a download that the host has accepted. It then creates both the stream
    // and the temporary world that receives the data, and hangs them on the definition. While that
    // stream is open, a further call answers null.
    Rig r;
    EXPECT_EQ(r.subworlds->InitDownload(), nullptr) << "nothing requested";
    r.world.import_answer = true;
    CTvx_SubWorld* a = r.define("A", "a.zo");
    r.subworlds->ScheduleDownload(a, &r.action, nullptr);
    CTvx_Stream* stream = r.subworlds->InitDownload();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(a->GetStream(), stream);
    ASSERT_NE(a->GetTemporaryWorld(), nullptr);
    EXPECT_TRUE(a->GetTemporaryWorld()->istemporary());
    EXPECT_EQ(r.subworlds->InitDownload(), nullptr) << "a second stream would replace the first";
}

// The folder is set before InitDownload, because the temporary world does not exist until that
// call and takes over the path that the main world has then.
TEST(SubWorldStream, TheTemporaryWorldSharesTheTemporaryFolder) {
    Rig r;
    r.world.tempfiles().settemppath("/tmp/tvx-folder/");
    r.world.import_answer = true;
    CTvx_SubWorld* a = r.define("A", "a.zo");
    r.subworlds->ScheduleDownload(a, &r.action, nullptr);
    r.subworlds->InitDownload();
    ASSERT_NE(a->GetTemporaryWorld(), nullptr);
    EXPECT_STREQ(a->GetTemporaryWorld()->tempfiles().gettemppath(), "/tmp/tvx-folder/");
}

// The invalidation first puts the countdown at 3, so the 1 read afterwards can come only from
// StreamData. Four bytes are enough for this; the file is never completed, and the open download
// goes away with the world.
TEST(SubWorldStream, DataShowsTheProgressAndAsksForOneMoreFrame) {
    Rig r;
    r.world.import_answer = true;
    r.subworlds->ScheduleDownload(r.define("A", "a.zo"), &r.action, nullptr);
    r.subworlds->InitDownload();
    r.world.windows().InvalidateAntialiasing(false);
    ASSERT_EQ(r.world.windows().getantialiasingcountdown(), 3);
    const char bytes[] = "TvxF";
    r.subworlds->StreamData(bytes, 4);
    EXPECT_EQ(r.world.windows().getantialiasingcountdown(), 1);
}

// Holding back the end leaves the stream open although the whole file has arrived, and nothing is
// merged yet. EndDownload marks the end, and the Download after it completes the load, merges, and
// releases the stream and temporary world. The instance stays counted, since it now stands for
// loaded content.
TEST(SubWorldStream, DownloadWaitsForTheEndOfTheStream) {
    Rig r;
    r.world.import_answer = true;
    CTvx_SubWorld* a = r.define("A", "a.zo");
    r.subworlds->ScheduleDownload(a, &r.action, nullptr);
    SubWorldFeed feed;
    feed.end = false;
    ASSERT_TRUE(deliver_subworld(r.world, file_with_inner_definition(), feed));
    EXPECT_NE(a->GetStream(), nullptr) << "still receiving";
    EXPECT_EQ(r.subworlds->Get("Inner"), nullptr);
    r.subworlds->EndDownload();
    r.subworlds->Download();
    EXPECT_EQ(a->GetStream(), nullptr);
    EXPECT_EQ(a->GetTemporaryWorld(), nullptr);
    EXPECT_NE(r.subworlds->Get("Inner"), nullptr) << "merged";
    EXPECT_TRUE(r.idle());
    EXPECT_EQ(a->GetInstanceCount(), 1u);
    EXPECT_EQ(r.world.depth(), 0);
}

// The URL alone takes 40000 bytes. Two full blocks carry 32768, and the remaining 7232 with the
// small overhead of the records fit into a third, hence three calls of before_block. The
// comparison of the whole URL then shows that nothing is lost where blocks meet.
TEST(SubWorldStream, LargeFilesArriveInBlocksOfAtMost16384Bytes) {
    Rig r;
    r.world.import_answer = true;
    r.subworlds->ScheduleDownload(r.define("A", "a.zo"), &r.action, nullptr);
    // A definition record with a long URL makes the file span three blocks.
    const std::string long_url(40000, 'u');
    TaggedBlock block;
    block.record("WRLD", subworld_payload({.name = "Inner", .url = long_url})).end();
    size_t blocks = 0;
    SubWorldFeed feed;
    feed.before_block = [&](size_t) { return ++blocks, true; };
    ASSERT_TRUE(deliver_subworld(r.world, subworld_file(block), feed));
    EXPECT_EQ(blocks, 3u);
    ASSERT_NE(r.subworlds->Get("Inner"), nullptr);
    EXPECT_EQ(std::string(r.subworlds->Get("Inner")->GetUrl()), long_url);
}

// The event must exist in the main world under the name given at scheduling. It is signalled once
// the download is done and carries the name of the definition, "Shop", not the URL or the file
// name.
TEST(SubWorldStream, TheEventIsSignalledWithTheDefinitionsName) {
    Rig r;
    r.world.import_answer = true;
    SWevent* arrived = r.world.events().addevent(false, tvx::interact::kEventManual);
    arrived->setname("Arrived");
    r.subworlds->ScheduleDownload(r.define("Shop", "a.zo"), &r.action, "arrived");
    deliver_subworld(r.world, file_with_inner_definition());
    EXPECT_TRUE(arrived->getsignal()) << "events are found ignoring case";
    EXPECT_STREQ(arrived->getjavaparameter(), "Shop");
}

// The signal tells that the download is over, not that it succeeded. Unlike a refusal or a stop, a
// rejected file keeps its instance counted, so it still uses up one of the places of a limited
// definition.
TEST(SubWorldStream, ARejectedFileMergesNothingButStillSignals) {
    Rig r;
    r.world.import_answer = true;
    SWevent* arrived = r.world.events().addevent(false, tvx::interact::kEventManual);
    arrived->setname("Arrived");
    CTvx_SubWorld* a = r.define("Shop", "a.zo");
    r.subworlds->ScheduleDownload(a, &r.action, "Arrived");
    TaggedBlock block;
    block.record("WRLD", subworld_payload({.name = "Inner"})).end();
    deliver_subworld(r.world, subworld_file(block, "XvxF"));
    EXPECT_EQ(r.subworlds->Get("Inner"), nullptr);
    EXPECT_TRUE(arrived->getsignal());
    EXPECT_EQ(a->GetInstanceCount(), 1u);
    EXPECT_TRUE(r.idle());
}

// The file brings no creator or author. The definition's header copy then answers a default text
// for the creator but null for the author, and it can still be read after the temporary world has
// gone.
TEST(SubWorldStream, TheHeaderCopyTakesTheDefaultCreatorWithoutAHeader) {
    Rig r;
    r.world.import_answer = true;
    CTvx_SubWorld* a = r.define("A", "a.zo");
    r.subworlds->ScheduleDownload(a, &r.action, nullptr);
    deliver_subworld(r.world, file_with_inner_definition());
    EXPECT_STREQ(a->GetHeader()->GetCreatorInfo(), "Tarvex Exporter for 3D Studio MAX v3.0");
    EXPECT_EQ(a->GetHeader()->GetAuthor(), nullptr);
}

// ---- stops ----

TEST(SubWorldAbort, AStopMidStreamMergesNothingAndGivesTheInstanceBack) {
    // The limit is switched on with the default maximum of 1, so the last ScheduleDownload can
    // succeed only if the stop really brought the count back to 0. The abort flag must be down
    // again too, as it belongs to the download that was stopped.
    Rig r;
    r.world.import_answer = true;
    CTvx_SubWorld* a = r.define("A", "a.zo");
    a->SetLimit(true);
    r.subworlds->ScheduleDownload(a, &r.action, nullptr);
    SubWorldFeed feed;
    // Blocks of 10 bytes cut the small file into many pieces, so the stop at block 2 falls in the
    // middle of the stream, with data already received.
    feed.block = 10;
    feed.before_block = [&](size_t n) {
        if (n == 2) r.subworlds->AbortCurrentDownload();
        return true;
    };
    deliver_subworld(r.world, file_with_inner_definition(), feed);
    EXPECT_EQ(r.subworlds->Get("Inner"), nullptr);
    EXPECT_EQ(a->GetInstanceCount(), 0u);
    EXPECT_EQ(a->GetFirstInstance(), nullptr);
    EXPECT_TRUE(r.idle());
    EXPECT_FALSE(r.subworlds->GetAbortCurrent());
    EXPECT_TRUE(r.subworlds->ScheduleDownload(a, &r.action, nullptr)) << "a limited definition loads again";
}

// With end and unpack both off, the bytes are in but neither the end nor the unpacking has
// followed. After the abort a single Download must clear up on its own, without an EndDownload
// before it.
TEST(SubWorldAbort, AStoppedStreamEndsWithoutItsEnd) {
    Rig r;
    r.world.import_answer = true;
    CTvx_SubWorld* a = r.define("A", "a.zo");
    r.subworlds->ScheduleDownload(a, &r.action, nullptr);
    SubWorldFeed feed;
    feed.end = false;
    feed.unpack = false;
    deliver_subworld(r.world, file_with_inner_definition(), feed);
    r.subworlds->AbortCurrentDownload();
    r.subworlds->Download();
    EXPECT_TRUE(r.idle());
    EXPECT_EQ(r.subworlds->GetCurrentStream(), nullptr);
    EXPECT_EQ(a->GetInstanceCount(), 0u);
}

// B is still waiting when the simulation stops during A's stream. It has to lose its counted
// instance without becoming current, as otherwise the host would be asked for "b.zo". The flag for
// aborting all is cleared afterwards, so that later downloads are not caught by it.
TEST(SubWorldAbort, StoppingTheSimulationDropsEveryQueuedDownload) {
    Rig r;
    auto [a, b] = r.queue_two();
    SubWorldFeed feed;
    feed.block = 10;
    feed.before_block = [&](size_t n) {
        if (n == 1) r.world.setsimulationstatus(false, false);
        return true;
    };
    deliver_subworld(r.world, file_with_inner_definition(), feed);
    EXPECT_EQ(r.subworlds->Get("Inner"), nullptr);
    EXPECT_TRUE(r.idle());
    EXPECT_EQ(r.requests(), (std::vector<std::string>{"a.zo"})) << "the dropped one is never asked for";
    EXPECT_EQ(a->GetInstanceCount(), 0u);
    EXPECT_EQ(b->GetInstanceCount(), 0u);
    EXPECT_EQ(b->GetFirstInstance(), nullptr);
    EXPECT_FALSE(r.subworlds->GetAbortAll());
}

// The front end still gets a stream, but one already marked to stop, and no temporary world is
// made for it. Null would mean that nothing was requested. The following Download then removes the
// schedule and takes the instance back.
TEST(SubWorldAbort, AStopBeforeTheStreamCameEndsItAtOnce) {
    Rig r;
    r.world.import_answer = true;
    CTvx_SubWorld* a = r.define("A", "a.zo");
    r.subworlds->ScheduleDownload(a, &r.action, nullptr);
    r.subworlds->AbortAllDownloads();
    CTvx_Stream* stream = r.subworlds->InitDownload();
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->GetStopLoad());
    EXPECT_EQ(a->GetTemporaryWorld(), nullptr);
    r.subworlds->Download();
    EXPECT_TRUE(r.idle());
    EXPECT_EQ(a->GetInstanceCount(), 0u);
}

TEST(SubWorldAbort, AWorldDestroyedMidDownloadFreesTheTemporaryWorld) {
    // Under ASan a temporary world or stream left behind is a leak.
    Rig r;
    r.world.import_answer = true;
    r.subworlds->ScheduleDownload(r.define("A", "a.zo"), &r.action, nullptr);
    SubWorldFeed feed;
    feed.end = false;
    feed.unpack = false;
    deliver_subworld(r.world, file_with_inner_definition(), feed);
    // This makes sure that the stream is really open when the Rig goes out of scope, since the
    // test would prove nothing about cleanup otherwise.
    EXPECT_NE(r.subworlds->GetCurrentStream(), nullptr);
}

// ---- cancelling ----

TEST(SubWorldCancel, AWaitingDownloadLeavesWithoutAskingTheHost) {
    Rig r;
    auto [a, b] = r.queue_two();
    r.subworlds->Cancel(b, nullptr);
    EXPECT_EQ(b->GetInstanceCount(), 0u);
    deliver_subworld(r.world, file_with_inner_definition());
    EXPECT_EQ(r.requests(), (std::vector<std::string>{"a.zo"}));
    EXPECT_TRUE(r.idle());
}

TEST(SubWorldCancel, TheCurrentDownloadMergesNothing) {
    Rig r;
    r.world.import_answer = true;
    CTvx_SubWorld* a = r.define("A", "a.zo");
    r.subworlds->ScheduleDownload(a, &r.action, nullptr);
    // The pointer is taken before the feed starts and used once, in block 1. Cancelling gives the
    // instance back, so it must not be touched afterwards.
    CTvx_SubWorldInstance* instance = a->GetFirstInstance();
    SubWorldFeed feed;
    feed.block = 10;
    feed.before_block = [&](size_t n) {
        if (n == 1) r.subworlds->Cancel(a, instance);
        return true;
    };
    deliver_subworld(r.world, file_with_inner_definition(), feed);
    EXPECT_EQ(r.subworlds->Get("Inner"), nullptr);
    EXPECT_EQ(a->GetInstanceCount(), 0u);
    EXPECT_EQ(a->GetTemporaryWorld(), nullptr);
    EXPECT_TRUE(r.idle());
}

}  // namespace
