// Test-only writers of compressed geometry streams: an MSB-first bit writer, Huffman blocks
// (escape-only or canonical tables, with raw overrides for malformed ones), zero-run blocks,
// run-length bit and integer arrays, and whole connectivity streams from command lists. They are
// written from the format's rules and never call the decoder.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tvxtest {

class BitWriter {
public:
    // The low n bits of v (0 to 32), most significant first.
    BitWriter& bits(uint64_t v, int n);
    BitWriter& bit(bool b) { return bits(b ? 1 : 0, 1); }
    BitWriter& f32(float v);
    BitWriter& append(const BitWriter& other);
    size_t bit_count() const { return count_; }
    // The bytes, the last one completed with 0 bits.
    Bytes bytes() const;

private:
    std::vector<uint8_t> bits_;
    size_t count_ = 0;
};

// The width of a field that holds one of x values: ln x / ln 2 + 0.999999, truncated.
int geom_width(uint64_t x);

// One entry of a Huffman block: raw entries are written with their width before the table,
// coded ones through the table.
struct HuffEntry {
    int32_t value = 0;
    bool raw = false;
    uint8_t width = 0;
};

struct HuffmanBlock {
    std::vector<HuffEntry> entries;
    // Escape mode (no lengths): one escape leaf of code length 1, every coded value a 0 bit and
    // w bits. Canonical mode: a code length per coded value (by value), placed in order of
    // length; values without a length go through an escape leaf of `escape_length` (0: none).
    std::map<int32_t, uint32_t> lengths;
    uint32_t escape_length = 0;
    // Raw overrides for malformed blocks.
    bool no_values_marker = false;  // write minimum 1, maximum 0 and nothing else
    std::optional<int32_t> minimum, maximum;
    std::optional<uint32_t> length_width, table_size, escape_index, coded_count;
    // The table as written, (offset, length) pairs in stream order; codes are still assigned
    // canonically from it.
    std::optional<std::vector<std::pair<uint32_t, uint32_t>>> table;
    // Extra coded values written after the entries' own (e.g. more than the entries take).
    std::vector<int32_t> extra_values;
};
void write_huffman_block(BitWriter& w, const HuffmanBlock& block);
// A block of coded values only, in escape mode.
HuffmanBlock coded_block(const std::vector<int32_t>& values);

// Zero-run block: the packed values (markers where runs stand), the runs in order.
struct ZeroRunBlock {
    std::vector<int32_t> packed;
    int32_t marker = 0;
    std::vector<uint32_t> runs;
    int run_width = 0;  // 0: the smallest that holds the longest run
    std::optional<uint32_t> run_count;
    HuffmanBlock table;  // entries are replaced by the packed values; the rest is kept
};
void write_zero_run_block(BitWriter& w, const ZeroRunBlock& block);
// Replaces every run of at least `min_run` zeros by the marker and a run.
ZeroRunBlock zero_run_pack(const std::vector<int32_t>& values, int32_t marker, size_t min_run = 2);

// Run-length bit array.
struct BitRun {
    enum Kind { Zeros, Ones, Literal } kind = Zeros;
    uint32_t length = 1;          // runs: 1 or more
    std::vector<uint8_t> bits;    // literal group: 1 or more bits
};
struct RleBits {
    std::vector<BitRun> runs;
    int zero_width = 0, one_width = 0, literal_width = 0;  // 0 each: the smallest that fits
    std::optional<int32_t> length;  // declared length (default: what the runs hold)
};
void write_rle_bits(BitWriter& w, const RleBits& a);
// Runs of 3 or more become runs, the rest literal groups.
RleBits rle_bits(const std::vector<uint8_t>& values);

// Run-length integer array.
struct IntRun {
    bool literal = false;
    uint32_t value = 0;            // run value (at most the maximum)
    uint32_t length = 1;
    std::vector<uint32_t> values;  // literal group
};
struct RleInts {
    std::vector<IntRun> runs;
    uint32_t maximum = 0;
    int run_width = 0, literal_width = 0;
    std::optional<int32_t> length;
    // The escape value that starts a literal group (default maximum + 1).
    std::optional<uint32_t> escape;
};
void write_rle_ints(BitWriter& w, const RleInts& a);
RleInts rle_ints(const std::vector<uint32_t>& values, uint32_t maximum);

// ---- connectivity streams ----

struct TopoCommand {
    int32_t value = 0;
    uint32_t repeat = 1;  // odd ADD values
    uint32_t offset = 0;  // BRANCH offset, BIND offset
    uint32_t list = 0;    // BIND list index

    static TopoCommand add(int32_t degree) { return {2 * degree}; }
    static TopoCommand add_repeat(int32_t degree, uint32_t r) { return {2 * degree + 1, r}; }
    static TopoCommand sink(int32_t degree) { return {-degree}; }
    static TopoCommand branch(uint32_t offset) { return {0, 1, offset}; }
    static TopoCommand bind(uint32_t list, uint32_t offset) { return {1, 1, offset, list}; }
};

struct TopoComponent {
    std::vector<TopoCommand> commands;
    std::vector<uint8_t> classes;  // 1, 2 or 3 per triangle; empty: none written
    std::vector<uint8_t> hints;
    std::vector<uint32_t> copies;  // pairs (copy, original)
    int copy_width = 0;            // 0: the smallest that holds the values
    // Overrides of the class arrays as written.
    std::optional<RleBits> first_classes, second_classes, hint_array;
    std::optional<uint32_t> copy_count;
};

struct TopoStream {
    std::vector<TopoComponent> components;
    std::optional<int> widths[4];  // repeat, BRANCH offset, BIND list, BIND offset
    std::optional<uint32_t> component_count;
    std::vector<std::optional<uint32_t>> command_counts;
    HuffmanBlock table;  // how the command values are coded (entries replaced)
};
// The stream with its "VCBin" descriptor (content id 2).
Bytes connectivity_stream(const TopoStream& s);
// The body alone, after the descriptor.
BitWriter connectivity_body(const TopoStream& s);

}  // namespace tvxtest
