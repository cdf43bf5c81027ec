// Test-only writer of "7498" sound codec records: the head, the format (channels, an unused
// 16-bit field, samples per second) and a coded block stream, written by the block writer.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tvxtest {

// A whole "7498" codec record (tag, size, body).
Bytes wavelet_sound_record(std::optional<std::string_view> name, std::optional<std::string_view> stored,
                           uint16_t channels, uint32_t rate, std::span<const uint8_t> stream, int16_t unused = 16);

// The body of such a record: what the codec reads.
Bytes wavelet_sound_body(std::optional<std::string_view> name, std::optional<std::string_view> stored,
                         uint16_t channels, uint32_t rate, std::span<const uint8_t> stream, int16_t unused = 16);

}  // namespace tvxtest
