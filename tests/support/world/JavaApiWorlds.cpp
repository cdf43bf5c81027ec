// The Java API tests' world.
#include "support/world/JavaApiWorlds.h"

#include "fileformat/io/Bytes.h"
#include "support/world/ClickableWorld.h"
#include "support/interact/EventRecords.h"
#include "support/scene/MeshRecords.h"
#include "support/nodes/MovableRecords.h"
#include "support/interact/PropertyRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/SceneRecords.h"
#include "support/scene/SpriteRecords.h"
#include "support/scene/TextureRecords.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"

#include <zlib.h>

namespace tvxtest {

namespace {

// Writes, byte by byte, a small world with a mesh, textures, resources, sprite banks, events and
// properties for Java code to work on. java_api_world lists the scene records and takes the
// interactivity block from interactivity, which in turn draws on bank_of, tri_properties and
// rgb_png. Records name their parent by its place in the list, so the order of the first entries
// matters. The PNG writer stands apart from the world format: put_be32 and png_chunk give it
// big-endian numbers and checksummed chunks.
void put_be32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
}

// One chunk of a PNG file: length, type, data, CRC of type and data.
void png_chunk(Bytes& out, const char (&type)[5], const Bytes& data) {
    // The length counts the data alone, while the checksum below also covers the type. An empty
    // IEND thus has length 0 and a CRC over four bytes.
    put_be32(out, uint32_t(data.size()));
    // Stops after four characters to leave out the literal's terminating zero.
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put_be32(out, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

}  // namespace

Bytes rgb_png(uint32_t width, uint32_t height, std::span<const uint32_t> rgb) {
    Bytes out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    put_be32(header, width);
    put_be32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, truecolour, no interlace
    png_chunk(out, "IHDR", header);
    Bytes rows;
    for (uint32_t y = 0; y < height; ++y) {
        // The filter byte makes a row 1 + 3 * width bytes long: the 2 x 1 picture gives 00, FF 00
        // 00, 00 00 FF.
        rows.push_back(0);  // no filter
        for (uint32_t x = 0; x < width; ++x) {
            // The span must hold at least width * height pixels; nothing checks it here.
            const uint32_t c = rgb[y * width + x];
            rows.insert(rows.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    }
    // compressBound gives the worst case for the buffer; compress then overwrites packed_size with
    // the length really used, and the resize cuts off the rest.
    uLongf packed_size = compressBound(uLong(rows.size()));
    Bytes packed(packed_size);
    ::compress(packed.data(), &packed_size, rows.data(), uLong(rows.size()));
    packed.resize(packed_size);
    png_chunk(out, "IDAT", packed);
    png_chunk(out, "IEND", {});
    return out;
}

namespace {

// The name serves both the bank and its only sprite. The red value tells the banks apart by their
// pixels: 255 for the arrow, 128 for the hand.
Bytes bank_of(const char* name, uint32_t handle, uint8_t red) {
    SpriteSpec s;
    s.width = 16;
    s.height = 16;
    s.type = 2;
    s.name = std::string(name);
    s.colour = solid_pixels(16, 16, red, 0, 0);
    return bank({bank_info(name, handle), sprite_list({sprite(s)})});
}

// The properties of "tri": one of each simple kind that Java may read and write, one it may
// only read and one it may not see.
Bytes tri_properties() {
    PropertyList list;
    // The flags 14 split into 8, which alone makes "Fixed" visible to Java, and 6, which alone
    // makes "Secret" editable but hidden.
    const auto add = [&](int32_t kind, const char* name, const StoredValue& v, uint8_t flags) {
        list.property(kind, PropertyRecord().value(name, v, flags).end());
    };
    add(kStoredString, "Label", StoredValue::text("hello"), 14);
    add(kStoredInteger, "Count", StoredValue::integer(42), 14);
    add(kStoredBool, "On", StoredValue::boolean(1), 14);
    add(kStoredFloat, "Speed", StoredValue::real(2.5f), 14);
    add(kStoredInteger, "Fixed", StoredValue::integer(7), 8);
    add(kStoredInteger, "Secret", StoredValue::integer(1), 6);
    list.end();
    return list.bytes();
}

Bytes interactivity(std::span<const JavaClassEntry> classes) {
    ActionList hide;
    hide.action(tag("7420"), ActionCommon{0, 1}, ActionBody().texts({"tri"}).u8(0).bytes()).end();
    EventList events(1);
    events.event(5, EventRecord().data(EventData().handle(1).hit_targets(0, {"tri"}).trailer(1, 1, "Click"))
                        .actions(hide)
                        .end());
    events.event(3, EventRecord().data(EventData().handle(2).trailer(0, 1, "Quiet")).end());
    events.end();
    TaggedBlock block;
    // Without classes the record is left out altogether rather than written empty; with them,
    // nullopt means that no start class is named.
    if (!classes.empty()) block.record("SMJC", smjc_payload(std::nullopt, classes));
    const ResourceEntry resources[] = {
        {.name = kJavaResourceName, .contents = Bytes{'h', 'e', 'l', 'l', 'o'}},
        {.name = kJavaPictureName, .contents = rgb_png(2, 1, kJavaPicture)},
    };
    block.record("7600", resources_payload(resources));
    block.record("72SS", sprites_payload({bank_of(kArrowBank, 70, 255), bank_of(kHandBank, 71, 128)}));
    block.record("72ES", events.bytes());
    const OpsbEntry tri{.node = "tri", .properties = tri_properties()};
    // The property entry is tied to the mesh by the node name "tri", so renaming the mesh means
    // changing it here and in both action and hit target above.
    block.record("SMOP", smop_payload({&tri, 1})).end();
    return block.bytes();
}

}  // namespace

Bytes java_api_world(std::span<const JavaClassEntry> classes) {
    MaterialFields orange = constant_material(1, {1.0f, 0.5f, 0.25f}, "orange");
    orange.texture_name = kJavaTextureName;

    // "sign", 4 x 2: the texels of kJavaTexels as B, G, R triples.
    Bytes bgr;
    // The cast keeps the lowest byte, so 0x112233 is stored as 33, 22, 11.
    for (uint32_t texel : kJavaTexels) bgr.insert(bgr.end(), {uint8_t(texel), uint8_t(texel >> 8), uint8_t(texel >> 16)});
    ByteWriter textures;
    textures.tag("CI24").block(ci24_record({kJavaTextureName, "0500"}, 4, 2, bgr));
    // Four texels of three bytes, all 0x80. The parentheses matter: braces would make a list of
    // two bytes.
    const Bytes grey(2 * 2 * 3, 0x80);
    textures.tag("CI24").block(ci24_record({kJavaSpareTextureName, "0500"}, 2, 2, grey));
    textures.tag("END ");

    using tvx::fourcc;
    RecordList list;
    list.add(plain_record(fourcc("OBJ "), 0, node_group_record("scene", "0500")));  // 1
    list.add(plain_record(fourcc("MAT "), 0, material_group_record()));              // 2
    // Parent 2 is the material group, the second record added; parent 1 below is the node group. A
    // record inserted before them would shift these numbers.
    list.add(plain_record(fourcc("MATN"), 2, material_record(orange, "0500")));
    list.add(plain_record(fourcc("CMRA"), 1, cmra_old_payload(1, 0, "cam", translation16(0, 0, 10))));
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(2, 0, clickable_triangle_mesh())));
    list.add(plain_record(fourcc("TXTR"), 0, textures.bytes()));
    // Comes after the mesh because the click event and the properties name "tri".
    list.add(plain_record(fourcc("SMTN"), 0, interactivity(classes)));
    list.end();
    WorldFileOptions o;
    o.version = "0500";
    return world_file(list.bytes(), o);
}

}  // namespace tvxtest
