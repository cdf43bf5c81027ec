// The readers of the mesh record's three generations. Every count and id from the file is
// checked against the bytes left in its hunk, the mesh's own counts and the mesh limits before
// it sizes an allocation or a loop; a mesh that fails a check loads empty, and the rest of the
// world loads on.
#include "scene/mesh/Mesh.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "geomdecode/VCIFSList.h"
#include "geomdecode/VRNode.h"
#include "scene/Limits.h"
#include "scene/Object.h"
#include "scene/WorldRootServices.h"

#include <algorithm>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using tvx::fourcc;

int32_t decode_geometry(VCIFSListCompressed& in, VCIFSList& out) { return in.decode(out); }

CTvx_Mesh::GeometryDecoder g_decoder = decode_geometry;

// The world root whose material ids the records name, or null.
CTvx_Object* world_root(const CTvx_Container* c) {
    CTvx_ContainerBase* base = c->GetBase();
    if (!base || !base->HasID(fourcc("ZOBJ"))) return nullptr;
    return dynamic_cast<CTvx_Object*>(base);
}

// Reads n values into `out` piece by piece, so that memory grows only as far as values really
// arrive (a decompressing view has no size to check a count against). False when the reader
// reports anything before all n came.
template <class T>
bool read_values(CTvx_HunkFile& f, int64_t n, std::vector<T>& out) {
    out.clear();
    while (int64_t(out.size()) < n) {
        const size_t done = out.size();
        const size_t piece = size_t(std::min<int64_t>(n - int64_t(done), tvx::scene::kMeshReadPiece));
        out.resize(done + piece);
        if constexpr (sizeof(T) == 1)
            f.Get(static_cast<void*>(out.data() + done), int32_t(piece));
        else
            f.Get(out.data() + done, int32_t(piece));
        if (f.IsError() != 0) return false;
    }
    return true;
}

// A new array of n elements, or null (also for n = 0).
template <class T>
std::unique_ptr<T[]> make_array(int64_t n) {
    if (n <= 0) return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(n)]);
}

// Appends `p` behind `tail` (or makes it the head).
void append(CTvx_GenericPolygon*& head, CTvx_GenericPolygon*& tail, CTvx_GenericPolygon* p) {
    (tail ? tail->next : head) = p;
    tail = p;
}

// The values of the packed integer list: a control byte, then up to four values of
// 1 + ((control >> 2j) & 3) bytes, least significant first. Stops at n values or at the end of
// the hunk; what did not come reads as 0 later.
void read_packed(CTvx_HunkFile& f, int64_t n, std::vector<int32_t>& out) {
    out.clear();
    while (int64_t(out.size()) < n && f.IsError() == 0) {
        uint8_t control = 0;
        f.Get(control);
        for (int j = 0; j < 4 && int64_t(out.size()) < n && f.IsError() == 0; ++j) {
            const int bytes = 1 + ((control >> (2 * j)) & 3);
            uint32_t value = 0;
            for (int b = 0; b < bytes; ++b) {
                uint8_t byte = 0;
                f.Get(byte);
                value |= uint32_t(byte) << (8 * b);
            }
            out.push_back(int32_t(value));
        }
    }
}

// A triangle of a generation-1 chunk before the mesh's arrays exist.
struct FanTriangle {
    int32_t v[3];
    int32_t uv[3];
    uint32_t edges;
    CTvx_Material* material;
};

}  // namespace

CTvx_Mesh::GeometryDecoder CTvx_Mesh::SetGeometryDecoder(GeometryDecoder decoder) {
    const GeometryDecoder previous = g_decoder;
    g_decoder = decoder ? decoder : decode_geometry;
    return previous;
}

bool CTvx_Mesh::Load(CTvx_HunkFile* file) {
    loading_ = true;
    if (!file) return false;
    CTvx_Object* root = world_root(this);
    if (!root) return false;
    const uint32_t version = file->GetVersion();
    if (version < tvx::records::kVersion0200) return load_gen1(file, root);
    if (version < tvx::records::kVersion0300) return load_gen2(file, root);
    return load_gen3(file, root);
}

// ---- generation 3 ----

