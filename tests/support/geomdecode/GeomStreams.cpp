// Test-only writers of compressed geometry streams, from the format's rules.
#include "support/geomdecode/GeomStreams.h"

#include "support/scene/MeshRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tvxtest {

namespace {

// Bits needed to write v (0 for 0).
int bits_for(uint64_t v) {
    // Stops one past the highest set bit: 5 gives 3. The callers pass 32-bit values, which keeps
    // the shift below the 64 bits of v.
    int n = 0;
    while (v >> n) ++n;
    return n;
}

}  // namespace

// Writes the low n bits of v, highest first, filling each byte from its top bit. Bits of v above n
// are dropped silently, so a width that is too small truncates the value; n = 0 writes nothing,
// and positions past 64 come out as zeros. A new byte starts at zero, so the unused low bits of
// the last one stay zero.
BitWriter& BitWriter::bits(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
        if (count_ % 8 == 0) bits_.push_back(0);
        if (i < 64 && ((v >> i) & 1)) bits_.back() |= uint8_t(0x80 >> (count_ % 8));
        ++count_;
    }
    return *this;
}

BitWriter& BitWriter::f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return bits(u, 32);
}

// Copies by bit count rather than by byte, so the padding of other's last byte is left out and the
// two sequences join without a gap even off a byte boundary.
BitWriter& BitWriter::append(const BitWriter& other) {
    for (size_t i = 0; i < other.count_; ++i) bit((other.bits_[i / 8] >> (7 - i % 8)) & 1);
    return *this;
}

Bytes BitWriter::bytes() const { return bits_; }

// Roughly log2 of x rounded up, so x counts the values to tell apart: 4 gives 2 and 5 gives 3.
// Just above a large power of two the added constant no longer reaches the next integer, so an
// exact integer ceiling would give other widths there. x must be at least 1, as the logarithm of 0
// is not finite.
int geom_width(uint64_t x) { return int(std::log(double(x)) / std::log(2.0) + 0.999999); }

// ---- Huffman blocks ----

void write_huffman_block(BitWriter& w, const HuffmanBlock& b) {
    // Raw entries go out at once, ahead of the block's header, while coded ones are collected for
    // the end. Extra values take part in the range and the coded data like any others.
    std::vector<int32_t> coded;
    for (const HuffEntry& e : b.entries) {
        if (e.raw)
            w.bits(uint32_t(e.value), e.width);
        else
            coded.push_back(e.value);
    }
    coded.insert(coded.end(), b.extra_values.begin(), b.extra_values.end());
    // With nothing to code, the range is written as minimum 1 and maximum 0, an impossible order
    // that stands for no values, and the block ends there. Raw entries have already been written
    // by then.
    if (b.no_values_marker || (coded.empty() && !b.minimum && !b.table)) {
        w.bits(1, 32).bits(0, 32);
        return;
    }
    int32_t lo = coded.empty() ? 0 : *std::min_element(coded.begin(), coded.end());
    int32_t hi = coded.empty() ? 0 : *std::max_element(coded.begin(), coded.end());
    if (b.minimum) lo = *b.minimum;
    if (b.maximum) hi = *b.maximum;
    // Computed in 64 bits because the span of two int32 values can overflow 32. A range of 3 to 10
    // gives x = 9 and so 4-bit offsets. An overridden maximum below the minimum can push x under
    // 1, where geom_width must not be called.
    const int64_t x = int64_t(hi) - int64_t(lo) + 2;
    const int width = x >= 1 ? std::min(geom_width(uint64_t(x)), 32) : 0;

    // The table in stream order, and which entry is the escape.
    std::vector<std::pair<uint32_t, uint32_t>> table;
    int64_t escape = -1;
    if (b.table) {
        table = *b.table;
    } else if (b.lengths.empty()) {
        // Without table or lengths, the sole entry is a one-bit escape: with a minimum of 3, the
        // value 7 becomes a 0 bit followed by the offset 4 in width bits.
        table = {{0, 1}};
        escape = 0;
    } else {
        struct Row {
            uint32_t length, offset;
            bool escape;
        };
        std::vector<Row> rows;
        for (const auto& [value, length] : b.lengths) rows.push_back({length, uint32_t(value) - uint32_t(lo), false});
        if (b.escape_length) rows.push_back({b.escape_length, 0, true});
        // The canonical codes below need lengths that never decrease. The stable sort keeps rows
        // of equal length in the order they were added, which puts the escape last among its
        // length; its index is therefore only known after sorting.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& c) { return a.length < c.length; });
        for (size_t i = 0; i < rows.size(); ++i) {
            table.push_back({rows[i].offset, rows[i].length});
            if (rows[i].escape) escape = int64_t(i);
        }
    }
    if (b.escape_index) escape = *b.escape_index;
    uint32_t longest = 0;
    for (const auto& t : table) longest = std::max(longest, t.second);
    const uint32_t lengthWidth = b.length_width ? *b.length_width : uint32_t(bits_for(longest));

    w.bits(uint32_t(lo), 32).bits(uint32_t(hi), 32);
    w.bits(lengthWidth, 8);
    w.bits(b.table_size ? *b.table_size : uint32_t(table.size()), 32);
    // All ones stands for a table without an escape.
    w.bits(escape < 0 ? 0xFFFFFFFFu : uint32_t(escape), 32);
    for (const auto& [offset, length] : table) w.bits(offset, width).bits(length, int(std::min(lengthWidth, 32u)));

    // Canonical codes: each entry takes the next code at its length, the first all zeros.
    std::vector<uint64_t> codes(table.size());
    uint64_t code = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        // A malformed table may shrink the length or pass 64 bits: its codes need not make sense.
        const uint32_t grow =
            i > 0 && table[i].second > table[i - 1].second ? table[i].second - table[i - 1].second : 0;
        // Adding one and then shifting by the growth in length keeps the codes prefix-free:
        // lengths 1, 2, 3, 3 give 0, 10, 110, 111.
        if (i > 0) code = grow < 64 ? (code + 1) << grow : 0;
        codes[i] = code;
    }
    w.bits(b.coded_count ? *b.coded_count : uint32_t(coded.size()), 32);
    for (int32_t v : coded) {
        // The table holds offsets from the minimum, so values are looked up the same way. The
        // escape row is skipped in the search, since its offset 0 would otherwise match the
        // minimum itself. If an offset occurs twice, the last entry wins.
        const uint32_t offset = uint32_t(v) - uint32_t(lo);
        size_t at = table.size();
        for (size_t i = 0; i < table.size(); ++i)
            if (int64_t(i) != escape && table[i].first == offset) at = i;
        if (at < table.size()) {
            w.bits(codes[at], int(table[at].second));
        } else if (escape >= 0 && size_t(escape) < table.size()) {
            // A value missing from the table is sent as the escape code followed by its plain
            // offset.
            w.bits(codes[size_t(escape)], int(table[size_t(escape)].second)).bits(offset, width);
        }  // else: a malformed table with no code for the value; nothing is written for it
    }
}

