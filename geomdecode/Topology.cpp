// The connectivity decoder: reads the commands of every component and replays them on the active
// lists to rebuild the vertex graph, then derives triangles, copies and corner ids.
#include "geomdecode/Topology.h"

#include "geomdecode/HuffmanBlocks.h"
#include "geomdecode/Limits.h"

#include <algorithm>
#include <bit>
#include <new>

using tvx::geomdecode::bits_left;
using tvx::geomdecode::DecodeContext;
using tvx::geomdecode::GeomVector;

// Hubs keep their neighbours sorted, so that the search stays logarithmic.
int32_t TMeshGraphRecord::hub_slot_of(const vertexType& v, int32_t w) const {
    const auto first = neighbours.begin() + hubStarts[size_t(slot_of_record(v))];
    const auto last = first + v.degree;
    const int64_t key = int64_t(w) << 32;
    const auto at = std::lower_bound(first, last, key);
    if (at == last || (*at >> 32) != w) return -1;
    return int32_t(*at & 0xFFFFFFFF);
}

// ---- reading the stream ----

namespace {

// Field widths of the four field kinds.
enum FieldWidth { kRepeatWidth, kBranchWidth, kBindListWidth, kBindOffsetWidth };

// Ring slots (and so triangles, edges and their class and hint entries) a component of
// `records` vertex records may have.
uint32_t slot_budget(uint32_t records) { return records * tvx::geomdecode::kRingSlotsPerRecord; }

packedNodeType command_of(int32_t v) {
    packedNodeType c;
    if (v == 0) {
        c.kind = tvx::geomdecode::kCmdBranch;
    } else if (v == 1) {
        c.kind = tvx::geomdecode::kCmdBind;
    } else if (v < 0) {
        c.kind = tvx::geomdecode::kCmdSink;
        c.degree = -int64_t(v);
    } else {
        c.kind = tvx::geomdecode::kCmdAdd;
        c.degree = v / 2;  // (v - 1) / 2 for the odd values
        c.repeated = (v & 1) != 0;
    }
    return c;
}

bool read_classes(DecodeContext& ctx, BinaryStrReadRec& in, TopologyRecord& r) {
    GeomVector<uint8_t> first, second;
    const uint32_t limit = slot_budget(r.vertexCount);
    if (!rle_decode(ctx, in, limit, first) || !rle_decode(ctx, in, limit, second)) return false;
    r.classes.resize(first.size());
    size_t next = 0;
    for (size_t t = 0; t < first.size(); ++t) {
        if (first[t] == 0) {
            r.classes[t] = tvx::geomdecode::kClassAlone;
            continue;
        }
        if (next == second.size()) return ctx.fail_stream();
        r.classes[t] = second[next++] ? tvx::geomdecode::kClassOneEdge : tvx::geomdecode::kClassTwoEdges;
    }
    return true;
}

}  // namespace

bool decompressTopology(DecodeContext& ctx, BinaryChunk& chunk, uint32_t recordBudget,
                        GeomVector<TopologyRecord>& records) {
    BinaryStrReadRec in;
    openBinInFile(in, chunk, nullptr, nullptr, nullptr);
    const uint32_t n = readBits(in, 16);
    if (uint64_t(n) * 32 > bits_left(in)) return ctx.fail_stream();
    records.resize(n);
    uint64_t total = 0;
    for (TopologyRecord& r : records) {
        const uint32_t count = readBits(in, 32);
        total += count;
        r.vertexCount = count;  // the command count until the commands are read
    }
    int32_t widths[4];
    for (int32_t& w : widths) w = int32_t(readBits(in, 5));
    // Every command is a coded value of at least one bit.
    if (total > tvx::geomdecode::kMaxBlockEntries || total > bits_left(in)) return ctx.fail_stream();

    GeomVector<HuffmanDataType> values(total);
    if (!decompress_by_huffman(ctx, in, uint32_t(total), values.data())) return false;
    size_t next = 0;
    for (TopologyRecord& r : records) {
        r.commands.resize(r.vertexCount);
        for (packedNodeType& c : r.commands) c = command_of(values[next++].value);
    }
    values = GeomVector<HuffmanDataType>();

    // The fields, then the vertex records of each component, checked against the budget before
    // any record array exists.
    uint64_t allRecords = 0;
    for (TopologyRecord& r : records) {
        uint64_t vertices = 0;
        for (packedNodeType& c : r.commands) {
            switch (c.kind) {
            case tvx::geomdecode::kCmdAdd:
                if (c.repeated) c.repeat = readBits(in, widths[kRepeatWidth]);
                vertices += c.repeat;
                break;
            case tvx::geomdecode::kCmdSink: ++vertices; break;
            case tvx::geomdecode::kCmdBranch: c.offset = readBits(in, widths[kBranchWidth]); break;
            default:
                c.listIndex = readBits(in, widths[kBindListWidth]);
                c.bindOffset = readBits(in, widths[kBindOffsetWidth]);
                break;
            }
        }
        allRecords += vertices;
        if (vertices > recordBudget || allRecords > recordBudget) return ctx.fail_stream();
        r.vertexCount = uint32_t(vertices);
    }

    for (TopologyRecord& r : records)
        if (!read_classes(ctx, in, r)) return false;
    for (TopologyRecord& r : records)
        if (!rle_decode(ctx, in, slot_budget(r.vertexCount), r.hints)) return false;
    for (TopologyRecord& r : records) {
        const uint32_t g = readBits(in, 32);
        if (g == 0) continue;
        const int32_t width = int32_t(readBits(in, 5));
        // Each real vertex is a copy at most once: two values per record at most.
        if (width == 0 || uint64_t(g) * uint64_t(width) > bits_left(in) || g > 2ull * r.vertexCount)
            return ctx.fail_stream();
        r.copies.resize(g);
        for (int32_t& v : r.copies) v = int32_t(readBits(in, width));
    }
    return true;
}

