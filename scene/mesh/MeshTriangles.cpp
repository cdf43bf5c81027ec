// How a mesh's polygons become triangles, how bad ids are repaired and degenerate triangles
// dropped, how triangles are grouped by material, and how corners share vertex normals across
// smooth edges.
#include "scene/mesh/Mesh.h"

#include "scene/materials/Material.h"
#include "scene/Limits.h"
#include "scene/WorldRootServices.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <vector>

namespace {

// The flat-shading render method: its triangles share no normals.
constexpr uint32_t kFlatMethod = 3;

// Bit i of an edge word; edges from 32 on have no bit and count as hard.
inline uint32_t bit(uint32_t e, int64_t i) { return i >= 0 && i < 32 ? (e >> i) & 1u : 0u; }

// The deepest the range stack of one polygon can get: every split halves a range, and a
// polygon has fewer than 2^31 corners.
constexpr int kRangeStack = 128;

// The material table is kept in address order, each material once: the triangles' sort and the
// look-up of a triangle's slot rely on it.
bool by_address(const CTvx_Material* a, const CTvx_Material* b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

void sort_by_address(std::vector<CTvx_Material*>& materials) {
    std::sort(materials.begin(), materials.end(), by_address);
    materials.erase(std::unique(materials.begin(), materials.end()), materials.end());
    materials.shrink_to_fit();
}

// The neighbour search's view of one corner of a vertex's list: the vertex before it in its
// triangle, its rank in the list, and the third vertex of its triangle; and a group of the
// corners that share a previous vertex, with the best corner of each of its first four distinct
// third vertices.
struct CornerEntry {
    int32_t from, rank, third;
};
struct CornerGroup {
    int32_t from;
    int32_t n;
    int32_t rank[4];
    int32_t third[4];
};

}  // namespace

// ---- triangulation ----

// One polygon as the triangulation sees it; its uv ids are read only when it has coordinates.
struct CTvx_Mesh::PolygonView {
    int32_t count;
    const int32_t* vids;
    const int32_t* uvids;
    bool has_uv;
    uint32_t edges;
    CTvx_Material* material;
};

void CTvx_Mesh::PolygonTable::clear() {
    first.clear();
    count.clear();
    has_uv.clear();
    edges.clear();
    material.clear();
    vids.clear();
    uvids.clear();
}

void CTvx_Mesh::PolygonTable::add(int32_t n, bool uv, const int32_t* v, const int32_t* w) {
    // The uv ids of polygons read without any are left out until a polygon has some of its own.
    if (uvids.size() < vids.size()) uvids.resize(vids.size(), 0);
    first.push_back(vids.size());
    count.push_back(n);
    has_uv.push_back(uv ? 1 : 0);
    edges.push_back(0);
    material.push_back(nullptr);
    for (int32_t k = 0; k < n; ++k) {
        vids.push_back(v[k]);
        uvids.push_back(w ? w[k] : 0);
    }
}

template <class ForEach>
bool CTvx_Mesh::triangulate(const ForEach& for_each) {
    free_triangles();

    // Counted in 64 bits: hostile corner counts must not wrap the total into a small array.
    int64_t total = 0;
    bool with_uv = false;
    // Ids outside 16 bits (out-of-range ones from a file included, which the cleaning repairs
    // later) keep the whole mesh's index data in 32 bits.
    bool narrow = true;
    const auto fits = [](const int32_t* ids, int32_t n) {
        uint32_t any = 0;
        for (int32_t k = 0; k < n; ++k) any |= uint32_t(ids[k]);
        return any <= 0xFFFFu;
    };
    for_each([&](const PolygonView& p) {
        if (p.count >= 3 && p.vids) total += int64_t(p.count) - 2;
        with_uv = with_uv || p.has_uv;
    });
    static_assert(tvx::scene::kMaxMeshTriangles <= (1 << 21), "a triangle's index field has 21 bits");
    if (total > tvx::scene::kMaxMeshTriangles) return false;
    // Only now are the corner counts known to be ones the triangles below read in full. The
    // material table is made in address order, which the sorting relies on.
    std::vector<CTvx_Material*> materials;
    for_each([&](const PolygonView& p) {
        if (p.count < 3 || !p.vids) return;
        if (narrow) narrow = fits(p.vids, p.count) && (!p.has_uv || !p.uvids || fits(p.uvids, p.count));
        if (materials.empty() || materials.back() != p.material) materials.push_back(p.material);
    });
    sort_by_address(materials);
    const int stride = with_uv ? 6 : 3;
    const size_t entries = size_t(total) * size_t(stride);
    // Charged before they are made: past the world's budget the mesh has no triangles.
    if (!charge_to(vertex_bytes() + triangle_bytes(total, stride, narrow))) return false;
    std::unique_ptr<CTvx_Triangle[]> triangles(new (std::nothrow) CTvx_Triangle[size_t(total)]);
    std::unique_ptr<uint16_t[]> index16(narrow ? new (std::nothrow) uint16_t[entries] : nullptr);
    std::unique_ptr<int32_t[]> index32(narrow ? nullptr : new (std::nothrow) int32_t[entries]);
    if (!triangles || !(index16 || index32)) return false;
    uv_slots_ = with_uv;
    materials_ = std::move(materials);
    last_material_ = 0;

    const auto build = [&](auto* index) {
        using Entry = std::remove_reference_t<decltype(*index)>;
        int64_t t = 0;
        for_each([&](const PolygonView& p) {
            const int32_t k = p.count;
            if (k < 3 || !p.vids) return;
            const int32_t* vid = p.vids;
            const int32_t* uvid = p.has_uv ? p.uvids : nullptr;
            const uint32_t e = p.edges;
            const uint32_t material = uint32_t(
                std::lower_bound(materials_.begin(), materials_.end(), p.material, by_address) - materials_.begin());
            auto make = [&](int32_t c0, int32_t c1, int32_t c2, uint32_t edges) {
                CTvx_Triangle& tri = triangles[size_t(t)];
                Entry* idx = index + size_t(t) * size_t(stride);
                tri.material = material;
                tri.flag = 0;
                tri.edges = edges;
                tri.index = uint32_t(t);
                idx[0] = Entry(vid[c0]);
                idx[1] = Entry(vid[c1]);
                idx[2] = Entry(vid[c2]);
                if (with_uv) {
                    idx[3] = uvid ? Entry(uvid[c0]) : 0;
                    idx[4] = uvid ? Entry(uvid[c1]) : 0;
                    idx[5] = uvid ? Entry(uvid[c2]) : 0;
                }
                ++t;
            };
            if (k == 3) {
                make(0, 1, 2, e & 7u);
                return;
            }
            if (k == 4) {
                // What the split below makes of a quad, without its range stack: (0, 1, 2) with
                // outline edges 0 and 1, then (2, 3, 0) with outline edges 2 and 3.
                make(0, 1, 2, (e & 3u) | 4u);
                make(2, 3, 0, (e >> 2 & 3u) | 4u);
                return;
            }
            // A fan would give long thin triangles; this split keeps them compact. Every outline
            // edge lands in exactly one triangle with its bit, every diagonal is smooth.
            const int32_t a = k / 3;
            const uint32_t first = (a == 1 ? bit(e, 0) : 1u) | (a == 1 ? bit(e, a) : 1u) << 1 |
                                   (2 * a == k - 1 ? bit(e, 2 * a) : 1u) << 2;
            make(0, a, 2 * a, first);
            struct Range {
                int32_t d, c;
            };
            Range stack[kRangeStack];
            int top = 0;
            stack[top++] = {0, a};
            stack[top++] = {a, 2 * a};
            stack[top++] = {2 * a, k};
            while (top > 0) {
                const Range r = stack[--top];
                if (r.c - r.d < 2) continue;
                const int32_t m = r.d + (r.c - r.d) / 2;
                const int32_t c = r.c == k ? 0 : r.c;
                make(r.d, m, c, (m - r.d == 1 ? bit(e, r.d) : 1u) | (r.c - m == 1 ? bit(e, m) : 1u) << 1 | 4u);
                stack[top++] = {r.d, m};
                stack[top++] = {m, r.c};
            }
        });
    };
    if (index16)
        build(index16.get());
    else
        build(index32.get());
    triangles_ = std::move(triangles);
    index16_ = std::move(index16);
    index32_ = std::move(index32);
    num_triangles_ = int32_t(total);
    return true;
}

bool CTvx_Mesh::SetPolygons(CTvx_GenericPolygon* list) {
    if (!list) {
        free_triangles();
        return false;
    }
    return triangulate([list](const auto& f) {
        for (const CTvx_GenericPolygon* p = list; p; p = p->next)
            f(PolygonView{p->count, p->vertexIds, p->uvIds, p->hasUV, p->edges, p->material});
    });
}

bool CTvx_Mesh::set_polygons(const PolygonTable& table) {
    if (table.size() == 0) {
        free_triangles();
        return false;
    }
    return triangulate([&table](const auto& f) {
        for (size_t i = 0; i < table.size(); ++i) {
            const size_t at = table.first[i];
            // Uv ids left out read as none (a polygon with coordinates always has its own).
            const int32_t* uvids = at < table.uvids.size() ? table.uvids.data() + at : nullptr;
            f(PolygonView{table.count[i], table.vids.data() + at, uvids, table.has_uv[i] != 0, table.edges[i],
                          table.material[i]});
        }
    });
}

// ---- cleaning ----

bool CTvx_Mesh::IndexCleaning() {
    if (!triangles_ || !has_index()) {
        num_triangles_ = 0;
        return true;
    }
    bool clean = true;
    bool degenerate = false;
    const bool check_uv = uv_slots_ && num_verts_uv_ != 0;
    for (int32_t i = 0; i < num_triangles_; ++i) {
        const CTvx_Triangle& tri = triangles_[size_t(i)];
        const int32_t v0 = GetIndex(tri, kIdxVert), v1 = GetIndex(tri, kIdxVert + 1), v2 = GetIndex(tri, kIdxVert + 2);
        if (v0 == v1 || v1 == v2 || v0 == v2) degenerate = true;
        for (int k = 0; k < 3; ++k) {
            if (check_uv && uint32_t(GetIndex(tri, kIdxUV + k)) >= uint32_t(num_verts_uv_)) {
                set_entry(tri, kIdxUV + k, 0);
                clean = false;
            }
            if (uint32_t(GetIndex(tri, kIdxVert + k)) >= uint32_t(num_verts_)) {
                set_entry(tri, kIdxVert + k, 0);
                clean = false;
            }
        }
    }
    if (!degenerate) return clean;
    drop_degenerate();
    // Repairs of this pass may have made triangles degenerate that the rebuild kept.
    IndexCleaning();
    return clean;
}

void CTvx_Mesh::drop_degenerate() {
    // What rebuilding the triangles from one 3-corner polygon per kept triangle gives, made in
    // one pass over the records: the kept ones in their order, each numbered by its new place,
    // the material table of the kept materials in address order, and index data in 16 bits
    // when every kept id fits.
    const bool with_uv = uv_slots_ && num_verts_uv_ != 0;
    const auto dropped = [&](const CTvx_Triangle& tri) {
        const int32_t v0 = GetIndex(tri, kIdxVert), v1 = GetIndex(tri, kIdxVert + 1), v2 = GetIndex(tri, kIdxVert + 2);
        return v0 == v1 || v1 == v2 || v0 == v2;
    };
    int32_t kept = 0;
    bool narrow = true;
    std::vector<CTvx_Material*> materials;
    for (int32_t i = 0; i < num_triangles_; ++i) {
        const CTvx_Triangle& tri = triangles_[size_t(i)];
        if (dropped(tri)) continue;
        ++kept;
        for (int k = 0; k < 3 && narrow; ++k)
            narrow = uint32_t(GetIndex(tri, kIdxVert + k)) <= 0xFFFFu &&
                     (!with_uv || uint32_t(GetIndex(tri, kIdxUV + k)) <= 0xFFFFu);
        CTvx_Material* m = GetTriangleMaterial(tri);
        if (materials.empty() || materials.back() != m) materials.push_back(m);
    }
    if (kept == 0) {
        free_triangles();
        return;
    }
    sort_by_address(materials);
    const int stride = with_uv ? 6 : 3;
    const size_t entries = size_t(kept) * size_t(stride);
    std::unique_ptr<CTvx_Triangle[]> triangles(new (std::nothrow) CTvx_Triangle[size_t(kept)]);
    std::unique_ptr<uint16_t[]> index16(narrow ? new (std::nothrow) uint16_t[entries] : nullptr);
    std::unique_ptr<int32_t[]> index32(narrow ? nullptr : new (std::nothrow) int32_t[entries]);
    if (!triangles || !(index16 || index32)) {
        free_triangles();
        return;
    }
    int32_t t = 0;
    for (int32_t i = 0; i < num_triangles_; ++i) {
        const CTvx_Triangle& tri = triangles_[size_t(i)];
        if (dropped(tri)) continue;
        CTvx_Triangle& out = triangles[size_t(t)];
        out.material = uint32_t(std::lower_bound(materials.begin(), materials.end(), GetTriangleMaterial(tri), by_address) -
                                materials.begin());
        out.flag = 0;
        out.edges = tri.edges;
        out.index = uint32_t(t);
        for (int k = 0; k < stride; ++k) {
            const int32_t id = GetIndex(tri, k < 3 ? kIdxVert + k : kIdxUV + k - 3);
            if (index16)
                index16[size_t(t) * size_t(stride) + size_t(k)] = uint16_t(id);
            else
                index32[size_t(t) * size_t(stride) + size_t(k)] = id;
        }
        ++t;
    }
    free_triangles();
    uv_slots_ = with_uv;
    materials_ = std::move(materials);
    triangles_ = std::move(triangles);
    index16_ = std::move(index16);
    index32_ = std::move(index32);
    num_triangles_ = kept;
    release_to_held();
}

CTvx_GenericPolygon* CTvx_Mesh::GetGenericPolygons() const {
    if (!triangles_) return nullptr;
    const int32_t with_uv = uv_slots_ && num_verts_uv_ != 0 ? 1 : 0;
    CTvx_GenericPolygon* head = nullptr;
    CTvx_GenericPolygon* tail = nullptr;
    for (int32_t i = 0; i < num_triangles_; ++i) {
        auto* p = new CTvx_GenericPolygon(*this, &triangles_[size_t(i)], with_uv);
        (tail ? tail->next : head) = p;
        tail = p;
    }
    return head;
}

// ---- sorting ----

void CTvx_Mesh::SortPolygons() {
    CTvx_Triangle* t = triangles_.get();
    const int32_t n = num_triangles_;
    if (!t || n < 2) return;
    // The places in the material table must compare as the addresses: a table that grew out of
    // address order is put back in it, and the records follow their materials.
    const auto by_address = [](const CTvx_Material* a, const CTvx_Material* b) {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    };
    if (!std::is_sorted(materials_.begin(), materials_.end(), by_address)) {
        std::vector<uint32_t> order(materials_.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](uint32_t a, uint32_t b) { return by_address(materials_[a], materials_[b]); });
        std::vector<uint32_t> place(order.size());
        std::vector<CTvx_Material*> sorted(order.size());
        for (uint32_t i = 0; i < order.size(); ++i) {
            place[order[i]] = i;
            sorted[i] = materials_[order[i]];
        }
        for (int32_t i = 0; i < n; ++i)
            if (t[i].material < place.size()) t[i].material = place[t[i].material];
        materials_ = std::move(sorted);
        last_material_ = 0;
    }
    // The merge hands a tie to the later run, so records of equal material end in the reverse of
    // their order, and records whose materials never rise along the array end exactly reversed.
    // That is every mesh of one material, which needs no pass of the merge then.
    using Order = CTvx_SortDown<CTvx_Triangle>;
    bool rises = false;
    for (int32_t i = 1; i < n && !rises; ++i) rises = Order::First(t[i - 1], t[i]);
    if (!rises) {
        std::reverse(t, t + n);
        return;
    }
    CTvx_Sort<CTvx_Triangle, Order>::Sort(t, n);
}