HuffmanBlock coded_block(const std::vector<int32_t>& values) {
    HuffmanBlock b;
    for (int32_t v : values) b.entries.push_back({v, false, 0});
    return b;
}

// ---- zero-run blocks ----

void write_zero_run_block(BitWriter& w, const ZeroRunBlock& z) {
    w.bits(uint32_t(z.packed.size()), 32).bits(uint32_t(z.marker), 32);
    // The caller's table supplies only settings such as lengths and overrides; its entries are
    // replaced by the packed values.
    HuffmanBlock table = z.table;
    table.entries.clear();
    for (int32_t v : z.packed) table.entries.push_back({v, false, 0});
    write_huffman_block(w, table);
    uint32_t longest = 0;
    for (uint32_t r : z.runs) longest = std::max(longest, r);
    // A run_width of 0 means the width is derived from the longest run. Unlike the run-length
    // arrays below, runs are stored here as they are, not less one.
    const int width = z.run_width ? z.run_width : bits_for(longest);
    w.bits(uint32_t(width), 5).bits(z.run_count ? *z.run_count : uint32_t(z.runs.size()), 32);
    for (uint32_t r : z.runs) w.bits(r, width);
}

// Replaces each long enough run of zeros by the marker and keeps its length aside: 5, 0, 0, 0, 7
// with marker -1 and min_run 3 packs to 5, -1, 7 with runs {3}. Shorter runs stay as plain zeros.
// min_run must be at least 1, or a nonzero value would count as an empty run and the loop would
// not advance. The marker must not occur among the values, as nothing here checks for it.
ZeroRunBlock zero_run_pack(const std::vector<int32_t>& values, int32_t marker, size_t min_run) {
    ZeroRunBlock z;
    z.marker = marker;
    for (size_t i = 0; i < values.size();) {
        size_t j = i;
        while (j < values.size() && values[j] == 0) ++j;
        if (j - i >= min_run) {
            z.packed.push_back(marker);
            z.runs.push_back(uint32_t(j - i));
            i = j;
        } else {
            z.packed.push_back(values[i]);
            ++i;
        }
    }
    return z;
}