bool CTvx_Mesh::load_gen3(CTvx_HunkFile* file, CTvx_Object* root) {
    file->Get(flags_);
    PolygonTable list;
    bool have_box = false;
    HunkStep step = HunkStep::Next;
    const auto takes = [](uint32_t tag) {
        return tag == fourcc("NODE") || tag == fourcc("BBOX") || tag == fourcc("MRAW") || tag == fourcc("MCPS") ||
               tag == fourcc("MMAT") || tag == fourcc("MSMO");
    };
    // A record that rejects the geometry or ends it ends the list.
    tvx::read_tagged_records(file, takes, [&](uint32_t tag, CTvx_HunkFile& sub) {
        if (tag == fourcc("NODE")) {
            CTvx_Node::Load(&sub);
        } else if (tag == fourcc("BBOX")) {
            box_.Load(&sub);
            have_box = true;
        } else if (tag == fourcc("MRAW")) {
            step = read_mraw(&sub, list);
        } else if (tag == fourcc("MCPS")) {
            step = read_mcps(&sub, list);
        } else {
            // One value per polygon of the list; the list's length was bounded when it was made.
            char compressor = 0;
            sub.Get(compressor);
            CTvx_HunkFile view(&sub, compressor);
            const bool materials = tag == fourcc("MMAT");
            // Taken a piece at a time: an array read gives what reading its values one by one
            // gives, values that did not come reading as 0.
            std::vector<uint32_t> values;
            for (size_t done = 0; done < list.size();) {
                const size_t piece = std::min(list.size() - done, size_t(tvx::scene::kMeshReadPiece));
                values.resize(piece);
                view.Get(values.data(), int32_t(piece));
                for (size_t i = 0; i < piece; ++i) {
                    if (materials)
                        list.material[done + i] = root->GetMaterial(int32_t(values[i]));
                    else
                        list.edges[done + i] = values[i];
                }
                done += piece;
            }
        }
        return step == HunkStep::Next;
    });
    if (step == HunkStep::Reject) {
        list.clear();
        free_geometry();
    }
    set_polygons(list);
    IndexCleaning();
    SortPolygons();
    charge_geometry();
    // Without a stored box the mesh would be culled, or left unclipped, by where its origin
    // happens to lie.
    if (!have_box) CreateBoundBox();
    ++touch_count_;
    loading_ = false;
    return file->IsError() == 0;
}