// ---- normal slots ----

void CTvx_Mesh::CreateVNormalMap() {
    const int32_t nt = triangles_ && has_index() ? num_triangles_ : 0;
    const int32_t nv = verts_ ? num_verts_ : 0;
    num_vert_norms_ = 0;
    slots_.reset();
    if (nt <= 0) return;
    // Three per triangle number; every triangle's number is below the triangle count.
    slots_.reset(new int32_t[size_t(nt) * 3]());
    if (nv <= 0) return;
    const size_t corners = size_t(nt) * 3;
    // The working arrays below are charged to the world's budget while they live; without room
    // for them the mesh has no normal slots, and so nothing to draw.
    const tvx::scene::WorldRootServices* root = tvx::scene::world_root_of(this);
    const std::shared_ptr<tvx::scene::WorldBudget> budget = root ? root->GetBudget() : nullptr;
    tvx::scene::BudgetShare scratch(tvx::scene::WorldBudget::Pool::kMemory, tvx::scene::kMeshDrawingWhat,
                                    tvx::scene::kMeshDrawingLeftOut);
    if (!scratch.Add(budget, NormalMapBytes(nt, nv, 0))) {
        slots_.reset();
        return;
    }
    // The vertex of every corner (t * 3 + k); ids outside the vertices (a caller that bypassed
    // the cleaning) group as vertex 0.
    std::vector<int32_t> vertex(corners);
    for (int32_t t = 0; t < nt; ++t)
        for (int k = 0; k < 3; ++k) {
            const int32_t v = GetIndex(triangles_[size_t(t)], kIdxVert + k);
            vertex[size_t(t) * 3 + size_t(k)] = uint32_t(v) < uint32_t(nv) ? v : 0;
        }
    auto slot = [&](size_t c) -> int32_t& { return slots_[size_t(triangles_[c / 3].index) * 3 + c % 3]; };

    // Each vertex's corners, in the order of its corner list: corners are registered triangle
    // by triangle, corners 2, 1, 0; the first registered heads the list and every later one
    // goes right after the head, so of m registrations the i-th (from 0) sits at place m - i
    // (place 0 for the first). A corner's rank is its place.
    std::vector<int32_t> start(size_t(nv) + 1, 0);
    for (int32_t v : vertex) ++start[size_t(v) + 1];
    for (size_t v = 0; v < size_t(nv); ++v) start[v + 1] += start[v];
    std::vector<int32_t> list(corners);
    {
        std::vector<int32_t> registered(size_t(nv), 0);
        for (int32_t t = 0; t < nt; ++t)
            for (int k = 2; k >= 0; --k) {
                const size_t c = size_t(t) * 3 + size_t(k);
                const size_t v = size_t(vertex[c]);
                const int32_t i = registered[v]++;
                const int32_t m = start[v + 1] - start[v];
                list[size_t(start[v] + (i == 0 ? 0 : m - i))] = int32_t(c);
            }
    }
    const auto smooth = [&](int32_t t) {
        const CTvx_Material* m = GetTriangleMaterial(triangles_[size_t(t)]);
        return m && m->GetRenderMethod() == kFlatMethod ? 0u : uint32_t(triangles_[size_t(t)].edges);
    };

    // Neighbours across each edge (-1: none). The smooth edge k of t, from a to b, links to the
    // triangle u that runs the edge the other way (a corner of u at b followed by one at a)
    // whose third vertex is not one of t's, taking the one whose corner at a comes last in a's
    // list. Those candidates are the corners of a's list whose previous corner lies at b: per
    // vertex a its corners are grouped by that previous vertex, and each group keeps, by rank
    // from the top, the best corner of each of its first four distinct third vertices, of
    // which t's three vertices can rule out three.
    std::vector<int32_t> nb(corners, -1);
    using Entry = CornerEntry;
    using Group = CornerGroup;
    std::vector<Entry> entries;
    std::vector<Group> groups;
    // The longest corner list sizes the per-vertex sort; it is charged before it is made.
    int32_t longest = 0;
    for (int32_t a = 0; a < nv; ++a) longest = std::max(longest, start[size_t(a) + 1] - start[size_t(a)]);
    if (!scratch.Add(budget, NormalMapBytes(nt, nv, longest) - NormalMapBytes(nt, nv, 0))) {
        slots_.reset();
        return;
    }
    entries.reserve(size_t(longest));
    groups.reserve(size_t(longest));
    for (int32_t a = 0; a < nv; ++a) {
        const int32_t first = start[size_t(a)];
        const int32_t m = start[size_t(a) + 1] - first;
        if (m == 0) continue;
        entries.clear();
        for (int32_t r = 0; r < m; ++r) {
            const size_t c = size_t(list[size_t(first + r)]);
            const size_t u = c / 3 * 3, ka = c % 3;
            entries.push_back({vertex[u + (ka + 2) % 3], r, vertex[u + (ka + 1) % 3]});
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
            return x.from != y.from ? x.from < y.from : x.rank > y.rank;
        });
        groups.clear();
        for (const Entry& e : entries) {
            if (groups.empty() || groups.back().from != e.from) groups.push_back({e.from, 0, {}, {}});
            Group& g = groups.back();
            if (g.n == 4) continue;
            bool seen = false;
            for (int i = 0; i < g.n; ++i) seen = seen || g.third[i] == e.third;
            if (seen) continue;
            g.rank[g.n] = e.rank;
            g.third[g.n] = e.third;
            ++g.n;
        }
        for (int32_t r = 0; r < m; ++r) {
            const size_t c = size_t(list[size_t(first + r)]);
            const int32_t t = int32_t(c / 3);
            const size_t k = c % 3;
            if (!((smooth(t) >> k) & 1u)) continue;
            const int32_t b = vertex[size_t(t) * 3 + (k + 1) % 3];
            const int32_t o = vertex[size_t(t) * 3 + (k + 2) % 3];
            const auto g = std::lower_bound(groups.begin(), groups.end(), b,
                                            [](const Group& x, int32_t from) { return x.from < from; });
            if (g == groups.end() || g->from != b) continue;
            for (int i = 0; i < g->n; ++i) {
                const int32_t w = g->third[i];
                if (w == a || w == b || w == o) continue;
                nb[c] = list[size_t(first + g->rank[i])] / 3;
                break;
            }
        }
    }
    // A hard edge of a later triangle unlinks every earlier triangle that holds both its ends
    // from it.
    for (int32_t t = 0; t < nt; ++t) {
        const int32_t* vt = &vertex[size_t(t) * 3];
        const auto holds = [vt](int32_t v) { return vt[0] == v || vt[1] == v || vt[2] == v; };
        for (int k = 0; k < 3; ++k) {
            const int32_t u = nb[size_t(t) * 3 + size_t(k)];
            if (u <= t) continue;
            const uint32_t soft = smooth(u);
            for (int e = 0; e < 3; ++e)
                if (!((soft >> e) & 1u) && holds(vertex[size_t(u) * 3 + size_t(e)]) &&
                    holds(vertex[size_t(u) * 3 + size_t((e + 1) % 3)])) {
                    nb[size_t(t) * 3 + size_t(k)] = -1;
                    break;
                }
        }
    }

    // Groups: around each vertex, walk across linked edges both ways from every corner not yet
    // reached; each walk's triangles share one normal slot.
    std::vector<int32_t> tmark(size_t(nt), -1);
    std::vector<int32_t> group(size_t(nt), 0);
    int32_t base = 0;
    for (int32_t x = 0; x < nv; ++x) {
        int32_t count = 0;
        const int32_t* begin = list.data() + start[size_t(x)];
        const int32_t* end = list.data() + start[size_t(x) + 1];
        for (const int32_t* cc = begin; cc != end; ++cc) {
            const int32_t t = *cc / 3;
            const int k = *cc % 3;
            if (tmark[size_t(t)] == x) continue;
            tmark[size_t(t)] = x;
            group[size_t(t)] = count;
            int32_t stopped = -1;
            for (int walk = 0; walk < 2; ++walk) {
                int32_t p = t;
                int32_t c = nb[size_t(t) * 3 + size_t(walk == 0 ? (k + 2) % 3 : k)];
                for (;;) {
                    if (c < 0 || c == t || tmark[size_t(c)] == x || (walk == 1 && c == stopped)) break;
                    tmark[size_t(c)] = x;
                    group[size_t(c)] = count;
                    int j = 0;
                    for (int i = 0; i < 3; ++i)
                        if (vertex[size_t(c) * 3 + size_t(i)] == x) j = i;
                    const int e = nb[size_t(c) * 3 + size_t(j)] == p ? (j + 2) % 3 : j;
                    p = c;
                    c = nb[size_t(c) * 3 + size_t(e)];
                }
                if (walk == 0) stopped = c;
            }
            ++count;
        }
        for (const int32_t* cc = begin; cc != end; ++cc) slot(size_t(*cc)) = base + group[size_t(*cc / 3)];
        base += count;
    }
    num_vert_norms_ = base;
}

