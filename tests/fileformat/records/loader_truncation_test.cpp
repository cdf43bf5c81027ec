// A small world of each record generation cut at every byte offset: the load ends without crash,
// hang or leak, keeps every record that lies wholly before the cut, and reports a read error
// exactly when the cut falls inside the header or inside a record.
#include "fileformat/records/ContainerBase.h"
#include "support/fileformat/LoaderContainers.h"
#include "support/fileformat/RecordWriter.h"
#include "support/fileformat/WorldFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace tvxtest;

namespace {

constexpr size_t kClear = 8;      // magic and version
constexpr size_t kPreamble = 12;  // seed, spare word, total length

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes named(std::string_view name, size_t extra) {
    Bytes b = text(name);
    b.push_back(0);
    for (size_t i = 0; i < extra; ++i) b.push_back(uint8_t(i % 9 < 4 ? 0x20 : i * 5));
    return b;
}

OldRecord orec(uint32_t t, Bytes payload) {
    OldRecord r;
    r.tag = t;
    r.payload = std::move(payload);
    return r;
}

// Every container below `root` by its label.
std::map<std::string, const LoaderTestContainer*> by_label(const CTvx_Container* root) {
    std::map<std::string, const LoaderTestContainer*> out;
    std::vector<const CTvx_Container*> todo{root};
    while (!todo.empty()) {
        const CTvx_Container* c = todo.back();
        todo.pop_back();
        if (auto* t = dynamic_cast<const LoaderTestContainer*>(c)) out[t->label] = t;
        for (const CTvx_Container* m = c->GetChild(); m; m = m->GetNext()) todo.push_back(m);
        for (const CTvx_Container* m = c->GetAttached(); m; m = m->GetNext()) todo.push_back(m);
    }
    return out;
}

// The status of a cut that falls before the body: what came is the start of a world file whose
// preamble names a longer file, so every cut up to the end of the preamble is a file cut short.
std::optional<int32_t> header_status(size_t cut) {
    if (cut <= kClear + kPreamble) return tvx::kStatusReadError;
    return std::nullopt;
}

class Truncation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(loader_containers_registered()); }
    void TearDown() override { clear_message_log(); }
};

// ---- generation "0300" ----

struct Expected {
    std::string label;
    Bytes payload;
    ByteRange range;  // in the body
};

TEST_F(Truncation, GenerationThreeKeepsWholeRecordsAndFlagsACutRecord) {
    PlanClasses classes{is_test_tag, [](uint32_t t) { return t == kDecliningTag; }};
    RecordList list;
    auto add = [&](uint32_t t, int32_t parent, Bytes payload, bool attach, int compression) {
        Record r;
        r.tag = t;
        r.parent = parent;
        r.payload = std::move(payload);
        r.attach = attach;
        r.compression = compression;
        return list.add(r);
    };
    std::vector<size_t> recorders;
    recorders.push_back(add(kRecorderTag, 0, named("a", 10), false, 0));
    recorders.push_back(add(kRecorderTag, 1, named("b", 80), true, 1));
    add(tag("ZZZZ"), 0, named("z", 30), false, 2);
    recorders.push_back(add(kRecorderTag, 1, named("c", 40), false, 3));
    ByteWriter cam;
    cam.str("cam").tag("ITEM").block(text("xyz")).tag("END ");
    const size_t cam_record = add(kEndPeekerTag, 0, cam.bytes(), false, 0);
    recorders.push_back(add(kRecorderTag, 2, named("d", 70), false, 2));
    list.end();
    const IndexPlan plan = plan_indices(list, classes);
    const size_t end_tag = list.range(list.count() - 1).end;
    const Bytes file = world_file(list.bytes());

    std::map<int32_t, int> statuses;
    for (size_t cut = 0; cut <= file.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes part(file.begin(), file.begin() + ptrdiff_t(cut));
        for (Via via : {Via::Pipe, Via::Path}) {
            if (via == Via::Path && cut % 7 != 0) continue;
            TestRoot root;
            load_bytes(root, part, via);
            EXPECT_FALSE(root.GetIsLoading());
            const size_t body = cut > kClear + kPreamble ? cut - kClear - kPreamble : 0;
            if (auto status = header_status(cut)) {
                EXPECT_EQ(root.GetStatus(), *status);
                EXPECT_EQ(root.GetChild(), nullptr);
                continue;
            }
            // At a record boundary (or after the "END "): a complete file as far as it goes.
            bool boundary = body >= end_tag + 4 || body == end_tag;
            for (size_t k = 0; k < list.count(); ++k) boundary = boundary || body == list.range(k).begin;
            EXPECT_EQ(root.GetStatus(), boundary ? tvx::kStatusOk : tvx::kStatusReadError);
            if (via == Via::Pipe) ++statuses[root.GetStatus()];
            for (size_t k : recorders) {
                if (list.range(k).end > body) continue;
                auto* r = dynamic_cast<RecorderContainer*>(root.GetContainerByFileIndex(plan.record[k]));
                ASSERT_NE(r, nullptr) << k;
                EXPECT_EQ(r->bytes, list.record(k).payload) << k;
            }
            if (list.range(cam_record).end <= body) {
                auto* c = dynamic_cast<EndPeekerContainer*>(root.GetContainerByFileIndex(plan.record[cam_record]));
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(c->items, 1);
            }
            // Nothing beyond the record the cut fell in.
            for (size_t k = 0; k < list.count(); ++k)
                if (list.range(k).begin >= body) {
                    EXPECT_EQ(root.GetContainerByFileIndex(plan.record[k]), nullptr);
                }
        }
    }
    // Complete as far as it goes: the starts of the five later records, just before the "END "
    // and the whole file. Every other cut in the body is a read error.
    EXPECT_EQ(statuses[tvx::kStatusOk], 5 + 1 + 1);
    EXPECT_EQ(statuses[tvx::kStatusReadError], int(file.size() - kClear - kPreamble) - statuses[tvx::kStatusOk]);
}

