// Huffman blocks, zero-run blocks and run-length arrays of the geometry streams.
#include "geomdecode/HuffmanBlocks.h"

#include "geomdecode/Limits.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using tvx::geomdecode::bits_left;
using tvx::geomdecode::DecodeContext;
using tvx::geomdecode::GeomVector;

// A code longer than this cannot come from a Huffman code over fewer than 2^32 values (its
// depth is bounded by the Fibonacci growth of the weights), and it keeps building a tree linear.
constexpr uint32_t kMaxCodeLength = 64;

// The coded values are read through a table of every pattern of their next few bits (at most
// kLookupBits, at most the longest code): a code no longer than that is one look-up, a longer one
// goes on down the tree from where its first bits lead.
constexpr int32_t kLookupBits = 12;

// What a pattern of the table's bits leads to: a value (the table offset), the escape leaf, an
// inner node to walk on from, or no child; and the bits that took.
struct Lookup {
    enum Kind : uint8_t { kValue, kEscape, kNode, kRefused };
    int32_t target;  // the offset of a value, the node of kNode
    uint8_t bits;
    Kind kind;
};

// Fills the table entries of every pattern that starts with `code` (`depth` bits) below node `at`.
void fill_lookup(const TREE& tree, int32_t at, uint32_t code, int32_t depth, int32_t bits, Lookup* table) {
    const NODE& node = tree.node(at);
    const uint32_t first = code << (bits - depth), count = 1u << (bits - depth);
    Lookup e{};
    if (node.left < 0 && node.right < 0) {
        e = node.value < 0 ? Lookup{0, uint8_t(depth), Lookup::kEscape}
                           : Lookup{int32_t(uint32_t(node.value)), uint8_t(depth), Lookup::kValue};
    } else if (depth == bits) {
        e = Lookup{at, uint8_t(depth), Lookup::kNode};
    } else {
        for (uint32_t side = 0; side < 2; ++side) {
            const int32_t child = side ? node.right : node.left;
            if (child >= 0) {
                fill_lookup(tree, child, code << 1 | side, depth + 1, bits, table);
            } else {
                const uint32_t from = (code << 1 | side) << (bits - depth - 1);
                for (uint32_t i = 0; i < count / 2; ++i) table[from + i] = Lookup{0, uint8_t(depth + 1), Lookup::kRefused};
            }
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i) table[first + i] = e;
}

// Sixteen entries of a run of zeros, and of ones.
constexpr uint8_t kRunBytes[2][16] = {{0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};

// Each byte's bits as eight 0/1 entries, most significant first, in memory order: a literal
// group of a bit array is written eight entries at a time.
constexpr auto kLiteralBytes = [] {
    std::array<std::array<uint8_t, 8>, 256> t{};
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t k = 0; k < 8; ++k) t[b][k] = uint8_t((b >> (7 - k)) & 1u);
    return t;
}();

// The stream's next bits kept in a register for the run-length loops, whose every step reads a
// few short fields: `next` holds the bits from the cursor's position on (the top 57 are the
// stream's), `used` of them taken. A step first makes sure of the bits it may take, and the
// window is read again only when fewer are left.
class Ahead {
public:
    explicit Ahead(tvx::geomdecode::BitCursor& cursor) : cursor_(cursor), next_(cursor.peek_window()) {}
    ~Ahead() { cursor_.skip(used_); }
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;

    // At least n (at most 57) bits ready to take.
    void ready(uint32_t n) {
        if (used_ + n > 57) {
            cursor_.skip(used_);
            next_ = cursor_.peek_window();
            used_ = 0;
        }
    }
    // The next n bits (0 to 32), made ready before. The shift in two steps keeps n = 0 defined.
    uint32_t take(uint32_t n) {
        const uint32_t v = uint32_t(((next_ << used_) >> 1) >> (63 - n));
        used_ += n;
        return v;
    }
    // Passes over n bits, however many.
    void skip(uint64_t n) {
        cursor_.skip(used_ + n);
        next_ = cursor_.peek_window();
        used_ = 0;
    }

private:
    tvx::geomdecode::BitCursor& cursor_;
    uint64_t next_;
    uint32_t used_ = 0;
};

}  // namespace

