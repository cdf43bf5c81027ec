// Test-only writer of sound records and wave files.
#include "support/media/SoundRecords.h"

#include <fstream>

namespace tvxtest {

Bytes sound_codec_head(std::optional<std::string_view> name, std::optional<std::string_view> stored,
                       std::optional<int8_t> variant) {
    ByteWriter w;
    w.str(name).str(stored);
    if (variant) w.i8(*variant);
    return w.take();
}

Bytes raw_sound_record(std::optional<std::string_view> name, std::optional<std::string_view> stored,
                       std::span<const uint8_t> data, std::optional<uint32_t> length) {
    ByteWriter w;
    w.sized(tag("7499"), std::nullopt, [&] {
        w.raw(sound_codec_head(name, stored));
        w.u32(length ? *length : uint32_t(data.size())).raw(data);
    });
    return w.take();
}

Bytes coded_sound_record(const char (&code)[5], std::optional<std::string_view> name,
                         std::optional<std::string_view> stored, int16_t bits, uint16_t channels, uint32_t rate,
                         std::span<const uint8_t> data, std::optional<int8_t> variant) {
    ByteWriter w;
    w.sized(tag(code), std::nullopt, [&] {
        w.raw(sound_codec_head(name, stored, variant));
        w.i16(bits).u16(channels).u32(rate).raw(data);
    });
    return w.take();
}

Bytes sound_record_body(std::span<const Bytes> records, bool end) {
    ByteWriter w;
    for (const Bytes& r : records) w.raw(r);
    if (end) w.tag("END ");
    return w.take();
}

Bytes sound_registration_record(uint8_t kind) {
    ByteWriter w;
    w.sized(tag("7404"), std::nullopt, [&] { w.u8(kind); });
    return w.take();
}

Bytes sound_properties_record(std::span<const uint8_t> property_list) {
    ByteWriter w;
    w.sized(tag("72PS"), std::nullopt, [&] { w.raw(property_list); });
    return w.take();
}

Bytes sound_list_payload(std::span<const SoundListEntry> entries) {
    ByteWriter w;
    for (const SoundListEntry& e : entries) w.sized(e.midi ? tag("7402") : tag("7401"), std::nullopt, [&] { w.raw(e.body); });
    w.tag("END ");
    return w.take();
}

Bytes wave_file(uint16_t channels, uint32_t rate, uint16_t bits, std::span<const uint8_t> data,
                std::optional<uint32_t> data_size, std::span<const uint8_t> trailing) {
    ByteWriter w;
    const uint32_t size = data_size ? *data_size : uint32_t(data.size());
    w.tag("RIFF").u32(38 + uint32_t(data.size() + trailing.size())).tag("WAVE").tag("fmt ").u32(18);
    w.u16(1).u16(channels).u32(rate).u32(channels * rate * bits / 8).u16(uint16_t(channels * bits / 8)).u16(bits);
    w.u16(0).tag("data").u32(size);
    w.raw(data).raw(trailing);
    return w.take();
}

Bytes counting_bytes(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
    return b;
}

bool write_file(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace tvxtest
