// Fuzz target of the mesh records: the first byte picks the file generation ("0300", "0200",
// "0100") and whether compressed geometry goes to a stand-in decoder that reads its streams as
// plain arrays; the rest is the record's payload, read as the loader reads it into a mesh under a
// world root with a few materials. Whatever loaded is then initialised, hit-tested and rebuilt.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/FramedRecord.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "geomdecode/VCIFSList.h"
#include "geomdecode/VRNode.h"
#include "render/engineroot/Tarvex.h"
#include "scene/materials/Material.h"
#include "scene/mesh/Mesh.h"
#include "scene/Object.h"

#include <cstring>
#include <mutex>

namespace {

// The body of a stream after its descriptor, as `Components`-value elements of T.
template <class A>
void take(VCIFSListCompressed& in, VCIFSField field, A& out) {
    VCBitStream* s = nullptr;
    in.get(field, &s);
    uint32_t length = 0;
    void* bytes = nullptr;
    if (s) s->get(length, &bytes);
    if (!bytes || length < 8) return;
    const uint32_t element = sizeof(*out.values) * A::kComponents;
    out.count = (length - 8) / element;
    out.values = new std::remove_pointer_t<decltype(out.values)>[size_t(out.count) * A::kComponents];
    std::memcpy(out.values, static_cast<const uint8_t*>(bytes) + 8, size_t(out.count) * element);
}

// Positions, corner list, texture coordinates and their index straight from the stream bodies,
// so that hostile face sets (ids out of range, polygons of any length) reach the mesh.
int32_t plain_decoder(VCIFSListCompressed& in, VCIFSList& out) {
    auto* fs = new VRIndexedFaceSet;
    fs->coord = new VRCoordinate;
    take(in, VCIFS_COORD, fs->coord->point);
    take(in, VCIFS_COORD_INDEX, fs->coordIndex);
    VCBitStream* tex = nullptr;
    in.get(VCIFS_TEXCOORD, &tex);
    if (tex) {
        fs->texCoord = new VRTextureCoordinate;
        take(in, VCIFS_TEXCOORD, fs->texCoord->point);
    }
    take(in, VCIFS_TEXCOORD_INDEX, fs->texCoordIndex);
    return out.set(1, new VRIndexedFaceSet*[1]{fs});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static std::once_flag tables;
    std::call_once(tables, [] { CTvx_Tarvex::GenerateTables(); });

    const uint8_t mode = data[0];
    static const char* const versions[] = {"0300", "0200", "0100"};
    const char* v = versions[mode % 3];
    const uint32_t version = tvx::load_le32(reinterpret_cast<const uint8_t*>(v));
    const bool plain = (mode / 3) % 2 != 0;
    const CTvx_Mesh::GeometryDecoder previous = CTvx_Mesh::SetGeometryDecoder(plain ? plain_decoder : nullptr);

    CTvx_Object root;
    for (int32_t id : {0, 1, 7}) {
        auto* m = new CTvx_Material;
        m->SetMaterialID(uint32_t(id));
        m->SetRenderMethod(id == 1 ? 3 : 4);
        root.AddMaterial(m);
        root.AddMaterialIndex(m);
    }
    auto* mesh = new CTvx_Mesh(nullptr);
    root.AddNode(mesh);

    tvxfuzz::load_framed(mesh, data + 1, size - 1, version);
    root.Init();
    CTvx_Matrix view;
    view(2, 3) = -0.5f;
    root.Transform(CTvx_Matrix());
    for (float x : {-0.5f, 0.0f, 0.25f}) mesh->HitTest(view, x, x * 0.5f, -0.01f);
    mesh->TestBoundBox(view, -0.01f);
    mesh->TestBoundBoxWholeInside(view, -0.01f);
    // Rebuild through the polygon list, as cleaning and merging do.
    CTvx_GenericPolygon* polygons = mesh->GetGenericPolygons();
    mesh->SetPolygons(polygons);
    delete polygons;
    mesh->IndexCleaning();
    mesh->SortPolygons();
    mesh->CreateNormals();
    CTvx_Mesh::SetGeometryDecoder(previous);
    return 0;
}
