// Test-only writer of the trackball's channel records.
#include "support/anim/TrackballRecords.h"

namespace tvxtest {

Bytes trackball_params_body(const TrackballParams& p) {
    ByteWriter w;
    w.f64(p.duration).f64(p.friction);
    for (uint8_t m : p.modes) w.u8(m);
    for (float s : p.speeds) w.f32(s);
    w.i8(p.spin_enabled).i8(p.keep_translation);
    return w.take();
}

Bytes trackball_exclusive_body(int8_t exclusive) { return ByteWriter().i8(exclusive).take(); }

}  // namespace tvxtest