CTvx_Mesh::HunkStep CTvx_Mesh::read_mraw(CTvx_HunkFile* hunk, PolygonTable& list) {
    using namespace tvx::scene;
    char compressor = 0;
    hunk->Get(compressor);
    CTvx_HunkFile view(hunk, compressor);
    auto no_vertices = [&] {
        verts_.reset();
        num_verts_ = 0;
        return HunkStep::EndLoop;
    };
    // What the record's arrays take while they are read is charged to the world's budget as their
    // values arrive: past it the record is rejected, as a short one would be, and what the world
    // already holds stays within its budget however large the arrays the record claims.
    const tvx::scene::WorldRootServices* root = tvx::scene::world_root_of(this);
    const std::shared_ptr<tvx::scene::WorldBudget> budget = root ? root->GetBudget() : nullptr;
    tvx::scene::BudgetShare reading(tvx::scene::WorldBudget::Pool::kMemory, kMeshesWhat, kMeshesLeftOut);
    const auto admit = [&](uint64_t bytes) { return reading.Add(budget, bytes); };

    signed char has_uv = 0;
    int32_t polygons = 0;
    view.Get(has_uv);
    view.Get(polygons);
    if (polygons == 0) return no_vertices();
    std::vector<int8_t> counts;
    if (!view.Fits(polygons, 1, kMaxMeshPolygons) || !view.GetValues(counts, polygons, admit)) return HunkStep::Reject;
    int64_t corners = 0;
    for (int8_t c : counts) {
        if (c < 0) return HunkStep::Reject;
        corners += c;
    }
    // The ids go straight into the table's arrays, read as they come.
    std::vector<int32_t> vids, uvids;
    if (!view.Fits(corners, has_uv ? 8 : 4, kMaxMeshCorners) || !view.GetValues(vids, corners, admit))
        return HunkStep::Reject;
    if (has_uv && !view.GetValues(uvids, corners, admit)) return HunkStep::Reject;

    // Planar: all x, then all y, then all z (all u, then all v). The first plane is read as it
    // comes; once it has come the interleaved array is made (the other planes are no larger
    // than it), and they are read a piece at a time straight into their places in it.
    const auto read_planar = [&](int64_t n, auto& array, auto set_first, auto set_other, int planes) {
        std::vector<float> first;
        if (!view.GetValues(first, n, admit)) return false;
        using Element = std::remove_reference_t<decltype(array[0])>;
        if (!admit(uint64_t(n) * sizeof(Element))) return false;
        array = make_array<Element>(n);
        if (!array) return false;
        for (int64_t i = 0; i < n; ++i) set_first(array[size_t(i)], first[size_t(i)]);
        first = {};
        float piece[kMeshReadPiece];
        for (int plane = 1; plane < planes; ++plane)
            for (int64_t done = 0; done < n;) {
                const int32_t k = int32_t(std::min<int64_t>(n - done, kMeshReadPiece));
                if (view.Get(piece, k) != k || view.IsError() != 0) return false;
                for (int32_t i = 0; i < k; ++i) set_other(array[size_t(done + i)], plane, piece[i]);
                done += k;
            }
        return true;
    };

    int32_t nv = 0;
    view.Get(nv);
    if (nv == 0) return no_vertices();
    std::unique_ptr<CTvx_Vector[]> verts;
    if (!view.Fits(nv, 12, kMaxMeshVertices) ||
        !read_planar(
            nv, verts, [](CTvx_Vector& v, float x) { v = CTvx_Vector(x, 0.0f, 0.0f); },
            [](CTvx_Vector& v, int plane, float value) { (plane == 1 ? v.y : v.z) = value; }, 3))
        return HunkStep::Reject;
    int32_t nuv = 0;
    view.Get(nuv);
    std::unique_ptr<CTvx_Vector2D[]> uvs;
    if (!view.Fits(nuv, 8, kMaxMeshUVs)) return HunkStep::Reject;
    if (nuv != 0 && !read_planar(
                        nuv, uvs, [](CTvx_Vector2D& v, float u) { v = CTvx_Vector2D(u, 0.0f); },
                        [](CTvx_Vector2D& v, int, float value) { v.y = value; }, 2))
        return HunkStep::Reject;

    verts_ = std::move(verts);
    num_verts_ = nv;
    uvs_ = std::move(uvs);
    num_verts_uv_ = nuv;

    // The record's polygons replace the list; the id arrays become the table's as they are.
    list.clear();
    list.first.reserve(counts.size());
    list.count.reserve(counts.size());
    size_t at = 0;
    for (int8_t c : counts) {
        list.first.push_back(at);
        list.count.push_back(c);
        at += size_t(c);
    }
    list.has_uv.assign(counts.size(), has_uv != 0 ? 1 : 0);
    list.edges.assign(counts.size(), 0u);
    list.material.assign(counts.size(), nullptr);
    list.vids = std::move(vids);
    // Without coordinates the table's uv ids stay empty (all 0) until a polygon with them comes.
    if (has_uv) list.uvids = std::move(uvids);
    return HunkStep::Next;
}

CTvx_Mesh::HunkStep CTvx_Mesh::read_mcps(CTvx_HunkFile* hunk, PolygonTable& list) {
    // Coordinates, coordinate index, texture coordinates, texture-coordinate index.
    std::vector<uint8_t> blocks[4];
    for (int i = 0; i < 4; ++i) {
        int32_t length = 0;
        if (!hunk->GetCount(length, 1, tvx::scene::kMaxMeshStreamBytes) || !read_values(*hunk, length, blocks[i]))
            return HunkStep::Reject;
        if (i < 2 && length == 0) break;
    }
    if (blocks[0].empty() || blocks[1].empty()) return HunkStep::Next;

    // The bytes stay ours: the streams only point at them, and leave the list before its
    // release so that it frees nothing.
    VCBitStream streams[4];
    const VCIFSField fields[4] = {VCIFS_COORD, VCIFS_COORD_INDEX, VCIFS_TEXCOORD, VCIFS_TEXCOORD_INDEX};
    VCIFSListCompressed in;
    for (int i = 0; i < 4; ++i) {
        if (i >= 2 && blocks[i].empty()) continue;
        // A stream not in the decoder's format stays empty, and the decoder refuses it.
        streams[i].set(uint32_t(blocks[i].size()), blocks[i].data());
        in.set(fields[i], &streams[i]);
    }
    VCIFSList out;
    const int32_t result = g_decoder(in, out);
    for (VCIFSField f : fields) in.set(f, nullptr);
    in.release();

    HunkStep step = HunkStep::Next;
    if (result == tvx::geomdecode::kResultOk)
        step = take_face_set(out, !blocks[2].empty(), list);
    else
        hunk->Fault(tvx::FaultReason::kDecoderRefused);
    uint32_t count = 0;
    VRIndexedFaceSet** sets = nullptr;
    out.get(count, &sets);
    for (uint32_t i = 0; sets && i < count; ++i)
        if (sets[i]) sets[i]->release();
    out.release();
    return step;
}