// ---- run-length arrays ----

void write_rle_bits(BitWriter& w, const RleBits& a) {
    uint64_t total = 0;
    // Starting at 1 keeps the subtraction below from wrapping when a kind does not occur, and
    // gives that kind a width of 0.
    uint32_t zeros = 1, ones = 1, literal = 1;
    for (const BitRun& r : a.runs) {
        if (r.kind == BitRun::Literal) {
            total += r.bits.size();
            literal = std::max(literal, uint32_t(r.bits.size()));
        } else {
            total += r.length;
            (r.kind == BitRun::Zeros ? zeros : ones) = std::max(r.kind == BitRun::Zeros ? zeros : ones, r.length);
        }
    }
    const int32_t n = a.length ? *a.length : int32_t(total);
    w.bits(uint32_t(n), 32);
    // An empty array consists of its length alone, without the widths.
    if (n <= 0) return;
    const int zw = a.zero_width ? a.zero_width : bits_for(zeros - 1);
    const int ow = a.one_width ? a.one_width : bits_for(ones - 1);
    const int lw = a.literal_width ? a.literal_width : bits_for(literal - 1);
    w.bits(uint32_t(zw), 5).bits(uint32_t(ow), 5).bits(uint32_t(lw), 5);
    // A literal starts with 1, a run of ones with 01 and a run of zeros with 00. Lengths are
    // stored less one, so no run may be empty: five zeros, if that is the longest such run, are
    // written as 00 and then 100.
    for (const BitRun& r : a.runs) {
        if (r.kind == BitRun::Literal) {
            w.bit(true).bits(r.bits.size() - 1, lw);
            for (uint8_t b : r.bits) w.bit(b != 0);
        } else if (r.kind == BitRun::Ones) {
            w.bit(false).bit(true).bits(r.length - 1, ow);
        } else {
            w.bit(false).bit(false).bits(r.length - 1, zw);
        }
    }
}

RleBits rle_bits(const std::vector<uint8_t>& values) {
    RleBits a;
    std::vector<uint8_t> pending;
    auto flush = [&] {
        if (!pending.empty()) a.runs.push_back({BitRun::Literal, 0, pending});
        pending.clear();
    };
    for (size_t i = 0; i < values.size();) {
        size_t j = i;
        while (j < values.size() && values[j] == values[i]) ++j;
        // Runs of three or more stand alone, and shorter ones gather in a shared literal: 1, 1, 1,
        // 1, 0, 1 becomes four ones and the literal 0, 1. The literal is flushed before a run is
        // added, to keep the order.
        if (j - i >= 3) {
            flush();
            a.runs.push_back({values[i] ? BitRun::Ones : BitRun::Zeros, uint32_t(j - i), {}});
        } else {
            pending.insert(pending.end(), values.begin() + long(i), values.begin() + long(j));
        }
        i = j;
    }
    flush();
    return a;
}

void write_rle_ints(BitWriter& w, const RleInts& a) {
    uint64_t total = 0;
    uint32_t run = 1, literal = 1;
    for (const IntRun& r : a.runs) {
        if (r.literal) {
            total += r.values.size();
            literal = std::max(literal, uint32_t(r.values.size()));
        } else {
            total += r.length;
            run = std::max(run, r.length);
        }
    }
    const int32_t n = a.length ? *a.length : int32_t(total);
    w.bits(uint32_t(n), 32);
    if (n <= 0) return;
    const int rw = a.run_width ? a.run_width : bits_for(run - 1);
    const int lw = a.literal_width ? a.literal_width : bits_for(literal - 1);
    // Values up to the maximum plus one escape symbol have to fit: a maximum of 5 gives 3 bits,
    // with 6 as the escape that opens a literal. The sum is taken in 64 bits so that a large
    // maximum does not wrap.
    const int v = std::min(geom_width(uint64_t(a.maximum) + 2), 32);
    w.bits(a.maximum, 32).bits(uint32_t(rw), 5).bits(uint32_t(lw), 5);
    for (const IntRun& r : a.runs) {
        if (r.literal) {
            w.bits(a.escape ? *a.escape : uint64_t(a.maximum) + 1, v).bits(r.values.size() - 1, lw);
            for (uint32_t x : r.values) w.bits(x, v);
        } else {
            w.bits(r.value, v).bits(r.length - 1, rw);
        }
    }
}

