// Test-only writer of "MESH" record payloads of the three file generations and their sub-records
// ("MRAW", "MCPS", "MMAT", "MSMO", "BBOX", "VIDX", "UVI1", "PGON", "VERT", "VTUV", "PCHK"),
// written from the record layouts alone.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/scene/SceneRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tvxtest {

using Vec3 = std::array<float, 3>;
using Vec2 = std::array<float, 2>;

// A tagged sub-record: the tag, a 32-bit size (the payload's length unless given), the payload.
Bytes hunk(const char (&tag)[5], std::span<const uint8_t> payload, std::optional<int32_t> size = std::nullopt);

// A box record: min x, max x, min y, max y, min z, max z.
struct Box6 {
    float minx = 0, maxx = 0, miny = 0, maxy = 0, minz = 0, maxz = 0;
};
Bytes box_payload(const Box6& b);

// ---- generation 3 ("0300" on) ----

// The fields of "MRAW" in record order. The counts are written from the vectors unless given.
struct MrawFields {
    int8_t has_uv = 0;
    std::vector<int8_t> corner_counts;  // one per polygon
    std::vector<int32_t> vertex_ids;    // all corners, polygon after polygon
    std::vector<int32_t> uv_ids;        // written only when has_uv is not 0
    std::vector<Vec3> verts;            // written planar: all x, all y, all z
    std::vector<Vec2> uvs;              // written planar: all u, all v
    std::optional<int32_t> polygon_count;
    std::optional<int32_t> vertex_count;
    std::optional<int32_t> uv_count;
};
// The fields after the compressor byte, uncompressed.
Bytes mraw_body(const MrawFields& m);
// The compressor id byte, then the body under that compressor (0 stored, 1 LZ, 2 RLE32, 3 RLE8
// over LZ).
Bytes mraw_payload(const MrawFields& m, int compressor = 0);

// A compressed geometry stream: "VCBin", format version 13, the content id, sub-version 0, then
// the body.
Bytes vcbin_stream(uint8_t content_id, std::span<const uint8_t> body);
// "MCPS": each block a 32-bit length and its bytes (a length may be given wrong on purpose).
struct McpsBlock {
    Bytes bytes;
    std::optional<int32_t> length;
};
Bytes mcps_payload(std::span<const McpsBlock> blocks);

// "MMAT" / "MSMO": the compressor id byte, then one 32-bit value per polygon.
Bytes mmat_payload(std::span<const uint32_t> ids, int compressor = 0);
Bytes msmo_payload(std::span<const uint32_t> edge_words, int compressor = 0);

// A generation-3 mesh payload: the flags word, the hunks as given, then "END " unless
// `end_tag` is false.
Bytes mesh3_record(uint32_t flags, std::span<const Bytes> hunks, bool end_tag = true);

// ---- generation 2 ("0200" on, older than "0300") ----

// A packed integer list: groups of a control byte and up to four values, each value in the
// fewest bytes (1 to 4) that hold it.
Bytes packed_list(std::span<const uint32_t> values);

// One polygon group of "PGON": the word (corner count in the top byte, material id in the low 24
// bits), the polygon count, then each polygon's edge-bit bytes.
struct PgonGroup {
    int32_t corners = 3;
    uint32_t material_id = 0;
    std::vector<Bytes> edge_bytes;  // one entry per polygon, (corners + 7) / 8 bytes each
    std::optional<int32_t> polygon_count;
    std::optional<int32_t> word;  // the raw word instead of corners and material
};
Bytes pgon_payload(std::span<const PgonGroup> groups);

// "VERT": the count (from the vector unless given) then x, y, z per vertex; "VTUV" likewise.
Bytes vert_payload(std::span<const Vec3> verts, std::optional<int32_t> count = std::nullopt);
Bytes vtuv_payload(std::span<const Vec2> uvs, std::optional<int32_t> count = std::nullopt);

// A generation-2 mesh payload: channels, corner count, flags, polygon count, the hunks, "END ".
Bytes mesh2_record(int32_t channels, int32_t corners, uint32_t flags, int32_t polygons, std::span<const Bytes> hunks,
                   bool end_tag = true);

// ---- generation 1 (older than "0200") ----

// "PCHK": material id, polygon count, corners per polygon, flags (bit 0: uv ids), the ids
// (vertex ids, or vertex/uv pairs, polygon after polygon), the edge words.
struct PchkFields {
    int32_t material_id = 0;
    uint16_t polygons = 0;
    uint8_t corners = 3;
    uint8_t flags = 0;
    std::vector<int32_t> ids;
    std::vector<uint32_t> edge_words;
};
Bytes pchk_payload(const PchkFields& p);

// A generation-1 mesh payload: name (in the version's string form), 16 matrix floats, the six
// box limits, flags, then the records as given (each already a tag and sized block, see
// `hunk` and `old_record`) and "END ".
Bytes mesh1_record(Name name, const Matrix16& matrix, const Box6& box, uint32_t flags,
                   std::span<const Bytes> records, std::string_view version = "0100", bool end_tag = true);

}  // namespace tvxtest
