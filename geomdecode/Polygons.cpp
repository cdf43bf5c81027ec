// Polygon reconstruction: decides for every edge of a component's graph whether it is a polygon
// edge or a diagonal, from the triangle classes and the hint bits, then walks the polygons.
#include "geomdecode/Limits.h"
#include "geomdecode/Topology.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

using tvx::geomdecode::DecodeContext;
using tvx::geomdecode::GeomVector;

namespace {

constexpr uint8_t kWaiting = 1;    // on the work stack
constexpr uint8_t kStuck = 2;      // undecided edges that nothing decides at present
constexpr uint8_t kFinished = 3;   // every edge decided

bool undecided(uint8_t flag) { return flag >= 128; }

// Sets v to n copies of x. assign() copies the value into each element in turn (it might lie in
// the vector itself), where resize() clears the new room in one go; the memory taken is the same.
template <class T>
void refill(GeomVector<T>& v, size_t n, T x) {
    v.clear();
    v.resize(n);
    if (x != T{}) std::fill(v.begin(), v.end(), x);
}

// Decides the edge flags. A vertex comes off the stack and has its ring examined in whole passes
// until one decides nothing. A hub (a long ring) is examined whole only the first time; after
// that only the slots whose rule can have changed are examined again: those beside an edge
// decided since (at either end, and at the far vertex of both triangles on it). Slots whose
// inputs did not change would give the same answer, so the flags, the states and the hints
// asked for are the same, without the cost that makes a hub quadratic.
class EdgeFlagDecoder {
public:
    EdgeFlagDecoder(DecodeContext& ctx, const TopologyRecord& record, TMeshGraphRecord& g)
        : ctx_(ctx), classes_(record.classes), hints_(record.hints), g_(g) {}

    bool run();

private:
    static bool is_hub(const vertexType& v) {
        return v.degree > tvx::geomdecode::kLinearRingSearch && v.kind != tvx::geomdecode::kVertexDummy;
    }
    bool conclude_vertex(int32_t v);
    // Examines v's slot i; false when the graph or the classes cannot be decoded.
    bool examine(int32_t vi, int32_t i, bool& decided);
    // The rule for the edge from v (slot i) to w (slot j): 1, 0, or -1 while undecided; -2 when
    // a triangle beside the edge has no class.
    int32_t conclude_edge(const vertexType& v, int32_t i, const vertexType& w, int32_t j);
    void push(int32_t v) { push_if(v, true); }
    [[gnu::noinline]] void grow_stack() { stack_.resize(stack_.size() * 2 + 16); }
    // Pushes v when `when` holds, without a branch on it: whether a decided edge's far end is
    // stuck goes either way. The entry is written in any case and counted only when pushed.
    void push_if(int32_t v, bool when) {
        uint8_t& state = state_[size_t(v)];
        const uint8_t take = uint8_t(-int32_t(when));  // all ones when pushed
        state = uint8_t((kWaiting & take) | (state & ~take));
        // A finished hub may be taken up again.
        if (hubs_) watched_[size_t(v)] |= uint8_t(when & (examined_[size_t(v)] != 0));
        // A vertex is pushed only when it is not waiting (the hint's two pushes come when none
        // is), so the stack holds each once at most and the room set at the start is enough; it
        // grows only should that ever fail.
        if (top_ == stack_.size()) [[unlikely]]
            grow_stack();
        stack_[top_] = v;
        top_ += when;
    }
    // Sets the flag of the edge at both ends and marks the slots whose rules read it.
    bool decide(int32_t vi, int32_t i, int32_t wi, int32_t j, uint8_t flag);
    // Marks the slots whose rules read the flag of the edge just decided (the hub half of decide).
    bool mark_around(int32_t vi, int32_t i, int32_t wi, int32_t j);
    void mark(int32_t vi, int64_t k);

