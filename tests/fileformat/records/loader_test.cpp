// The world loader: header check, the three record generations, message order, statuses, the
// file-index table and load progress.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/io/File.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/io/Stream.h"
#include "support/fileformat/Delivery.h"
#include "support/fileformat/LoaderContainers.h"
#include "support/fileformat/MemoryReader.h"
#include "support/fileformat/RecordWriter.h"
#include "support/fileformat/WorldFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tvxtest;

namespace {

constexpr Via kVias[] = {Via::Pipe, Via::Path, Via::FileObject};

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A payload that starts with its name and goes on with `extra` bytes of a pattern with runs, so
// that every compression has something to do.
Bytes named(std::string_view name, size_t extra = 0) {
    Bytes b = text(name);
    b.push_back(0);
    for (size_t i = 0; i < extra; ++i) b.push_back(uint8_t((i / 7) % 5 == 0 ? 0x41 : (i * 13) & 0xFF));
    return b;
}

Record rec(uint32_t t, int32_t parent, Bytes payload, bool attach = false, int compression = 0) {
    Record r;
    r.tag = t;
    r.parent = parent;
    r.attach = attach;
    r.compression = compression;
    r.payload = std::move(payload);
    return r;
}

OldRecord old(uint32_t t, std::string_view name, std::vector<OldRecord> children = {},
              std::vector<OldRecord> attachments = {}) {
    OldRecord r;
    r.tag = t;
    r.payload = text(name);
    r.children = std::move(children);
    r.attachments = std::move(attachments);
    return r;
}

Bytes world(const Bytes& body, std::string_view version, std::optional<int32_t> total = std::nullopt) {
    WorldFileOptions o;
    o.version = std::string(version);
    o.total_length = total;
    return world_file(body, o);
}

const PlanClasses kClasses{is_test_tag, [](uint32_t t) { return t == kDecliningTag; }};

std::string at(int32_t index) { return "@" + std::to_string(index); }

template <class T>
T* by_index(CTvx_ContainerBase& root, int32_t index) {
    return dynamic_cast<T*>(root.GetContainerByFileIndex(index));
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loader_containers_registered());
        clear_message_log();
    }
    void TearDown() override { clear_message_log(); }
};

// ---- header ----

struct HeaderCase {
    const char* magic;
    const char* version;
    int32_t answer;
    int32_t status;
    bool loads;
};

TEST_F(LoaderTest, TheHeaderIsCheckedAgainstTheExpectedMagicAndVersion) {
    // Expected "0940". The major digits decide first; the minor ones count only when the majors
    // are equal. Every accepted version here is generation "0300" (little-endian comparison).
    const HeaderCase cases[] = {
        {"TvxF", "0940", tvx::kStatusOk, tvx::kStatusOk, true},
        {"TvxF", "0300", tvx::kStatusOk, tvx::kStatusOk, true},
        {"TvxF", "0950", tvx::kStatusOk, tvx::kStatusNewerMinor, true},
        {"TvxF", "0941", tvx::kStatusOk, tvx::kStatusNewerMinor, true},
        {"TvxF", "0899", tvx::kStatusOk, tvx::kStatusOk, true},
        {"TvxF", "0150", tvx::kStatusOk, tvx::kStatusOk, true},
        {"TvxF", "1000", tvx::kStatusNewerMajor, tvx::kStatusNewerMajor, false},
        {"TvxF", "0A40", tvx::kStatusNewerMajor, tvx::kStatusNewerMajor, false},
        {"TvxG", "0940", tvx::kStatusNotWorld, tvx::kStatusNotWorld, false},
        {"FxvT", "0940", tvx::kStatusNotWorld, tvx::kStatusNotWorld, false},
        {"tvxF", "0300", tvx::kStatusNotWorld, tvx::kStatusNotWorld, false},
    };
    RecordList list;
    list.add(rec(kRecorderTag, 0, named("only")));
    list.end();
    for (const HeaderCase& k : cases) {
        for (Via via : kVias) {
            SCOPED_TRACE(std::string(k.magic) + " " + k.version + " via " + via_name(via));
            WorldFileOptions o;
            o.magic = k.magic;
            o.version = k.version;
            TestRoot root;
            auto* earlier = new TestContainer("earlier");
            root.AddChild(earlier);
            EXPECT_EQ(load_bytes(root, world_file(list.bytes(), o), via), k.answer);
            EXPECT_EQ(root.GetStatus(), k.status);
            EXPECT_FALSE(root.GetIsLoading());
            EXPECT_EQ(root.GetNumberOfChildren(), k.loads ? 2 : 1);
            EXPECT_EQ(root.GetChild(), earlier);  // the tree is kept, loads append
            EXPECT_EQ(root.GetLoadFileVersion(), k.loads ? tvx::load_le32(reinterpret_cast<const uint8_t*>(o.version.data())) : 0u);
            if (!k.loads) {
                EXPECT_EQ(root.GetLoadProgress(), 1.0f);  // no length known, not loading
            }
        }
    }
}

TEST_F(LoaderTest, AnotherExpectedVersionMovesTheLimits) {
    RecordList list;
    list.add(rec(kRecorderTag, 0, named("only")));
    TestRoot newer, minor, same;
    EXPECT_EQ(load_bytes(newer, world(list.bytes(), "0400"), Via::Pipe, "0300"), tvx::kStatusNewerMajor);
    EXPECT_EQ(load_bytes(minor, world(list.bytes(), "0301"), Via::Pipe, "0300"), tvx::kStatusOk);
    EXPECT_EQ(minor.GetStatus(), tvx::kStatusNewerMinor);
    EXPECT_EQ(load_bytes(same, world(list.bytes(), "0300"), Via::Pipe, "0300"), tvx::kStatusOk);
    EXPECT_EQ(same.GetStatus(), tvx::kStatusOk);
    EXPECT_EQ(minor.GetNumberOfChildren(), 1);
}