TREE::TREE(uint32_t s) : pool_(2ull * s + 5) {
    nodes_.reserve(8);
    nodes_.push_back(NODE{});
}

bool TREE::add_by_length(uint32_t length, int64_t value) {
    path_.clear();
    int32_t at = 0;
    for (;;) {
        NODE& n = nodes_[size_t(at)];
        if (n.mark > 1) return false;
        const bool right = n.mark == 1;
        int32_t child = right ? n.right : n.left;
        if (child < 0) {
            if (nodes_.size() >= pool_) return false;
            NODE c;
            c.depth = n.depth + 1;
            child = int32_t(nodes_.size());
            (right ? n.right : n.left) = child;
            nodes_.push_back(c);  // may move the nodes: no reference to one is held past here
        }
        path_.push_back(at);
        if (uint64_t(length) == uint64_t(nodes_[size_t(at)].depth) + 1) {
            nodes_[size_t(child)].value = value;
            break;
        }
        at = child;
    }
    // The leaf's parent and then each node above it on the way down: a side is complete when
    // the node below it is.
    bool complete = true;
    for (size_t k = path_.size(); k-- > 0 && complete;) {
        NODE& n = nodes_[size_t(path_[k])];
        n.mark = n.mark == 1 ? 2 : 1;
        complete = n.mark == 2;
    }
    return true;
}