TEST_F(Truncation, InterleavedStreamsCutAnywhereKeepWhatCameWhole) {
    PlanClasses classes{is_test_tag, [](uint32_t t) { return t == kDecliningTag; }};
    MultiStreamPayload m(2);
    const Bytes p0 = named("s0", 40), p1 = named("s1", 25);
    EmbeddedRecord e0, e1;
    e0.tag = kStreamingTag;
    e0.payload = p0;
    e1.tag = kDecliningTag;
    e1.parent = 1;
    e1.payload = p1;
    m.stream(0, e0).stream(1, e1).interleave(7);
    RecordList list;
    Record first;
    first.tag = kRecorderTag;
    first.payload = named("first", 5);
    list.add(first);
    const size_t k = list.add_multistream(m);
    Record last = first;
    last.payload = named("last", 5);
    const size_t after = list.add(last);
    list.end();
    const IndexPlan plan = plan_indices(list, classes);
    const Bytes file = world_file(list.bytes());
    const size_t end_tag = list.range(after).end;

    for (size_t cut = 0; cut <= file.size(); ++cut) {
        SCOPED_TRACE(cut);
        TestRoot root;
        load_bytes(root, Bytes(file.begin(), file.begin() + ptrdiff_t(cut)), Via::Pipe);
        if (header_status(cut)) continue;
        const size_t body = cut > kClear + kPreamble ? cut - kClear - kPreamble : 0;
        bool boundary = body == end_tag || body >= end_tag + 4;
        for (size_t r = 0; r < list.count(); ++r) boundary = boundary || body == list.range(r).begin;
        EXPECT_EQ(root.GetStatus(), boundary ? tvx::kStatusOk : tvx::kStatusReadError);
        if (list.range(k).end <= body) {
            auto* s0 = dynamic_cast<StreamingContainer*>(root.GetContainerByFileIndex(plan.of(k, 0)));
            auto* s1 = dynamic_cast<DecliningContainer*>(root.GetContainerByFileIndex(plan.of(k, 1)));
            ASSERT_TRUE(s0 && s1);
            EXPECT_EQ(s0->streamed, p0);
            EXPECT_EQ(s1->bytes, p1);
        }
        if (list.range(after).end <= body) {
            EXPECT_NE(root.GetContainerByFileIndex(plan.record[after]), nullptr);
        }
        // The carrier never outlives its load.
        for (const CTvx_Container* c = root.GetChild(); c; c = c->GetNext()) EXPECT_NE(c->GetID(), tag("MSTR"));
    }
}

// ---- old generations ----

// Decoded bytes of a literal-only LZ stream that the first `bytes` compressed bytes fully carry:
// items of up to 8 literals, each a 4-bit header and 8 bits per literal, so decoded byte j ends
// at bit 68 * (j / 8) + 4 + 8 * (j % 8 + 1).
size_t literal_lz_available(size_t bytes, size_t decoded_total) {
    size_t n = 0;
    while (n < decoded_total && 68 * (n / 8) + 4 + 8 * (n % 8 + 1) <= 8 * bytes) ++n;
    return n;
}

