// Test-only writer of the XYZ and look-at channel records.
#include "support/anim/GeneratorChannelRecords.h"

#include "support/scene/ParticleRecords.h"

#include <vector>

namespace tvxtest {

Bytes angle_order_body(uint8_t order) { return Bytes{order}; }

Bytes generator_record(std::string_view t, std::span<const Bytes> records, bool end_tag) {
    ByteWriter w;
    // At most four characters of the tag are written, and a shorter one is not padded, which would
    // shift the size word after it.
    w.raw(t.substr(0, 4));
    w.block(generator_payload(records, end_tag));
    return w.take();
}

Bytes generator_record(std::string_view t, const Bytes& record) {
    // The vector gives the span storage that lives through the call, and its type selects the
    // overload above, with "END " added by default.
    const std::vector<Bytes> one{record};
    return generator_record(t, one);
}

Bytes lookat_body(const LookAtParams& p) {
    // 10 bytes come before the target string and 19 after it: three single bytes and four floats.
    ByteWriter w;
    w.f64(p.duration).i16(p.axis);
    w.str(p.target ? std::optional<std::string_view>(*p.target) : std::nullopt);
    w.u8(p.invert).u8(p.byte_a).u8(p.byte_b);
    for (float f : p.floats) w.f32(f);
    return w.take();
}

}  // namespace tvxtest
