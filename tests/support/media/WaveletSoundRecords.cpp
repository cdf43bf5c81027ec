// Test-only "7498" sound codec records.
#include "support/media/WaveletSoundRecords.h"

#include "support/media/SoundRecords.h"

namespace tvxtest {

Bytes wavelet_sound_body(std::optional<std::string_view> name, std::optional<std::string_view> stored,
                         uint16_t channels, uint32_t rate, std::span<const uint8_t> stream, int16_t unused) {
    ByteWriter w;
    w.raw(sound_codec_head(name, stored)).u16(channels).i16(unused).u32(rate).raw(stream);
    return w.take();
}

Bytes wavelet_sound_record(std::optional<std::string_view> name, std::optional<std::string_view> stored,
                           uint16_t channels, uint32_t rate, std::span<const uint8_t> stream, int16_t unused) {
    ByteWriter w;
    w.sized(tag("7498"), std::nullopt, [&] { w.raw(wavelet_sound_body(name, stored, channels, rate, stream, unused)); });
    return w.take();
}

}  // namespace tvxtest
