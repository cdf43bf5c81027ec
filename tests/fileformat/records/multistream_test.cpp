// Interleaved streams ("MSTR"): object creation from the embedded header, progressive Stream
// calls, the closing loads, file indices, and bounded handling of broken payloads.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/records/MultiStream.h"
#include "fileformat/records/PersistenceBase.h"
#include "support/fileformat/LoaderContainers.h"
#include "support/fileformat/MemoryReader.h"
#include "support/fileformat/RecordWriter.h"
#include "support/fileformat/WorldFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tvxtest;

namespace {

using Calls = std::vector<StreamCallRecord>;

Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
    return b;
}

EmbeddedRecord embedded(uint32_t t, int32_t parent, Bytes payload, bool attach = false) {
    EmbeddedRecord r;
    r.tag = t;
    r.parent = parent;
    r.attach = attach;
    r.payload = std::move(payload);
    return r;
}

Record rec(uint32_t t, int32_t parent, Bytes payload = {}) {
    Record r;
    r.tag = t;
    r.parent = parent;
    r.payload = std::move(payload);
    return r;
}

const PlanClasses kClasses{is_test_tag, [](uint32_t t) { return t == kDecliningTag; }};

std::string at(int32_t index) { return "@" + std::to_string(index); }

class MultiStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loader_containers_registered());
        clear_message_log();
    }
    void TearDown() override { clear_message_log(); }

    // Loads the list as a "0300" world (or the given version) and plans its indices.
    void load(const RecordList& list, std::string_view version = "0300") {
        plan = plan_indices(list, kClasses);
        WorldFileOptions o;
        o.version = std::string(version);
        ASSERT_EQ(load_bytes(root, world_file(list.bytes(), o), Via::Pipe), tvx::kStatusOk);
        ASSERT_EQ(root.GetStatus(), tvx::kStatusOk);
    }
    template <class T>
    T* object(int32_t index) {
        return dynamic_cast<T*>(root.GetContainerByFileIndex(index));
    }

    TestRoot root;
    IndexPlan plan;
};

TEST_F(MultiStreamTest, TheClassIsRegisteredUnderItsIdAndSaveable) {
    ASSERT_TRUE(CTvx_MultiStream::Registered());
    std::unique_ptr<CTvx_Container> m(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvx::fourcc("MSTR"))));
    ASSERT_NE(dynamic_cast<CTvx_MultiStream*>(m.get()), nullptr);
    EXPECT_EQ(m->GetID(), tvx::fourcc("MSTR"));
    EXPECT_EQ(m->GetID(1), tvx::fourcc("CONT"));
    EXPECT_TRUE(m->GetSaveable());
    EXPECT_EQ(m->GetPriority(), 100);
}

TEST_F(MultiStreamTest, AnObjectIsMadeFromItsHeaderPacketStreamedAndEnded) {
    const Bytes payload = pattern(20, 1);
    MultiStreamPayload m(1);
    m.stream(0, embedded(kStreamingTag, 0, payload)).packet(0, 13).rest(0).end(0);
    RecordList list;
    const size_t k = list.add_multistream(m);
    root.Subscribe(tvx::kMsgAll, tvx::fourcc("CONT"));
    // Named as they arrive: the carrier is deleted before the log could be read.
    std::vector<std::string> heard;
    root.react_to = tvx::kMsgAll;
    root.on_message = [&](const MessageRecord& r) {
        heard.push_back(std::to_string(r.message) + " from " + label_of(r.sender));
    };
    load(list);
    const int32_t index = plan.of(k, 0);
    ASSERT_EQ(index, plan.record[k] + 1);
    auto* s = object<StreamingContainer>(index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->calls, (Calls{{20, 33, false}, {0, 33, true}}));
    EXPECT_EQ(s->streamed, payload);
    EXPECT_EQ(s->load_calls, 0);
    // The carrier is gone from the tree and the table; its objects stay.
    EXPECT_EQ(tree_shape(&root), "root(" + at(index) + ")");
    EXPECT_EQ(root.GetContainerByFileIndex(plan.record[k]), nullptr);
    // Embedded objects are announced but never told they are loaded; the carrier is both, then
    // leaves.
    EXPECT_EQ(heard, (std::vector<std::string>{"1006 from ?", "1006 from " + at(index), "1000 from ?",
                                                "1007 from ?"}));
    int own_attached = 0, own_loaded = 0;
    for (const MessageRecord& r : message_log()) {
        if (r.receiver != s) continue;
        own_attached += r.message == tvx::kMsgAttached;
        own_loaded += r.message == tvx::kMsgLoaded;
    }
    EXPECT_EQ(own_attached, 1);
    EXPECT_EQ(own_loaded, 0);
}