    DecodeContext& ctx_;
    const GeomVector<uint8_t>& classes_;
    const GeomVector<uint8_t>& hints_;
    TMeshGraphRecord& g_;
    GeomVector<int32_t> stack_;
    size_t top_ = 0;  // entries of stack_ in use
    GeomVector<int32_t> open_;       // undecided slots per vertex
    GeomVector<int32_t> firstOpen_;  // no undecided slot before it, per vertex
    GeomVector<uint8_t> examined_;   // examined whole once, per vertex
    GeomVector<uint8_t> dirty_;      // per ring slot
    GeomVector<int32_t> dirtyHead_;  // per vertex: its list of dirty slots in the pool
    struct DirtySlot {
        int32_t slot;
        int32_t next;
    };
    GeomVector<DirtySlot> dirtyPool_;
    // Per ring slot: the class of the triangle on the slot's forward side (v, k, k + 1), or -1
    // when its corner has none; read by every rule instead of the corner and the class table.
    GeomVector<int8_t> slotClass_;
    // Per vertex: waiting, stuck or finished, kept here rather than in the records (the later
    // stages reset theirs before use), so that the checks on a decided edge's far vertex read a
    // byte array instead of reaching its record.
    GeomVector<uint8_t> state_;
    // Per vertex: a hub examined whole and not finished, the only vertices that keep dirty
    // slots; kept beside the records so that a decision need not read them.
    GeomVector<uint8_t> watched_;
    int32_t dirtyFree_ = -1;  // pool entries taken off a list, for reuse
    bool hubs_ = false;       // the graph has a hub: without one nothing is marked dirty
    int32_t finished_ = 0;
};

// The rules that decide an edge from one of the triangles beside it, by the triangle's class and
// the flags of its other two edges, in the order they are tried (both triangles for each rule
// before the next rule): a triangle alone, or of two polygon edges with a diagonal beside, makes
// the edge a polygon edge (1); one of one polygon edge with a polygon edge beside makes it a
// diagonal (0), as does one of two with two polygon edges beside; one of one with two diagonals
// beside makes it a polygon edge. Each triangle meets at most one of them, so its rank in that
// order is looked up by class and flags, and the lower rank of the two triangles decides.
constexpr int32_t kNoRule = 4;
constexpr int8_t kRuleResult[kNoRule + 1] = {1, 0, 0, 1, -1};

// A flag as two bits: 0 diagonal, 1 polygon edge, 3 undecided (the flags are only ever 0, 1
// and 255).
constexpr uint32_t flag_code(uint8_t f) { return f & 3u; }

constexpr uint8_t rule_rank(uint32_t c, uint32_t l, uint32_t m) {
    using namespace tvx::geomdecode;
    const uint32_t d = flag_code(kEdgeDiagonal), p = flag_code(kEdgePolygon);
    if (c == kClassAlone || (c == kClassTwoEdges && (l == d || m == d))) return 0;
    if (c == kClassOneEdge && (l == p || m == p)) return 1;
    if (c == kClassTwoEdges && l == p && m == p) return 2;
    if (c == kClassOneEdge && l == d && m == d) return 3;
    return kNoRule;
}

// Indexed by class (0 to 3) * 16 + the flag codes of the edge before and after.
constexpr auto kRuleRank = [] {
    std::array<uint8_t, 64> t{};
    for (uint32_t i = 0; i < 64; ++i) t[i] = rule_rank(i >> 4, (i >> 2) & 3, i & 3);
    return t;
}();

int32_t EdgeFlagDecoder::conclude_edge(const vertexType& v, int32_t i, const vertexType& w, int32_t j) {
    // i and j are slots of their rings (0 <= i < v.degree, 0 <= j < w.degree).
    const int32_t dv = v.degree, dw = w.degree;
    const int32_t before = i ? i - 1 : dv - 1, after = i + 1 < dv ? i + 1 : 0;
    const int32_t c1 = slotClass_[v.ring + uint32_t(before)];
    const int32_t c2 = slotClass_[v.ring + uint32_t(i)];
    if (c1 < 0 || c2 < 0) return -2;
    const uint8_t* const fv = g_.edgeFlags.data() + v.ring;
    const uint8_t* const fw = g_.edgeFlags.data() + w.ring;
    // The far slots beside j taken round w's ring by arithmetic: j = 0 is common enough that a
    // branch on it is often missed.
    const uint8_t l = fv[before], m = fw[j + 1 < dw ? j + 1 : 0];
    const uint8_t gg = fv[after], h = fw[j - 1 + (j == 0) * dw];
    // Classes are 1 to 3 (0 meets no rule), so the index stays inside the table.
    const uint32_t r1 = kRuleRank[(uint32_t(c1) & 3u) << 4 | flag_code(l) << 2 | flag_code(m)];
    const uint32_t r2 = kRuleRank[(uint32_t(c2) & 3u) << 4 | flag_code(gg) << 2 | flag_code(h)];
    return kRuleResult[std::min(r1, r2)];
}

void EdgeFlagDecoder::mark(int32_t vi, int64_t k) {
    // Only hubs keep dirty slots; a hub not yet examined will be examined whole, and a finished
    // one has nothing undecided.
    if (!watched_[size_t(vi)]) return;
    const vertexType& v = g_.records[size_t(vi)];
    const uint32_t at = v.ring + TMeshGraphRecord::wrap(v, k);
    if (dirty_[at] || !undecided(g_.edgeFlags[at])) return;
    dirty_[at] = 1;
    const DirtySlot d{int32_t(TMeshGraphRecord::wrap(v, k)), dirtyHead_[size_t(vi)]};
    if (dirtyFree_ >= 0) {
        const int32_t reuse = dirtyFree_;
        dirtyFree_ = dirtyPool_[size_t(reuse)].next;
        dirtyPool_[size_t(reuse)] = d;
        dirtyHead_[size_t(vi)] = reuse;
    } else {
        dirtyPool_.push_back(d);
        dirtyHead_[size_t(vi)] = int32_t(dirtyPool_.size() - 1);
    }
}

bool EdgeFlagDecoder::decide(int32_t vi, int32_t i, int32_t wi, int32_t j, uint8_t flag) {
    // i and j are slots of their rings (0 <= i < v.degree, 0 <= j < w.degree).
    const vertexType& v = g_.records[size_t(vi)];
    const vertexType& w = g_.records[size_t(wi)];
    uint8_t& a = g_.edgeFlags[v.ring + uint32_t(i)];
    uint8_t& b = g_.edgeFlags[w.ring + uint32_t(j)];
    if (undecided(a)) --open_[size_t(vi)];
    if (undecided(b)) --open_[size_t(wi)];
    a = b = flag;
    return !hubs_ || mark_around(vi, i, wi, j);  // only hubs keep dirty slots
}

bool EdgeFlagDecoder::mark_around(int32_t vi, int32_t i, int32_t wi, int32_t j) {
    const vertexType& v = g_.records[size_t(vi)];
    if (watched_[size_t(vi)]) {
        mark(vi, i - 1);
        mark(vi, i + 1);
    }
    if (watched_[size_t(wi)]) {
        mark(wi, j - 1);
        mark(wi, j + 1);
    }
    // The far vertex of each triangle on the edge reads this flag for its edges to v and w. In
    // a consistent ring w sits next to v on the far vertex's ring: before it on the side of
    // slot i - 1, after it on the side of i + 1.
    const int32_t* const ring = g_.ring.data() + v.ring;
    for (const int32_t side : {-1, 1}) {
        const int32_t x = ring[side < 0 ? (i ? i - 1 : v.degree - 1) : (i + 1 < v.degree ? i + 1 : 0)];
        if (!watched_[size_t(x)]) continue;
        const vertexType& far = g_.records[size_t(x)];
        const int32_t atV = g_.mate(v, i + side);
        if (atV < 0) return ctx_.fail_stream();
        mark(x, atV);
        const int32_t atW = g_.slot_near(far, wi, int64_t(atV) + side);
        if (atW < 0) return ctx_.fail_stream();
        mark(x, atW);
    }
    return true;
}

bool EdgeFlagDecoder::examine(int32_t vi, int32_t i, bool& decided) {
    // i is a slot of v's ring (0 <= i < v.degree).
    const vertexType& v = g_.records[size_t(vi)];
    const uint32_t at = v.ring + uint32_t(i);
    if (!undecided(g_.edgeFlags[at])) return true;
    const int32_t wi = g_.ring[at];
    const vertexType& w = g_.records[size_t(wi)];
    const int32_t j = g_.mates[at];
    if (j < 0) return ctx_.fail_stream();
    const int32_t r = conclude_edge(v, i, w, j);
    if (r == -2) return ctx_.fail_stream();
    if (r < 0) return true;
    decided = true;
    if (!decide(vi, i, wi, j, uint8_t(r))) return false;
    if (state_[size_t(wi)] == kStuck) push(wi);
    return true;
}

bool EdgeFlagDecoder::conclude_vertex(int32_t vi) {
    const vertexType& v = g_.records[size_t(vi)];
    const int32_t d = v.degree;
    const uint8_t* flags = g_.edgeFlags.data() + v.ring;
    if (!is_hub(v) && g_.distinctRings && d <= 32) {
        // A short ring: whole passes until one decides nothing. A slot's rule reads only the
        // flags beside it on both rings, and with distinct rings a decision at slot i changes
        // only those of slots i - 1 and i + 1 (and any slot, when the ring holds v itself). So
        // only those are examined again, and the others, which would answer as before, are
        // passed over: the decisions and their order are those of the whole passes.
        const uint32_t all = d == 32 ? ~0u : (1u << d) - 1;
        const int32_t* const around = g_.ring.data() + v.ring;
        // The undecided slots, as bits. Only v's own decisions change its flags while it is at
        // hand (and those of slot j too when the ring holds v itself), so the bits are read once
        // and kept in step with them; a slot decided is never pending.
        uint32_t open = 0;
        if (d <= 16 && size_t(v.ring) + 16 <= g_.edgeFlags.size()) {
            // Sixteen flags read as two words and their top bits gathered by one product each,
            // so that rings of different lengths do not each end the count in a different place:
            // the bits past the ring are masked off after.
            uint64_t word[2];
            std::memcpy(word, flags, 16);
            for (int32_t h = 0; h < 2; ++h)
                open |= uint32_t((((word[h] >> 7) & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56) << 8 * h;
            open &= all;
        } else {
            for (int32_t i = 0; i < d; ++i) open |= uint32_t(flags[i] >> 7) << i;
        }
        // Kept in 64 bits so that a shift by the ring's length stays defined at 32.
        uint64_t pending = open;
        // The arrays the loop reads, taken once: a store to a flag or a state byte could alias
        // anything, and would otherwise make every array's start be read again after it.
        const uint32_t ring = v.ring;
        const vertexType* const records = g_.records.data();
        const int32_t* const mates = g_.mates.data() + ring;
        uint8_t* const allFlags = g_.edgeFlags.data();
        uint8_t* const own = allFlags + ring;
        const int8_t* const classes = slotClass_.data() + ring;
        int32_t* const openCounts = open_.data();
        const uint8_t* const watched = watched_.data();
        const uint8_t* const state = state_.data();
        const bool hubs = hubs_;
        // A pass visits the pending slots in ring order: each time the lowest one at or after
        // the slot just examined, as the bits set behind it wait for the next pass, which
        // starts when none is left ahead. One loop over both, so that only its last step ends it.
        for (int32_t from = 0; pending;) {
            const uint64_t rest = pending >> from << from;  // from <= d <= 32
            const int32_t i = std::countr_zero(rest ? rest : pending);
            from = i + 1;
            pending &= ~(1ull << i);
            // Pending slots are undecided: `open` follows every flag of the ring that changes
            // while v is at hand, and pending is kept within it.
            const int32_t wi = around[i];
            const vertexType& w = records[size_t(wi)];
            const int32_t j = mates[i];
            // conclude_edge, with the slots beside i that the marks below need as well.
            const int32_t before = i ? i - 1 : d - 1, after = i + 1 < d ? i + 1 : 0;
            const int32_t c1 = classes[before], c2 = classes[i];
            // No far slot, or a triangle without a class: one test for both.
            if ((j | c1 | c2) < 0) return ctx_.fail_stream();
            const int32_t dw = w.degree;
            uint8_t* const fw = allFlags + w.ring;
            const uint8_t l = own[before], m = fw[j + 1 < dw ? j + 1 : 0];
            const uint8_t gg = own[after], h = fw[j - 1 + (j == 0) * dw];
            const uint32_t r1 = kRuleRank[(uint32_t(c1) & 3u) << 4 | flag_code(l) << 2 | flag_code(m)];
            const uint32_t r2 = kRuleRank[(uint32_t(c2) & 3u) << 4 | flag_code(gg) << 2 | flag_code(h)];
            const int32_t r = kRuleResult[std::min(r1, r2)];
            // A slot left undecided changes nothing: the pass goes on.
            if (r < 0) continue;
            // Pending slots are undecided, so a counts at v; b, at w, may have been decided
            // from its own end in a ring that does not close up.
            uint8_t& b = fw[j];
            --openCounts[size_t(vi)];
            openCounts[size_t(wi)] -= int32_t(undecided(b));
            own[i] = uint8_t(r);
            b = uint8_t(r);
            // j is a slot of v's ring when the ring holds v itself (j < d <= 32).
            open &= ~(1u << i | (wi == vi ? 1u << j : 0u));
            // Only an edge beside a watched hub has slots to mark.
            if (hubs && (watched[size_t(vi)] | watched[size_t(wi)] | watched[size_t(around[before])] |
                         watched[size_t(around[after])]) &&
                !mark_around(vi, i, wi, j))
                return false;
            push_if(wi, state[size_t(wi)] == kStuck);
            pending = (wi == vi ? all : pending | 1ull << before | 1ull << after) & open;
        }
    } else if (!is_hub(v)) {
        // Whole passes until one decides nothing. Decided slots are passed over here, as
        // examine would.
        for (bool decided = true; decided;) {
            decided = false;
            for (int32_t i = 0; i < d; ++i)
                if (undecided(flags[i]) && !examine(vi, i, decided)) return false;
        }
    } else if (!examined_[size_t(vi)]) {
        // The first time, every slot in ring order, as a whole pass.
        examined_[size_t(vi)] = 1;
        watched_[size_t(vi)] = state_[size_t(vi)] != kFinished;
        for (int32_t i = 0; i < v.degree; ++i) {
            bool decided = false;
            if (!examine(vi, i, decided)) return false;
        }
    }
    // Then the slots whose rules may have changed, until none is left: only a hub keeps any.
    while (hubs_ && is_hub(v) && dirtyHead_[size_t(vi)] >= 0) {
        const int32_t at = dirtyHead_[size_t(vi)];
        const DirtySlot d = dirtyPool_[size_t(at)];
        dirtyHead_[size_t(vi)] = d.next;
        dirtyPool_[size_t(at)].next = dirtyFree_;
        dirtyFree_ = at;
        dirty_[v.ring + uint32_t(d.slot)] = 0;
        bool decided = false;
        if (!examine(vi, d.slot, decided)) return false;
    }
    if (open_[size_t(vi)] == 0) {
        state_[size_t(vi)] = kFinished;
        if (hubs_) watched_[size_t(vi)] = 0;
        ++finished_;
    } else {
        state_[size_t(vi)] = kStuck;
    }
    return true;
}

bool EdgeFlagDecoder::run() {
    const bool allTriangles =
        std::all_of(classes_.begin(), classes_.end(), [](uint8_t c) { return c == tvx::geomdecode::kClassAlone; });
    const size_t n = g_.records.size();
    refill(g_.edgeFlags, g_.ring.size(), tvx::geomdecode::kEdgeUndecided);
    if (!allTriangles) refill(open_, n, 0);
    GeomVector<uint8_t> dummy;  // per ring slot of the vertex at hand
    for (size_t i = 0; i < n; ++i) {
        const vertexType& v = g_.records[i];
        const int32_t d = v.degree;
        if (d <= 0) continue;
        const int32_t* r = g_.ring.data() + v.ring;
        uint8_t* flags = g_.edgeFlags.data() + v.ring;
        // Most vertices are real with real neighbours only (the connectivity marks the others
        // as boundary vertices): their flags are all undecided (the fill above), or all
        // polygon edges when every triangle stands alone.
        if (v.kind == tvx::geomdecode::kVertexInterior) {
            if (allTriangles)
                std::memset(flags, tvx::geomdecode::kEdgePolygon, size_t(d));
            else
                open_[i] = d;
            continue;
        }
        // Whether each neighbour is a dummy, from its slot (the real vertices come first).
        if (dummy.size() < size_t(d)) dummy.resize(size_t(d));
        for (int32_t k = 0; k < d; ++k) dummy[size_t(k)] = !g_.real_slot(r[k]);
        int32_t open = 0;
        for (int32_t k = 0; k < d; ++k) {
            uint8_t f = tvx::geomdecode::kEdgeUndecided;
            if (v.kind == tvx::geomdecode::kVertexDummy || dummy[size_t(k)])
                f = tvx::geomdecode::kEdgeDiagonal;
            else if (allTriangles || dummy[size_t(k ? k - 1 : d - 1)] || dummy[size_t(k + 1 < d ? k + 1 : 0)])
                f = tvx::geomdecode::kEdgePolygon;  // an edge on a boundary
            flags[k] = f;
            open += undecided(f);
        }
        if (!allTriangles) open_[i] = open;
    }
    if (allTriangles) return true;

    slotClass_.resize(g_.ring.size());
    {
        // The arrays taken once: a byte store may alias anything, and would make every one of
        // them be read again per slot.
        const size_t slots = g_.ring.size();
        const int32_t* const corners = g_.cornerIds.data();
        const uint8_t* const classes = classes_.data();
        const size_t triangles = classes_.size();
        int8_t* const out = slotClass_.data();
        for (size_t at = 0; at < slots; ++at) {
            const int32_t corner = corners[at];
            const uint32_t triangle = uint32_t(corner) / 3u;  // checked below only when corner >= 0
            out[at] = corner < 0 || triangle >= triangles ? int8_t(-1) : int8_t(classes[triangle]);
        }
    }
    refill(firstOpen_, n, 0);
    hubs_ = std::any_of(g_.records.begin(), g_.records.end(), [](const vertexType& v) { return is_hub(v); });
    if (hubs_) {
        refill(examined_, n, uint8_t(0));
        refill(watched_, n, uint8_t(0));
        refill(dirty_, g_.ring.size(), uint8_t(0));
        refill(dirtyHead_, n, -1);
    }

    state_.resize(n);
    // Every real vertex waits, the first-created on top. None has been examined yet, so none is
    // watched: the stack is laid out directly rather than pushed to.
    stack_.resize(size_t(g_.realCount) + 2);
    {
        const size_t real = size_t(g_.realCount);
        const vertexType* const records = g_.records.data();
        uint8_t* const state = state_.data();
        int32_t* const stack = stack_.data();
        for (size_t i = 0; i < n; ++i) state[i] = i < real ? kWaiting : records[i].state;
        for (size_t k = 0; k < real; ++k) stack[k] = int32_t(real - 1 - k);
        top_ = real;
    }
    int32_t scan = 0;
    size_t hint = 0;
    while (finished_ < g_.realCount) {
        while (top_) {
            const int32_t v = stack_[--top_];
            if (!conclude_vertex(v)) return false;
        }
        if (finished_ >= g_.realCount) break;
        while (scan < g_.realCount && state_[size_t(scan)] != kStuck) ++scan;
        // Classes that contradict each other leave vertices behind the scan.
        if (scan == g_.realCount) return ctx_.fail_stream();
        const vertexType& v = g_.records[size_t(scan)];
        // Flags only ever become decided, so the first undecided slot only moves on.
        int32_t& k = firstOpen_[size_t(scan)];
        while (k < v.degree && !undecided(g_.flag(v, k))) ++k;
        if (k == v.degree) {
            push(scan);
            continue;
        }
        const int32_t wi = g_.neighbour(v, k);
        const int32_t j = g_.mate(v, k);
        if (j < 0 || hint >= hints_.size()) return ctx_.fail_stream();
        if (state_[size_t(wi)] == kFinished) --finished_;  // only in a graph whose rings disagree
        if (!decide(scan, k, wi, j, hints_[hint++] ? tvx::geomdecode::kEdgePolygon : tvx::geomdecode::kEdgeDiagonal))
            return false;
        push(wi);
        push(scan);
    }
    return true;
}

}  // namespace

bool decodeEdgeFlagHint(DecodeContext& ctx, const TopologyRecord& record, TMeshGraphRecord& graph) {
    EdgeFlagDecoder decoder(ctx, record, graph);
    return decoder.run();
}

bool buildTMeshFacetBinding(DecodeContext& ctx, TMeshGraphRecord& g, TMeshTopologyType& topology) {
    const int64_t triangles = topology.triangleCount;
    const int64_t capacity = 4 * triangles;
    auto& out = topology.polygons;
    out.clear();
    out.reserve(size_t(capacity));
    GeomVector<int32_t> walk;  // the corners met, in walking order
    // Ring slots through which a walk has entered a vertex. A walk is a chain in which each step
    // follows from the last; one that runs into a slot an earlier walk entered goes on round a
    // polygon already emitted from a vertex of lower order, or to where that walk found nothing,
    // so it yields nothing too. This keeps every polygon from being walked once per vertex.
    // Where no ring holds a vertex twice, a slot is entered from one slot only: the far end's
    // slot that holds this vertex. The mark is then kept on the slot the walk leaves by, which the
    // walk has at hand, and which the start's own slots show before any walk sets off from them.
    GeomVector<uint8_t> entered(g.ring.size(), 0);
    const bool byDeparture = g.distinctRings;
    for (int32_t si = 0; si < g.realCount; ++si) {
        const vertexType& start = g.records[size_t(si)];
        const int32_t* const around = g.ring.data() + start.ring;
        const uint8_t* const aroundFlags = g.edgeFlags.data() + start.ring;
        // A walk that sets off along a diagonal, or to a vertex created before the start or to a
        // dummy, ends at once with nothing marked or emitted. Which slots set off is worked out
        // for up to 64 slots at a time without a branch on each, and only those are walked.
        for (int32_t base = 0; base < start.degree; base += 64) {
            const int32_t count = std::min(start.degree - base, 64);
            uint64_t starts = 0;
            for (int32_t s = 0; s < count; ++s) {
                const int32_t to = around[base + s];
                const uint64_t go = uint64_t(aroundFlags[base + s] != tvx::geomdecode::kEdgeDiagonal) & uint64_t(to >= si) &
                                    uint64_t(g.real_slot(to)) &
                                    uint64_t(!(byDeparture && entered[start.ring + uint32_t(base + s)]));
                starts |= go << s;
            }
            for (; starts; starts &= starts - 1) {
                const int32_t k = base + std::countr_zero(starts);
                // The polygon on the forward side of the edge from start to ring k, emitted only
                // from its vertex of lowest order.
                walk.clear();
                int32_t current = g.ring[start.ring + uint32_t(k)];
                int32_t entry = g.mate(start, k);  // the slot of the current vertex's ring we came in by
                uint32_t left = start.ring + uint32_t(k);  // the slot of the previous vertex's ring it left by
                bool closed = false;
                for (int64_t steps = 0;; ++steps) {
                    if (steps > triangles + 2) return ctx.fail_stream();
                    // Real vertices' slots are their creation order: the walk ends at a vertex created
                    // before the start, or at a dummy.
                    if (current < si || !g.real_slot(current)) break;
                    const vertexType& cur = g.records[size_t(current)];
                    // Slots come from the rings' mates, so they lie on the ring; the walk steps round
                    // it one slot at a time.
                    uint32_t i = uint32_t(entry);
                    if (entry < 0) return ctx.fail_stream();
                    uint8_t& seen = entered[byDeparture ? left : cur.ring + i];
                    if (seen) break;
                    seen = 1;
                    // A corner of a triangle with a dummy (-1) is refused only if it is emitted: a
                    // walk that meets the dummy next yields nothing.
                    walk.push_back(g.cornerIds[cur.ring + i]);
                    if (current == si) {
                        closed = true;
                        break;
                    }
                    bool open = false;
                    const uint32_t d = uint32_t(cur.degree);
                    const int32_t* const ring = g.ring.data() + cur.ring;
                    const uint8_t* const flags = g.edgeFlags.data() + cur.ring;
                    for (uint32_t step = 1; step < d; ++step) {
                        i = i + 1 < d ? i + 1 : 0;
                        if (!g.real_slot(ring[i])) {
                            open = true;
                            break;
                        }
                        if (flags[i] == tvx::geomdecode::kEdgePolygon) break;
                    }
                    if (open) break;
                    entry = g.mate(cur, i);
                    left = cur.ring + i;
                    current = ring[i];
                }
                if (!closed) continue;
                if (int64_t(out.size() + walk.size()) + 1 > capacity) return ctx.fail_stream();
                if (std::any_of(walk.begin(), walk.end(), [](int32_t c) { return c < 0; })) return ctx.fail_stream();
                // The start's corner first, then the others against the walking direction.
                out.insert(out.end(), walk.rbegin(), walk.rend());
                out.push_back(-1);
            }
        }
    }
    return true;
}
