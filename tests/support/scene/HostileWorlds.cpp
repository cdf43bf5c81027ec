// Test-only hostile worlds of claimed huge textures.
#include "support/scene/HostileWorlds.h"

#include "fileformat/io/Bytes.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/SceneRecords.h"
#include "support/mediadecode/StillImageWriter.h"
#include "support/scene/TextureRecords.h"
#include "support/fileformat/WorldFile.h"

#include <utility>

namespace tvxtest {

namespace {

// Writes worlds whose textures claim large pictures but are stored as a short wavelet stream or a
// few gradient parameters. wavelet_world and procedural_world each fill a ByteWriter with texture
// members and close it with END; world_of then puts the matching materials in front. Materials and
// textures are tied together only by name, so both sides take their names from the same helpers
// and the same k.
constexpr const char* kVersion = "0500";

Record record(const char (&name)[5], int32_t parent, Bytes payload) {
    Record r;
    r.tag = tvx::fourcc(name);
    r.parent = parent;
    r.payload = std::move(payload);
    return r;
}

// The scene part shared by both kinds: a material group with one material per texture, then the
// texture group holding `textures` (old-style member records up to "END ").
Bytes world_of(int count, const ByteWriter& textures) {
    RecordList list;
    const int32_t group = int32_t(list.add(record("MAT ", 0, material_group_record()))) + 1;
    for (int k = 0; k < count; ++k) {
        const uint32_t c = hostile_material_colour(k);
        const std::string name = hostile_material_name(k), texture = hostile_texture_name(k);
        // The shift binds tighter than the mask, so each channel is moved down and then cut to 8
        // bits. For k = 1 the colour 0x112233 gives 17, 34 and 51, each divided by 255.
        MaterialFields m = constant_material(uint32_t(k + 1), {float(c >> 16 & 0xFF) / 255.0f,
                                                               float(c >> 8 & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f},
                                             name.c_str());
        m.tex_opacity = 1.0f;
        m.texture_name = texture.c_str();
        list.add(record("MATN", group, material_record(m, kVersion)));
    }
    list.add(record("TXTR", 0, textures.bytes()));
    list.end();
    WorldFileOptions o;
    o.version = kVersion;
    return world_file(list.bytes(), o);
}

}  // namespace

Bytes flat_wavelet_stream(uint16_t side, int levels, int32_t value) {
    CisHeader h;
    h.width = h.height = side;
    h.bits_per_pixel = 8;
    h.colour = 0;
    h.levels = uint8_t(levels);
    h.planes = {CisPlaneHeader{uint8_t(levels), 0}};
    // Side of the low band, the only one coded. Side 8192, a multiple of 512, with 9 levels gives
    // 16, so 256 coefficients stand for 67108864 pixels.
    const uint32_t low = cis_padded(side, levels) >> levels;
    // The block is given the symmetric range -c to c, which has 2c + 1 values: for -3 that is -3
    // to 3, seven values. The magnitude must not exceed 32767, or these 16-bit fields would
    // overflow.
    const int16_t c = int16_t(value < 0 ? -value : value);
    const Bytes block = cis_block(1, c, int16_t(-c), c, uint16_t(2 * c + 1),
                                  std::vector<int32_t>(size_t(low) * low, value));
    Bytes out = cis_header(h, uint32_t(block.size()), {uint32_t(block.size())});
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

// No channel overflows up to k = 69, where blue reaches 255. Beyond that blue carries into green,
// so the channels no longer rise in even steps.
uint32_t hostile_material_colour(int k) { return 0x102030u + uint32_t(k) * 0x010203u; }
std::string hostile_texture_name(int k) { return "tex" + std::to_string(k); }
std::string hostile_material_name(int k) { return "mat" + std::to_string(k); }

Bytes wavelet_world(int count, uint16_t side, int levels) {
    // Coded once and shared, since the textures differ only in name.
    const Bytes coded = flat_wavelet_stream(side, levels);
    ByteWriter textures;
    for (int k = 0; k < count; ++k) {
        const std::string name = hostile_texture_name(k);
        textures.tag("WAVL").block(wavl_record({name, kVersion}, side, side, coded));
    }
    textures.tag("END ");
    return world_of(count, textures);
}

Bytes procedural_world(int count, uint32_t side) {
    // A radial gradient computes a distance per texel: the dearest of the blenders.
    const Bytes radial = radial_parameters(rgb(255, 0, 0), rgb(0, 0, 255), rgb(0, 255, 0), 0.3f, 0.6f, 0.5f, true);
    ByteWriter textures;
    for (int k = 0; k < count; ++k) {
        const std::string name = hostile_texture_name(k);
        // Every texture points at the same parameters, so `radial` has to outlive the loop.
        textures.tag("CIPR").block(cipr_record({cipr_header(name, side, side, kVersion), blender_hunk("7479", &radial)}));
    }
    textures.tag("END ");
    return world_of(count, textures);
}

std::vector<HostileFixture> hostile_fixtures() {
    return {
        {"wavelet_8192_x1", wavelet_world(1), 1},
        {"wavelet_8192_x2", wavelet_world(2), 2},
        {"wavelet_8192_x16", wavelet_world(16), 16},
        {"procedural_2048_x32", procedural_world(32), 32},
        {"procedural_2048_x128", procedural_world(128), 128},
    };
}

}  // namespace tvxtest