TEST_F(MultiStreamTest, TwelveBytesAreNotYetAHeader) {
    const Bytes payload = pattern(20, 3);
    MultiStreamPayload m(1);
    m.stream(0, embedded(kStreamingTag, 0, payload)).packet(0, 12).packet(0, 5).rest(0).end(0);
    RecordList list;
    const size_t k = list.add_multistream(m);
    load(list);
    auto* s = object<StreamingContainer>(plan.of(k, 0));
    ASSERT_NE(s, nullptr);
    // Made on the second packet (17 bytes): its first call offers the 4 bytes after the header.
    EXPECT_EQ(s->calls, (Calls{{4, 17, false}, {16, 33, false}, {0, 33, true}}));
    EXPECT_EQ(s->streamed, payload);
}

TEST_F(MultiStreamTest, AnObjectThatDeclinesStreamingIsLoadedAfterTheLastPacket) {
    const Bytes payload = pattern(20, 5);
    MultiStreamPayload m(1);
    m.stream(0, embedded(kDecliningTag, 0, payload)).interleave(10);
    RecordList list;
    const size_t k = list.add_multistream(m);
    const size_t after = list.add(rec(kRecorderTag, 0, {'z'}));
    load(list);
    auto* d = object<DecliningContainer>(plan.of(k, 0));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->calls, (Calls{{7, 20, false}}));  // asked once, on the packet that made it
    EXPECT_EQ(d->load_calls, 1);
    EXPECT_EQ(d->bytes, payload);
    // The closing load took an index of its own: carrier, object, closing load, then the next.
    EXPECT_EQ(plan.record[after], plan.record[k] + 3);
    auto* next = object<RecorderContainer>(plan.record[after]);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->bytes, Bytes{'z'});
    EXPECT_EQ(root.GetContainerByFileIndex(plan.record[k] + 2), nullptr);
}

TEST_F(MultiStreamTest, InterleavedStreamsEachSeeOnlyTheirOwnBytesInOrder) {
    const Bytes p0 = pattern(57, 11), p1 = pattern(31, 99), p2 = pattern(44, 200);
    MultiStreamPayload m(3);
    m.stream(0, embedded(kStreamingTag, 0, p0))
        .stream(1, embedded(kStreamingTag, 0, p1, true))
        .stream(2, embedded(kDecliningTag, 0, p2))
        .interleave(5);
    RecordList list;
    const size_t k = list.add_multistream(m, 0, 1);  // the carrier's own payload LZ-compressed
    load(list);
    auto* s0 = object<StreamingContainer>(plan.of(k, 0));
    auto* s1 = object<StreamingContainer>(plan.of(k, 1));
    auto* s2 = object<DecliningContainer>(plan.of(k, 2));
    ASSERT_TRUE(s0 && s1 && s2);
    EXPECT_EQ(s0->streamed, p0);
    EXPECT_EQ(s1->streamed, p1);
    EXPECT_EQ(s2->bytes, p2);
    EXPECT_EQ(s0->calls.back(), (StreamCallRecord{0, 13 + 57, true}));
    EXPECT_EQ(tree_shape(&root), "root[" + at(plan.of(k, 1)) + "](" + at(plan.of(k, 0)) + "," + at(plan.of(k, 2)) + ")");
}

TEST_F(MultiStreamTest, AStreamNumberOutsideTheCountEndsTheUnpacking) {
    for (int32_t bad : {2, -1, INT32_MAX}) {
        SCOPED_TRACE(bad);
        clear_message_log();
        TestRoot fresh;
        MultiStreamPayload m(2);
        m.stream(0, embedded(kStreamingTag, 0, pattern(10, 1))).stream(1, embedded(kStreamingTag, 0, pattern(10, 2)));
        m.packet(0, 13).raw_packet(bad, 4, Bytes{1, 2, 3, 4}).rest(0).packet(1, 20).end(0);
        RecordList list;
        const size_t k = list.add_multistream(m);
        const size_t after = list.add(rec(kRecorderTag, 0, {'a'}));
        const IndexPlan p = plan_indices(list, kClasses);
        ASSERT_EQ(load_bytes(fresh, world_file(list.bytes()), Via::Pipe), tvx::kStatusOk);
        auto* s0 = dynamic_cast<StreamingContainer*>(fresh.GetContainerByFileIndex(p.of(k, 0)));
        ASSERT_NE(s0, nullptr);
        EXPECT_TRUE(s0->calls.empty());  // 13 bytes, then nothing more was read
        EXPECT_EQ(p.of(k, 1), -1);
        // The rest of the carrier's record is skipped; the next record loads.
        EXPECT_NE(dynamic_cast<RecorderContainer*>(fresh.GetContainerByFileIndex(p.record[after])), nullptr);
        EXPECT_EQ(fresh.GetNumberOfChildren(), 2);
    }
}

