// Test-only writer of record layers and the file-index planner.
#include "support/fileformat/RecordWriter.h"

#include <algorithm>
#include <cassert>

namespace tvxtest {

namespace {

// Builds record bodies as bytes and, separately, works out which file index each record would get.
// Record and EmbeddedRecord serialise themselves, MultiStreamPayload cuts embedded records into
// packets, and RecordList appends whole records while keeping their order and byte ranges.
// plan_indices then walks the RecordList's items rather than its bytes, replays numbering and
// linking, and goes into the uncompressed payload of each linked "MSTR" record. The old-generation
// half stands apart: a recursive writer emits nested lists, which old_body compresses as one
// stream.
constexpr uint32_t kEnd = tag("END ");
constexpr uint32_t kMultiStream = tag("MSTR");

uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

// ---- records ----

Bytes Record::bytes() const {
    const Bytes body = stored ? *stored : compress(payload, compression);
    ByteWriter w;
    w.tag(tag);
    // The 5 counts the parent index (4 bytes) and the flags byte that follow the size word, so 10
    // stored bytes give 15. It uses the stored length, not the payload's length before
    // compression.
    w.i32(size.value_or(int32_t(5 + body.size())));
    w.i32(parent);
    // An attachment with compression 2 gives 0x82. The mask keeps a larger compression number from
    // spilling into the attachment bit.
    w.u8(flags.value_or(uint8_t((attach ? 0x80 : 0) | (compression & 0x7F))));
    w.raw(body);
    return w.take();
}

Bytes EmbeddedRecord::bytes() const {
    ByteWriter w;
    w.tag(tag);
    w.i32(size.value_or(int32_t(5 + payload.size())));
    w.i32(parent);
    w.u8(flags.value_or(uint8_t(attach ? 0x80 : 0)));
    w.raw(payload);
    return w.take();
}

// ---- interleaved payloads ----

MultiStreamPayload::MultiStreamPayload(int32_t stream_count) { w_.i32(stream_count); }

MultiStreamPayload& MultiStreamPayload::stream(int32_t s, const EmbeddedRecord& record) {
    // Nothing counts as sent yet, so setting the same stream again restarts it from its first
    // byte.
    streams_[s] = {record.bytes(), 0};
    return *this;
}

MultiStreamPayload& MultiStreamPayload::packet(int32_t s, size_t n) {
    auto& [data, sent] = streams_.at(s);
    // With 20 bytes, 15 of them sent, and n = 10, the packet carries 5. Once everything is sent it
    // has length 0, which plan_multistream reads as an end packet.
    n = std::min(n, data.size() - sent);
    w_.i32(s).i32(int32_t(n));
    w_.raw(std::span<const uint8_t>(data).subspan(sent, n));
    sent += n;
    return *this;
}

MultiStreamPayload& MultiStreamPayload::rest(int32_t s) {
    auto& [data, sent] = streams_.at(s);
    return packet(s, data.size() - sent);
}

MultiStreamPayload& MultiStreamPayload::end(int32_t s, int32_t length) {
    assert(length <= 0);
    w_.i32(s).i32(length);
    return *this;
}

MultiStreamPayload& MultiStreamPayload::interleave(size_t piece) {
    assert(piece > 0);
    // Each round gives every unfinished stream one packet: 5 and 2 bytes in pieces of 2 go out as
    // 2 and 2, then 2, then 1. A round that sends nothing ends the loop, which is why piece must
    // be above 0.
    for (bool any = true; any;) {
        any = false;
        for (auto& [s, entry] : streams_) {
            if (entry.second >= entry.first.size()) continue;
            packet(s, piece);
            any = true;
        }
    }
    for (auto& entry : streams_) end(entry.first);
    return *this;
}

MultiStreamPayload& MultiStreamPayload::raw_packet(int32_t s, int32_t length, std::span<const uint8_t> data) {
    w_.i32(s).i32(length).raw(data);
    return *this;
}

MultiStreamPayload& MultiStreamPayload::raw(std::span<const uint8_t> data) {
    w_.raw(data);
    return *this;
}

// ---- "0300" bodies ----

size_t RecordList::add(const Record& record) {
    const size_t begin = w_.size();
    w_.raw(record.bytes());
    records_.push_back(record);
    ranges_.push_back({begin, w_.size()});
    // Holds the record number, because an "END " also takes a place in items_ and positions there
    // can run ahead of record numbers.
    items_.push_back(records_.size() - 1);
    return records_.size() - 1;
}

size_t RecordList::add_multistream(const MultiStreamPayload& payload, int32_t parent, int compression) {
    Record r;
    r.tag = kMultiStream;
    r.parent = parent;
    r.compression = compression;
    r.payload = payload.bytes();
    return add(r);
}

RecordList& RecordList::end() {
    w_.tag("END ");
    items_.push_back(std::nullopt);
    return *this;
}

RecordList& RecordList::raw(std::span<const uint8_t> data) {
    // These bytes get no entry in items_, so the planner does not see them.
    w_.raw(data);
    return *this;
}

// ---- the planner ----

int32_t IndexPlan::of(size_t k, int32_t s) const {
    auto it = embedded.find({k, s});
    return it == embedded.end() ? -1 : it->second;
}

namespace {

// The containers the loader keeps by index while it loads, with their parents, so that a
// deleted "MSTR" can take everything linked below it.
class LinkModel {
public:
    bool alive(int32_t index) const { return parents_.count(index) != 0; }
    void link(int32_t index, int32_t parent) { parents_[index] = parent; }
    // Removes `index` and every container whose chain of parents reaches it.
    void remove_subtree(int32_t index) {
        std::set<int32_t> gone{index};
        // Repeats until a pass adds nothing, so indirect descendants are found too: with 3 under
        // 2, 4 under 3 and 5 under 0, removing 2 erases 2, 3 and 4 and keeps 5.
        for (bool grew = true; grew;) {
            grew = false;
            for (auto& [i, p] : parents_)
                if (!gone.count(i) && gone.count(p)) grew = gone.insert(i).second || grew;
        }
        for (int32_t i : gone) parents_.erase(i);
    }
    std::set<int32_t> indices() const {
        std::set<int32_t> out;
        for (auto& entry : parents_) out.insert(entry.first);
        return out;
    }

private:
    std::map<int32_t, int32_t> parents_;  // index -> parent index (the root is 0, always there)
};

// State of one stream across its packets. Once created is set the stream takes no further index on
// arrival; linked also needs an accepted parent, and only a linked stream can have streaming
// turned off.
struct StreamModel {
    Bytes data;
    bool created = false;
    bool linked = false;
    bool streaming = true;
    bool finished = false;
    uint32_t tag = 0;
};

bool is_known(const PlanClasses& classes, uint32_t t) {
    return t == kMultiStream || (classes.known && classes.known(t));
}

void plan_multistream(const Bytes& payload, size_t k, const PlanClasses& classes, LinkModel& links,
                      IndexPlan& plan) {
    size_t at = 0;
    auto left = [&] { return payload.size() - at; };
    if (left() < 4) return;
    const int32_t count = int32_t(le32(payload, at));
    at += 4;
    if (count <= 0) return;
    std::map<int32_t, StreamModel> streams;
    while (left() >= 8) {
        const int32_t s = int32_t(le32(payload, at));
        const int32_t length = int32_t(le32(payload, at + 4));
        at += 8;
        // A bad stream number ends the packets but not the function: the extra indices for
        // declined streams are still counted below.
        if (s < 0 || s >= count) break;
        if (length <= 0) {
            auto it = streams.find(s);
            if (it != streams.end() && it->second.linked && it->second.streaming) it->second.finished = true;
            continue;
        }
        StreamModel& st = streams[s];
        // A packet that promises 100 bytes with 30 left still delivers those 30, which may
        // complete a header; the loop stops only after they are handled.
        const size_t n = std::min<size_t>(size_t(length), left());
        st.data.insert(st.data.end(), payload.begin() + ptrdiff_t(at), payload.begin() + ptrdiff_t(at + n));
        at += n;
        // Byte 13 completes tag, size, parent and flags. The index is taken before the tag is
        // looked up, so an unknown tag uses one on each further packet: packets of 10, 10 and 10
        // bytes take none, one and one.
        if (!st.created && st.data.size() > 12 && le32(st.data, 0) != kEnd) {
            const int32_t index = plan.next++;
            st.tag = le32(st.data, 0);
            if (is_known(classes, st.tag)) {
                st.created = true;
                plan.embedded[{k, s}] = index;
                const int32_t parent = int32_t(le32(st.data, 8));
                // The parent may be an object from another stream of this payload, since links is
                // updated as streams are created. A nested "MSTR" keeps its index but is not
                // linked.
                if (parent < index && links.alive(parent) && st.tag != kMultiStream) {
                    st.linked = true;
                    links.link(index, parent);
                }
            }
        }
        // An object that reads everything it is offered has unread bytes exactly when some came.
        if (st.linked && st.streaming && st.data.size() > 13 && n > 0)
            st.streaming = !(classes.declines && classes.declines(st.tag));
        if (n < size_t(length)) break;
    }
    // Runs after all packets, so these extra indices move only the records that follow this
    // payload, not its own streams.
    for (auto& [s, st] : streams)
        if (!st.streaming) ++plan.next;
}

}  // namespace

// Index 0 is the root, so the first record gets 1. If that is an "MSTR" with one stream of a known
// class, the stream's object gets 2 and the next record 3, or 4 when the linked object declined
// streaming.
IndexPlan plan_indices(const RecordList& list, const PlanClasses& classes) {
    IndexPlan plan;
    LinkModel links;
    links.link(0, -1);
    for (const std::optional<size_t>& item : list.items()) {
        if (!item) break;  // "END "
        const Record& r = list.record(*item);
        const int32_t index = plan.next++;
        // Noted before the checks below, so unknown and unlinked records still use up an index and
        // plan.record stays in step with the record numbers.
        plan.record.push_back(index);
        if (!is_known(classes, r.tag)) continue;
        if (!(r.parent < index && links.alive(r.parent))) continue;
        links.link(index, r.parent);
        if (r.tag == kMultiStream) {
            plan_multistream(r.payload, *item, classes, links, plan);
            // Must follow the planning of the streams, whose objects may name this "MSTR" as
            // parent. Later records that name it or anything below it are then not linked, while
            // embedded objects linked elsewhere stay.
            links.remove_subtree(index);
        }
    }
    plan.linked = links.indices();
    return plan;
}

// ---- old generations ----

namespace {

void write_old_list(ByteWriter& w, const std::vector<OldRecord>& records, bool lists, bool end_tag,
                    std::vector<ByteRange>* ranges, size_t offset) {
    for (const OldRecord& r : records) {
        const size_t begin = w.size();
        size_t slot = 0;
        if (ranges) {
            // The slot is reserved before the nested lists are written, so a record's range comes
            // ahead of theirs. It is kept as a number because the nested calls grow the vector and
            // may move its elements.
            slot = ranges->size();
            ranges->push_back({});
        }
        w.tag(r.tag);
        const size_t mark = w.begin_block();
        w.raw(r.payload);
        w.end_block(mark, r.payload_size);
        // Both blocks are written even when their lists are empty, attachments first. Without
        // lists, attachments and children are left out.
        if (lists) {
            const size_t a = w.begin_block();
            write_old_list(w, r.attachments, lists, r.end_attachments, ranges, offset);
            w.end_block(a);
            const size_t c = w.begin_block();
            write_old_list(w, r.children, lists, r.end_children, ranges, offset);
            w.end_block(c);
        }
        if (ranges) (*ranges)[slot] = {offset + begin, offset + w.size()};
    }
    if (end_tag) w.tag("END ");
}

}  // namespace

Bytes old_list(const std::vector<OldRecord>& records, bool lists, bool end_tag, std::vector<ByteRange>* ranges,
               size_t offset) {
    ByteWriter w;
    write_old_list(w, records, lists, end_tag, ranges, offset);
    return w.take();
}

Bytes old_body(const std::vector<OldRecord>& records, bool lists, bool end_tag, LzMode mode) {
    return lz_encode(old_list(records, lists, end_tag), mode);
}

}  // namespace tvxtest
