// Test-only writer of the cursor sprite records.
#include "support/scene/SpriteRecords.h"

namespace tvxtest {

// Builds sprite records from the inside out: contents are written first, because the size word in
// front of them must be known, and are then wrapped here with tag and size. Lists pass through
// `ended` before wrapping, so their closing "END " counts towards the size. A whole sprite is
// assembled the same way from its size, hot spot, picture and mask records. Giving `size` changes
// only the size word, never the contents, which lets a test write a record whose size is wrong.
Bytes sprite_hunk(const char (&tag)[5], std::span<const uint8_t> contents, std::optional<int32_t> size) {
    ByteWriter w;
    w.tag(tag).i32(size.value_or(int32_t(contents.size()))).raw(contents);
    return w.take();
}

// No records gives just the four bytes of "END ".
Bytes ended(std::initializer_list<Bytes> records) {
    ByteWriter w;
    for (const Bytes& r : records) w.raw(r);
    w.tag("END ");
    return w.take();
}

Bytes mono_buffer(int32_t width, int32_t height, const std::vector<std::string>& rows) {
    // Serves twice: it rounds the row length up and moves the last pixel. Width 10 gives spill 1
    // and 2 bytes per row; width 8 gives spill 0 and 1 byte.
    const int32_t spill = width % 8 != 0 ? 1 : 0;
    const int32_t per_row = width / 8 + spill;
    // The spare byte takes the moved last pixel of the bottom row, which would otherwise land past
    // the end of the buffer.
    Bytes b(size_t(per_row) * size_t(height) + 1, 0);
    for (int32_t y = 0; y < height && y < int32_t(rows.size()); ++y) {
        for (int32_t x = 0; x < width && x < int32_t(rows[y].size()); ++x) {
            const char c = rows[y][size_t(x)];
            if (c == '.' || c == ' ') continue;
            // With width 10, pixel 9 of row 0 goes to byte 0 + 1 + 1 = 2, the first byte of row 1,
            // as bit 0x80 >> 1 = 0x40.
            const size_t at = size_t(y) * size_t(per_row) + size_t(x / 8) + (x == width - 1 ? size_t(spill) : 0);
            // Must be OR, not assignment: eight pixels share a byte, and a moved last pixel shares
            // one with the next row.
            b[at] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return b;
}

Bytes mono_record(int32_t width, int32_t height, std::span<const uint8_t> buffer) {
    ByteWriter w;
    w.i32(width).i32(height).raw(buffer);
    return sprite_hunk("72SM", w.bytes());
}

Bytes colour_record(int32_t width, int32_t height, std::span<const uint8_t> pixels) {
    ByteWriter w;
    w.i32(width).i32(height).raw(pixels);
    return sprite_hunk("72SC", w.bytes());
}

Bytes sprite_size(int32_t width, int32_t height, uint8_t type, std::optional<std::string_view> name,
                  std::string_view version) {
    // The version matters only for how the name is written; the numbers before it have one form.
    ByteWriter w(version);
    w.i32(width).i32(height).u8(type).str(name);
    return sprite_hunk("72St", w.bytes());
}

Bytes hot_spot(int32_t x, int32_t y) {
    ByteWriter w;
    w.i32(x).i32(y);
    return sprite_hunk("72SH", w.bytes());
}

Bytes picture(std::initializer_list<Bytes> records) { return sprite_hunk("72SX", ended(records)); }
Bytes transparency(std::initializer_list<Bytes> records) { return sprite_hunk("72SA", ended(records)); }
Bytes sprite(std::initializer_list<Bytes> records) { return sprite_hunk("72ST", ended(records)); }

Bytes bank_info(std::optional<std::string_view> name, uint32_t handle, std::string_view version) {
    ByteWriter w(version);
    w.str(name).u32(handle);
    return sprite_hunk("72Sb", w.bytes());
}

Bytes sprite_list(std::initializer_list<Bytes> sprites) { return sprite_hunk("72Ss", ended(sprites)); }

// Takes a list whose length is known only at run time, which an initializer list cannot hold; the
// bytes match the other overload.
Bytes sprite_list(const std::vector<Bytes>& sprites) {
    ByteWriter w;
    for (const Bytes& s : sprites) w.raw(s);
    w.tag("END ");
    return sprite_hunk("72Ss", w.bytes());
}

Bytes bank(std::initializer_list<Bytes> records) { return sprite_hunk("72SB", ended(records)); }

// Leaves out the tag and size that sprites_record adds, for a caller that has already opened the
// record.
Bytes sprites_payload(std::initializer_list<Bytes> banks) { return ended(banks); }
Bytes sprites_record(std::initializer_list<Bytes> banks) { return sprite_hunk("72SS", ended(banks)); }

Bytes sprite(const SpriteSpec& s) {
    const Bytes image = s.type == 2 ? colour_record(s.width, s.height, s.colour)
                                    : mono_record(s.width, s.height, mono_buffer(s.width, s.height, s.rows));
    // The mask is monochrome even for a colour sprite; empty `mask_rows` gives a mask with no bit
    // set.
    const Bytes mask = mono_record(s.width, s.height, mono_buffer(s.width, s.height, s.mask_rows));
    // The braced list selects the initializer-list overload, so this does not call itself. The
    // name is written in the "0300" form, the default of sprite_size.
    return sprite({sprite_size(s.width, s.height, s.type, s.name), hot_spot(s.hot_x, s.hot_y), picture({image}),
                   transparency({mask})});
}

Bytes solid_pixels(int32_t width, int32_t height, uint8_t first, uint8_t second, uint8_t third) {
    Bytes b;
    // Three bytes per pixel in the order given, so a 2 x 2 picture gives 12 bytes.
    for (int32_t i = 0; i < width * height; ++i) {
        b.push_back(first);
        b.push_back(second);
        b.push_back(third);
    }
    return b;
}

}  // namespace tvxtest