TEST_F(MultiStreamTest, AStreamWhoseTagHasNoClassTakesAFreshIndexOnEveryPacket) {
    MultiStreamPayload m(2);
    m.stream(0, embedded(tvx::fourcc("ZZZZ"), 0, pattern(17, 1))).stream(1, embedded(kStreamingTag, 0, pattern(3, 1)));
    m.packet(0, 13).packet(0, 5).packet(0, 5).packet(0, 7).end(0).rest(1).end(1);
    RecordList list;
    const size_t k = list.add_multistream(m);
    const size_t after = list.add(rec(kRecorderTag, 0));
    load(list);
    // The carrier is 1; the unknown stream's four packets took 2 to 5 (the end packet none).
    EXPECT_EQ(plan.of(k, 1), 6);
    EXPECT_EQ(plan.record[after], 7);
    for (int32_t i = 2; i <= 5; ++i) EXPECT_EQ(root.GetContainerByFileIndex(i), nullptr) << i;
    EXPECT_NE(object<StreamingContainer>(6), nullptr);
    EXPECT_NE(object<RecorderContainer>(7), nullptr);
}

TEST_F(MultiStreamTest, ObjectsLinkedUnderTheCarrierGoWithItAndLeaveNoSlotBehind) {
    RecordList list;
    const size_t first = list.add(rec(kRecorderTag, 0, {'f'}));
    MultiStreamPayload m(3);
    const int32_t carrier = 2;
    m.stream(0, embedded(kStreamingTag, carrier, pattern(20, 1)))   // under the carrier
        .stream(1, embedded(kStreamingTag, 1, pattern(20, 2)))       // under the first record
        .stream(2, embedded(kStreamingTag, 3, pattern(20, 3), true))  // under stream 0's object
        .packet(0, 20).packet(1, 20).packet(2, 20).interleave(8);
    const size_t k = list.add_multistream(m);
    ASSERT_EQ(list.add(rec(kRecorderTag, 0)), 2u);
    // Records naming the objects that went with the carrier find nothing.
    const size_t orphan = list.add(rec(kRecorderTag, 3, {'o'}));
    const size_t orphan2 = list.add(rec(kRecorderTag, 5, {'p'}));
    const size_t kept = list.add(rec(kRecorderTag, 4, {'k'}));
    load(list);
    ASSERT_EQ(plan.record[k], carrier);
    ASSERT_EQ(plan.of(k, 0), 3);
    ASSERT_EQ(plan.of(k, 2), 5);
    for (int32_t i : {2, 3, 5}) EXPECT_EQ(root.GetContainerByFileIndex(i), nullptr) << i;
    EXPECT_EQ(root.GetContainerByFileIndex(plan.record[orphan]), nullptr);
    EXPECT_EQ(root.GetContainerByFileIndex(plan.record[orphan2]), nullptr);
    EXPECT_EQ(tree_shape(&root), "root(@1(@4(" + at(plan.record[kept]) + ")),@6)");
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(root.GetContainerByFileIndex(i) != nullptr, plan.linked.count(i) == 1) << i;
    (void)first;
}

TEST_F(MultiStreamTest, AnEmbeddedRecordMustNameAnEarlierRecordAsItsParent) {
    MultiStreamPayload m(3);
    m.stream(0, embedded(kStreamingTag, 2, pattern(20, 1)))   // its own index
        .stream(1, embedded(kStreamingTag, 4, pattern(20, 2)))   // the next stream's, not yet made
        .stream(2, embedded(kStreamingTag, 0, pattern(20, 3)))
        .packet(0, 13).packet(1, 13).packet(2, 13).interleave(6);
    RecordList list;
    const size_t k = list.add_multistream(m);
    load(list);
    ASSERT_EQ(plan.of(k, 0), 2);
    ASSERT_EQ(plan.of(k, 2), 4);
    EXPECT_EQ(root.GetContainerByFileIndex(2), nullptr);
    EXPECT_EQ(root.GetContainerByFileIndex(3), nullptr);
    auto* s2 = object<StreamingContainer>(4);
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->streamed, pattern(20, 3));
    EXPECT_EQ(tree_shape(&root), "root(@4)");
}