RleInts rle_ints(const std::vector<uint32_t>& values, uint32_t maximum) {
    RleInts a;
    a.maximum = maximum;
    std::vector<uint32_t> pending;
    auto flush = [&] {
        if (!pending.empty()) a.runs.push_back({true, 0, 0, pending});
        pending.clear();
    };
    for (size_t i = 0; i < values.size();) {
        size_t j = i;
        while (j < values.size() && values[j] == values[i]) ++j;
        // A run's value sits where the escape could stand, so a value above the maximum may only
        // appear inside a literal. With a maximum of 5, 2, 2, 2, 7, 7 becomes a run of three 2s
        // and the literal 7, 7.
        if (j - i >= 2 && values[i] <= maximum) {
            flush();
            a.runs.push_back({false, values[i], uint32_t(j - i), {}});
        } else {
            pending.insert(pending.end(), values.begin() + long(i), values.begin() + long(j));
        }
        i = j;
    }
    flush();
    return a;
}

// ---- connectivity ----

BitWriter connectivity_body(const TopoStream& s) {
    BitWriter w;
    w.bits(s.component_count ? *s.component_count : uint32_t(s.components.size()), 16);
    for (size_t i = 0; i < s.components.size(); ++i) {
        const bool given = i < s.command_counts.size() && s.command_counts[i];
        w.bits(given ? *s.command_counts[i] : uint32_t(s.components[i].commands.size()), 32);
    }
    // One width is shared by all components for each kind of argument: the repeat of odd commands
    // from 3 up, the offset of command 0, then the list and offset of command 1. Even commands
    // from 2 up carry no argument. The writing loop further down must use the same conditions, or
    // widths and arguments would no longer match.
    uint32_t longest[4] = {0, 0, 0, 0};
    std::vector<int32_t> values;
    for (const TopoComponent& c : s.components)
        for (const TopoCommand& k : c.commands) {
            values.push_back(k.value);
            if (k.value >= 3 && k.value % 2) longest[0] = std::max(longest[0], k.repeat);
            if (k.value == 0) longest[1] = std::max(longest[1], k.offset);
            if (k.value == 1) {
                longest[2] = std::max(longest[2], k.list);
                longest[3] = std::max(longest[3], k.offset);
            }
        }
    int widths[4];
    for (int i = 0; i < 4; ++i) {
        widths[i] = s.widths[i] ? *s.widths[i] : bits_for(longest[i]);
        w.bits(uint32_t(widths[i]), 5);
    }
    // The command values of all components form a single block, and their arguments follow it in
    // the same command order.
    HuffmanBlock table = s.table;
    table.entries.clear();
    for (int32_t v : values) table.entries.push_back({v, false, 0});
    write_huffman_block(w, table);
    for (const TopoComponent& c : s.components)
        for (const TopoCommand& k : c.commands) {
            if (k.value >= 3 && k.value % 2) w.bits(k.repeat, widths[0]);
            if (k.value == 0) w.bits(k.offset, widths[1]);
            if (k.value == 1) w.bits(k.list, widths[2]).bits(k.offset, widths[3]);
        }
    for (const TopoComponent& c : s.components) {
        std::vector<uint8_t> first, second;
        for (uint8_t cl : c.classes) {
            // Classes are split over two arrays: the first tells 3 from the rest, and the second,
            // which has no element for a 3, tells 1 from the others. Classes 3, 1, 2 give 0, 1, 1
            // and 1, 0.
            first.push_back(cl == 3 ? 0 : 1);
            if (cl != 3) second.push_back(cl == 1 ? 1 : 0);
        }
        write_rle_bits(w, c.first_classes ? *c.first_classes : rle_bits(first));
        write_rle_bits(w, c.second_classes ? *c.second_classes : rle_bits(second));
    }
    for (const TopoComponent& c : s.components) write_rle_bits(w, c.hint_array ? *c.hint_array : rle_bits(c.hints));
    for (const TopoComponent& c : s.components) {
        const uint32_t g = c.copy_count ? *c.copy_count : uint32_t(c.copies.size());
        w.bits(g, 32);
        // A count of 0 ends the component's part, with no width after it.
        if (g == 0) continue;
        // Starting at 1 makes the derived width at least one bit, even if every copy value is 0.
        uint32_t largest = 1;
        for (uint32_t v : c.copies) largest = std::max(largest, v);
        const int width = c.copy_width ? c.copy_width : bits_for(largest);
        w.bits(uint32_t(width), 5);
        for (uint32_t v : c.copies) w.bits(v, width);
    }
    return w;
}

Bytes connectivity_stream(const TopoStream& s) {
    const Bytes body = connectivity_body(s).bytes();
    return vcbin_stream(2, body);
}

}  // namespace tvxtest