struct OldCase {
    const char* version;
    bool lists;
};

TEST_F(Truncation, OldGenerationsKeepWholeRecordsAndFlagsACutBody) {
    for (const OldCase& g : {OldCase{"0100", false}, OldCase{"0200", true}}) {
        SCOPED_TRACE(g.version);
        ByteWriter nest(g.version);
        nest.str("nest");
        std::vector<ByteRange> nested_ranges;
        OldRecord in1 = orec(kRecorderTag, named("in1", 12)), in2 = orec(kRecorderTag, named("in2", 3));
        nest.raw(old_list({in1, in2}, g.lists, true));
        OldRecord nester = orec(kNesterTag, nest.bytes());
        OldRecord a = orec(kRecorderTag, named("a", 20));
        OldRecord a1 = orec(kRecorderTag, named("a1", 9)), a2 = orec(kRecorderTag, named("a2", 30));
        a.attachments = {a1};
        a.children = {a2};
        a.end_children = true;
        OldRecord unknown = orec(tag("ZZZZ"), named("hidden", 15));
        unknown.children = {orec(kRecorderTag, named("hiddenchild", 4))};
        OldRecord failing = orec(kFailingTag, named("f", 6));
        failing.attachments = {orec(kRecorderTag, named("fa", 4))};
        ByteWriter cam(g.version);
        cam.str("cam").tag("ITEM").block(text("q")).tag("END ");
        OldRecord camera = orec(kEndPeekerTag, cam.bytes());
        OldRecord omega = orec(kRecorderTag, named("omega", 50));
        const std::vector<OldRecord> records = {a, unknown, nester, failing, camera, omega};

        std::vector<ByteRange> ranges;
        const Bytes list = old_list(records, g.lists, true, &ranges);
        WorldFileOptions options;
        options.version = g.version;
        const Bytes file = world_file(lz_encode(list, LzMode::Literal), options);
        // Records in file order, by the label their payload gives them; records inside skipped
        // ones (unknown kinds, failed loads) are never loaded.
        std::vector<std::pair<std::string, Bytes>> expected;
        std::vector<ByteRange> expected_ranges;
        auto expect = [&](const OldRecord& r, size_t at) {
            expected.push_back({std::string(reinterpret_cast<const char*>(r.payload.data())), r.payload});
            expected_ranges.push_back(ranges[at]);
        };
        // File order: a, a1, a2 (in "0200" only), hidden..., nest, f, fa..., cam, omega.
        size_t at = 0;
        expect(a, at++);
        if (g.lists) {
            expect(a1, at++);
            expect(a2, at++);
        }
        at += g.lists ? 2 : 1;  // the unknown record (and its child)
        const size_t nest_at = at++;
        at += g.lists ? 2 : 1;  // the failing record (and its attachment)
        const size_t cam_at = at++;
        expect(omega, at++);
        ASSERT_EQ(at, ranges.size());

        for (size_t cut = 0; cut <= file.size(); ++cut) {
            SCOPED_TRACE(cut);
            TestRoot root;
            load_bytes(root, Bytes(file.begin(), file.begin() + ptrdiff_t(cut)), cut % 11 ? Via::Pipe : Via::Path);
            EXPECT_FALSE(root.GetIsLoading());
            if (auto status = header_status(cut)) {
                EXPECT_EQ(root.GetStatus(), *status);
                continue;
            }
            const size_t compressed = cut > kClear + kPreamble ? cut - kClear - kPreamble : 0;
            const size_t decoded = literal_lz_available(compressed, list.size());
            // The whole list up to its "END " must come through; the LZ end item is never read.
            EXPECT_EQ(root.GetStatus(), decoded == list.size() ? tvx::kStatusOk : tvx::kStatusReadError);
            const auto present = by_label(&root);
            for (size_t i = 0; i < expected.size(); ++i) {
                if (expected_ranges[i].end > decoded) continue;
                auto it = present.find(expected[i].first);
                ASSERT_NE(it, present.end()) << expected[i].first;
                EXPECT_EQ(it->second->bytes, expected[i].second);
            }
            if (ranges[nest_at].end <= decoded) {
                ASSERT_TRUE(present.count("nest"));
                EXPECT_EQ(tree_shape(present.at("nest")), "nest(in1,in2)");
            }
            if (ranges[cam_at].end <= decoded) {
                ASSERT_TRUE(present.count("cam"));
            }
            EXPECT_FALSE(present.count("hidden") || present.count("hiddenchild") || present.count("fa"));
        }
    }
}

}  // namespace