struct HeaderCutCase {
    const char* label;
    const char* version;
    std::optional<int32_t> total;  // the preamble's total length; the file's size when unset
    size_t cut;                    // bytes of the file kept
    bool end_tag;                  // the body holds only "END " (else one record)
    int32_t status;
};

// A file that ends before its header (the 8 clear bytes and the 12 of the preamble) has come
// whole, or right after it while the header names a longer file, holds no world: it is a file
// cut short, never an empty world. Bytes that already differ from the magic are no world at all.
TEST_F(LoaderTest, AFileCutInsideItsHeaderIsAReadError) {
    const HeaderCutCase cases[] = {
        {"Empty", "0300", {}, 0, false, tvx::kStatusReadError},
        {"OneByteOfTheMagic", "0300", {}, 1, false, tvx::kStatusReadError},
        {"ThreeBytesOfTheMagic", "0300", {}, 3, false, tvx::kStatusReadError},
        {"InsideTheVersion", "0300", {}, 6, false, tvx::kStatusReadError},
        {"TheClearHeaderAlone", "0300", {}, 8, false, tvx::kStatusReadError},
        {"InsideTheSeed", "0300", {}, 10, false, tvx::kStatusReadError},
        {"InsideTheTotalLength", "0300", {}, 19, false, tvx::kStatusReadError},
        {"AfterTheHeaderOfALongerFile", "0300", {}, 20, false, tvx::kStatusReadError},
        {"OldGenerationInsideThePreamble", "0200", {}, 14, false, tvx::kStatusReadError},
        {"OldGenerationAfterTheHeaderOfALongerFile", "0100", {}, 20, false, tvx::kStatusReadError},
        // Whole headers: a header that names only itself is an empty world, and so is one
        // followed by the end of the record list.
        {"AHeaderThatNamesOnlyItself", "0300", 20, 20, false, tvx::kStatusOk},
        {"AnEmptyRecordList", "0300", {}, 24, true, tvx::kStatusOk},
        {"ANoTotalLengthHeader", "0300", 0, 20, false, tvx::kStatusOk},
    };
    RecordList records;
    records.add(rec(kRecorderTag, 0, named("only")));
    RecordList empty;
    empty.end();
    for (const HeaderCutCase& k : cases) {
        for (Via via : kVias) {
            SCOPED_TRACE(std::string(k.label) + " via " + via_name(via));
            Bytes file = world(k.end_tag ? empty.bytes() : records.bytes(), k.version, k.total);
            ASSERT_LE(k.cut, file.size());
            file.resize(k.cut);
            TestRoot root;
            load_bytes(root, file, via);
            EXPECT_EQ(root.GetStatus(), k.status);
            EXPECT_EQ(root.GetChild(), nullptr);
            EXPECT_FALSE(root.GetIsLoading());
        }
    }
}

struct FaultCase {
    const char* label;
    Bytes file;
    int32_t status;
    tvx::FaultReason reason;
    uint32_t tag;
    int64_t offset;
};

// A failed load names its reason, the record it was reading and the byte of the file where it
// was noticed; a load that succeeds names none.
TEST_F(LoaderTest, AFailedLoadNamesItsReasonRecordAndByte) {
    RecordList list;
    list.add(rec(kRecorderTag, 0, named("a", 10)));
    const size_t second = list.add(rec(kDecliningTag, 1, named("b", 100)));
    list.end();
    const Bytes whole = world(list.bytes(), "0300");
    // Cut 30 bytes into the second record's payload: the file ends there, at that byte.
    const size_t cut_at = 20 + list.range(second).begin + 13 + 30;
    Bytes cut = whole;
    cut.resize(cut_at);
    Bytes in_tag = whole;
    in_tag.resize(20 + list.range(second).begin + 2);
    WorldFileOptions newer;
    newer.version = "1000";
    WorldFileOptions other;
    other.magic = "RIFF";
    // An old-generation body whose LZ stream ends (with its end item) 6 bytes into the second
    // record, inside its size: the file is whole, its compressed data is not. The decoder has
    // taken every byte of the file when that record's size comes up short.
    std::vector<ByteRange> old_ranges;
    Bytes old_decoded = old_list({old(kRecorderTag, "alpha"), old(kRecorderTag, "omega")}, false, true, &old_ranges);
    ASSERT_EQ(old_ranges.size(), 2u);
    old_decoded.resize(old_ranges[1].begin + 6);
    const Bytes old_short = world(lz_encode(old_decoded), "0100");
    const FaultCase cases[] = {
        {"OldBodyCompressedDataEndsInsideARecord", old_short, tvx::kStatusReadError,
         tvx::FaultReason::kCompressedEnded, kRecorderTag, int64_t(old_short.size())},
        {"Whole", whole, tvx::kStatusOk, tvx::FaultReason::kNone, 0, -1},
        {"CutInsideARecord", cut, tvx::kStatusReadError, tvx::FaultReason::kSourceEnded, kDecliningTag,
         int64_t(cut_at)},
        {"CutInsideATag", in_tag, tvx::kStatusReadError, tvx::FaultReason::kSourceEnded, 0, int64_t(in_tag.size())},
        {"CutInsideThePreamble", Bytes(whole.begin(), whole.begin() + 15), tvx::kStatusReadError,
         tvx::FaultReason::kHeaderCut, 0, 15},
        {"CutInsideTheClearHeader", Bytes(whole.begin(), whole.begin() + 5), tvx::kStatusReadError,
         tvx::FaultReason::kHeaderCut, 0, 5},
        {"NotAWorld", world_file(list.bytes(), other), tvx::kStatusNotWorld, tvx::FaultReason::kNotWorld, 0, 0},
        {"NewerMajor", world_file(list.bytes(), newer), tvx::kStatusNewerMajor, tvx::FaultReason::kNewerMajor, 0, 4},
    };
    for (const FaultCase& k : cases) {
        for (Via via : kVias) {
            SCOPED_TRACE(std::string(k.label) + " via " + via_name(via));
            TestRoot root;
            load_bytes(root, k.file, via);
            EXPECT_EQ(root.GetStatus(), k.status);
            const tvx::LoadFault& f = root.GetFault();
            EXPECT_EQ(f.reason, k.reason);
            EXPECT_EQ(f.tag, k.tag);
            EXPECT_EQ(f.offset, k.offset);
        }
    }
    TestRoot unopened;
    unopened.Load("/nonexistent-dir/world.zo", tag("0940"), tag("TvxF"));
    EXPECT_EQ(unopened.GetFault().reason, tvx::FaultReason::kUnreadable);
}

