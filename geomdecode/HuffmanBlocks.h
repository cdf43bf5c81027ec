// The entropy-coding blocks every geometry stream is read with: the Huffman block (raw entries
// and canonically coded values), the zero-run Huffman block, and the run-length bit and integer
// arrays.
#pragma once

#include "geomdecode/BinaryChunk.h"
#include "geomdecode/DecodeContext.h"

#include <cstdint>

namespace tvx::geomdecode {
// Entry kinds of a Huffman block.
constexpr uint8_t kEntryCoded = 0;
constexpr uint8_t kEntryRaw = 1;
}  // namespace tvx::geomdecode

// One entry of a Huffman block. The stream decoder sets kind and raw width before the block is
// read; the block fills in the value.
struct HuffmanDataType {
    int32_t value = 0;
    uint8_t kind = tvx::geomdecode::kEntryCoded;
    uint8_t width = 0;  // bits of a raw value
};

// A node of the decoding tree: children (-1 none), depth (root 0), value (a table offset, or -1
// for the escape leaf) and how complete it is (0 neither side, 1 left side, 2 both sides).
struct NODE {
    int32_t left = -1;
    int32_t right = -1;
    int32_t depth = 0;
    uint8_t mark = 0;
    int64_t value = -1;
};

// The decoding tree of one block, built from its code lengths in table order: each entry takes
// the leftmost free place at its depth (its canonical code, 0 meaning left).
class TREE {
public:
    // A root and room for 2s + 5 nodes in all.
    explicit TREE(uint32_t s);
    // Places a leaf of code length `length`. False when the table is invalid: no free place
    // left, or more nodes needed than the pool holds.
    bool add_by_length(uint32_t length, int64_t value);
    const NODE& node(int32_t i) const { return nodes_[size_t(i)]; }

private:
    tvx::geomdecode::GeomVector<NODE> nodes_;
    tvx::geomdecode::GeomVector<int32_t> path_;  // scratch: the nodes passed on the way down
    uint64_t pool_;
};

// Reads one Huffman block into the n prepared entries. False (the context says why) when the
// block cannot be decoded.
bool decompress_by_huffman(tvx::geomdecode::DecodeContext& ctx, BinaryStrReadRec& in, uint32_t n,
                           HuffmanDataType* entries);
// Reads one zero-run Huffman block into n entries (all of kind 0). Entries past n are dropped;
// fewer than n cannot be decoded.
bool decompressHuffmanRLE(tvx::geomdecode::DecodeContext& ctx, BinaryStrReadRec& in, HuffmanDataType* entries,
                          uint32_t n);
// A run-length array of 0/1 entries. A declared length above maxLength cannot be decoded; runs
// that pass the declared length are cut there.
bool rle_decode(tvx::geomdecode::DecodeContext& ctx, BinaryStrReadRec& in, uint32_t maxLength,
                tvx::geomdecode::GeomVector<uint8_t>& out);
// A run-length array of integers, bounded and cut like rle_decode.
bool rle_index_decode(tvx::geomdecode::DecodeContext& ctx, BinaryStrReadRec& in, uint32_t maxLength,
                      tvx::geomdecode::GeomVector<int32_t>& out);