// ---- replaying the commands ----

namespace {

// An entry of an active list: a vertex, its free ring slots and the cursors that fill them from
// the front (neighbours on the previous side) and the back (the next side).
struct ActiveEntry {
    int32_t vertex;
    int32_t free;
    int64_t front;
    int64_t back;
    int32_t prev;
    int32_t next;
};

// An active list: a cycle of entries with a first entry and a focus, a link in the chain of the
// component's lists, and how many of its entries have no free slot left (they are cut off next).
struct ActiveList {
    int32_t first = -1;
    int32_t focus = -1;
    int32_t count = 0;
    int32_t zeros = 0;
    int32_t prevList = -1;
    int32_t nextList = -1;
};

class TopologyDecoder {
public:
    TopologyDecoder(DecodeContext& ctx, const TopologyRecord& record, TMeshGraphRecord& graph)
        : ctx_(ctx), record_(record), g_(graph) {}

    bool run();

private:
    bool allocate_records();
    int32_t allocate_vertex(uint8_t kind);
    int32_t new_entry(int32_t vertex);
    int32_t new_list();
    // Sets slot k of the vertex's ring to `value`, and notes slot `back` of value's ring as the
    // one that should hold the vertex in turn: finish() takes the note as the far slot where that
    // slot does hold it, and searches only where it does not.
    void set_ring(int32_t vertex, int64_t k, int32_t value, int64_t back) {
        const vertexType& v = g_.records[size_t(vertex)];
        const uint32_t at = v.ring + TMeshGraphRecord::wrap(v, k);
        g_.ring[at] = value;
        g_.mates[at] = int32_t(TMeshGraphRecord::wrap(g_.records[size_t(value)], back));
    }
    // Fill the next free front / back slot of an entry with `value`, which holds the entry's
    // vertex at slot `back`.
    bool take_front(ActiveList& l, ActiveEntry& e, int32_t value, int64_t back);
    bool take_back(ActiveList& l, ActiveEntry& e, int32_t value, int64_t back);

    void link_before(ActiveList& l, int32_t at, int32_t e);
    bool insert_initial(int32_t vertex);
    bool add_vertex(int32_t vertex);
    bool branch(uint32_t offset);
    bool bind(uint32_t listIndex, uint32_t offset);
    // Joins the focus entry f to q at q's slot front + b and makes the entries that stand for
    // them on the far side of the new edge: A for f (no free slot there) and B for q (q's slots
    // past b). f then follows q. A and B are linked into the ring from f's former predecessor to
    // q's former successor; answers A.
    int32_t bridge(int32_t f, int32_t q, uint32_t b);
    // The entry whose free count covers offset b, walking at most once round from `start`; -1
    // when the walk does not stop on the list. `walked` counts the entries passed.
    int32_t offset_walk(int32_t start, int32_t count, uint32_t& b, int32_t& walked) const;
    bool cut_off(int32_t list);
    bool cut(ActiveList& l);
    void terminate(int32_t list);
    void move_focus(ActiveList& l, int64_t k);
    bool finish();