// Every cut inside the 20-byte header, of headers whose bytes decide the check at different
// places: a verdict that the bytes which came already decide (a magic byte that differs, a major
// digit above the viewer's "09") is given as soon as that byte is there; before it, what came is
// the start of a world file cut short. The status depends on those bytes alone, never on the
// bytes that did not come, so it is the same in every build and through every byte source.
TEST_F(LoaderTest, EveryCutInsideTheHeaderIsJudgedByTheBytesThatCame) {
    struct Case {
        const char* label;
        const char* magic;
        const char* version;
        size_t decided_at;  // the cut from which the verdict below holds; a read error before it
        int32_t status;
        tvx::FaultReason reason;
    };
    const Case cases[] = {
        // Nothing in a world's own header decides before the file ends.
        {"World", "TvxF", "0940", 21, tvx::kStatusReadError, tvx::FaultReason::kHeaderCut},
        {"NewerMinor", "TvxF", "0950", 21, tvx::kStatusReadError, tvx::FaultReason::kHeaderCut},
        {"OlderMajor", "TvxF", "0300", 21, tvx::kStatusReadError, tvx::FaultReason::kHeaderCut},
        // '1' is above '0': decided by the fifth byte.
        {"NewerMajor", "TvxF", "1000", 5, tvx::kStatusNewerMajor, tvx::FaultReason::kNewerMajor},
        // '0' is the viewer's; ':' follows '9', decided by the sixth byte.
        {"NewerMajorInItsSecondDigit", "TvxF", "0:40", 6, tvx::kStatusNewerMajor, tvx::FaultReason::kNewerMajor},
        {"OtherMagicInItsFirstByte", "RvxF", "0940", 1, tvx::kStatusNotWorld, tvx::FaultReason::kNotWorld},
        {"OtherMagicInItsLastByte", "TvxG", "0940", 4, tvx::kStatusNotWorld, tvx::FaultReason::kNotWorld},
    };
    RecordList records;
    records.add(rec(kRecorderTag, 0, named("only")));
    for (const Case& k : cases) {
        WorldFileOptions o;
        o.magic = k.magic;
        o.version = k.version;
        const Bytes whole = world_file(records.bytes(), o);
        for (size_t cut = 0; cut <= 20; ++cut) {
            for (Via via : kVias) {
                SCOPED_TRACE(std::string(k.label) + " cut at " + std::to_string(cut) + " via " + via_name(via));
                TestRoot root;
                load_bytes(root, Bytes(whole.begin(), whole.begin() + ptrdiff_t(cut)), via);
                const bool decided = cut >= k.decided_at;
                EXPECT_EQ(root.GetStatus(), decided ? k.status : tvx::kStatusReadError);
                EXPECT_EQ(root.GetFault().reason, decided ? k.reason : tvx::FaultReason::kHeaderCut);
                EXPECT_EQ(root.GetChild(), nullptr);
                EXPECT_FALSE(root.GetIsLoading());
            }
        }
    }
}

TEST_F(LoaderTest, AFileCutInsideADifferentMagicIsNoWorld) {
    for (const char* bytes : {"Z", "Tz", "TvxG", "TvxGabc"}) {
        for (Via via : kVias) {
            SCOPED_TRACE(std::string(bytes) + " via " + via_name(via));
            TestRoot root;
            EXPECT_EQ(load_bytes(root, text(bytes), via), tvx::kStatusNotWorld);
            EXPECT_EQ(root.GetStatus(), tvx::kStatusNotWorld);
        }
    }
}

TEST_F(LoaderTest, APathThatCannotBeOpenedIsAReadError) {
    TestRoot root;
    EXPECT_EQ(root.Load("/nonexistent-dir/world.zo", tag("0940"), tag("TvxF")), tvx::kStatusReadError);
    EXPECT_EQ(root.GetStatus(), tvx::kStatusReadError);
    EXPECT_FALSE(root.GetIsLoading());
    TestRoot empty_path;
    EXPECT_EQ(empty_path.Load("", tag("0940"), tag("TvxF")), tvx::kStatusReadError);
    TestRoot no_pipe;
    EXPECT_EQ(no_pipe.Load(static_cast<CTvx_Stream*>(nullptr), tag("0940"), tag("TvxF")), tvx::kStatusReadError);
}