uint64_t CTvx_Mesh::NormalMapBytes(int64_t triangles, int64_t vertices, int64_t longest) {
    // Per corner its vertex, its place in a corner list and its neighbour; per vertex its list's
    // start and registration count; per triangle its mark and group; per corner of the longest
    // list an entry and a group of the neighbour search.
    return uint64_t(triangles) * 3 * 3 * sizeof(int32_t) + uint64_t(vertices + 1) * sizeof(int32_t) +
           uint64_t(vertices) * sizeof(int32_t) + uint64_t(triangles) * 2 * sizeof(int32_t) +
           uint64_t(longest) * (sizeof(CornerEntry) + sizeof(CornerGroup));
}

void CTvx_Mesh::CreateNormals() {
    fnorms_.reset();
    vnorms_.reset();
    CreateVNormalMap();
    const int32_t nt = triangles_ && has_index() ? num_triangles_ : 0;
    if (nt > 0) fnorms_.reset(new CTvx_Vector[size_t(nt)]);
    for (int32_t t = 0; t < nt; ++t) {
        const CTvx_Triangle& tri = triangles_[size_t(t)];
        const CTvx_Vector a = GetVertice(GetIndex(tri, kIdxVert));
        const CTvx_Vector b = GetVertice(GetIndex(tri, kIdxVert + 1));
        const CTvx_Vector c = GetVertice(GetIndex(tri, kIdxVert + 2));
        fnorms_[size_t(t)] = normalised_by_reciprocal(cross(a - b, c - b));
    }
    if (num_vert_norms_ > 0) {
        vnorms_.reset(new CTvx_Vector[size_t(num_vert_norms_)]);
        for (int32_t s = 0; s < num_vert_norms_; ++s) vnorms_[size_t(s)] = CTvx_Vector(0.0f, 0.0f, 0.0f);
        for (int32_t t = 0; t < nt; ++t) {
            const CTvx_Triangle& tri = triangles_[size_t(t)];
            const CTvx_Vector& n = fnorms_[size_t(t)];
            for (int k = 0; k < 3; ++k) {
                CTvx_Vector& v = vnorms_[size_t(GetIndex(tri, kIdxNormal + k))];
                v.x += n.x;
                v.y += n.y;
                v.z += n.z;
            }
        }
        for (int32_t s = 0; s < num_vert_norms_; ++s) vnorms_[size_t(s)] = normalised_by_reciprocal(vnorms_[size_t(s)]);
    }
    normals_valid_ = true;
    ++touch_count_;
}