    DecodeContext& ctx_;
    const TopologyRecord& record_;
    TMeshGraphRecord& g_;
    GeomVector<ActiveEntry> entries_;
    GeomVector<ActiveList> lists_;
    int32_t chainFirst_ = -1;
    int32_t current_ = -1;
    int32_t recFront_ = 0;
    int32_t recBack_ = -1;
    int32_t realCreated_ = 0;
};

bool TopologyDecoder::allocate_records() {
    // Degrees first, so that the rings are one pool sized from what the commands need.
    const uint32_t n = record_.vertexCount;
    g_.records.resize(n);
    int32_t front = 0;
    int32_t back = int32_t(n) - 1;
    uint64_t slots = 0;
    for (const packedNodeType& c : record_.commands) {
        if (c.kind != tvx::geomdecode::kCmdAdd && c.kind != tvx::geomdecode::kCmdSink) continue;
        const uint32_t times = c.kind == tvx::geomdecode::kCmdAdd ? c.repeat : 1;
        // A ring holds distinct vertices.
        if (times && c.degree > int64_t(n)) return ctx_.fail_stream();
        slots += uint64_t(times) * uint64_t(c.degree);
        if (slots > uint64_t(tvx::geomdecode::kRingSlotsPerRecord) * n) return ctx_.fail_stream();
        for (uint32_t k = 0; k < times; ++k) {
            const int32_t slot = c.kind == tvx::geomdecode::kCmdAdd ? front++ : back--;
            vertexType& v = g_.records[size_t(slot)];
            v.degree = int32_t(c.degree);
            v.kind = c.kind == tvx::geomdecode::kCmdAdd ? tvx::geomdecode::kVertexInterior : tvx::geomdecode::kVertexDummy;
        }
    }
    uint32_t offset = 0;
    for (vertexType& v : g_.records) {
        v.ring = offset;
        offset += uint32_t(v.degree);
    }
    g_.ring.assign(offset, -1);
    g_.mates.assign(offset, -1);
    g_.realCount = front;
    recBack_ = int32_t(n) - 1;
    entries_.reserve(n + 8);
    return true;
}

int32_t TopologyDecoder::allocate_vertex(uint8_t kind) {
    // The record array was laid out from the same commands, so a slot is always there.
    vertexType& v = g_.records[size_t(kind == tvx::geomdecode::kVertexDummy ? recBack_-- : recFront_++)];
    v.positionIndex = kind == tvx::geomdecode::kVertexDummy ? -1 : realCreated_++;
    return g_.slot_of_record(v);
}

int32_t TopologyDecoder::new_entry(int32_t vertex) {
    const int32_t d = g_.records[size_t(vertex)].degree;
    entries_.push_back(ActiveEntry{vertex, d, 0, d - 1, -1, -1});
    return int32_t(entries_.size() - 1);
}

int32_t TopologyDecoder::new_list() {
    lists_.push_back(ActiveList{});
    return int32_t(lists_.size() - 1);
}

bool TopologyDecoder::take_front(ActiveList& l, ActiveEntry& e, int32_t value, int64_t back) {
    if (e.free < 1) return ctx_.fail_stream();
    set_ring(e.vertex, e.front++, value, back);
    if (--e.free == 0) ++l.zeros;
    return true;
}

bool TopologyDecoder::take_back(ActiveList& l, ActiveEntry& e, int32_t value, int64_t back) {
    if (e.free < 1) return ctx_.fail_stream();
    set_ring(e.vertex, e.back--, value, back);
    if (--e.free == 0) ++l.zeros;
    return true;
}

void TopologyDecoder::link_before(ActiveList& l, int32_t at, int32_t e) {
    ActiveEntry& x = entries_[size_t(e)];
    if (at < 0) {
        x.prev = x.next = e;
        l.first = l.focus = e;
    } else {
        const int32_t p = entries_[size_t(at)].prev;
        x.prev = p;
        x.next = at;
        entries_[size_t(p)].next = e;
        entries_[size_t(at)].prev = e;
    }
    ++l.count;
}

bool TopologyDecoder::insert_initial(int32_t vertex) {
    ActiveList& l = lists_[size_t(current_)];
    const int32_t e = new_entry(vertex);
    if (entries_[size_t(e)].free < 2) return ctx_.fail_stream();
    link_before(l, l.focus, e);
    ActiveEntry& x = entries_[size_t(e)];
    const ActiveEntry& p = entries_[size_t(x.prev)];
    const ActiveEntry& n = entries_[size_t(x.next)];
    set_ring(vertex, x.front++, p.vertex, p.back + 1);
    set_ring(vertex, x.back--, n.vertex, n.front - 1);
    x.free -= 2;
    if (x.free == 0) ++l.zeros;
    // The neighbours' slots next to their cursors, which do not move.
    set_ring(p.vertex, p.back + 1, vertex, x.front - 1);
    set_ring(n.vertex, n.front - 1, vertex, x.back + 1);
    return true;
}

bool TopologyDecoder::add_vertex(int32_t vertex) {
    ActiveList& l = lists_[size_t(current_)];
    if (l.focus < 0) return ctx_.fail_stream();
    const int32_t f = l.focus;
    const int32_t p = entries_[size_t(f)].prev;
    const int32_t e = new_entry(vertex);
    if (entries_[size_t(e)].free < 2) return ctx_.fail_stream();
    link_before(l, f, e);
    ActiveEntry& x = entries_[size_t(e)];
    set_ring(vertex, x.front++, entries_[size_t(p)].vertex, entries_[size_t(p)].back);
    set_ring(vertex, x.back--, entries_[size_t(f)].vertex, entries_[size_t(f)].front);
    x.free -= 2;
    if (x.free == 0) ++l.zeros;
    if (!take_front(l, entries_[size_t(f)], vertex, x.back + 1) || !take_back(l, entries_[size_t(p)], vertex, x.front - 1))
        return false;
    return cut_off(current_);
}

int32_t TopologyDecoder::offset_walk(int32_t start, int32_t count, uint32_t& b, int32_t& walked) const {
    int32_t q = start;
    for (walked = 0; walked < count; ++walked) {
        const ActiveEntry& e = entries_[size_t(q)];
        if (int64_t(b) < e.free) return q;
        b -= uint32_t(e.free);
        q = e.next;
    }
    return -1;
}

int32_t TopologyDecoder::bridge(int32_t f, int32_t q, uint32_t b) {
    const int32_t fv = entries_[size_t(f)].vertex;
    const int32_t qv = entries_[size_t(q)].vertex;
    set_ring(fv, entries_[size_t(f)].front, qv, entries_[size_t(q)].front + b);
    set_ring(qv, entries_[size_t(q)].front + b, fv, entries_[size_t(f)].front);
    const int32_t a = new_entry(fv);
    const int32_t bb = new_entry(qv);
    ActiveEntry& F = entries_[size_t(f)];
    ActiveEntry& Q = entries_[size_t(q)];
    ActiveEntry& A = entries_[size_t(a)];
    ActiveEntry& B = entries_[size_t(bb)];
    A.free = 0;
    A.front = F.front + 1;
    A.back = F.front;
    B.free = Q.free - int32_t(b) - 1;
    B.front = Q.front + b + 1;
    B.back = Q.back;
    const int32_t fp = F.prev;
    const int32_t qn = Q.next;
    A.next = bb;
    B.prev = a;
    if (qn == f) {
        // Q was F's predecessor: A and B make a list of their own.
        A.prev = bb;
        B.next = a;
    } else {
        A.prev = fp;
        entries_[size_t(fp)].next = a;
        B.next = qn;
        entries_[size_t(qn)].prev = bb;
    }
    F.free -= 1;
    F.front += 1;
    F.prev = q;
    Q.free = int32_t(b);
    Q.back = Q.front + b - 1;
    Q.next = f;
    return a;
}

bool TopologyDecoder::branch(uint32_t offset) {
    const int32_t cur = current_;
    if (lists_[size_t(cur)].focus < 0 || lists_[size_t(cur)].zeros != 0) return ctx_.fail_stream();
    const int32_t f = lists_[size_t(cur)].focus;
    const int32_t count = lists_[size_t(cur)].count;
    uint32_t b = offset;
    int32_t walked = 0;
    const int32_t q = offset_walk(entries_[size_t(entries_[size_t(f)].next)].next, count, b, walked);
    // The split needs Q elsewhere on the list than F.
    const int32_t pos = int32_t((int64_t(walked) + 2) % count);
    if (q < 0 || q == f || pos == 0) return ctx_.fail_stream();
    if (entries_[size_t(f)].free < 1) return ctx_.fail_stream();

    const int32_t a = bridge(f, q, b);
    const int32_t nl = new_list();
    ActiveList& c = lists_[size_t(cur)];
    ActiveList& n = lists_[size_t(nl)];
    c.count = pos + 1;
    c.first = c.focus = f;
    c.zeros = (entries_[size_t(f)].free == 0) + (entries_[size_t(q)].free == 0);
    n.count = count - pos + 1;
    n.first = n.focus = a;
    n.zeros = 1 + (entries_[size_t(entries_[size_t(a)].next)].free == 0);
    n.prevList = cur;
    n.nextList = c.nextList;
    if (c.nextList >= 0) lists_[size_t(c.nextList)].prevList = nl;
    c.nextList = nl;
    return cut_off(nl) && cut_off(cur);
}

bool TopologyDecoder::bind(uint32_t listIndex, uint32_t offset) {
    int32_t l2 = chainFirst_;
    for (uint32_t i = 0; i < listIndex && l2 >= 0; ++i) l2 = lists_[size_t(l2)].nextList;
    if (l2 < 0) return ctx_.fail_stream();
    if (l2 == current_) return cut_off(current_);
    const int32_t h = lists_[size_t(current_)].focus;
    if (h < 0 || lists_[size_t(l2)].focus < 0) return ctx_.fail_stream();
    uint32_t b = offset;
    int32_t walked = 0;
    const int32_t q = offset_walk(lists_[size_t(l2)].focus, lists_[size_t(l2)].count, b, walked);
    if (q < 0 || entries_[size_t(h)].free < 1) return ctx_.fail_stream();

    // Q is on the other list, so the joined list runs H's list round to A, then B and Q's list
    // round to Q, and back to H.
    const int32_t a = bridge(h, q, b);
    ActiveList& c = lists_[size_t(current_)];
    ActiveList& o = lists_[size_t(l2)];
    c.count += o.count + 2;
    c.zeros += o.zeros + 1 + (entries_[size_t(entries_[size_t(a)].next)].free == 0) +
               (entries_[size_t(h)].free == 0) + (entries_[size_t(q)].free == 0);
    // L2 leaves the chain.
    if (o.prevList >= 0)
        lists_[size_t(o.prevList)].nextList = o.nextList;
    else
        chainFirst_ = o.nextList;
    if (o.nextList >= 0) lists_[size_t(o.nextList)].prevList = o.prevList;
    o = ActiveList{};
    return cut_off(current_);
}

void TopologyDecoder::terminate(int32_t list) {
    ActiveList& l = lists_[size_t(list)];
    if (l.prevList >= 0)
        lists_[size_t(l.prevList)].nextList = l.nextList;
    else
        chainFirst_ = l.nextList;
    if (l.nextList >= 0) lists_[size_t(l.nextList)].prevList = l.prevList;
    if (list == current_) current_ = l.nextList;
    l = ActiveList{};
}

bool TopologyDecoder::cut(ActiveList& l) {
    const int32_t f = l.focus;
    const int32_t p = entries_[size_t(f)].prev;
    const int32_t x = entries_[size_t(f)].next;
    if (!take_back(l, entries_[size_t(p)], entries_[size_t(x)].vertex, entries_[size_t(x)].front) ||
        !take_front(l, entries_[size_t(x)], entries_[size_t(p)].vertex, entries_[size_t(p)].back + 1))
        return false;
    entries_[size_t(p)].next = x;
    entries_[size_t(x)].prev = p;
    if (l.first == f) l.first = x;
    l.focus = x;
    --l.count;
    --l.zeros;
    return true;
}

void TopologyDecoder::move_focus(ActiveList& l, int64_t k) {
    k %= l.count;
    if (k <= l.count - k) {
        for (; k > 0; --k) l.focus = entries_[size_t(l.focus)].next;
    } else {
        for (k = l.count - k; k > 0; --k) l.focus = entries_[size_t(l.focus)].prev;
    }
}

// Passes over the list, each of as many steps as the list had entries when it began: a step
// cuts the focus off when it has no free slot left (or finishes a three-entry list), and
// otherwise moves on to the next entry; passes repeat until one removes nothing. The focus
// does not walk the stretches where nothing can happen: it jumps to the nearest entry without
// free slots, or by the steps left, ending where the step-by-step passes end.
bool TopologyDecoder::cut_off(int32_t list) {
    int64_t steps = 0;
    int64_t passLength = lists_[size_t(list)].count;
    bool removed = false;
    for (;;) {
        ActiveList& l = lists_[size_t(list)];
        if (l.count == 0) return true;
        if (steps >= passLength) {
            if (!removed) return true;
            passLength = l.count;
            steps = 0;
            removed = false;
        }
        if (entries_[size_t(l.focus)].free == 0) {
            if (l.count == 3) {
                terminate(list);
                return true;
            }
            // A list of one or two entries cannot lose one.
            if (l.count < 3 || !cut(l)) return ctx_.fail_stream();
            ++steps;
            removed = true;
            continue;
        }
        if (l.zeros == 0) {
            // Nothing is removed in the rest of this pass, nor in the next one, which returns
            // the focus to where this one leaves it.
            move_focus(l, passLength - steps);
            return true;
        }
        // The entry without free slots that the focus meets first: search both ways at once
        // until every such entry of the list has been seen.
        int32_t found = 0;
        int64_t nearest = l.count;
        int32_t target = -1;
        int32_t ahead = l.focus, behind = l.focus;
        int64_t seen = 1;  // the focus, which has free slots
        for (int64_t d = 1; found < l.zeros && seen < l.count; ++d) {
            ahead = entries_[size_t(ahead)].next;
            ++seen;
            if (entries_[size_t(ahead)].free == 0 && ++found && d < nearest) nearest = d, target = ahead;
            if (found == l.zeros || seen >= l.count) break;
            behind = entries_[size_t(behind)].prev;
            ++seen;
            if (entries_[size_t(behind)].free == 0 && ++found && l.count - d < nearest)
                nearest = l.count - d, target = behind;
        }
        if (target < 0) return ctx_.fail_stream();
        if (steps + nearest < passLength) {
            steps += nearest;
        } else {
            // This pass ends first; the next begins where it ends and reaches the entry within
            // its own length. A pass that removed nothing has seen every entry, so it cannot
            // end short of one.
            if (!removed) return ctx_.fail_stream();
            steps = nearest - (passLength - steps);
            passLength = l.count;
            removed = false;
        }
        l.focus = target;
    }
}

bool TopologyDecoder::finish() {
    // Every ring slot must be filled: every later stage follows them.
    int32_t unfilled = 0;
    for (int32_t v : g_.ring) unfilled |= v;
    if (unfilled < 0) return ctx_.fail_stream();
    // Hub vertices get a sorted index of their neighbours.
    uint64_t hubSlots = 0;
    for (const vertexType& v : g_.records)
        if (v.degree > tvx::geomdecode::kLinearRingSearch) hubSlots += uint32_t(v.degree);
    g_.neighbours.reserve(hubSlots);
    if (hubSlots) g_.hubStarts.assign(g_.records.size(), -1);
    for (size_t i = 0; i < g_.records.size(); ++i) {
        const vertexType& v = g_.records[i];
        if (v.degree <= tvx::geomdecode::kLinearRingSearch) continue;
        const int32_t start = int32_t(g_.neighbours.size());
        g_.hubStarts[i] = start;
        for (int32_t k = 0; k < v.degree; ++k)
            g_.neighbours.push_back(int64_t(g_.ring[v.ring + uint32_t(k)]) << 32 | k);
        std::sort(g_.neighbours.begin() + start, g_.neighbours.end());
    }
    // One pass over the rings finds the boundary vertices, whether any ring repeats a vertex
    // (marked per ring), and each ring slot's far end as if none did. Where no ring repeats a
    // vertex, the far ring holds this vertex in one slot at most, so the slot noted while the
    // rings were filled is the answer whenever it holds the vertex; it does for nearly every
    // edge, and only a slot filled again since (in a graph that does not close up) needs the
    // search.
    const int32_t* const pool = g_.ring.data();
    int32_t* const mates = g_.mates.data();
    GeomVector<int32_t> seenBy(g_.records.size(), -1);
    bool distinct = true;
    const int32_t count = int32_t(g_.records.size());
    for (int32_t i = 0; i < count; ++i) {
        vertexType& v = g_.records[size_t(i)];
        const int32_t self = i;
        const int32_t* const r = pool + v.ring;
        int32_t* const m = mates + v.ring;
        // The dummies are the records after the real ones, so a dummy neighbour shows in its
        // slot alone, without reading its record.
        bool boundary = false;
        for (int32_t k = 0; k < v.degree; ++k) {
            const int32_t w = r[k];
            boundary |= !g_.real_slot(w);
            distinct &= seenBy[size_t(w)] != self;
            seenBy[size_t(w)] = self;
            const vertexType& far = g_.records[size_t(w)];
            const int32_t j = m[k];
            if (uint32_t(j) < uint32_t(far.degree) && pool[far.ring + uint32_t(j)] == self) continue;
            m[k] = g_.slot_of(far, self);
        }
        if (i < g_.realCount && boundary) v.kind = tvx::geomdecode::kVertexBoundary;
    }
    g_.distinctRings = distinct;
    if (distinct) return true;
    // Otherwise a slot noted may hold the vertex and still not be the first that does: every
    // slot is searched.
    for (int32_t i = 0; i < count; ++i) {
        const vertexType& v = g_.records[size_t(i)];
        for (int32_t k = 0; k < v.degree; ++k) {
            const uint32_t at = v.ring + uint32_t(k);
            mates[at] = g_.slot_of(g_.records[size_t(pool[at])], i);
        }
    }
    return true;
}

bool TopologyDecoder::run() {
    if (!allocate_records()) return false;
    chainFirst_ = current_ = new_list();
    int32_t initialLeft = 3;
    bool complete = false;
    for (const packedNodeType& c : record_.commands) {
        const uint32_t times = c.kind == tvx::geomdecode::kCmdAdd ? c.repeat : 1;
        for (uint32_t k = 0; k < times; ++k) {
            // Every record used and no list left while commands remain.
            if (complete) return ctx_.fail_stream();
            const bool vertex = c.kind == tvx::geomdecode::kCmdAdd || c.kind == tvx::geomdecode::kCmdSink;
            bool ok = true;
            if (initialLeft > 0) {
                // The first three commands of a part make its first triangle; BRANCH and BIND
                // there are passed over but count.
                --initialLeft;
                if (vertex)
                    ok = insert_initial(allocate_vertex(c.kind == tvx::geomdecode::kCmdAdd ? tvx::geomdecode::kVertexInterior
                                                                                      : tvx::geomdecode::kVertexDummy));
            } else if (vertex) {
                ok = add_vertex(allocate_vertex(c.kind == tvx::geomdecode::kCmdAdd ? tvx::geomdecode::kVertexInterior
                                                                              : tvx::geomdecode::kVertexDummy));
            } else if (c.kind == tvx::geomdecode::kCmdBranch) {
                ok = branch(c.offset);
            } else {
                ok = bind(c.listIndex, c.bindOffset);
            }
            if (!ok) return false;
            if (current_ < 0) {
                if (recFront_ > recBack_) {
                    complete = true;
                } else {
                    // The next connected part.
                    const int32_t l = new_list();
                    lists_[size_t(l)].nextList = chainFirst_;
                    if (chainFirst_ >= 0) lists_[size_t(chainFirst_)].prevList = l;
                    chainFirst_ = current_ = l;
                    initialLeft = 3;
                }
            }
        }
    }
    return finish();
}

}  // namespace