// ---- generation "0300" ----

TEST_F(LoaderTest, GenerationThreeRecordsJoinTheirParentAsChildOrAttachmentWithTheirPayload) {
    RecordList list;
    const size_t a = list.add(rec(kRecorderTag, 0, named("a", 40)));
    const size_t b = list.add(rec(kRecorderTag, 1, named("b", 300), true, 1));
    const size_t c = list.add(rec(kRecorderTag, 1, named("c", 301), false, 2));
    const size_t d = list.add(rec(kRecorderTag, 0, named("d", 700), false, 3));
    const size_t e = list.add(rec(kRecorderTag, 3, named("e", 20), false, 0x45));  // unknown number: stored
    list.end();
    list.raw(text("after the end, never read"));
    const IndexPlan plan = plan_indices(list, kClasses);
    for (Via via : kVias) {
        SCOPED_TRACE(via_name(via));
        TestRoot root;
        EXPECT_EQ(load_bytes(root, world(list.bytes(), "0300"), via), tvx::kStatusOk);
        EXPECT_EQ(root.GetStatus(), tvx::kStatusOk);
        const auto& r = plan.record;
        EXPECT_EQ(tree_shape(&root), "root(" + at(r[a]) + "[" + at(r[b]) + "](" + at(r[c]) + "(" + at(r[e]) + ")),"
                                         + at(r[d]) + ")");
        for (size_t k : {a, b, c, d, e}) {
            auto* object = by_index<RecorderContainer>(root, r[k]);
            ASSERT_NE(object, nullptr) << k;
            EXPECT_EQ(object->bytes, list.record(k).payload) << k;
            EXPECT_EQ(object->GetFileIndex(), r[k]);
            EXPECT_EQ(object->version, tag("0300"));
        }
        EXPECT_EQ(root.GetContainerByFileIndex(0), &root);
    }
}

TEST_F(LoaderTest, AnUnknownRecordIsSkippedWholeAndStillTakesAnIndex) {
    RecordList list;
    const size_t unknown = list.add(rec(tag("ZZZZ"), 0, named("zz", 500), false, 1));
    const size_t known = list.add(rec(kRecorderTag, 0, named("known")));
    const size_t raw_unknown = list.add(rec(tag("QQQQ"), 0, named("qq", 9), true, 3));
    const size_t last = list.add(rec(kRecorderTag, 2, named("last")));
    const IndexPlan plan = plan_indices(list, kClasses);
    EXPECT_EQ(plan.record[known], 2);  // the rule's own example
    TestRoot root;
    EXPECT_EQ(load_bytes(root, world(list.bytes(), "0940"), Via::Pipe), tvx::kStatusOk);
    EXPECT_EQ(root.GetStatus(), tvx::kStatusOk);
    EXPECT_EQ(root.GetContainerByFileIndex(plan.record[unknown]), nullptr);
    EXPECT_EQ(root.GetContainerByFileIndex(plan.record[raw_unknown]), nullptr);
    EXPECT_EQ(tree_shape(&root), "root(" + at(plan.record[known]) + "(" + at(plan.record[last]) + "))");
    EXPECT_EQ(by_index<RecorderContainer>(root, plan.record[last])->bytes, named("last"));
}