CTvx_Mesh::HunkStep CTvx_Mesh::take_face_set(const VCIFSList& decoded, bool texCoordBytes,
                                              PolygonTable& list) {
    using namespace tvx::scene;
    uint32_t count = 0;
    VRIndexedFaceSet** sets = nullptr;
    decoded.get(count, &sets);
    if (!sets) return HunkStep::Next;

    // How one face set's texture coordinates reach its polygons: through its own index list,
    // per position (no index list, one pair per position), or not at all.
    enum class UvSource { None, Indexed, PerPosition };
    const auto uv_source = [&](const VRIndexedFaceSet& fs) {
        const VRMFVec2f* tc = fs.texCoord ? &fs.texCoord->point : nullptr;
        if (!texCoordBytes || !tc || tc->count == 0 || !tc->values) return UvSource::None;
        if (fs.texCoordIndex.count == fs.coordIndex.count && (fs.texCoordIndex.count == 0 || fs.texCoordIndex.values))
            return UvSource::Indexed;
        if (fs.texCoordIndex.count == 0 && tc->count == fs.coord->point.count) return UvSource::PerPosition;
        return UvSource::None;
    };

    // Every face set is taken, in order; the caps apply to the totals.
    int64_t totalVerts = 0, totalUVs = 0, totalCorners = 0;
    bool any = false;
    for (uint32_t s = 0; s < count; ++s) {
        const VRIndexedFaceSet* fs = sets[s];
        if (!fs || !fs->coord) continue;
        const VRMFVec3f& points = fs->coord->point;
        const VRMFInt32& ci = fs->coordIndex;
        if ((points.count && !points.values) || (ci.count && !ci.values)) return HunkStep::Reject;
        any = true;
        totalVerts += points.count;
        totalCorners += ci.count;
        if (uv_source(*fs) != UvSource::None) totalUVs += fs->texCoord->point.count;
    }
    if (!any) return HunkStep::Next;
    if (totalVerts > kMaxMeshVertices || totalCorners > kMaxMeshCorners || totalUVs > kMaxMeshUVs)
        return HunkStep::Reject;

    auto verts = make_array<CTvx_Vector>(totalVerts);
    if (totalVerts != 0 && !verts) return HunkStep::EndLoop;
    std::unique_ptr<CTvx_Vector2D[]> uvs;
    if (texCoordBytes) {
        uvs_.reset();
        num_verts_uv_ = 0;
        uvs = make_array<CTvx_Vector2D>(totalUVs);
        if (totalUVs != 0 && !uvs) totalUVs = 0;  // the mesh loads without texture coordinates
    }

    int64_t polygons = int64_t(list.size());
    std::vector<int32_t> vids, uvids;
    int32_t vertBase = 0, uvBase = 0;
    for (uint32_t s = 0; s < count; ++s) {
        const VRIndexedFaceSet* fs = sets[s];
        if (!fs || !fs->coord) continue;
        const VRMFVec3f& points = fs->coord->point;
        for (uint32_t i = 0; i < points.count; ++i) {
            const float* p = points.values + size_t(i) * 3;
            verts[size_t(vertBase) + i] = CTvx_Vector(p[0], p[1], p[2]);
        }
        const UvSource source = totalUVs != 0 ? uv_source(*fs) : UvSource::None;
        if (source != UvSource::None) {
            const VRMFVec2f& tc = fs->texCoord->point;
            for (uint32_t i = 0; i < tc.count; ++i)
                uvs[size_t(uvBase) + i] = CTvx_Vector2D(tc.values[size_t(i) * 2], tc.values[size_t(i) * 2 + 1]);
        }
        const bool with_uv = source != UvSource::None;
        const VRMFInt32& ci = fs->coordIndex;
        uint32_t start = 0;
        for (uint32_t i = 0; i < ci.count; ++i) {
            if (ci.values[i] != -1) continue;
            if (++polygons > kMaxMeshPolygons) return HunkStep::Reject;
            vids.clear();
            uvids.clear();
            for (uint32_t k = start; k < i; ++k) {
                vids.push_back(int32_t(uint32_t(ci.values[k]) + uint32_t(vertBase)));
                const int32_t uv = source == UvSource::Indexed ? fs->texCoordIndex.values[k] : ci.values[k];
                if (with_uv) uvids.push_back(int32_t(uint32_t(uv) + uint32_t(uvBase)));
            }
            list.add(int32_t(vids.size()), with_uv, vids.data(), with_uv ? uvids.data() : nullptr);
            start = i + 1;
        }
        vertBase += int32_t(points.count);
        if (with_uv) uvBase += int32_t(fs->texCoord->point.count);
    }
    verts_ = std::move(verts);
    num_verts_ = int32_t(totalVerts);
    if (texCoordBytes && uvBase != 0) {
        uvs_ = std::move(uvs);
        num_verts_uv_ = uvBase;
    }
    return HunkStep::Next;
}