bool decompress_by_huffman(DecodeContext& ctx, BinaryStrReadRec& in, uint32_t n, HuffmanDataType* entries) {
    tvx::geomdecode::BitCursor bits(in);
    // 1. Raw values, in entry order.
    uint32_t coded = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (entries[i].kind != tvx::geomdecode::kEntryRaw) {
            ++coded;
            continue;
        }
        if (entries[i].width > 32) return ctx.fail_stream();
        entries[i].value = int32_t(bits.take(entries[i].width));
    }
    // 2. Minimum and maximum; (1, 0) marks a block without coded values.
    const int32_t minimum = int32_t(bits.take(32));
    const int32_t maximum = int32_t(bits.take(32));
    if (minimum == 1 && maximum == 0) return coded == 0 || ctx.fail_stream();

    // 3.-4. Widths, table size and escape index.
    const int64_t x = int64_t(maximum) - int64_t(minimum) + 2;
    if (x < 1) return ctx.fail_stream();
    const int32_t w = tvx::geomdecode::width_for(uint64_t(x));
    if (w > 32) return ctx.fail_stream();
    const uint32_t lengthWidth = bits.take(8);
    if (lengthWidth > 32) return ctx.fail_stream();
    const uint32_t m = bits.take(32);
    const uint32_t escape = bits.take(32);
    const uint64_t entryBits = uint64_t(w) + lengthWidth;
    // Every entry's code length must be at least 1, so an entry costs at least one bit.
    if (m > tvx::geomdecode::kMaxBlockEntries || (m && (entryBits == 0 || uint64_t(m) * entryBits > bits.left())))
        return ctx.fail_stream();

    // 5.-6. The table, placed leaf by leaf in non-decreasing order of code length.
    TREE tree(2 * m + 10);
    uint32_t previous = 1;
    for (uint32_t i = 0; i < m; ++i) {
        const uint32_t offset = bits.take(w);
        const uint32_t length = bits.take(int32_t(lengthWidth));
        if (length == 0 || length < previous || length > kMaxCodeLength) return ctx.fail_stream();
        previous = length;
        if (!tree.add_by_length(length, i == escape ? -1 : int64_t(offset))) return ctx.fail_stream();
    }

    // 7.-9. The coded values, straight into the entries of kind 0; any beyond them are read and
    // dropped. Every value costs at least one bit.
    const uint32_t c = bits.take(32);
    if (c < coded || c > bits.left() || (c && m == 0)) return ctx.fail_stream();
    if (c == 0) return true;
    // The longest code is the last length read (they never decrease).
    const int32_t lookupBits = int32_t(previous < uint32_t(kLookupBits) ? previous : uint32_t(kLookupBits));
    GeomVector<Lookup> table(size_t(1) << lookupBits);
    fill_lookup(tree, 0, 0, 0, lookupBits, table.data());
    const Lookup* const lookup = table.data();
    // The offset of the next coded value; false when its code leads nowhere.
    // Values and escapes whose codes the table ends are taken from a window of the stream's next
    // bits kept here, `used` of them taken: the next look-up waits only on the previous one's
    // length, not on a fresh read of the stream. The window is read again once fewer bits are
    // left in it than a table code and an escape's raw offset may need (at most kLookupBits + 32,
    // within the 57 a window holds); the rest goes on from the cursor, synced first.
    struct Window {
        tvx::geomdecode::BitCursor& cursor;
        uint64_t next = cursor.peek_window();
        uint32_t used = 0;
        void sync() {
            cursor.skip(used);
            next = cursor.peek_window();
            used = 0;
        }
        ~Window() { cursor.skip(used); }
    } ahead{bits};
    const uint32_t refill = 57 - uint32_t(lookupBits + w);
    // A code the table does not end: down the tree from where its first bits lead.
    const auto decode_node = [&](int32_t at, uint32_t& offset) {
        for (;;) {
            const NODE& node = tree.node(at);
            if (node.left < 0 && node.right < 0) break;
            const int32_t child = bits.bit() ? node.right : node.left;
            if (child < 0) return false;
            at = child;
        }
        const NODE& leaf = tree.node(at);
        offset = leaf.value < 0 ? bits.take(w) : uint32_t(leaf.value);
        return true;
    };
    // A table of one code gives every value that code (the table's bits, all 0): then the next
    // value does not even wait on a look-up.
    const Lookup only = lookup[0];
    const bool single = m == 1 && (only.kind == Lookup::kValue || only.kind == Lookup::kEscape);
    const auto decode = [&](uint32_t& offset) __attribute__((always_inline)) {
        if (ahead.used > refill) ahead.sync();
        const uint64_t window = ahead.next << ahead.used;
        const uint64_t pattern = window >> (64 - lookupBits);
        if (single && pattern == 0) {
            if (only.kind == Lookup::kEscape) {
                ahead.used += uint32_t(only.bits) + uint32_t(w);
                offset = w ? uint32_t((window << only.bits) >> (64 - w)) : 0;
            } else {
                ahead.used += only.bits;
                offset = uint32_t(only.target);
            }
            return true;
        }
        const Lookup& e = lookup[pattern];
        switch (e.kind) {
        case Lookup::kValue:
            ahead.used += e.bits;
            offset = uint32_t(e.target);
            return true;
        case Lookup::kEscape:
            ahead.used += uint32_t(e.bits) + uint32_t(w);
            offset = w ? uint32_t((window << e.bits) >> (64 - w)) : 0;
            return true;
        case Lookup::kRefused: ahead.used += e.bits; return false;
        case Lookup::kNode: break;
        }
        ahead.used += e.bits;
        ahead.cursor.skip(ahead.used);
        ahead.used = 0;
        const bool found = decode_node(e.target, offset);
        ahead.sync();
        return found;
    };
    // Values wrap as the streams' 32-bit arithmetic does.
    const auto place = [&](auto&& next_offset) __attribute__((always_inline)) {
        uint32_t v = 0;
        if (coded == n) {
            // No raw entries: the values go to the entries in order.
            const uint32_t stored = c < n ? c : n;
            for (; v < stored; ++v) {
                uint32_t offset;
                if (!next_offset(offset)) return ctx.fail_stream();
                entries[v].value = int32_t(uint32_t(minimum) + offset);
            }
        }
        uint32_t next = v;
        for (; v < c; ++v) {
            uint32_t offset;
            if (!next_offset(offset)) return ctx.fail_stream();
            const int32_t value = int32_t(uint32_t(minimum) + offset);
            while (next < n && entries[next].kind == tvx::geomdecode::kEntryRaw) ++next;
            if (next < n) entries[next++].value = value;
        }
        return true;
    };
    if (!single || only.kind != Lookup::kEscape) return place(decode);
    // A table of only the escape code, as blocks of values spread too widely for a table take:
    // every value is that code's zeros and a raw offset, a field of fixed width, and anything
    // but zeros where the code stands leads nowhere.
    const uint32_t code = only.bits, field = code + uint32_t(w);  // at most 12 + 32 bits
    return place([&](uint32_t& offset) __attribute__((always_inline)) {
        if (ahead.used + field > 57) ahead.sync();
        const uint64_t window = ahead.next << ahead.used;
        if (window >> (64 - code)) {
            ahead.used += uint32_t(lookup[window >> (64 - lookupBits)].bits);
            return false;
        }
        // In two steps, so that an offset of no bits is defined.
        offset = uint32_t(((window << code) >> 1) >> (63 - uint32_t(w)));
        ahead.used += field;
        return true;
    });
}