TEST_F(LoaderTest, ARecordWhoseParentIsNotAnEarlierLinkedRecordIsDropped) {
    RecordList list;
    list.add(rec(kRecorderTag, 0, named("keep")));     // 1
    list.add(rec(kRecorderTag, 7, named("early")));    // 2: names 7 before it exists
    list.add(rec(kRecorderTag, 3, named("self")));     // 3: names itself
    list.add(rec(kRecorderTag, 99, named("later")));   // 4: beyond the table
    list.add(rec(kRecorderTag, -1, named("neg")));     // 5
    list.add(rec(kRecorderTag, 2, named("orphan")));   // 6: names a dropped record
    list.add(rec(kRecorderTag, 1, named("child")));    // 7
    list.add(rec(kRecorderTag, 7, named("grand")));    // 8: now index 7 exists
    const IndexPlan plan = plan_indices(list, kClasses);
    ASSERT_EQ(plan.record, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    TestRoot root;
    root.Subscribe(tvx::kMsgLoaded, tvx::fourcc("CONT"));
    EXPECT_EQ(load_bytes(root, world(list.bytes(), "0300"), Via::Path), tvx::kStatusOk);
    EXPECT_EQ(root.GetStatus(), tvx::kStatusOk);
    EXPECT_EQ(tree_shape(&root), "root(@1(@7(@8)))");
    for (int32_t i = 1; i <= 8; ++i)
        EXPECT_EQ(root.GetContainerByFileIndex(i) != nullptr, plan.linked.count(i) == 1) << i;
    // Dropped objects were never loaded: only the linked ones were announced as loaded.
    EXPECT_EQ(log_lines(1000), (std::vector<std::string>{"@1<-1000/0 from @1", "root<-1000/0 from @1",
                                                          "@7<-1000/0 from @7", "root<-1000/0 from @7",
                                                          "@8<-1000/0 from @8", "root<-1000/0 from @8"}));
}

TEST_F(LoaderTest, GenerationThreeAnnouncesThenLoadsThenSendsLoadedToItselfAndTheSubscribers) {
    RecordList list;
    list.add(rec(kRecorderTag, 0, named("a")));
    list.add(rec(kFailingTag, 1, named("f")));
    list.add(rec(kRecorderTag, 2, named("b")));
    TestRoot root;
    root.Subscribe(tvx::kMsgAll, tvx::fourcc("CONT"));
    EXPECT_EQ(load_bytes(root, world(list.bytes(), "0300"), Via::Pipe), tvx::kStatusOk);
    const std::vector<std::string> expected = {
        "@1<-1006/0 from @1", "root<-1006/0 from @1", "@1<-1000/0 from @1", "root<-1000/0 from @1",
        // A failed Load: linked (and announced), never announced as loaded.
        "@2<-1006/0 from @2", "root<-1006/0 from @2",
        "@3<-1006/0 from @3", "root<-1006/0 from @3", "@3<-1000/0 from @3", "root<-1000/0 from @3",
    };
    EXPECT_EQ(log_lines(), expected);
    EXPECT_EQ(tree_shape(&root), "root(@1(@2(@3)))");
    EXPECT_EQ(by_index<FailingContainer>(root, 2)->bytes, named("f"));
}

TEST_F(LoaderTest, ARecordThatStopsAtAnEndTagInsideItsPayloadDoesNotEndTheFile) {
    // The camera's pattern: items until "END ", which it leaves unread in the look-ahead.
    ByteWriter payload;
    payload.str("cam").tag("ITEM").block(text("xyz")).tag("END ").raw(text("ignored tail"));
    RecordList list;
    list.add(rec(kEndPeekerTag, 0, payload.bytes()));
    list.add(rec(kEndPeekerTag, 0, payload.bytes(), false, 1));
    list.add(rec(kRecorderTag, 0, named("next")));
    list.end();
    TestRoot root;
    EXPECT_EQ(load_bytes(root, world(list.bytes(), "0300"), Via::Pipe), tvx::kStatusOk);
    EXPECT_EQ(tree_shape(&root), "root(@1,@2,@3)");
    EXPECT_EQ(by_index<EndPeekerContainer>(root, 1)->items, 1);
    EXPECT_EQ(by_index<EndPeekerContainer>(root, 2)->items, 1);
    EXPECT_EQ(by_index<RecorderContainer>(root, 3)->bytes, named("next"));
}

TEST_F(LoaderTest, AFileCutInsideARecordIsAReadErrorAndKeepsWhatCameBefore) {
    RecordList list;
    list.add(rec(kRecorderTag, 0, named("a", 10)));
    const size_t cut_one = list.add(rec(kRecorderTag, 1, named("b", 100)));
    list.add(rec(kRecorderTag, 1, named("c")));
    Bytes file = world(list.bytes(), "0300");
    file.resize(20 + list.range(cut_one).begin + 30);
    for (Via via : kVias) {
        SCOPED_TRACE(via_name(via));
        TestRoot root;
        EXPECT_EQ(load_bytes(root, file, via), tvx::kStatusReadError);
        EXPECT_EQ(root.GetStatus(), tvx::kStatusReadError);
        EXPECT_FALSE(root.GetIsLoading());
        // The cut record was linked before its payload ran short; it stays, with what came.
        EXPECT_EQ(tree_shape(&root), "root(@1(@2))");
        EXPECT_EQ(by_index<RecorderContainer>(root, 1)->bytes, named("a", 10));
    }
}

TEST_F(LoaderTest, ADownloadStoppedOnPurposeIsNoReadError) {
    RecordList list;
    list.add(rec(kRecorderTag, 0, named("a")));
    list.add(rec(kRecorderTag, 0, named("b", 20000)));
    const Bytes file = world(list.bytes(), "0300");
    CTvx_Stream pipe;
    feed_pipe(pipe, file, 7);
    TestRoot root;
    root.Subscribe(tvx::kMsgAttached, tvx::fourcc("CONT"));
    root.react_to = tvx::kMsgAttached;
    // Stopped while the second record's payload is still to come.
    root.on_message = [&](const MessageRecord& r) {
        if (label_of(r.sender) == "@2") pipe.SetStopLoad(true);
    };
    EXPECT_EQ(root.Load(&pipe, tag("0940"), tag("TvxF")), 0);
    EXPECT_EQ(root.GetStatus(), tvx::kStatusOk);
    EXPECT_EQ(tree_shape(&root), "root(@1,@2)");
    EXPECT_LT(by_index<RecorderContainer>(root, 2)->bytes.size(), 10000u);
}

TEST_F(LoaderTest, AnInterruptedDownloadWithoutStopIsAReadError) {
    RecordList list;
    list.add(rec(kRecorderTag, 0, named("a")));
    Bytes file = world(list.bytes(), "0300");
    file.resize(file.size() - 1);
    CTvx_Stream pipe;
    feed_pipe(pipe, file, 5, true);
    TestRoot root;
    EXPECT_EQ(root.Load(&pipe, tag("0940"), tag("TvxF")), tvx::kStatusReadError);
    EXPECT_EQ(root.GetStatus(), tvx::kStatusReadError);
}

TEST_F(LoaderTest, RecordsChainedDeeperThanTheTreeAllowsAreDropped) {
    RecordList list;
    const int32_t n = tvx::limits::kMaxTreeDepth + 40;
    for (int32_t i = 0; i < n; ++i) list.add(rec(kRecorderTag, i, {}));
    list.add(rec(kRecorderTag, 0, named("after")));
    const IndexPlan plan = plan_indices(list, kClasses);
    TestRoot root;
    EXPECT_EQ(load_bytes(root, world(list.bytes(), "0300"), Via::Pipe), tvx::kStatusOk);
    // Index i sits i levels below the root, up to the limit; the rest find no parent.
    for (int32_t i = 1; i <= n; ++i)
        EXPECT_EQ(root.GetContainerByFileIndex(i) != nullptr, i <= tvx::limits::kMaxTreeDepth) << i;
    EXPECT_EQ(root.GetContainerByFileIndex(plan.record.back())->GetParent(), &root);
}

// ---- old generations ----

TEST_F(LoaderTest, GenerationOneReadsOneLzBodyWithNulStringsAndNestingOnlyInsidePayloads) {
    ByteWriter nest("0100");
    nest.str("nest");
    nest.raw(old_list({old(kRecorderTag, "inner1"), old(tag("ZZZZ"), "skipped"), old(kRecorderTag, "inner2")},
                      false, true));
    OldRecord nester;
    nester.tag = kNesterTag;
    nester.payload = nest.bytes();
    const std::vector<OldRecord> records = {old(kRecorderTag, "alpha"), old(tag("ZZZZ"), "unknown"), nester,
                                            old(kRecorderTag, "omega")};
    for (bool end_tag : {true, false}) {
        for (Via via : kVias) {
            SCOPED_TRACE(std::string(via_name(via)) + (end_tag ? " with END" : " without END"));
            clear_message_log();
            TestRoot root;
            root.Subscribe(tvx::kMsgAll, tvx::fourcc("CONT"));
            EXPECT_EQ(load_bytes(root, world(old_body(records, false, end_tag), "0100"), via), 1);
            EXPECT_EQ(root.GetStatus(), tvx::kStatusOk);
            EXPECT_EQ(root.GetLoadFileVersion(), tag("0100"));
            EXPECT_EQ(tree_shape(&root), "root(alpha,nest(inner1,inner2),omega)");
            auto* alpha = dynamic_cast<RecorderContainer*>(root.GetChild());
            ASSERT_NE(alpha, nullptr);
            EXPECT_EQ(alpha->version, tag("0100"));
            EXPECT_EQ(alpha->bytes, text("alpha"));
            const std::vector<std::string> expected = {
                "alpha<-1006/0 from alpha", "root<-1006/0 from alpha", "alpha<-1000/0 from alpha",
                "root<-1000/0 from alpha",
                "nest<-1006/0 from nest", "root<-1006/0 from nest",
                "inner1<-1006/0 from inner1", "root<-1006/0 from inner1", "inner1<-1000/0 from inner1",
                "root<-1000/0 from inner1",
                "inner2<-1006/0 from inner2", "root<-1006/0 from inner2", "inner2<-1000/0 from inner2",
                "root<-1000/0 from inner2",
                "nest<-1008/0 from nest", "nest<-1000/0 from nest", "root<-1000/0 from nest",
                "omega<-1006/0 from omega", "root<-1006/0 from omega", "omega<-1000/0 from omega",
                "root<-1000/0 from omega",
                "root<-1008/0 from root",
            };
            EXPECT_EQ(log_lines(), expected);
        }
    }
}

TEST_F(LoaderTest, GenerationTwoReadsAttachmentAndChildListsAndTellsSubscribersChildrenFirst) {
    OldRecord a = old(kRecorderTag, "a", {old(kRecorderTag, "a2", {old(kRecorderTag, "a21")})},
                      {old(kRecorderTag, "a1")});
    a.end_children = true;
    // An unknown record is skipped with its lists, known records inside them included.
    OldRecord unknown = old(tag("ZZZZ"), "zz", {old(kRecorderTag, "hidden1")}, {old(kRecorderTag, "hidden2")});
    // A failed Load skips its lists too, so the next record is read where it starts.
    OldRecord failing = old(kFailingTag, "f", {old(kRecorderTag, "f2")}, {old(kRecorderTag, "f1")});
    failing.end_attachments = true;
    const std::vector<OldRecord> records = {a, unknown, failing, old(kRecorderTag, "z")};
    TestRoot root;
    root.Subscribe(tvx::kMsgAll, tvx::fourcc("CONT"));
    EXPECT_EQ(load_bytes(root, world(old_body(records, true, true), "0200"), Via::Pipe), 1);
    EXPECT_EQ(root.GetStatus(), tvx::kStatusOk);
    EXPECT_EQ(tree_shape(&root), "root(a[a1](a2(a21)),f,z)");
    EXPECT_EQ(log_lines(1000), (std::vector<std::string>{
                                   "a<-1000/0 from a", "a1<-1000/0 from a1", "root<-1000/0 from a1",
                                   "a2<-1000/0 from a2", "a21<-1000/0 from a21", "root<-1000/0 from a21",
                                   "root<-1000/0 from a2", "root<-1000/0 from a",
                                   // The failed record's own handler hears nothing; subscribers do.
                                   "root<-1000/0 from f", "z<-1000/0 from z", "root<-1000/0 from z"}));
    EXPECT_EQ(log_lines(1009), (std::vector<std::string>{"a1<-1009/0 from a1", "a<-1009/0 from a",
                                                          "a2<-1009/0 from a2", "a21<-1009/0 from a21",
                                                          "z<-1009/0 from z"}));
    EXPECT_EQ(log_lines(1008), (std::vector<std::string>{"a1<-1008/0 from a1", "a21<-1008/0 from a21",
                                                          "a2<-1008/0 from a2", "a<-1008/0 from a",
                                                          "z<-1008/0 from z", "root<-1008/0 from root"}));
}

TEST_F(LoaderTest, InOldFilesARecordStoppingAtItsOwnEndTagLeavesTheListGoing) {
    for (bool lists : {false, true}) {
        SCOPED_TRACE(lists ? "0200" : "0100");
        ByteWriter payload(lists ? "0200" : "0100");
        payload.str("cam").tag("ITEM").block(text("xyz")).tag("END ").raw(text("tail"));
        OldRecord cam;
        cam.tag = kEndPeekerTag;
        cam.payload = payload.bytes();
        cam.children = {old(kRecorderTag, "under")};
        TestRoot root;
        EXPECT_EQ(load_bytes(root, world(old_body({cam, old(kRecorderTag, "next")}, lists, false), lists ? "0200" : "0100"),
                             Via::Pipe),
                  1);
        EXPECT_EQ(tree_shape(&root), lists ? "root(cam(under),next)" : "root(cam,next)");
        EXPECT_EQ(dynamic_cast<EndPeekerContainer*>(root.GetChild())->items, 1);
    }
}

TEST_F(LoaderTest, OldListsNestedDeeperThanTheTreeAllowsAreSkippedWithoutExhaustingTheStack) {
    const int depth = tvx::limits::kMaxTreeDepth + 100;
    // "0200": each record's child block holds the next one.
    OldRecord chain = old(kRecorderTag, "deepest");
    for (int i = 0; i < depth - 1; ++i) chain = old(kRecorderTag, "d", {chain});
    // "0100": each nester's payload holds the next one.
    Bytes nested;
    for (int i = 0; i < depth; ++i) {
        ByteWriter w("0100");
        w.str("n");
        OldRecord inner;
        inner.tag = kNesterTag;
        inner.payload = nested;
        if (i > 0) w.raw(old_list({inner}, false, false));
        nested = w.take();
    }
    OldRecord top_nester;
    top_nester.tag = kNesterTag;
    top_nester.payload = nested;
    for (bool lists : {true, false}) {
        SCOPED_TRACE(lists ? "0200" : "0100");
        const std::vector<OldRecord> records = {lists ? chain : top_nester, old(kRecorderTag, "after")};
        TestRoot root;
        EXPECT_EQ(load_bytes(root, world(old_body(records, lists, true), lists ? "0200" : "0100"), Via::Pipe), 1);
        EXPECT_EQ(root.GetStatus(), tvx::kStatusOk);
        int levels = 0;
        for (const CTvx_Container* c = root.GetChild(); c; c = c->GetChild()) ++levels;
        EXPECT_EQ(levels, tvx::limits::kMaxTreeDepth);
        ASSERT_NE(root.GetChild()->GetNext(), nullptr);
        EXPECT_EQ(label_of(root.GetChild()->GetNext()), "after");
    }
}

TEST_F(LoaderTest, VersionsBelowThreeHundredAsLittleEndianAreOldOthersAreGenerationThree) {
    // "0210" and "0110" weigh their last digit most, so they are later than "0300".
    RecordList list;
    list.add(rec(kRecorderTag, 0, named("new")));
    const Bytes old_layout = old_body({old(kRecorderTag, "old")}, false, true);
    for (const char* v : {"0210", "0110", "0301", "0000"}) {
        SCOPED_TRACE(v);
        const bool generation_three = std::string(v) != "0000";
        TestRoot root;
        const int32_t answer = load_bytes(root, world(generation_three ? list.bytes() : old_layout, v), Via::Pipe);
        EXPECT_EQ(answer, generation_three ? 0 : 1);
        EXPECT_EQ(tree_shape(&root), generation_three ? "root(@1)" : "root(old)");
    }
}

TEST_F(LoaderTest, ListsCanBeReadFromAnyHunkIntoAnyContainer) {
    MemoryReader reader(old_list({old(kRecorderTag, "x"), old(kRecorderTag, "y")}, false, true));
    TestContainer owner("owner");
    EXPECT_TRUE(owner.LoadChildren(&reader.hunk));
    EXPECT_FALSE(owner.LoadChild(&reader.hunk));  // at "END "
    MemoryReader more(old_list({old(kRecorderTag, "w")}, false, false));
    EXPECT_TRUE(owner.LoadAttachments(&more.hunk));
    EXPECT_EQ(tree_shape(&owner), "owner[w](x,y)");
    EXPECT_EQ(log_lines(1008), std::vector<std::string>{"owner<-1008/0 from owner"});
    EXPECT_EQ(log_lines(1009), std::vector<std::string>{"owner<-1009/0 from owner"});
}

// ---- file-index table ----

TEST_F(LoaderTest, EachLoadNumbersFromOneAgainAndForgetsTheEarlierTable) {
    RecordList list;
    list.add(rec(kRecorderTag, 0, named("a")));
    list.add(rec(kRecorderTag, 1, named("b")));
    TestRoot root;
    load_bytes(root, world(list.bytes(), "0300"), Via::Pipe);
    CTvx_Container* first_a = root.GetContainerByFileIndex(1);
    RecordList second;
    second.add(rec(kRecorderTag, 0, named("c")));
    EXPECT_EQ(load_bytes(root, world(second.bytes(), "0300"), Via::Pipe), tvx::kStatusOk);
    CTvx_Container* second_c = root.GetContainerByFileIndex(1);
    EXPECT_NE(second_c, first_a);
    EXPECT_EQ(root.GetContainerByFileIndex(2), nullptr);
    EXPECT_EQ(root.GetNumberOfChildren(), 2);
    // The first load's containers are out of the table; deleting them touches nothing there.
    first_a->Disconnect();
    delete first_a;
    EXPECT_EQ(root.GetContainerByFileIndex(1), second_c);
}

TEST_F(LoaderTest, DeletingARegisteredContainerClearsItsSlotAndItsSubtreesSlots) {
    RecordList list;
    list.add(rec(kRecorderTag, 0, named("a")));
    list.add(rec(kRecorderTag, 1, named("b")));
    list.add(rec(kRecorderTag, 2, named("c"), true));
    list.add(rec(kRecorderTag, 0, named("d")));
    TestRoot root;
    load_bytes(root, world(list.bytes(), "0300"), Via::Pipe);
    CTvx_Container* a = root.GetContainerByFileIndex(1);
    a->Disconnect();
    delete a;
    for (int32_t i : {1, 2, 3}) EXPECT_EQ(root.GetContainerByFileIndex(i), nullptr) << i;
    EXPECT_NE(root.GetContainerByFileIndex(4), nullptr);
}

TEST_F(LoaderTest, ATreeRootCanGoBeforeOrAfterTheContainersItsTableHolds) {
    auto loose = std::make_unique<TestContainer>("loose");
    {
        TestRoot root;
        root.RegisterFileIndex(3, loose.get());
        root.RegisterFileIndex(5, loose.get());
        auto* member = new TestContainer("member");
        root.AddChild(member);
        root.RegisterFileIndex(1, member);
    }
    loose.reset();  // its root is gone; it must not look for the table
    TestRoot root;
    auto* twice = new TestContainer("twice");
    root.AddChild(twice);
    root.RegisterFileIndex(2, twice);
    root.RegisterFileIndex(6, twice);
    root.UnRegisterFileIndex(2);
    EXPECT_EQ(root.GetContainerByFileIndex(6), twice);
    twice->Disconnect();
    delete twice;
    EXPECT_EQ(root.GetContainerByFileIndex(6), nullptr);
}

TEST_F(LoaderTest, AContainerIsHeldByOneRootsTableAtATime) {
    TestRoot first, second;
    TestContainer c("c");
    first.RegisterFileIndex(4, &c);
    second.RegisterFileIndex(2, &c);
    EXPECT_EQ(first.GetContainerByFileIndex(4), nullptr);
    EXPECT_EQ(second.GetContainerByFileIndex(2), &c);
    // A slot that another container takes over no longer speaks for the first one.
    TestContainer d("d");
    second.RegisterFileIndex(2, &d);
    second.RegisterFileIndex(7, &c);
    EXPECT_EQ(second.GetContainerByFileIndex(2), &d);
    EXPECT_EQ(second.GetContainerByFileIndex(7), &c);
}

TEST_F(LoaderTest, RegistrationIgnoresIndicesThatWouldOverflowTheTable) {
    TestRoot root;
    TestContainer c("c");
    for (int32_t i : {-1, INT32_MIN, tvx::limits::kMaxFileIndex + 1, INT32_MAX}) {
        root.RegisterFileIndex(i, &c);
        EXPECT_EQ(root.GetContainerByFileIndex(i), nullptr) << i;
    }
    root.RegisterFileIndex(tvx::limits::kMaxFileIndex, &c);
    EXPECT_EQ(root.GetContainerByFileIndex(tvx::limits::kMaxFileIndex), &c);
    root.UnRegisterFileIndex(tvx::limits::kMaxFileIndex);
}

// ---- progress ----

TEST_F(LoaderTest, ProgressIsTheShareOfTheFileConsumedClampedBelowOne) {
    // A first record smaller than any read-ahead: when it is announced, the byte source has
    // delivered the header (8), the preamble (12), its tag, size, parent index and flags (13).
    RecordList list;
    list.add(rec(kRecorderTag, 0, named("a")));
    list.add(rec(kRecorderTag, 0, named("b", 2000)));
    struct Case {
        std::optional<int32_t> total;
        float first;  // at the first record's 1006
        float after;
    };
    const Bytes body = list.bytes();
    const Case cases[] = {
        {100, 33.0f / 100.0f, 0.0f},
        {10, 0.99f, 0.0f},  // a total smaller than the file: clamped
        {0, 0.0f, 1.0f},    // no total: 0 while loading, 1 once done
        {-5, 0.0f, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.total.value_or(-99));
        TestRoot root;
        std::vector<float> seen;
        std::vector<bool> loading;
        root.Subscribe(tvx::kMsgAttached, tvx::fourcc("CONT"));
        root.react_to = tvx::kMsgAttached;
        root.on_message = [&](const MessageRecord&) {
            seen.push_back(root.GetLoadProgress());
            loading.push_back(root.GetIsLoading());
        };
        load_bytes(root, world(body, "0300", k.total), Via::Pipe);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_FLOAT_EQ(seen[0], k.first);
        EXPECT_EQ(loading, (std::vector<bool>{true, true}));
        EXPECT_FALSE(root.GetIsLoading());
        EXPECT_EQ(root.GetLoadProgress(), k.after);
    }
    // With the true total, the announcement of a record that is larger than the first one
    // comes part way through the file.
    RecordList large;
    large.add(rec(kRecorderTag, 0, named("a")));
    large.add(rec(kRecorderTag, 0, named("b", 20000)));
    TestRoot root;
    float second = -1;
    root.Subscribe(tvx::kMsgAttached, tvx::fourcc("CONT"));
    root.react_to = tvx::kMsgAttached;
    root.on_message = [&](const MessageRecord& r) {
        if (label_of(r.sender) == "@2") second = root.GetLoadProgress();
    };
    load_bytes(root, world(large.bytes(), "0300"), Via::Path);
    EXPECT_GT(second, 0.0f);
    EXPECT_LT(second, 0.5f);
}

}  // namespace
