// The vertex expression block writer.
#include "support/anim/VertexRecords.h"

#include "support/fileformat/DeflateBlock.h"

#include <array>

namespace tvxtest {

Bytes vertex_record_body(const VertexRecord& r) {
    ByteWriter w;
    w.str(r.mesh);
    for (int32_t v : r.words) w.i32(v);
    ByteWriter data;
    // The comparison keeps the unsigned subtraction from wrapping: 10 floats with a cut of 3 leave
    // 7, and a cut of 10 or more leaves an empty stream. The count words in r.words are not
    // adjusted.
    const size_t n = r.floats.size() > r.cut_floats ? r.floats.size() - r.cut_floats : 0;
    for (size_t i = 0; i < n; ++i) data.f32(r.floats[i]);
    const Bytes block = deflate_block(data.bytes());
    w.u32(r.zipped_length.value_or(uint32_t(block.size())));
    w.raw(block);
    return w.bytes();
}

// The frames of one axis are gathered before the next axis starts. One track with the positions
// (1, 2, 3) and (4, 5, 6) becomes 1, 4, 2, 5, 3, 6.
std::vector<float> track_floats(const std::vector<std::vector<std::array<float, 3>>>& tracks) {
    std::vector<float> out;
    for (const auto& track : tracks)
        for (int axis = 0; axis < 3; ++axis)
            for (const auto& p : track) out.push_back(p[size_t(axis)]);
    return out;
}

VertexBlock& VertexBlock::record(const char (&tag)[5], const VertexRecord& r) { return raw_record(tag, vertex_record_body(r)); }

VertexBlock& VertexBlock::raw_record(const char (&t)[5], const Bytes& body) {
    w_.sized(tvxtest::tag(t), std::nullopt, [&] { w_.raw(body); });
    return *this;
}

VertexBlock& VertexBlock::end() {
    w_.tag("END ");
    return *this;
}

}  // namespace tvxtest
