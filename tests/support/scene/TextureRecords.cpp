// Test-only writer of texture record payloads, written from the record layouts alone.
#include "support/scene/TextureRecords.h"

namespace tvxtest {

namespace {

// Writes texture payloads field by field: the name first, in the form its TextureName asks for,
// then width, height and the coded picture. The stored formats come out without an outer tag and
// size, while the procedural record is put together from sub-hunks that carry their own. Width and
// height are written as given and never checked against the picture, so a test can make them
// disagree. In the streamed form a missing name becomes length 0, and an override changes the
// length but not the bytes; the other form ignores the override.
void put_name(ByteWriter& w, const TextureName& n) {
    std::string_view s = n.name.value_or(std::string_view{});
    if (n.streamed) {
        w.i32(n.length_override.value_or(int32_t(s.size())));
        w.raw(s);
    } else {
        w.str(n.name);
    }
}

ByteWriter writer_for(const TextureName& n) { return ByteWriter(n.version); }

}  // namespace

Bytes delta_rows(std::span<const uint8_t> rows, size_t row_bytes) {
    Bytes out;
    // A zero width would otherwise divide by zero below; it yields no picture bytes.
    if (row_bytes == 0) return out;
    const size_t n = rows.size() / row_bytes;
    for (size_t r = 0; r < n; ++r) {
        for (size_t k = 0; k < row_bytes; ++k) {
            uint8_t v = rows[r * row_bytes + k];
            // Subtracts the plain row above, not its coded form, and wraps at 256: 250 followed by
            // 4 is stored as 250, 10, and adding back gives 260 mod 256 = 4.
            out.push_back(r == 0 ? v : uint8_t(v - rows[(r - 1) * row_bytes + k]));
        }
    }
    return out;
}

Bytes ci24_record(const TextureName& name, uint32_t width, uint32_t height, std::span<const uint8_t> bgr) {
    ByteWriter w = writer_for(name);
    put_name(w, name);
    w.u32(width).u32(height);
    // The row length is three bytes per pixel, so a blue value is subtracted from the blue value
    // above it.
    w.raw(delta_rows(bgr, size_t(width) * 3));
    return w.take();
}

Bytes ci32_record(const TextureName& name, uint32_t width, uint32_t height, std::span<const uint32_t> texels) {
    // Works on a copy, so the streamed form is forced without changing the caller's name.
    TextureName streamed = name;
    streamed.streamed = true;
    ByteWriter w = writer_for(streamed);
    put_name(w, streamed);
    w.u32(width).u32(height);
    Bytes planar;
    if (width > 0) {
        const size_t rows = texels.size() / width;
        // Splits a row into planes before delta coding. Two texels 0x11223344 and 0x55667788
        // become 44 88, 33 77, 22 66, 11 55.
        for (size_t r = 0; r < rows; ++r)
            for (int shift : {0, 8, 16, 24})  // B, G, R, A
                for (size_t k = 0; k < width; ++k) planar.push_back(uint8_t(texels[r * width + k] >> shift));
    }
    // Four planes of `width` bytes make one row, so differences stay within the same plane and
    // column.
    w.raw(delta_rows(planar, size_t(width) * 4));
    return w.take();
}

Bytes cig8_record(const TextureName& name, uint32_t width, uint32_t height, std::span<const uint8_t> grey) {
    ByteWriter w = writer_for(name);
    put_name(w, name);
    w.u32(width).u32(height).raw(grey);
    return w.take();
}

Bytes cimg_record(const TextureName& name, uint32_t width, uint32_t height, std::span<const uint8_t> palette,
                  std::span<const uint8_t> indices) {
    ByteWriter w = writer_for(name);
    put_name(w, name);
    w.u32(width).u32(height);
    Bytes pal(palette.begin(), palette.end());
    // Fixes the palette at 768 bytes, so the indices start at a fixed distance after it; a longer
    // palette is cut.
    pal.resize(768, 0);
    w.raw(pal).raw(indices);
    return w.take();
}

Bytes wavl_record(const TextureName& name, uint32_t width, uint32_t height, std::span<const uint8_t> coded,
                  std::optional<int32_t> length_override) {
    ByteWriter w = writer_for(name);
    put_name(w, name);
    // An override changes only the number; the coded bytes are still written in full.
    w.u32(width).u32(height).i32(length_override.value_or(int32_t(coded.size()))).raw(coded);
    return w.take();
}

Bytes linear_parameters(uint32_t start, uint32_t end, uint32_t middle, float angle, float balance, bool use_middle) {
    ByteWriter w;
    // Fields are packed without padding: five 32-bit values and one flag byte make 21 bytes.
    w.u32(start).u32(end).u32(middle).f32(angle).f32(balance).u8(use_middle ? 1 : 0);
    return w.take();
}

Bytes radial_parameters(uint32_t inner, uint32_t outer, uint32_t middle, float centre_x, float centre_y,
                        float balance, bool use_middle) {
    ByteWriter w;
    // Six 32-bit values and the flag byte make 25 bytes.
    w.u32(inner).u32(outer).u32(middle).f32(centre_x).f32(centre_y).f32(balance).u8(use_middle ? 1 : 0);
    return w.take();
}

Bytes checker_parameters(uint32_t first, uint32_t second, float cell_width, float cell_height, float angle) {
    ByteWriter w;
    w.u32(first).u32(second).f32(cell_width).f32(cell_height).f32(angle);
    return w.take();
}

Bytes corner_parameters(uint32_t top_left, uint32_t top_right, uint32_t bottom_left, uint32_t bottom_right) {
    ByteWriter w;
    w.u32(top_left).u32(top_right).u32(bottom_left).u32(bottom_right);
    return w.take();
}

Bytes cipr_header(std::optional<std::string_view> name, uint32_t width, uint32_t height, std::string_view version) {
    // Written apart from the outer writer so that its length is known when the size word goes out.
    ByteWriter inner(version);
    inner.str(name).u32(width).u32(height);
    ByteWriter w(version);
    w.tag("CIPR").block(inner.bytes());
    return w.take();
}

Bytes blender_hunk(const char (&tag)[5], const Bytes* parameters) {
    ByteWriter inner;
    // Null leaves the "7475" sub-hunk out, while an empty block still writes one of size 0. With
    // 16 parameter bytes the outer size is 4 + 4 + 16 + 4 = 28.
    if (parameters) inner.tag("7475").block(*parameters);
    inner.tag("END ");
    ByteWriter w;
    w.tag(tag).block(inner.bytes());
    return w.take();
}

Bytes other_hunk(const char (&tag)[5], std::span<const uint8_t> contents) {
    ByteWriter w;
    // Adds no "END "; contents that need one must bring it.
    w.tag(tag).block(contents);
    return w.take();
}

Bytes cipr_record(std::initializer_list<Bytes> hunks) {
    ByteWriter w;
    // Order and presence are up to the caller: nothing here checks that a cipr_header comes first.
    for (const Bytes& h : hunks) w.raw(h);
    w.tag("END ");
    return w.take();
}

}  // namespace tvxtest
