// Test-only writer of vertex expression blocks: vertex animation records ("VSUC", "VSUN",
// "VSCK", "VSWV", "VSWO") over the deflate-block writer, with raw counts and short streams, and
// the block body that lists them. It never calls product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tvxtest {

// One record's body: the mesh name, the signed words that follow it (counts, then the track
// index or frame-number table) as given, and the floats zipped in a deflate block. `cut_floats`
// drops that many floats from the end of the zipped data; `zipped_length` overrides the length
// word in front of the block.
struct VertexRecord {
    std::string_view mesh{};
    std::vector<int32_t> words{};
    std::vector<float> floats{};
    size_t cut_floats = 0;
    std::optional<uint32_t> zipped_length{};
};

Bytes vertex_record_body(const VertexRecord& r);

// Floats of tracks, each track's x values, then its y values, then its z values, from positions
// given per track and frame.
std::vector<float> track_floats(const std::vector<std::vector<std::array<float, 3>>>& tracks);

class VertexBlock {
public:
    VertexBlock& record(const char (&tag)[5], const VertexRecord& r);
    // Any tag with the given body.
    VertexBlock& raw_record(const char (&tag)[5], const Bytes& body);
    VertexBlock& end();
    const Bytes& bytes() const { return w_.bytes(); }

private:
    ByteWriter w_;
};

}  // namespace tvxtest
