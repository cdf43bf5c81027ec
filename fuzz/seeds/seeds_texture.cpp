// Seed corpus of the texture records, written by the test world writer: every format in each way
// of arriving, and a procedural record with each blender.
#include "fuzz/seeds/Seeds.h"
#include "support/scene/HostileWorlds.h"
#include "support/scene/TextureRecords.h"

#include <vector>

namespace {

using namespace tvxtest;

// The first byte of an input: format (0 CI24, 1 CI32, 2 CIG8, 3 CIMG, 4 WAVL, 5 CIPR, 6 the
// group "TXTR"), how it arrives (0 sized, 1 unsized, 2 streamed) and, when streamed, the piece
// size 2^piece_log2.
Bytes input(int format, int how, int piece_log2, const Bytes& payload) {
    return tvxseeds::joined({uint8_t(format + 7 * how + 21 * piece_log2)}, payload);
}

Bytes ramp(size_t n, int step) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * step);
    return b;
}

}  // namespace

TVX_SEEDS(texture) {
    const Bytes bgr = ramp(5 * 4 * 3, 11);
    add(input(0, 0, 0, ci24_record({"ci24"}, 5, 4, bgr)));
    add(input(0, 1, 0, ci24_record({"ci24"}, 5, 4, bgr)));
    add(input(0, 2, 0, ci24_record({"ci24", "0300", true}, 5, 4, bgr)));
    add(input(0, 2, 3, ci24_record({"ci24", "0300", true}, 5, 4, bgr)));

    std::vector<uint32_t> texels(6 * 3);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint32_t(i) * 0x11223344u;
    add(input(1, 2, 0, ci32_record({"ci32"}, 6, 3, texels)));
    add(input(1, 2, 2, ci32_record({"ci32"}, 6, 3, texels)));

    add(input(2, 0, 0, cig8_record({"grey"}, 4, 4, ramp(16, 17))));
    add(input(2, 1, 0, cig8_record({"grey"}, 4, 5, ramp(16, 17))));

    add(input(3, 0, 0, cimg_record({"pal"}, 3, 3, ramp(768, 3), ramp(9, 40))));
    add(input(3, 1, 0, cimg_record({"pal"}, 3, 3, ramp(768, 3), ramp(5, 40))));

    // Real still-image streams: a flat picture of two levels whole, with a longer coded length
    // than the record holds, and in pieces; and pictures at and past the texel cap and the
    // world budget (both low in the fuzz build).
    const Bytes coded = flat_wavelet_stream(16, 2, 30);
    add(input(4, 0, 0, wavl_record({"wave"}, 16, 16, coded)));
    add(input(4, 1, 0, wavl_record({"wave"}, 16, 16, coded, int32_t(coded.size() + 500))));
    add(input(4, 2, 0, wavl_record({"wave", "0300", true}, 16, 16, coded)));
    add(input(4, 2, 6, wavl_record({"wave", "0300", true}, 16, 16, coded)));
    add(input(4, 0, 0, wavl_record({"wide"}, 256, 256, flat_wavelet_stream(256, 4, -12))));
    add(input(4, 0, 0, wavl_record({"huge"}, 8192, 8192, flat_wavelet_stream(8192, 9))));
    const Bytes linear = linear_parameters(rgb(255, 0, 0), rgb(0, 0, 255), rgb(0, 255, 0), 0.5f, 0.4f, true);
    const Bytes radial = radial_parameters(rgb(1, 2, 3), rgb(200, 100, 0), 0, 0.3f, 0.6f, 0.5f, false);
    const Bytes checker = checker_parameters(rgb(0, 0, 255), rgb(255, 255, 255), 0.1f, 0.2f, 0.7f);
    const Bytes corner = corner_parameters(rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 255));
    add(input(5, 0, 0, cipr_record({cipr_header("proc", 8, 6), blender_hunk("7478", &linear)})));
    add(input(5, 0, 0, cipr_record({cipr_header("proc", 8, 6), blender_hunk("7479", &radial)})));
    add(input(5, 1, 0, cipr_record({cipr_header("proc", 8, 6), blender_hunk("7480", &checker)})));
    add(input(5, 0, 0,
              cipr_record({other_hunk("JUNK", ramp(5, 1)), cipr_header("proc", 5, 7), blender_hunk("7481", &corner)})));
    // Blenders filling a large texture again and again: past the procedural budget.
    const Bytes fill = blender_hunk("7479", &radial);
    add(input(5, 0, 0, cipr_record({cipr_header("proc", 128, 128), fill, fill, fill, fill, fill, fill})));

    // The group: nested member records (tag, payload block), one of an unknown kind.
    ByteWriter group;
    group.tag("CI24").block(ci24_record({"in group"}, 5, 4, bgr));
    group.tag("QQQQ").block(ramp(6, 3));
    group.tag("CIPR").block(cipr_record({cipr_header("p", 3, 3), blender_hunk("7480", &checker)}));
    group.tag("END ");
    add(input(6, 0, 0, group.bytes()));
    add(input(6, 1, 0, group.bytes()));
}
