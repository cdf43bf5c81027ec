// Test-only writer of the records of the XYZ and look-at channels: the XYZ channel's angle order
// "7443" and its generator records "7451" to "7454" (each a generator body of "7450" and "7463"
// records), and the look-at "7443". Written from the record layouts alone; it never calls
// product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tvxtest {

// The XYZ channel's "7443": the angle order byte.
Bytes angle_order_body(uint8_t order);

// A tagged generator record of the XYZ channel ("7451" periodic, "7452" static, "7453" random, or
// "7454", which no kind reads): the given "7450"/"7463" records and "END " unless `end_tag` is
// false. Add it to a channel record with ChannelRecord::raw.
Bytes generator_record(std::string_view tag, std::span<const Bytes> records, bool end_tag = true);
// The same with one record.
Bytes generator_record(std::string_view tag, const Bytes& record);

// The look-at channel's "7443": duration (64-bit float), axis (16-bit), target name, invert, two
// bytes, four floats.
struct LookAtParams {
    double duration = 1000.0;
    int16_t axis = 2;
    std::optional<std::string> target;
    uint8_t invert = 0;
    uint8_t byte_a = 0;
    uint8_t byte_b = 0;
    std::array<float, 4> floats{};
};
Bytes lookat_body(const LookAtParams& p);

}  // namespace tvxtest
