// How a mesh's polygons become triangles, how bad ids are repaired and degenerate triangles
// dropped, how triangles are grouped by material, and how corners share vertex normals across
// smooth edges.
#include "scene/mesh/Mesh.h"

#include "scene/materials/Material.h"
#include "scene/Limits.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>
#include <vector>

namespace {

// Added under the square root when normalising, so that a zero vector stays zero.
constexpr float kTinyNormal = 1.1754944e-38f;

// The flat-shading render method: its triangles share no normals.
constexpr uint32_t kFlatMethod = 3;

// Bit i of an edge word; edges from 32 on have no bit and count as hard.
inline uint32_t bit(uint32_t e, int64_t i) { return i >= 0 && i < 32 ? (e >> i) & 1u : 0u; }

// The deepest the range stack of one polygon can get: every split halves a range, and a
// polygon has fewer than 2^31 corners.
constexpr int kRangeStack = 128;

CTvx_Vector sub(const CTvx_Vector& a, const CTvx_Vector& b) { return CTvx_Vector(a.x - b.x, a.y - b.y, a.z - b.z); }

CTvx_Vector cross(const CTvx_Vector& a, const CTvx_Vector& b) {
    return CTvx_Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

CTvx_Vector normalised(const CTvx_Vector& v) {
    const float s = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + kTinyNormal);
    return CTvx_Vector(v.x * s, v.y * s, v.z * s);
}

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
    const auto by_address = [](const CTvx_Material* a, const CTvx_Material* b) {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    };
    std::sort(materials.begin(), materials.end(), by_address);
    materials.erase(std::unique(materials.begin(), materials.end()), materials.end());
    materials.shrink_to_fit();
    const int stride = with_uv ? 6 : 3;
    const size_t entries = size_t(total) * size_t(stride);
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
            f(PolygonView{table.count[i], table.vids.data() + at, table.uvids.data() + at, table.has_uv[i] != 0,
                          table.edges[i], table.material[i]});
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

    CTvx_GenericPolygon* polygons = GetGenericPolygons();
    // Unlink the degenerate ones; the rest keep their order.
    CTvx_GenericPolygon** link = &polygons;
    while (CTvx_GenericPolygon* p = *link) {
        const int32_t* v = p->vertexIds;
        const bool drop = !v || p->count < 3 || v[0] == v[1] || v[1] == v[2] || v[0] == v[2];
        if (!drop) {
            link = &p->next;
            continue;
        }
        *link = p->next;
        p->next = nullptr;
        delete p;
    }
    SetPolygons(polygons);
    delete polygons;
    // Repairs of this pass may have made triangles degenerate that the rebuild kept.
    IndexCleaning();
    return clean;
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
    auto slot = [&](int32_t t, int k) -> int32_t& {
        return slots_[size_t(triangles_[size_t(t)].index) * 3 + size_t(k)];
    };
    // Ids outside the vertices (a caller that bypassed the cleaning) group as vertex 0.
    auto vertex = [&](int32_t t, int k) {
        const int32_t v = GetIndex(triangles_[size_t(t)], kIdxVert + k);
        return uint32_t(v) < uint32_t(nv) ? v : 0;
    };

    // Corner lists: the first corner registered for a vertex heads its list, every later one
    // goes right after the head. Corner c is (triangle c / 3, corner c % 3).
    const size_t corners = size_t(nt) * 3;
    std::vector<int32_t> head(size_t(nv), -1);
    std::vector<int32_t> next(corners, -1);
    for (int32_t t = 0; t < nt; ++t) {
        for (int k = 2; k >= 0; --k) {
            const int32_t c = t * 3 + k;
            int32_t& h = head[size_t(vertex(t, k))];
            if (h < 0) {
                h = c;
            } else {
                next[size_t(c)] = next[size_t(h)];
                next[size_t(h)] = c;
            }
        }
    }
    // Each corner's place in its vertex's list and each list's length: the neighbour search
    // walks the shorter of the two lists of an edge, but must pick the candidate that walking
    // the first list would have found last.
    std::vector<int32_t> rank(corners, 0);
    std::vector<int32_t> length(size_t(nv), 0);
    for (int32_t v = 0; v < nv; ++v) {
        int32_t r = 0;
        for (int32_t c = head[size_t(v)]; c >= 0; c = next[size_t(c)]) rank[size_t(c)] = r++;
        length[size_t(v)] = r;
    }