bool decompressHuffmanRLE(DecodeContext& ctx, BinaryStrReadRec& in, HuffmanDataType* entries, uint32_t n) {
    const uint32_t p = readBits(in, 32);
    const int32_t marker = int32_t(readBits(in, 32));
    // Each packed value is a coded value of at least one bit.
    if (p > tvx::geomdecode::kMaxBlockEntries || p > bits_left(in)) return ctx.fail_stream();
    GeomVector<HuffmanDataType> packed(p);
    if (!decompress_by_huffman(ctx, in, p, packed.data())) return false;

    // The runs follow the block; they are read as the markers need them.
    const int32_t r = int32_t(readBits(in, 5));
    const uint32_t k = readBits(in, 32);
    if (r > 0 && uint64_t(k) * uint64_t(r) > bits_left(in)) return ctx.fail_stream();
    uint64_t unpacked = 0;  // entries the block unpacks to; those past n are dropped
    uint32_t runs = 0;
    for (const HuffmanDataType& e : packed) {
        uint64_t count = 1;
        int32_t value = e.value;
        if (e.value == marker) {
            if (runs == k) return ctx.fail_stream();
            ++runs;
            count = readBits(in, r);
            value = 0;
        }
        for (uint64_t i = unpacked; i < unpacked + count && i < n; ++i) entries[i] = HuffmanDataType{value, 0, 0};
        unpacked += count;
    }
    tvx::geomdecode::skip_bits(in, uint64_t(k - runs) * uint64_t(r));
    return unpacked >= n || ctx.fail_stream();
}