bool decodeTopology(DecodeContext& ctx, const TopologyRecord& record, TMeshGraphRecord& graph) {
    TopologyDecoder decoder(ctx, record, graph);
    return decoder.run();
}

bool decodeCopyGroups(DecodeContext& ctx, const TopologyRecord& record, TMeshGraphRecord& graph) {
    const auto& c = record.copies;
    if (c.size() % 2) return ctx.fail_stream();
    for (size_t i = 0; i < c.size(); i += 2) {
        // A copy names an earlier real vertex: a later one has no final position index yet.
        const int32_t a = c[i], b = c[i + 1];
        if (a < 0 || a >= graph.realCount || b < 0 || b >= a) return ctx.fail_stream();
        if (graph.copies.empty()) graph.copies.assign(size_t(graph.realCount), -1);
        graph.copies[size_t(a)] = b;
    }
    int32_t next = 0;
    for (int32_t i = 0; i < graph.realCount; ++i) {
        vertexType& v = graph.records[size_t(i)];
        const int32_t original = graph.copy_of(i);
        v.positionIndex = original >= 0 ? graph.records[size_t(original)].positionIndex : next++;
    }
    graph.positionCount = next;
    return true;
}

namespace {

// Calls emit(v, k, p, q) for every triangle (v, ring k, ring k + 1) of real vertices found at
// its vertex of lowest order, real vertices in creation order: the triangle numbering.
template <class Emit>
bool each_triangle(const TMeshGraphRecord& g, Emit&& emit) {
    for (int32_t i = 0; i < g.realCount; ++i) {
        const vertexType& v = g.records[size_t(i)];
        const int32_t* const ring = g.ring.data() + v.ring;
        // Real vertices are the first records in creation order (slot = order): the triangle is
        // found here when both others lie in the slots after i and before the dummies, and
        // their records are read only then.
        const uint32_t after = uint32_t(i) + 1, span = uint32_t(g.realCount) - after;
        const auto later = [&](int32_t k) { return uint64_t(uint32_t(ring[k]) - after < span); };
        const int32_t d = v.degree;
        // The ring 64 slots at a time: the slots that lie after i as bits, so that the slots
        // starting a triangle (itself and the next one round the ring after i) are one mask,
        // and only they are visited, in ring order. Whether a slot starts one follows no
        // pattern, and a test per slot would often be mispredicted.
        for (int32_t base = 0; base < d; base += 64) {
            const int32_t n = std::min(64, d - base);
            uint64_t here = 0;
            for (int32_t k = 0; k < n; ++k) here |= later(base + k) << k;
            // Bit k: slot k + 1, the last one's taken from the slot after the run (round the ring).
            const uint64_t next = (here >> 1) | later(base + n < d ? base + n : 0) << (n - 1);
            for (uint64_t m = here & next; m != 0; m &= m - 1) {
                const int32_t k = base + std::countr_zero(m);
                const int32_t a = ring[k], b = ring[k + 1 < d ? k + 1 : 0];
                if (!emit(v, k, g.records[size_t(a)], g.records[size_t(b)])) return false;
            }
        }
    }
    return true;
}

}  // namespace

