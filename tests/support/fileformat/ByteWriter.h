// Test-only writer of world-file bytes: little-endian scalars, tags, strings and nested sized
// blocks. It is the independent inverse of the reader and never calls product code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tvxtest {

using Bytes = std::vector<uint8_t>;

// A four-character code as the reader sees it: the four bytes in order, read little-endian.
constexpr uint32_t tag(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

class ByteWriter {
public:
    // Strings are NUL-terminated in files of version "0100" and length-prefixed otherwise.
    explicit ByteWriter(std::string_view version = "0300") : nul_strings_(version == "0100") {}

    ByteWriter& u8(uint8_t v);
    ByteWriter& i8(int8_t v) { return u8(uint8_t(v)); }
    ByteWriter& u16(uint16_t v);
    ByteWriter& i16(int16_t v) { return u16(uint16_t(v)); }
    ByteWriter& u32(uint32_t v);
    ByteWriter& i32(int32_t v) { return u32(uint32_t(v)); }
    ByteWriter& u64(uint64_t v);
    ByteWriter& f32(float v);
    ByteWriter& f64(double v);
    ByteWriter& tag(const char (&s)[5]) { return raw(std::string_view(s, 4)); }
    ByteWriter& tag(uint32_t code) { return u32(code); }
    ByteWriter& raw(std::span<const uint8_t> b);
    ByteWriter& raw(std::string_view s);
    ByteWriter& zeros(size_t n);

    // A string in the writer's form. A null string (nullopt) or "" is length 0 (or a lone 0 byte).
    ByteWriter& str(std::optional<std::string_view> s);
    // The two forms explicitly: a 32-bit length then the bytes; the bytes then a 0.
    ByteWriter& str_len(std::string_view s);
    ByteWriter& str_nul(std::string_view s);

    // Sized blocks: begin writes a placeholder 32-bit size; end fills in the number of bytes
    // written since, or the given size to make a deliberately wrong one. Blocks nest.
    size_t begin_block();
    ByteWriter& end_block(size_t mark, std::optional<int32_t> wrong_size = std::nullopt);
    // A whole block with the given contents.
    ByteWriter& block(std::span<const uint8_t> contents);
    // A tag and a block whose contents fill() writes; `size` overrides the size word.
    template <class Fill>
    ByteWriter& sized(uint32_t code, std::optional<int32_t> size, Fill&& fill) {
        tag(code);
        const size_t mark = begin_block();
        fill();
        return end_block(mark, size);
    }

    size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }
    bool nul_strings() const { return nul_strings_; }

private:
    Bytes bytes_;
    bool nul_strings_;
};

}  // namespace tvxtest