TEST_F(MultiStreamTest, InterleavedRecordsDoNotNest) {
    MultiStreamPayload inner(1);
    inner.stream(0, embedded(kStreamingTag, 0, pattern(8, 1))).rest(0).end(0);
    MultiStreamPayload m(2);
    m.stream(0, embedded(tvx::fourcc("MSTR"), 0, inner.bytes())).stream(1, embedded(kStreamingTag, 0, pattern(9, 1)));
    m.interleave(13);
    RecordList list;
    const size_t k = list.add_multistream(m);
    load(list);
    EXPECT_EQ(root.GetContainerByFileIndex(plan.of(k, 0)), nullptr);
    auto* s = object<StreamingContainer>(plan.of(k, 1));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->streamed, pattern(9, 1));
    EXPECT_EQ(tree_shape(&root), "root(" + at(plan.of(k, 1)) + ")");
}

TEST_F(MultiStreamTest, AHugeStreamCountCostsNothingUpFront) {
    MultiStreamPayload m(INT32_MAX);
    m.stream(2000000000, embedded(kStreamingTag, 0, pattern(5, 1))).stream(7, embedded(kDecliningTag, 0, pattern(6, 2)));
    m.interleave(4);
    RecordList list;
    const size_t k = list.add_multistream(m);
    load(list);
    ASSERT_NE(object<StreamingContainer>(plan.of(k, 2000000000)), nullptr);
    EXPECT_EQ(object<StreamingContainer>(plan.of(k, 2000000000))->streamed, pattern(5, 1));
    EXPECT_EQ(object<DecliningContainer>(plan.of(k, 7))->bytes, pattern(6, 2));
}

TEST_F(MultiStreamTest, TheStreamsHoldingStateAtOnceAreCapped) {
    // One byte for each of as many streams as may hold state, then a whole record on one more:
    // that stream would exceed the cap, so the unpacking ends before it.
    const int32_t cap = tvx::limits::kMaxMultiStreams;
    MultiStreamPayload m(cap + 2);
    m.stream(cap, embedded(kStreamingTag, 0, pattern(4, 1))).stream(0, embedded(kStreamingTag, 0, pattern(4, 2)));
    m.packet(0, 1);
    for (int32_t s = 1; s < cap; ++s) m.raw_packet(s, 1, Bytes{0});
    m.rest(cap).rest(0);
    RecordList list;
    const size_t k = list.add_multistream(m);
    list.add(rec(kRecorderTag, 0));
    const IndexPlan p = plan_indices(list, kClasses);
    ASSERT_EQ(load_bytes(root, world_file(list.bytes()), Via::Pipe), tvx::kStatusOk);
    EXPECT_EQ(root.GetNumberOfChildren(), 1);
    // With no stream made, the next record takes the index after the carrier's (the planner
    // knows no cap, so it is not asked).
    EXPECT_NE(object<RecorderContainer>(p.record[k] + 1), nullptr);
}

TEST_F(MultiStreamTest, APacketLongerThanThePayloadMovesOnlyTheBytesThatAreThere) {
    const Bytes payload = pattern(20, 9);
    MultiStreamPayload m(1);
    m.stream(0, embedded(kStreamingTag, 0, payload)).packet(0, 13);
    m.raw_packet(0, 1 << 30, payload);  // the payload ends after these 20 bytes
    RecordList list;
    const size_t k = list.add_multistream(m);
    const size_t after = list.add(rec(kRecorderTag, 0, {'n'}));
    load(list);
    auto* s = object<StreamingContainer>(plan.of(k, 0));
    ASSERT_NE(s, nullptr);
    // No end packet came, so no final call; and no zero padding from the length word.
    EXPECT_EQ(s->calls, (Calls{{20, 33, false}}));
    EXPECT_EQ(s->streamed, payload);
    EXPECT_NE(object<RecorderContainer>(plan.record[after]), nullptr);
}