bool buildTMeshTopology(DecodeContext& ctx, TMeshGraphRecord& graph, TMeshTopologyType& topology) {
    int64_t corners = 0;
    for (int32_t i = 0; i < graph.realCount; ++i) {
        const vertexType& v = graph.records[size_t(i)];
        corners += v.kind == tvx::geomdecode::kVertexBoundary ? v.degree - 2 : v.degree;
    }
    const int64_t count = corners > 0 ? corners / 3 : 0;
    topology.triangles.clear();
    topology.triangles.reserve(size_t(count) * 3);
    try {
        graph.cornerIds.assign(graph.ring.size(), -1);
    } catch (const std::bad_alloc&) {
        // Without room for the corner ids, a graph with more triangles than its corners allow
        // is still a bad stream: that is found before the corner ids are asked for.
        int64_t seen = 0;
        if (!each_triangle(graph, [&](const vertexType&, int32_t, const vertexType&, const vertexType&) {
                return ++seen <= count;
            }))
            return ctx.fail_stream();
        throw;
    }
    // One walk over the triangles gives both their position triples and their corner ids.
    int32_t t = 0;
    int32_t* const ids = graph.cornerIds.data();
    const bool ok = each_triangle(graph, [&](const vertexType& v, int32_t k, const vertexType& p, const vertexType& q) {
        if (t >= count) return false;
        topology.triangles.push_back(v.positionIndex);
        topology.triangles.push_back(p.positionIndex);
        topology.triangles.push_back(q.positionIndex);
        // q follows v on p's ring in a consistent graph. The slots lie on their rings (k is one
        // of v's, and mates and slot_near answer slots of the far ring).
        const int32_t atP = graph.slot_near(p, graph.slot_of_record(q), int64_t(graph.mate(v, k)) - 1);
        const int32_t atQ = graph.mate(v, k + 1 < v.degree ? k + 1 : 0);
        if (atP < 0 || atQ < 0) return false;
        ids[v.ring + uint32_t(k)] = 3 * t;
        ids[p.ring + uint32_t(atP)] = 3 * t + 1;
        ids[q.ring + uint32_t(atQ)] = 3 * t + 2;
        ++t;
        return true;
    });
    if (!ok) return ctx.fail_stream();
    // A graph that is not a closed surface may yield fewer: only those exist.
    topology.triangleCount = t;
    // Triangle t's ids are 3t to 3t + 2, all on real vertices' rings, and nothing writes after
    // the last triangle's: the largest is the last triangle's third, -1 with no triangle.
    graph.largestRealCorner = int64_t(3) * t - 1;
    return true;
}

