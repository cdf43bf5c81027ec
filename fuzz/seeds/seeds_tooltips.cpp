// Seed corpus of the tooltip record, written by the test world writer: tooltips that fade or
// not, follow or stay, with pictures smaller and larger than their rectangle, targets that name
// the fixed nodes or nothing, and short records.
#include "fuzz/seeds/Seeds.h"
#include "support/scene/MeshRecords.h"
#include "support/world/TooltipRecords.h"

#include <vector>

namespace {

using namespace tvxtest;

Tti1Fields fields(double fade_in, double fade_out, int32_t width, int32_t height) {
    Tti1Fields f;
    f.name = "tip";
    f.width = width;
    f.height = height;
    f.fade_in = fade_in;
    f.fade_out = fade_out;
    f.targets = {"a", "nowhere", "b"};
    return f;
}

}  // namespace

TVX_SEEDS(tooltips) {
    const std::vector<uint32_t> picture = {0xFF804020u, 0x80FF8000u, 0x7F102030u, 0x01FFFFFFu,
                                           0x00FFFFFFu, 0xFFFFFFFFu, 0u,          0xFE0A0B0Cu};
    add(tooltip_payload(fields(100, 50, 4, 2), 4, 2, picture));
    add(tooltip_payload(fields(0, 0, 8, 1), 8, 1, picture));
    add(tooltip_payload(fields(0, 80, 2, 2), 2, 4, picture));
    Tti1Fields fixed = fields(60, 60, 40, 30);
    fixed.follow = 0;
    fixed.x = 20.0f;
    fixed.y = 10.0f;
    add(tooltip_payload(fixed, 4, 2, picture));
    add(tooltip_payload(fields(100, 100, -5, 0), 8, 1, picture));
    add(tooltip_payload(fields(100, 100, 4, 2), 0, 0, picture));
    Tti1Fields huge = fields(10, 10, 2, 2);
    huge.count = 1 << 30;
    add(ttip_payload({tti1_hunk(huge), hunk("ZZZZ", Bytes{1, 2, 3}), ci32_hunk("p", 2, 2, picture)}));
    Tti1Fields cut = fields(10, 10, 2, 2);
    cut.cut = 40;
    add(ttip_payload({tti1_hunk(cut)}, false));
    add(ttip_payload({ci32_hunk("p", 2, 2, picture), ci32_hunk("q", 8, 1, picture), tti1_hunk(fields(5, 5, 8, 1))}));
}
