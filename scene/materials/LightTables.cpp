// Builds the lookup tables. The angle arithmetic runs in extended precision and the angles are
// rounded to single precision before scaling, exactly as the stored shading was tuned against.
#include "scene/materials/LightTables.h"

#include <cmath>
#include <numbers>

uint16_t ACosInv[tvx::scene::tables::kACosInvEntries];
uint32_t ACosByteMaskedLong[tvx::scene::tables::kACosByteMaskedEntries];

namespace tvx::scene::tables {

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kSteps = kCosineSteps;

uint32_t g_acos_inv_fills = 0;

// Truncation toward zero of a value known to lie in 0..65535.
inline uint32_t trunc_u32(long double v) { return uint32_t(v); }

}  // namespace

void fill_acos_inv() {
    for (int32_t i = 0; i < kACosInvEntries; ++i) {
        const long double x = i / kSteps;
        // The angle from atan2 needs no division by x, which is 0 at the first entry.
        const float a = float(std::atan2(std::sqrt(1.0L - x * x), x));
        const uint32_t v = trunc_u32(static_cast<long double>(a) * 131070.0L / kPi);
        ACosInv[i] = uint16_t(~v);
    }
    ++g_acos_inv_fills;
}

uint32_t acos_inv_generation() { return g_acos_inv_fills; }

void fill_acos_byte_masked_long() {
    for (int32_t i = 0; i < kACosByteMaskedFalloff; ++i) {
        const float s = float(std::sqrt((kSteps - i) / kSteps));
        const uint32_t n = trunc_u32(static_cast<long double>(s) * kSteps);
        const long double x = n / kSteps;
        // Rounding the angle to single precision matters at the last entry: float(pi/2) scales to
        // just above 255, so the entry is 0 and not 1.
        const float a = float(std::acos(x));
        const uint32_t v = trunc_u32(static_cast<long double>(a) * 510.0L / kPi);
        ACosByteMaskedLong[i] = uint32_t(uint8_t(~v));
    }
    for (int32_t i = kACosByteMaskedFalloff; i < kACosByteMaskedEntries; ++i) ACosByteMaskedLong[i] = 0;
}

}  // namespace tvx::scene::tables