bool binaryDecodeTMeshTopologyArray(DecodeContext& ctx, BinaryChunk& chunk, uint32_t recordBudget,
                                    GeomVector<TMeshTopologyType>& topologies, GeomVector<TMeshGraphRecord>& graphs) {
    topologies.clear();
    graphs.clear();
    const bool ok = ctx.guarded([&] {
        GeomVector<TopologyRecord> records;
        ctx.progress("topology1 (unpack)");
        if (!decompressTopology(ctx, chunk, recordBudget, records)) return false;
        topologies.resize(records.size());
        graphs.resize(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            TopologyRecord& r = records[i];
            TMeshGraphRecord& g = graphs[i];
            if ((ctx.progress("topology2 (decode)"), !decodeTopology(ctx, r, g)) || !decodeCopyGroups(ctx, r, g) ||
                (ctx.progress("topology3 (build topology)"), !buildTMeshTopology(ctx, g, topologies[i])) ||
                (ctx.progress("topology5 (quads/polys)"), !decodeEdgeFlagHint(ctx, r, g)) ||
                (ctx.progress("topology6 (facetBinding)"), !buildTMeshFacetBinding(ctx, g, topologies[i])))
                return false;
            r = TopologyRecord();  // its commands are no longer needed
        }
        return true;
    });
    if (!ok) {
        topologies = GeomVector<TMeshTopologyType>();
        graphs = GeomVector<TMeshGraphRecord>();
    }
    return ok;
}
