// Test-only writer of the named-selection ("NSCN") and hotspot ("TXHS" with "TXHB") payloads, as
// the interactivity block hands them to their objects. Raw fields allow short and broken records.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace tvxtest {

// "NSCN": name, id, member count (the true one unless given), the member ids.
Bytes nscn_payload(std::optional<std::string_view> name, int32_t id, std::span<const int32_t> members,
                   std::optional<int32_t> count = std::nullopt);

// "TXHB" fields in stored order.
struct TxhbFields {
    std::optional<std::string_view> texture;
    std::optional<std::string_view> name;
    int32_t id = 0;
    float u = 0.0f, v = 0.0f, w = 0.1f, h = 0.1f;
    int32_t patch_w = 0, patch_h = 0;
};
Bytes txhb_payload(const TxhbFields& f);

// "TXHS": the given sub-hunks (each tag, size, contents) in order, then "END " unless `end` is
// false.
Bytes txhs_payload(std::initializer_list<Bytes> hunks, bool end = true);

// A "TXHB" sub-hunk, and a "CI24" one holding a picture of 0x00RRGGBB texels (width per row).
Bytes txhb_hunk(const TxhbFields& f);
Bytes ci24_hunk(std::string_view name, uint32_t width, uint32_t height, std::span<const uint32_t> texels);

}  // namespace tvxtest
