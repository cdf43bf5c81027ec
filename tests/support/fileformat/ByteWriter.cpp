// Test-only writer of world-file bytes.
#include "support/fileformat/ByteWriter.h"

#include <bit>
#include <cassert>

namespace tvxtest {

// Appends values to a growing byte buffer, least significant byte first whatever the host's order.
// Wider integers go through the narrower writers, and floats through their bit patterns. Most
// calls return the writer for chaining; begin_block instead returns a mark that end_block needs to
// fill in the size.
ByteWriter& ByteWriter::u8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::u16(uint16_t v) {
    u8(uint8_t(v));
    return u8(uint8_t(v >> 8));
}

ByteWriter& ByteWriter::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(uint8_t(v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::u64(uint64_t v) {
    u32(uint32_t(v));
    return u32(uint32_t(v >> 32));
}

ByteWriter& ByteWriter::f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
ByteWriter& ByteWriter::f64(double v) { return u64(std::bit_cast<uint64_t>(v)); }

ByteWriter& ByteWriter::raw(std::span<const uint8_t> b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
}

ByteWriter& ByteWriter::raw(std::string_view s) {
    for (char c : s) u8(uint8_t(c));
    return *this;
}

ByteWriter& ByteWriter::zeros(size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
}

// A missing string and an empty one produce the same bytes.
ByteWriter& ByteWriter::str(std::optional<std::string_view> s) {
    std::string_view v = s.value_or(std::string_view{});
    return nul_strings_ ? str_nul(v) : str_len(v);
}

ByteWriter& ByteWriter::str_len(std::string_view s) {
    u32(uint32_t(s.size()));
    return raw(s);
}

ByteWriter& ByteWriter::str_nul(std::string_view s) {
    raw(s);
    return u8(0);
}

// The mark is an offset, so it stays valid when the buffer reallocates.
size_t ByteWriter::begin_block() {
    size_t mark = bytes_.size();
    u32(0);
    return mark;
}

ByteWriter& ByteWriter::end_block(size_t mark, std::optional<int32_t> wrong_size) {
    assert(mark + 4 <= bytes_.size());
    // The size leaves out its own 4 bytes: mark 8 and 22 bytes written give 10. It runs to the
    // current end, so inner blocks must be closed first.
    uint32_t n = wrong_size ? uint32_t(*wrong_size) : uint32_t(bytes_.size() - mark - 4);
    for (int i = 0; i < 4; ++i) bytes_[mark + i] = uint8_t(n >> (8 * i));
    return *this;
}

ByteWriter& ByteWriter::block(std::span<const uint8_t> contents) {
    size_t mark = begin_block();
    raw(contents);
    return end_block(mark);
}

}  // namespace tvxtest