    // Neighbours across each edge (-1: none). Set up front, because a hard edge of a later
    // triangle resets links of earlier ones.
    std::vector<int32_t> nb(corners, -1);
    std::vector<int32_t> vmark(size_t(nv), -1);
    for (int32_t t = 0; t < nt; ++t) {
        const int32_t vt[3] = {vertex(t, 0), vertex(t, 1), vertex(t, 2)};
        for (int k = 0; k < 3; ++k) vmark[size_t(vt[k])] = t;
        const CTvx_Material* m = GetTriangleMaterial(triangles_[size_t(t)]);
        const uint32_t smooth = m && m->GetRenderMethod() == kFlatMethod ? 0u : triangles_[size_t(t)].edges;
        for (int k = 0; k < 3; ++k) {
            const int32_t a = vt[k];
            const int32_t b = vt[(k + 1) % 3];
            nb[size_t(t) * 3 + size_t(k)] = -1;
            const bool soft = (smooth >> k) & 1u;
            int32_t best = -1;
            int32_t best_rank = -1;
            // One pair (corner of u at a, corner of u at b) of a triangle u sharing the edge.
            auto consider = [&](int32_t u, int ka, int kb, int32_t rank_a) {
                if (!soft) {
                    for (int j = 0; j < 3; ++j)
                        if (nb[size_t(u) * 3 + size_t(j)] == t) nb[size_t(u) * 3 + size_t(j)] = -1;
                    return;
                }
                if (ka != (kb + 1) % 3) return;
                int on_t = 0;
                for (int j = 0; j < 3; ++j) on_t += vmark[size_t(vertex(u, j))] == t;
                if (on_t < 3 && rank_a >= best_rank) {
                    best = u;
                    best_rank = rank_a;
                }
            };
            if (length[size_t(a)] <= length[size_t(b)]) {
                for (int32_t c = head[size_t(a)]; c >= 0; c = next[size_t(c)]) {
                    const int32_t u = c / 3;
                    if (u == t) continue;
                    for (int j = 0; j < 3; ++j)
                        if (vertex(u, j) == b) consider(u, c % 3, j, rank[size_t(c)]);
                }
            } else {
                for (int32_t c = head[size_t(b)]; c >= 0; c = next[size_t(c)]) {
                    const int32_t u = c / 3;
                    if (u == t) continue;
                    for (int j = 0; j < 3; ++j)
                        if (vertex(u, j) == a) consider(u, j, c % 3, rank[size_t(u) * 3 + size_t(j)]);
                }
            }
            if (best >= 0) nb[size_t(t) * 3 + size_t(k)] = best;
        }
    }

    // Groups: around each vertex, walk across linked edges both ways from every corner not yet
    // reached; each walk's triangles share one normal slot.
    std::vector<int32_t> tmark(size_t(nt), -1);
    std::vector<int32_t> group(size_t(nt), 0);
    int32_t base = 0;
    for (int32_t x = 0; x < nv; ++x) {
        int32_t groups = 0;
        for (int32_t cc = head[size_t(x)]; cc >= 0; cc = next[size_t(cc)]) {
            const int32_t t = cc / 3;
            const int k = cc % 3;
            if (tmark[size_t(t)] == x) continue;
            tmark[size_t(t)] = x;
            group[size_t(t)] = groups;
            int32_t stopped = -1;
            for (int walk = 0; walk < 2; ++walk) {
                int32_t p = t;
                int32_t c = nb[size_t(t) * 3 + size_t(walk == 0 ? (k + 2) % 3 : k)];
                for (;;) {
                    if (c < 0 || c == t || tmark[size_t(c)] == x || (walk == 1 && c == stopped)) break;
                    tmark[size_t(c)] = x;
                    group[size_t(c)] = groups;
                    int j = 0;
                    for (int i = 0; i < 3; ++i)
                        if (vertex(c, i) == x) j = i;
                    const int e = nb[size_t(c) * 3 + size_t(j)] == p ? (j + 2) % 3 : j;
                    p = c;
                    c = nb[size_t(c) * 3 + size_t(e)];
                }
                if (walk == 0) stopped = c;
            }
            ++groups;
        }
        for (int32_t cc = head[size_t(x)]; cc >= 0; cc = next[size_t(cc)])
            slot(cc / 3, cc % 3) = base + group[size_t(cc / 3)];
        base += groups;
    }
    num_vert_norms_ = base;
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
        fnorms_[size_t(t)] = normalised(cross(sub(a, b), sub(c, b)));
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
        for (int32_t s = 0; s < num_vert_norms_; ++s) vnorms_[size_t(s)] = normalised(vnorms_[size_t(s)]);
    }
    normals_valid_ = true;
    ++touch_count_;
}
