// Byte-level helpers shared by every reader: four-character codes, explicit little-endian
// decoding and encoding, and the float-to-integer conversion the renderer and loaders rely on.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tvx {

// A four-character code: the four ASCII bytes read as a little-endian 32-bit value, so that
// fourcc("TvxF") == 0x46787654 and fourcc("END ") == 0x20444E45.
constexpr uint32_t fourcc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// The four characters of a code, for messages and tests.
inline void fourcc_chars(uint32_t code, char out[5]) {
    for (int i = 0; i < 4; ++i) out[i] = char((code >> (8 * i)) & 0xFF);
    out[4] = 0;
}

constexpr uint16_t load_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
constexpr uint32_t load_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
constexpr uint64_t load_le64(const uint8_t* p) { return uint64_t(load_le32(p)) | uint64_t(load_le32(p + 4)) << 32; }
inline float load_le_float(const uint8_t* p) { return std::bit_cast<float>(load_le32(p)); }
inline double load_le_double(const uint8_t* p) { return std::bit_cast<double>(load_le64(p)); }

constexpr void store_le16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
constexpr void store_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
constexpr void store_le64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void store_le_float(uint8_t* p, float v) { store_le32(p, std::bit_cast<uint32_t>(v)); }
inline void store_le_double(uint8_t* p, double v) { store_le64(p, std::bit_cast<uint64_t>(v)); }

// Float to 32-bit integer as the x86 conversion instructions do it: truncation toward zero, and
// 0x80000000 (INT32_MIN) for NaN and for values outside the int32 range. Plain casts are undefined
// behaviour for those inputs; the renderer and loaders depend on the hardware's answer.
constexpr int32_t ftoi(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;  // NaN fails both tests
    return int32_t(v);
}
constexpr int32_t ftoi(float v) { return ftoi(double(v)); }
constexpr int32_t ftoi(long double v) {
    if (!(v > -2147483649.0L && v < 2147483648.0L)) return INT32_MIN;
    return int32_t(v);
}

}  // namespace tvx
