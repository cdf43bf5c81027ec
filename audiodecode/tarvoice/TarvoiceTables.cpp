// The signal kernel's tables, computed once in double precision and rounded to single.
#include "audiodecode/tarvoice/TarvoiceTables.h"

#include <cmath>
#include <numbers>

namespace {

TarvoiceTables build() {
    TarvoiceTables t{};
    const double pi = std::numbers::pi;
    for (int k = 0; k <= 128; ++k) t.twiddle[k] = float(std::sin(2.0 * pi * k / 512.0));
    for (int k = 0; k <= 320; ++k) {
        // Exact zeros and ones where the angle is a multiple of a quarter turn.
        double v = (k % 64 == 0) ? double((k / 64) % 2 == 0 ? 0 : ((k / 64) % 4 == 1 ? 1 : -1))
                                 : std::sin(2.0 * pi * k / 256.0);
        t.trigTBL[k] = t.trigTBL_32[k] = float(v);
    }
    for (int k = 0; k <= 128; k += 128) t.twiddle[k] = float(k / 128);
    for (int r = 0; r < 64; ++r) {
        double x = r / 64.0;
        t.PolyIntpTable[r][0] = float((1 - x) * (1 - x) * (1 - x) / 6.0);
        t.PolyIntpTable[r][1] = float((3 * x * x * x - 6 * x * x + 4) / 6.0);
        t.PolyIntpTable[r][2] = float((-3 * x * x * x + 3 * x * x + 3 * x + 1) / 6.0);
        t.PolyIntpTable[r][3] = float(x * x * x / 6.0);
    }
    for (int k = 0; k < 128; ++k) {
        double x = (k + 1) / 256.0;
        double sinc = std::sin(pi * x) / (pi * x);
        t.FHTWeights256[k] = float(0.5 / (sinc * sinc * sinc * sinc));
    }
    return t;
}

}  // namespace

const TarvoiceTables& tarvoice_tables() {
    static const TarvoiceTables tables = build();
    return tables;
}
