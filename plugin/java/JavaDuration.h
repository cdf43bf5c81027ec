// How the duration of a timed motion from Java becomes the milliseconds of the engine's motion
// channels: defined for every double, since converting NaN or an out-of-range double to an
// unsigned integer is undefined.
#pragma once

#include <cmath>
#include <cstdint>

namespace tvx::plugin::natives {

struct JavaDuration {
    bool timed;   // false: the motion acts at once
    uint32_t ms;  // the timed motion's length
};

// A duration not greater than 0 (negative, 0, -0) acts at once. NaN takes the timed road with
// 0 ms; +infinity and every value of 2^32 or more give 0xFFFFFFFF ms; any other value is cut
// toward zero.
inline JavaDuration java_duration(double duration) {
    if (std::isnan(duration)) return {true, 0};
    if (!(duration > 0.0)) return {false, 0};
    if (duration >= 4294967296.0) return {true, 0xFFFFFFFFu};
    return {true, uint32_t(duration)};
}

}  // namespace tvx::plugin::natives