bool rle_decode(DecodeContext& ctx, BinaryStrReadRec& in, uint32_t maxLength, GeomVector<uint8_t>& out) {
    out.clear();
    tvx::geomdecode::BitCursor bits(in);
    const int32_t n = int32_t(bits.take(32));
    if (n <= 0) return true;
    if (uint32_t(n) > maxLength) return ctx.fail_stream();
    const uint32_t zeroWidth = bits.take(5);
    const uint32_t oneWidth = bits.take(5);
    const uint32_t literalWidth = bits.take(5);
    // Runs and literals always fill the declared length (bits past the end read as 0), so the
    // array is taken at that length at once and filled in place.
    out.resize(size_t(n));
    uint8_t* const o = out.data();
    const uint64_t total = uint32_t(n);
    uint64_t at = 0;
    Ahead ahead(bits);
    while (at < total) {
        const uint64_t room = total - at;
        // A step's head: its kind, then a literal group's count or a run's bit and length.
        ahead.ready(33);
        if (ahead.take(1)) {
            const uint64_t count = uint64_t(ahead.take(literalWidth)) + 1;
            const uint64_t take = count < room ? count : room;
            // Whole bytes of literal bits eight entries at a time, then the last few one by one.
            uint64_t i = 0;
            for (; i + 8 <= take; i += 8) {
                ahead.ready(8);
                std::memcpy(o + at, kLiteralBytes[ahead.take(8)].data(), 8);
                at += 8;
            }
            if (i < take) {
                // The entries past the group that a whole byte's write reaches are zeros, which
                // what follows writes over, as after a run's overrun.
                const uint32_t last = uint32_t(take - i);
                ahead.ready(last);
                const uint32_t byte = ahead.take(last) << (8 - last);
                if (at + 8 <= total) {
                    std::memcpy(o + at, kLiteralBytes[byte].data(), 8);
                } else {
                    for (uint32_t k = 0; k < last; ++k) o[at + k] = uint8_t((byte >> (7 - k)) & 1);
                }
                at += last;
            }
            if (count > take) ahead.skip(count - take);
        } else {
            const uint32_t bit = ahead.take(1);
            const uint64_t run = uint64_t(ahead.take(bit ? oneWidth : zeroWidth)) + 1;
            const uint64_t fill = run < room ? run : room;
            // Runs are mostly short: one of up to 16 entries, with room for 16, writes all 16 at
            // once, and what follows it writes over the entries past its end. So a zero run
            // writes its zeros as far as such an overrun can reach (15 entries); past that they
            // are there already.
            if (fill <= 16 && room >= 16) {
                std::memcpy(o + at, kRunBytes[bit], 16);
            } else if (bit) {
                std::memset(o + at, 1, size_t(fill));
            } else {
                std::memset(o + at, 0, size_t(fill < 16 ? fill : 16));
            }
            at += fill;
        }
    }
    return true;
}

bool rle_index_decode(DecodeContext& ctx, BinaryStrReadRec& in, uint32_t maxLength, GeomVector<int32_t>& out) {
    out.clear();
    tvx::geomdecode::BitCursor bits(in);
    const int32_t n = int32_t(bits.take(32));
    if (n <= 0) return true;
    if (uint32_t(n) > maxLength) return ctx.fail_stream();
    const uint32_t maximum = bits.take(32);
    const int32_t runWidth = int32_t(bits.take(5));
    const int32_t literalWidth = int32_t(bits.take(5));
    const int32_t v = tvx::geomdecode::width_for(uint64_t(maximum) + 2);
    if (v > 32) return ctx.fail_stream();
    // As rle_decode: the declared length is always filled.
    out.resize(size_t(n));
    int32_t* const o = out.data();
    const uint64_t total = uint32_t(n);
    uint64_t at = 0;
    const uint32_t width = uint32_t(v);
    Ahead ahead(bits);
    while (at < total) {
        const uint64_t room = total - at;
        // A value, then a literal group's count and its values, or a run's length.
        ahead.ready(width);
        const uint32_t f = ahead.take(width);
        if (f > maximum) {
            ahead.ready(uint32_t(literalWidth));
            const uint64_t count = uint64_t(ahead.take(uint32_t(literalWidth))) + 1;
            const uint64_t take = count < room ? count : room;
            for (uint64_t i = 0; i < take; ++i) {
                ahead.ready(width);
                o[at++] = int32_t(ahead.take(width));
            }
            if (count > take) ahead.skip((count - take) * uint64_t(width));
        } else {
            ahead.ready(uint32_t(runWidth));
            const uint64_t run = uint64_t(ahead.take(uint32_t(runWidth))) + 1;
            const uint64_t fill = run < room ? run : room;
            std::fill(o + at, o + at + fill, int32_t(f));
            at += fill;
        }
    }
    return true;
}
