// Test-only writer of the sound records and of the files the sound player reads: codec records
// ("7490"-"7499") with their heads, sound records ("7404", "72PS", a codec record, "END "), the
// sound list of the interactivity block ("7401"/"7402" entries and "END ") and 46-byte wave files.
// It never calls product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tvxtest {

// The head of a sound codec record: name, stored file name, and for "7490" the variant byte.
Bytes sound_codec_head(std::optional<std::string_view> name, std::optional<std::string_view> stored,
                       std::optional<int8_t> variant = std::nullopt);

// A whole "7499" codec record (tag, size, body): head, the length word (the data's true length
// unless given) and the data.
Bytes raw_sound_record(std::optional<std::string_view> name, std::optional<std::string_view> stored,
                       std::span<const uint8_t> data, std::optional<uint32_t> length = std::nullopt);

// A whole coded codec record ("7490"-"7496"): head, bits, channels, rate, then the data bytes.
Bytes coded_sound_record(const char (&tag)[5], std::optional<std::string_view> name,
                         std::optional<std::string_view> stored, int16_t bits, uint16_t channels, uint32_t rate,
                         std::span<const uint8_t> data = {}, std::optional<int8_t> variant = std::nullopt);

// The body of a sound record: the given records in order (each already tagged and sized), then
// "END " unless `end` is false.
Bytes sound_record_body(std::span<const Bytes> records, bool end = true);
// A tagged "7404" record with its kind byte, and a tagged "72PS" record with a property list.
Bytes sound_registration_record(uint8_t kind);
Bytes sound_properties_record(std::span<const uint8_t> property_list);

// One entry of a sound list: a wave ("7401") or MIDI ("7402") entry with its record body.
struct SoundListEntry {
    bool midi = false;
    Bytes body;
};
// The payload of the interactivity block's "7400": the entries, then "END ".
Bytes sound_list_payload(std::span<const SoundListEntry> entries);

// A 46-byte-header wave file: the header with the fields as given (the data size field is the
// data's length unless given), then the data, then `trailing` bytes.
Bytes wave_file(uint16_t channels, uint32_t rate, uint16_t bits, std::span<const uint8_t> data,
                std::optional<uint32_t> data_size = std::nullopt, std::span<const uint8_t> trailing = {});

// Counting bytes: byte i is (i * 7 + 3) mod 256.
Bytes counting_bytes(size_t n);

// Writes bytes to a file; false when it cannot.
bool write_file(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace tvxtest