TEST_F(MultiStreamTest, ANegativeLengthEndsAStreamLikeZero) {
    MultiStreamPayload m(1);
    m.stream(0, embedded(kStreamingTag, 0, pattern(4, 1))).rest(0).end(0, -5).end(0);
    RecordList list;
    const size_t k = list.add_multistream(m);
    load(list);
    EXPECT_EQ(object<StreamingContainer>(plan.of(k, 0))->calls, (Calls{{4, 17, false}, {0, 17, true}}));
}

TEST_F(MultiStreamTest, AStreamOfOnlyItsHeaderIsLinkedButNeverLoaded) {
    // Streaming needs more than the 13 header bytes, so the object never declines and is never
    // loaded either; only the end packet reaches it.
    MultiStreamPayload m(1);
    m.stream(0, embedded(kDecliningTag, 0, {})).rest(0).end(0);
    RecordList list;
    const size_t k = list.add_multistream(m);
    load(list);
    auto* d = object<DecliningContainer>(plan.of(k, 0));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->calls, (Calls{{0, 13, true}}));
    EXPECT_EQ(d->load_calls, 0);
    EXPECT_EQ(d->GetParent(), &root);
}

TEST_F(MultiStreamTest, EmbeddedRecordsReadAsVersionThreeHundredWhateverTheFile) {
    MultiStreamPayload m(1);
    m.stream(0, embedded(kDecliningTag, 0, pattern(30, 1))).interleave(64);
    RecordList list;
    const size_t top = list.add(rec(kRecorderTag, 0, {'t'}));
    const size_t k = list.add_multistream(m);
    load(list, "0940");
    EXPECT_EQ(object<RecorderContainer>(plan.record[top])->version, tvx::fourcc("0940"));
    EXPECT_EQ(object<DecliningContainer>(plan.of(k, 0))->version, tvx::fourcc("0300"));
}

TEST_F(MultiStreamTest, ACarrierWithoutAParentIsNotUnpacked) {
    MultiStreamPayload m(1);
    m.stream(0, embedded(kStreamingTag, 0, pattern(10, 1))).interleave(50);
    RecordList list;
    Record r = rec(tvx::fourcc("MSTR"), 9, m.bytes());
    const size_t k = list.add(r);
    const size_t after = list.add(rec(kRecorderTag, 0));
    load(list);
    EXPECT_EQ(plan.of(k, 0), -1);
    EXPECT_EQ(plan.record[after], 2);
    EXPECT_EQ(tree_shape(&root), "root(@2)");
}

TEST_F(MultiStreamTest, ALoadOutsideATreeCreatesNothing) {
    MultiStreamPayload m(1);
    m.stream(0, embedded(kStreamingTag, 0, pattern(10, 1))).interleave(50);
    MemoryReader reader(m.bytes());
    CTvx_MultiStream loose;
    EXPECT_TRUE(loose.Load(&reader.hunk));
    EXPECT_EQ(loose.GetChild(), nullptr);
}

}  // namespace

namespace {

void collect(const CTvx_Container* c, std::vector<const CTvx_Container*>& out) {
    for (; c; c = c->GetNext()) {
        out.push_back(c);
        collect(c->GetAttached(), out);
        collect(c->GetChild(), out);
    }
}

}  // namespace

TEST_F(MultiStreamTest, NothingLinkedUnderTheCarrierIsEverAnnounced) {
    // Objects announced to the tree get bound by name and by pointer; an object that only lives
    // until the carrier is dropped must therefore never be announced at all.
    MultiStreamPayload m(3);
    const int32_t carrier = 1;
    m.stream(0, embedded(kStreamingTag, carrier, pattern(20, 1)))       // under the carrier: @2
        .stream(1, embedded(kStreamingTag, 2, pattern(20, 2), true))    // attached to @2: @3
        .stream(2, embedded(kStreamingTag, 0, pattern(20, 3)))          // under the root: @4
        .packet(0, 20).packet(1, 20).packet(2, 20).interleave(7);
    RecordList list;
    const size_t k = list.add_multistream(m);
    load(list);
    ASSERT_EQ(plan.record[k], carrier);
    ASSERT_EQ(plan.of(k, 2), 4);
    std::vector<const CTvx_Container*> alive;
    collect(root.GetChild(), alive);
    int announced = 0;
    for (const MessageRecord& r : message_log()) {
        if (r.message != 1006) continue;
        ++announced;
        EXPECT_NE(std::find(alive.begin(), alive.end(), r.receiver), alive.end()) << "announced and then deleted";
    }
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(tree_shape(&root), "root(@4)");
}