// ---- generations 1 and 2: vertex and coordinate hunks ----

bool CTvx_Mesh::read_vert(CTvx_HunkFile* hunk) {
    verts_.reset();
    num_verts_ = 0;
    int32_t n = 0;
    std::vector<float> xyz;
    if (!hunk->GetCount(n, 12, tvx::scene::kMaxMeshVertices) || !read_values(*hunk, int64_t(n) * 3, xyz)) return false;
    auto verts = make_array<CTvx_Vector>(n);
    if (n != 0 && !verts) return false;
    for (int32_t i = 0; i < n; ++i)
        verts[size_t(i)] = CTvx_Vector(xyz[size_t(i) * 3], xyz[size_t(i) * 3 + 1], xyz[size_t(i) * 3 + 2]);
    verts_ = std::move(verts);
    num_verts_ = n;
    return true;
}

bool CTvx_Mesh::read_vtuv(CTvx_HunkFile* hunk) {
    uvs_.reset();
    num_verts_uv_ = 0;
    int32_t n = 0;
    std::vector<float> uv;
    if (!hunk->GetCount(n, 8, tvx::scene::kMaxMeshUVs) || !read_values(*hunk, int64_t(n) * 2, uv)) return false;
    auto uvs = make_array<CTvx_Vector2D>(n);
    if (n != 0 && !uvs) return false;
    for (int32_t i = 0; i < n; ++i) uvs[size_t(i)] = CTvx_Vector2D(uv[size_t(i) * 2], uv[size_t(i) * 2 + 1]);
    uvs_ = std::move(uvs);
    num_verts_uv_ = n;
    return true;
}

// ---- generation 2 ----

