// Test-only world for the node and surface natives.
#include "support/nodes/NodeWorlds.h"

#include "fileformat/io/Bytes.h"
#include "support/scene/MeshRecords.h"
#include "support/nodes/MovableRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/TextureRecords.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"

#include <span>
#include <vector>

namespace tvxtest {

namespace {

// Builds one small world file in memory, from texel and vertex constants up to the framed file.
// The anonymous helpers turn plain values into mesh, texel and dummy payloads, and node_world adds
// these to a record list in which parents come before their children. Materials, textures and
// meshes refer to one another by id or name, so those values must agree across the functions. This
// version string is shared by the node, material and texture records and the file itself, which
// keeps their layouts consistent.
constexpr const char* kVersion = "0500";

// Every material entry stands for one triangle, so `ids` must hold three vertex indices per entry:
// two materials go with six indices.
Bytes mesh_body(const char* name, std::vector<Vec3> verts, std::vector<int32_t> ids, std::vector<uint32_t> materials) {
    MrawFields raw;
    raw.verts = std::move(verts);
    raw.vertex_ids = std::move(ids);
    raw.corner_counts.assign(materials.size(), 3);
    const Bytes hunks[] = {hunk("NODE", node_record(name, kIdentity16, 0, kVersion)), hunk("MRAW", mraw_payload(raw)),
                           hunk("MMAT", mmat_payload(materials))};
    return mesh3_record(0, hunks);
}

// Emits the low byte first, so 0xC86432 becomes 0x32, 0x64, 0xC8: blue, green, red. Texel order is
// kept and no row padding is added.
std::vector<uint8_t> bgr_rows(std::span<const uint32_t> texels) {
    std::vector<uint8_t> bgr;
    for (uint32_t t : texels) bgr.insert(bgr.end(), {uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16)});
    return bgr;
}

Bytes dummy(const char* name, const Matrix16& m, int32_t id) {
    return movable_node_payload(node_record(name, m, 0, kVersion), movable_record(id, 0));
}

}  // namespace

MaterialFields NodeWorld::shared_material() {
    MaterialFields m;
    m.render_method = 2;
    // Meshes select a material by this id, not by its place in the record list.
    m.material_id = 1;
    m.k_ambient = 0.25f;
    m.ambient = {0.1f, 0.2f, 0.3f};
    m.k_diffuse = 0.5f;
    m.diffuse = {0.4f, 0.5f, 0.6f};
    m.k_specular = 0.75f;
    m.specular = {0.7f, 0.8f, 0.9f};
    m.smoothness = 8;
    m.transparency = 0.125f;
    m.tex_opacity = 0.25f;
    m.bump = 0.375f;
    m.reflection = 0.5f;
    m.self_illum = 0.625f;
    m.refraction = 0.875f;
    m.name = "shared";
    // Must equal the name given to one of the CI24 textures in node_world.
    m.texture_name = "tex2";
    return m;
}

MaterialFields NodeWorld::painted_material() {
    MaterialFields m;
    m.render_method = 4;
    m.material_id = 2;
    m.k_diffuse = 1;
    m.diffuse = {1, 1, 1};
    m.tex_opacity = 1;
    m.name = "painted";
    m.texture_name = "tex";
    return m;
}

Bytes node_world() {
    using tvx::fourcc;
    RecordList list;
    // Parents are named by their 1-based place in the list.
    const auto add = [&list](const char (&tag)[5], int32_t parent, Bytes payload) {
        // Adding 1 leaves 0 free to mean no parent, as the top-level groups pass it.
        return int32_t(list.add(plain_record(fourcc(tag), parent, std::move(payload)))) + 1;
    };
    const int32_t scene = add("OBJ ", 0, node_group_record("scene", kVersion));
    const int32_t materials = add("MAT ", 0, material_group_record());
    add("MATN", materials, material_record(NodeWorld::shared_material(), kVersion));
    add("MATN", materials, material_record(NodeWorld::painted_material(), kVersion));
    add("CMRA", scene, cmra_old_payload(1, 0, "cam", NodeWorld::kCamera));
    // The place returned here is not the node id: this dummy is the sixth record, so its children
    // name parent 6, although its id is 2.
    const int32_t parent = add("DMMY", scene, dummy("parent", NodeWorld::kParent, 2));
    const int32_t child = add("DMMY", parent, dummy("child", NodeWorld::kChild, 3));
    add("DMMY", child, dummy("grandchild", NodeWorld::kGrandchild, 4));
    add("DMMY", scene, dummy("plain", NodeWorld::kPlain, 5));
    const auto& d = NodeWorld::kDuoVerts;
    // The triangles (0, 1, 2) and (1, 3, 2) share the edge between vertices 1 and 2; the last list
    // gives them materials 1 and 2.
    add("MMES", scene, mmes_old_payload(6, 0, mesh_body("duo", {d[0], d[1], d[2], d[3]}, {0, 1, 2, 1, 3, 2}, {1, 2})));
    const auto& s = NodeWorld::kSoloVerts;
    add("MMES", scene, mmes_old_payload(7, 0, mesh_body("solo", {s[0], s[1], s[2]}, {0, 1, 2}, {1})));
    ByteWriter textures;
    textures.tag("CI24").block(ci24_record({"tex", kVersion}, 2, 2, bgr_rows(NodeWorld::kTexels)));
    textures.tag("CI24").block(ci24_record({"tex2", kVersion}, 2, 1, bgr_rows(NodeWorld::kTexels2)));
    // Closes the texture list inside this one record; list.end() below closes the record list
    // itself.
    textures.tag("END ");
    add("TXTR", 0, textures.bytes());
    list.end();
    WorldFileOptions o;
    o.version = kVersion;
    return world_file(list.bytes(), o);
}

}  // namespace tvxtest