namespace {

// A "0300" body worked out by hand. The carrier is @2; its stream 0 names the carrier as its
// parent and stream 1 names stream 0's object, both of a class that declines streaming:
//   @1  recorder under the root
//   @2  "MSTR" under the root
//   @3  stream 0's object (first packet, 20 bytes): under the carrier, so it goes with it
//   @4  stream 1's object (second packet): under @3, so it goes too
//   @5, @6  the closing loads of the two declined streams take one index each, unused
//   @7  recorder under the root
//   @8  recorder naming @7: linked below it
//   @9  recorder naming @6, an index nothing holds: dropped
//   @10 recorder naming @3, which went with the carrier: dropped
// Had the declined streams' closing indices been lost, the recorders would be @5 to @8, @8 would
// name itself, and @9 would name the recorder that should be @7.
struct HandPlan {
    RecordList list;
    MultiStreamPayload carrier{2};
    size_t k = 0;
    HandPlan() {
        list.add(rec(kRecorderTag, 0, {'a'}));
        carrier.stream(0, embedded(kDecliningTag, 2, pattern(7, 1)))
            .stream(1, embedded(kDecliningTag, 3, pattern(7, 2), true))
            .packet(0, 20)
            .packet(1, 20);
        k = list.add_multistream(carrier);
        list.add(rec(kRecorderTag, 0, {'b'}));
        list.add(rec(kRecorderTag, 7, {'c'}));
        list.add(rec(kRecorderTag, 6, {'d'}));
        list.add(rec(kRecorderTag, 3, {'e'}));
    }
};

}  // namespace

TEST_F(MultiStreamTest, DeclinedStreamsUnderTheCarrierKeepTheirClosingIndexInAWorld) {
    HandPlan hand;
    load(hand.list);
    // The independent planner agrees with the hand-worked numbers.
    EXPECT_EQ(plan.record, (std::vector<int32_t>{1, 2, 7, 8, 9, 10}));
    EXPECT_EQ(plan.of(hand.k, 0), 3);
    EXPECT_EQ(plan.of(hand.k, 1), 4);
    EXPECT_EQ(plan.next, 11);

    auto* b = object<RecorderContainer>(7);
    auto* c = object<RecorderContainer>(8);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(b->bytes, Bytes{'b'});
    EXPECT_EQ(c->bytes, Bytes{'c'});
    EXPECT_EQ(c->GetParent(), b);
    EXPECT_EQ(tree_shape(&root), "root(@1,@7(@8))");
    // Nothing that went keeps a slot, and nothing held back was ever announced.
    for (int32_t i = 0; i <= 12; ++i)
        EXPECT_EQ(root.GetContainerByFileIndex(i) != nullptr, i == 0 || i == 1 || i == 7 || i == 8) << i;
    for (const MessageRecord& r : message_log()) {
        if (r.message == tvx::kMsgAttached) {
            EXPECT_EQ(dynamic_cast<DecliningContainer*>(r.receiver), nullptr);
        }
    }
}

TEST_F(MultiStreamTest, DeclinedStreamsUnderTheCarrierKeepTheirClosingIndexInTheCarrierLoad) {
    // The carrier's own load, as the loader runs it for record @2: it must take @3 to @6 and
    // leave the next record @7, with nothing left under it or in the table.
    HandPlan hand;
    auto* first = new RecorderContainer();
    ASSERT_EQ(root.GetFileIndexIncrement(), 1);
    root.RegisterFileIndex(1, first);
    first->SetFileIndex(1);
    root.AddChild(first);
    auto* carrier = new CTvx_MultiStream();
    ASSERT_EQ(root.GetFileIndexIncrement(), 2);
    root.RegisterFileIndex(2, carrier);
    carrier->SetFileIndex(2);
    root.AddChild(carrier);
    carrier->SetBase(&root);
    MemoryReader reader(hand.carrier.bytes());
    reader.hunk.SetVersion(tvx::fourcc("0300"));
    EXPECT_TRUE(carrier->Load(&reader.hunk));
    EXPECT_EQ(root.GetFileIndexIncrement(), 7);
    EXPECT_EQ(carrier->GetChild(), nullptr);
    EXPECT_EQ(carrier->GetAttached(), nullptr);
    for (int32_t i = 3; i <= 6; ++i) EXPECT_EQ(root.GetContainerByFileIndex(i), nullptr) << i;
    EXPECT_EQ(root.GetContainerByFileIndex(2), carrier);
}