bool CTvx_Mesh::load_gen2(CTvx_HunkFile* file, CTvx_Object* root) {
    using namespace tvx::scene;
    int32_t channels = 0, corners = 0, polygons = 0;
    file->Get(channels);
    file->Get(corners);
    file->Get(flags_);
    file->Get(polygons);
    // Every corner's id takes at least a byte of the record.
    HunkStep step = file->Fits(corners, 1, kMaxMeshCorners) && polygons >= 0 && polygons <= kMaxMeshPolygons
                        ? HunkStep::Next
                        : HunkStep::Reject;
    // The id lists fill as their packed values arrive; ids that never came read as 0.
    std::vector<int32_t> vids, uvids;
    bool failed = false;
    if (step == HunkStep::Next) {
        const auto takes = [](uint32_t tag) {
            return tag == fourcc("VIDX") || tag == fourcc("UVI1") || tag == fourcc("PGON") || tag == fourcc("VERT") ||
                   tag == fourcc("VTUV") || tag == fourcc("NODE") || tag == fourcc("BBOX");
        };
        // The polygons' record may reject the geometry, which ends the list.
        const bool ended = tvx::read_tagged_records(
            file, takes,
            [&](uint32_t tag, CTvx_HunkFile& sub) {
                if (tag == fourcc("VIDX") || tag == fourcc("UVI1")) {
                    read_packed(sub, corners, tag == fourcc("VIDX") ? vids : uvids);
                } else if (tag == fourcc("PGON")) {
                    step = read_pgon(&sub, channels, corners, polygons, vids, uvids, root);
                } else if (tag == fourcc("VERT")) {
                    failed = !read_vert(&sub) || failed;
                } else if (tag == fourcc("VTUV")) {
                    failed = !read_vtuv(&sub) || failed;
                } else if (tag == fourcc("NODE")) {
                    CTvx_Node::Load(&sub);
                } else {
                    box_.Load(&sub);
                }
                return step == HunkStep::Next;
            },
            tvx::ListFailure::AfterAnyRecord);
        // A list the source failed in fails the load; a rejected one is dropped anyway.
        if (!ended && step == HunkStep::Next) failed = true;
    }
    if (step == HunkStep::Reject) {
        free_geometry();
        loading_ = false;
        return file->IsError() == 0;
    }
    // A failed load keeps the loading flag: the mesh never initialises and reports no box.
    if (failed) return false;
    IndexCleaning();
    charge_geometry();
    CreateBoundBox();
    loading_ = false;
    return file->IsError() == 0;
}

CTvx_Mesh::HunkStep CTvx_Mesh::read_pgon(CTvx_HunkFile* hunk, int32_t channels, int32_t corners, int32_t polygons,
                                         const std::vector<int32_t>& vids, const std::vector<int32_t>& uvids,
                                         CTvx_Object* root) {
    const bool has_uv = channels > 1;
    auto id = [](const std::vector<int32_t>& ids, int64_t i) { return i < int64_t(ids.size()) ? ids[size_t(i)] : 0; };
    CTvx_GenericPolygon* head = nullptr;
    CTvx_GenericPolygon* tail = nullptr;
    int64_t read = 0;
    int64_t at = 0;  // the next corner of the id lists
    int32_t v[127], w[127];
    while (read < polygons) {
        int32_t word = 0, n = 0;
        hunk->Get(word);
        hunk->Get(n);
        if (hunk->IsError() != 0) break;
        // The corner count is the top byte taken with its sign.
        const int32_t k = word >> 24;
        if (k < 0 || n < 0 || n > polygons - read) {
            delete head;
            return HunkStep::Reject;
        }
        CTvx_Material* material = root->GetMaterial(word & 0xFFFFFF);
        const int edge_bytes = (k + 7) / 8;
        for (int32_t i = 0; i < n; ++i, ++read) {
            uint32_t edges = 0;
            for (int b = 0; b < edge_bytes; ++b) {
                uint8_t byte = 0;
                hunk->Get(byte);
                // The edge word holds 32 bits; later edges count as hard.
                if (b < 4) edges |= uint32_t(byte) << (8 * b);
            }
            if (at + k > corners) {
                delete head;
                return HunkStep::Reject;
            }
            if (k >= 3) {
                for (int32_t c = 0; c < k; ++c) {
                    v[c] = id(vids, at + c);
                    w[c] = id(uvids, at + c);
                }
                append(head, tail, new CTvx_GenericPolygon(k, has_uv, v, w, edges, material, true));
            }
            at += k;
        }
    }
    SetPolygons(head);
    delete head;
    return HunkStep::Next;
}

// ---- generation 1 ----

bool CTvx_Mesh::load_gen1(CTvx_HunkFile* file, CTvx_Object* root) {
    using namespace tvx::scene;
    std::string name;
    file->Get(name);
    if (!name.empty()) SetName(name.c_str());
    CTvx_Matrix local;
    local.Load(file);
    SetMatrix(local);
    box_.Load(file);
    uint32_t node_flags = 0;
    file->Get(node_flags);
    SetHiddenFlag((node_flags & 1u) != 0, true);
    flags_ = 0;

    std::vector<FanTriangle> fan;
    bool chunk_uv = false;
    bool rejected = false;
    // Meshes and nodes are members of the list; every other record is read, or passed over, through
    // its own view, which closing skips. Too many triangles reject the geometry and end the list.
    tvx::walk_records(
        file,
        [&](uint32_t tag) {
            if (tag == fourcc("MESH") || tag == fourcc("NODE")) {
                LoadChild(file);
                return tvx::RecordStep::Read;
            }
            file->SkipType();
            CTvx_HunkFile sub(file);
            if (tag == fourcc("VERT")) {
                read_vert(&sub);
            } else if (tag == fourcc("VTUV")) {
                read_vtuv(&sub);
            } else if (tag == fourcc("PCHK")) {
                int32_t material_id = 0;
                uint16_t n = 0;
                uint8_t k = 0, chunk_flags = 0;
                sub.Get(material_id);
                sub.Get(n);
                sub.Get(k);
                sub.Get(chunk_flags);
                const bool uv = (chunk_flags & 1u) != 0;
                const int64_t ids = int64_t(n) * k * (uv ? 2 : 1);
                std::vector<int32_t> corner_ids;
                std::vector<uint32_t> edge_words;
                // A chunk that does not hold all its values, or has no polygon, adds nothing.
                if (n == 0 || k < 3 || !sub.Fits(ids * 4 + int64_t(n) * 4, 1, int64_t(1) << 31) ||
                    !read_values(sub, ids, corner_ids) || !read_values(sub, n, edge_words))
                    return tvx::RecordStep::Read;
                if (int64_t(fan.size()) + int64_t(n) * (k - 2) > kMaxMeshTriangles) {
                    rejected = true;
                    return tvx::RecordStep::Stop;
                }
                CTvx_Material* material = root->GetMaterial(material_id);
                chunk_uv = chunk_uv || uv;
                const int step = uv ? 2 : 1;
                for (int32_t p = 0; p < n; ++p) {
                    const int32_t* c = corner_ids.data() + size_t(p) * k * size_t(step);
                    const uint32_t e = edge_words[size_t(p)];
                    auto vid = [&](int j) { return c[size_t(j) * step]; };
                    auto uvid = [&](int j) { return uv ? c[size_t(j) * step + 1] : 0; };
                    for (int j = 1; j <= k - 2; ++j) {
                        // Edges from 32 on have no bit.
                        const uint32_t shifted = j < 32 ? e >> j : 0u;
                        fan.push_back(FanTriangle{{vid(j), vid(j + 1), vid(0)},
                                                  {uvid(j), uvid(j + 1), uvid(0)},
                                                  (shifted & 3u) | (e & 1u) << 2,
                                                  material});
                    }
                }
            }
            return tvx::RecordStep::Read;
        },
        tvx::ListFailure::AfterAnyRecord);

    free_triangles();
    if (rejected) {
        free_geometry();
    } else {
        uv_slots_ = chunk_uv && num_verts_uv_ > 0;
        const int stride = stored_stride();
        auto triangles = make_array<CTvx_Triangle>(int64_t(fan.size()));
        auto index = make_array<int32_t>(int64_t(fan.size()) * stride);
        if (triangles && index) {
            // The material table in address order, found by halving: a file of many chunks of
            // as many materials must not cost a search of the table per triangle.
            const auto by_address = [](const CTvx_Material* a, const CTvx_Material* b) {
                return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
            };
            std::vector<CTvx_Material*> materials;
            for (const FanTriangle& f : fan)
                if (materials.empty() || materials.back() != f.material) materials.push_back(f.material);
            std::sort(materials.begin(), materials.end(), by_address);
            materials.erase(std::unique(materials.begin(), materials.end()), materials.end());
            materials_ = std::move(materials);
            for (size_t t = 0; t < fan.size(); ++t) {
                int32_t* idx = index.get() + t * size_t(stride);
                for (int k = 0; k < 3; ++k) {
                    idx[k] = fan[t].v[k];
                    if (uv_slots_) idx[3 + k] = fan[t].uv[k];
                }
                CTvx_Triangle& tri = triangles[t];
                tri.material = uint32_t(std::lower_bound(materials_.begin(), materials_.end(), fan[t].material, by_address) -
                                        materials_.begin());
                tri.flag = 0;
                tri.edges = fan[t].edges;
                tri.index = uint32_t(t);
            }
            triangles_ = std::move(triangles);
            index32_ = std::move(index);
            num_triangles_ = int32_t(fan.size());
        }
    }
    IndexCleaning();
    charge_geometry();
    CreateBoundBox();
    loading_ = false;
    return file->IsError() == 0;
}
