// Test-only encoders of the positions, attribute, index and flags streams, from the format's
// rules: each keeps its own model of the decoder's walk and predictors.
#include "support/geomdecode/GeomAttributeStreams.h"

#include "support/scene/MeshRecords.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tvxtest {

// ---- the graph model ----

int32_t MeshModel::ring(int32_t v, int64_t k) const {
    const auto& r = rings[size_t(v)];
    const int64_t d = int64_t(r.size());
    return r[size_t(((k % d) + d) % d)];
}

int32_t MeshModel::slot_of(int32_t v, int32_t w) const {
    const auto& r = rings[size_t(v)];
    for (size_t k = 0; k < r.size(); ++k)
        if (r[k] == w) return int32_t(k);
    return -1;
}

bool MeshModel::boundary(int32_t v) const {
    for (int32_t w : rings[size_t(v)])
        if (dummy[size_t(w)]) return true;
    return false;
}

void MeshModel::finish() {
    copy_of.resize(size_t(real_count), -1);
    position.assign(size_t(real_count), -1);
    position_count = 0;
    for (int32_t v = 0; v < real_count; ++v)
        position[size_t(v)] = copy_of[size_t(v)] >= 0 ? position[size_t(copy_of[size_t(v)])] : position_count++;
    corner.assign(rings.size(), {});
    for (size_t v = 0; v < rings.size(); ++v) corner[v].assign(rings[v].size(), -1);
    triangles.clear();
    // Each triangle once, from its lowest slot (slot = creation order for real vertices).
    for (int32_t v = 0; v < real_count; ++v)
        for (int32_t k = 0; k < int32_t(rings[size_t(v)].size()); ++k) {
            const int32_t p = ring(v, k), q = ring(v, k + 1);
            if (dummy[size_t(p)] || dummy[size_t(q)] || p < v || q < v) continue;
            const int32_t t = int32_t(triangles.size());
            triangles.push_back({v, p, q});
            corner[size_t(v)][size_t(k)] = 3 * t;
            corner[size_t(p)][size_t(slot_of(p, q))] = 3 * t + 1;
            corner[size_t(q)][size_t(slot_of(q, v))] = 3 * t + 2;
        }
}

MeshModel model_of(const GeneratedMesh& mesh) {
    MeshModel m;
    m.rings = mesh.rings;
    m.dummy = mesh.dummy;
    m.real_count = mesh.real_count;
    m.copy_of.assign(size_t(mesh.real_count), -1);
    for (size_t i = 0; i + 1 < mesh.component.copies.size(); i += 2)
        m.copy_of[mesh.component.copies[i]] = int32_t(mesh.component.copies[i + 1]);
    m.finish();
    return m;
}

MeshModel tetrahedron_model() {
    enum { A, B, C, D };
    MeshModel m;
    m.rings = {{C, D, B}, {A, D, C}, {B, D, A}, {C, B, A}};
    m.dummy = {false, false, false, false};
    m.real_count = 4;
    m.finish();
    return m;
}

namespace {

int32_t wrap_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// Half away from zero, as the format rounds its means.
int32_t rounded(double mean) { return int32_t(mean >= 0 ? std::floor(mean + 0.5) : std::ceil(mean - 0.5)); }

Bytes with_descriptor(uint8_t id, const BitWriter& w) {
    const Bytes body = w.bytes();
    return vcbin_stream(id, body);
}

// The order the decoder visits a component's values in: (value index, vertex) per distinct
// position with decoded marks per slot, or (property, -1) per property.
template <class Visit>
void walk(const MeshModel& m, const AttributeLayout& layout, std::vector<uint8_t>& marks, Visit&& visit) {
    if (layout.per_property()) {
        marks.assign(layout.first_sector.size(), 0);
        for (size_t k = 0; k < layout.first_sector.size(); ++k) {
            visit(int32_t(k), -1);
            marks[k] = 1;
        }
        return;
    }
    marks.assign(m.rings.size(), 0);
    for (int32_t v = 0; v < m.real_count; ++v) {
        if (m.copy_of[size_t(v)] < 0) visit(m.position[size_t(v)], v);
        marks[size_t(v)] = 1;
    }
}

bool done(const MeshModel& m, const std::vector<uint8_t>& marks, int32_t v) {
    return !m.dummy[size_t(v)] && marks[size_t(v)];
}

// The properties of the other two corners of every corner slot of a sector.
template <class F>
void sector_neighbours(const MeshModel& m, const AttributeLayout& l, const std::array<int32_t, 3>& sector, F&& f) {
    for (int32_t k = 0; k < sector[2]; ++k) {
        const int32_t c = m.corner[size_t(sector[0])][size_t((sector[1] + k) % int32_t(m.rings[size_t(sector[0])].size()))];
        const int32_t base = c - c % 3;
        f(l.corner_property[size_t(base + (c + 1) % 3)]);
        f(l.corner_property[size_t(base + (c + 2) % 3)]);
    }
}

}  // namespace

// ---- positions ----

std::optional<Int3> model_predict_position(const MeshModel& m, const std::vector<uint8_t>& decoded,
                                           const std::vector<Int3>& values, int32_t v) {
    const auto value = [&](int32_t slot) { return values[size_t(m.position[size_t(slot)])]; };
    const int32_t d = int32_t(m.rings[size_t(v)].size());
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int32_t j = 0; j < d; ++j) {
        const int32_t s = m.ring(v, j), p = m.ring(v, j + 1);
        if (!done(m, decoded, s) || !done(m, decoded, p)) continue;
        const int32_t k = m.slot_of(p, s);
        if (k < 0) return std::nullopt;
        const int32_t o = m.ring(p, k + 1);
        if (!done(m, decoded, o)) continue;
        for (int a = 0; a < 3; ++a)
            sum[a] += double(float(float(value(p)[size_t(a)]) + float(value(s)[size_t(a)])) - float(value(o)[size_t(a)]));
        ++n;
    }
    if (n == 0)
        for (int32_t j = 0; j < d; ++j)
            if (done(m, decoded, m.ring(v, j))) {
                for (int a = 0; a < 3; ++a) sum[a] += double(value(m.ring(v, j))[size_t(a)]);
                ++n;
            }
    if (n == 0) return std::nullopt;
    return Int3{rounded(sum[0] / n), rounded(sum[1] / n), rounded(sum[2] / n)};
}

Bytes positions_stream(const std::vector<MeshModel>& models, const PositionsStream& s) {
    BitWriter w;
    w.bits(s.component_count ? *s.component_count : uint32_t(s.components.size()), 16);
    for (float o : s.origin) w.f32(o);
    w.f32(s.range);
    for (const PositionsComponent& c : s.components) w.bits(c.bits, 5);
    HuffmanBlock block;
    for (size_t i = 0; i < s.components.size() && i < models.size(); ++i) {
        const MeshModel& m = models[i];
        const PositionsComponent& c = s.components[i];
        std::vector<uint8_t> marks;
        walk(m, AttributeLayout{}, marks, [&](int32_t index, int32_t v) {
            const auto prediction = model_predict_position(m, marks, c.values, v);
            for (int a = 0; a < 3; ++a) {
                const int32_t x = c.values[size_t(index)][size_t(a)];
                if (prediction)
                    block.entries.push_back({wrap_sub(x, (*prediction)[size_t(a)]), false, 0});
                else
                    block.entries.push_back({x, true, uint8_t(c.bits)});
            }
        });
    }
    write_huffman_block(w, block);
    return with_descriptor(1, w);
}

// ---- index streams ----

IndexStreamResult index_stream(const std::vector<MeshModel>& models, const std::vector<std::vector<int32_t>>& ids,
                               uint8_t content_id) {
    IndexStreamResult r;
    BitWriter w;
    w.bits(uint32_t(ids.size()), 16);
    for (size_t i = 0; i < ids.size(); ++i) {
        const MeshModel& m = models[i];
        const std::vector<int32_t>& chosen = ids[i];
        AttributeLayout layout;
        std::vector<uint8_t> x, y, sharing;
        std::vector<uint32_t> classes;
        if (!chosen.empty()) {
            const auto id_at = [&](int32_t v, int64_t k) {
                const int32_t d = int32_t(m.rings[size_t(v)].size());
                const int32_t c = m.corner[size_t(v)][size_t(((k % d) + d) % d)];
                return c < 0 ? -1 : chosen[size_t(c)];
            };
            const auto interior = [&](int32_t v, int32_t j) {
                return m.real(m.ring(v, j - 1)) && m.real(m.ring(v, j)) && m.real(m.ring(v, j + 1));
            };
            // Slot j separates corners j - 1 and j.
            const auto separated = [&](int32_t v, int32_t j) { return !interior(v, j) || id_at(v, j - 1) != id_at(v, j); };
            for (int32_t v = 0; v < m.real_count; ++v)
                for (int32_t j = 0; j < int32_t(m.rings[size_t(v)].size()); ++j) {
                    const int32_t u = m.ring(v, j);
                    if (!interior(v, j) || u < v) continue;
                    const bool a = separated(v, j), b = separated(u, m.slot_of(u, v));
                    x.push_back(a);
                    y.push_back(a != b);
                }
            // Sectors as the decoder walks them.
            std::vector<std::array<int32_t, 4>> sectors;  // vertex, first, slots, chosen id
            for (int32_t v = 0; v < m.real_count; ++v) {
                const int32_t d = int32_t(m.rings[size_t(v)].size());
                int32_t start = 0, further = d - 1;
                if (m.boundary(v)) {
                    for (int32_t j = 0; j < d; ++j)
                        if (!m.real(m.ring(v, j - 1)) && m.real(m.ring(v, j)) && m.real(m.ring(v, j + 1))) {
                            start = j;
                            break;
                        }
                    further = d - 3;
                } else {
                    for (int32_t j = 0; j < d; ++j)
                        if (separated(v, j)) {
                            start = j;
                            break;
                        }
                }
                sectors.push_back({v, start, 1, id_at(v, start)});
                for (int32_t k = 1; k <= further; ++k) {
                    if (separated(v, start + k))
                        sectors.push_back({v, (start + k) % d, 1, id_at(v, start + k)});
                    else
                        ++sectors.back()[2];
                }
            }
            std::map<int32_t, int> uses;
            for (const auto& s : sectors) ++uses[s[3]];
            std::map<int32_t, int32_t> number;
            for (const auto& s : sectors) {
                const bool shared = uses[s[3]] > 1;
                sharing.push_back(shared);
                if (shared) classes.push_back(uint32_t(s[3]));
                if (!number.count(s[3])) {
                    number[s[3]] = int32_t(number.size());
                    layout.first_sector.push_back({s[0], s[1], s[2]});
                }
            }
            layout.corner_property.resize(chosen.size());
            for (size_t c = 0; c < chosen.size(); ++c)
                layout.corner_property[c] = number.count(chosen[c]) ? number[chosen[c]] : -1;
        }
        write_rle_bits(w, rle_bits(x));
        write_rle_bits(w, rle_bits(y));
        write_rle_bits(w, rle_bits(sharing));
        const uint32_t maximum = classes.empty() ? 0 : *std::max_element(classes.begin(), classes.end());
        write_rle_ints(w, rle_ints(classes, maximum));
        r.layouts.push_back(std::move(layout));
    }
    r.bytes = with_descriptor(content_id, w);
    return r;
}

// ---- colours ----

Bytes colors_stream(const std::vector<MeshModel>& models, const std::vector<ColorComponent>& components) {
    BitWriter w;
    w.bits(uint32_t(components.size()), 16);
    std::vector<int32_t> channel[3];
    for (size_t i = 0; i < components.size(); ++i) {
        const ColorComponent& c = components[i];
        const uint32_t count = c.count ? *c.count : uint32_t(c.values.size());
        w.bits(count, 32);
        if (count) w.bits(c.bits[0], 4).bits(c.bits[1], 4).bits(c.bits[2], 4);
        if (c.values.empty()) continue;
        const MeshModel& m = models[i];
        std::vector<uint8_t> marks;
        int32_t running[3] = {0, 0, 0};
        walk(m, c.layout, marks, [&](int32_t index, int32_t v) {
            double sum[3] = {0, 0, 0};
            int n = 0;
            const auto add = [&](const Int3& x) {
                for (int a = 0; a < 3; ++a) sum[a] += double(x[size_t(a)]);
                ++n;
            };
            if (v >= 0) {
                for (int32_t nb : m.rings[size_t(v)])
                    if (done(m, marks, nb)) add(c.values[size_t(m.position[size_t(nb)])]);
            } else {
                sector_neighbours(m, c.layout, c.layout.first_sector[size_t(index)], [&](int32_t p) {
                    if (p >= 0 && marks[size_t(p)]) add(c.values[size_t(p)]);
                });
            }
            const Int3& x = c.values[size_t(index)];
            for (int a = 0; a < 3; ++a) {
                if (n) {
                    channel[a].push_back(wrap_sub(x[size_t(a)], rounded(sum[a] / n)));
                } else {
                    channel[a].push_back(wrap_sub(x[size_t(a)], running[a]));
                    running[a] = x[size_t(a)];
                }
            }
        });
        // Values the count announces beyond the need.
        for (uint32_t k = uint32_t(c.values.size()); k < count; ++k)
            for (auto& ch : channel) ch.push_back(0);
    }
    for (const auto& ch : channel) {
        const int32_t marker = ch.empty() ? 1 : *std::max_element(ch.begin(), ch.end()) + 1;
        write_zero_run_block(w, zero_run_pack(ch, marker));
    }
    return with_descriptor(3, w);
}

// ---- texture coordinates ----

Bytes texcoords_stream(const std::vector<MeshModel>& models, const std::vector<TexCoordComponent>& components) {
    BitWriter head;
    head.bits(uint32_t(components.size()), 16);
    HuffmanBlock block;
    for (size_t i = 0; i < components.size(); ++i) {
        const TexCoordComponent& c = components[i];
        const MeshModel& m = models[i];
        std::vector<uint8_t> marks;
        std::vector<Int2> predicted, raw;
        walk(m, c.layout, marks, [&](int32_t index, int32_t v) {
            const Int2& x = c.values[size_t(index)];
            const auto value = [&](int32_t slot) { return c.values[size_t(m.position[size_t(slot)])]; };
            double sum[2] = {0, 0};
            int n = 0;
            bool refused = false;
            if (v >= 0) {
                const int32_t d = int32_t(m.rings[size_t(v)].size());
                for (int32_t j = 0; j < d && !refused; ++j) {
                    const int32_t s = m.ring(v, j), p = m.ring(v, j + 1);
                    if (!done(m, marks, s) || !done(m, marks, p)) continue;
                    const int32_t k = m.slot_of(p, s);
                    if (k < 0) {
                        refused = true;
                        break;
                    }
                    const int32_t o = m.ring(p, k + 1);
                    if (!done(m, marks, o)) continue;
                    for (int a = 0; a < 2; ++a)
                        sum[a] += double(value(p)[size_t(a)]) + double(value(s)[size_t(a)]) - double(value(o)[size_t(a)]);
                    ++n;
                }
                if (!refused && n == 0)
                    for (int32_t nb : m.rings[size_t(v)])
                        if (done(m, marks, nb)) {
                            for (int a = 0; a < 2; ++a) sum[a] += double(value(nb)[size_t(a)]);
                            ++n;
                        }
            } else {
                const auto& sector = c.layout.first_sector[size_t(index)];
                const auto& prop = c.layout.corner_property;
                const int32_t sv = sector[0];
                const int32_t d = int32_t(m.rings[size_t(sv)].size());
                const auto known = [&](int32_t p) { return p >= 0 && marks[size_t(p)]; };
                for (int32_t k = 0; k < sector[2] && !refused; ++k) {
                    const int32_t j = (sector[1] + k) % d;
                    const int32_t b = m.ring(sv, j), p2 = m.ring(sv, j + 1);
                    const int32_t kk = m.slot_of(p2, b);
                    if (kk < 0) {
                        refused = true;
                        break;
                    }
                    const int32_t o = m.ring(p2, kk + 1);
                    if (m.dummy[size_t(o)]) continue;
                    const int32_t ct = m.corner[size_t(sv)][size_t(j)];
                    const int32_t c2 = m.corner[size_t(p2)][size_t(kk)];
                    const int32_t bT = prop[size_t(ct - ct % 3 + (ct + 1) % 3)], p2T = prop[size_t(ct - ct % 3 + (ct + 2) % 3)];
                    const int32_t p2T2 = prop[size_t(c2)], bT2 = prop[size_t(c2 - c2 % 3 + (c2 + 1) % 3)],
                                  oT2 = prop[size_t(c2 - c2 % 3 + (c2 + 2) % 3)];
                    if (!known(bT) || !known(p2T) || !known(p2T2) || !known(bT2) || !known(oT2)) continue;
                    if (bT != bT2 || p2T != p2T2) continue;
                    for (int a = 0; a < 2; ++a)
                        sum[a] += double(c.values[size_t(p2T)][size_t(a)]) + double(c.values[size_t(bT)][size_t(a)]) -
                                  double(c.values[size_t(oT2)][size_t(a)]);
                    ++n;
                }
                if (!refused && n == 0)
                    sector_neighbours(m, c.layout, sector, [&](int32_t p) {
                        if (known(p)) {
                            for (int a = 0; a < 2; ++a) sum[a] += double(c.values[size_t(p)][size_t(a)]);
                            ++n;
                        }
                    });
            }
            if (!refused && n)
                predicted.push_back({wrap_sub(x[0], rounded(sum[0] / n)), wrap_sub(x[1], rounded(sum[1] / n))});
            else
                raw.push_back(x);
        });
        const uint32_t count = c.count ? *c.count : uint32_t(predicted.size() + raw.size());
        const uint32_t p = c.predicted ? *c.predicted : uint32_t(predicted.size());
        head.bits(count, 32);
        if (!count) continue;
        head.bits(p, 32).bits(c.bits, 4).f32(c.origin[0]).f32(c.origin[1]).f32(c.range);
        for (const Int2& r : predicted) {
            block.entries.push_back({r[0], false, 0});
            block.entries.push_back({r[1], false, 0});
        }
        // Raw pairs are taken from the back: the first unpredicted value is the last pair.
        for (auto it = raw.rbegin(); it != raw.rend(); ++it) {
            block.entries.push_back({(*it)[0], true, uint8_t(c.bits)});
            block.entries.push_back({(*it)[1], true, uint8_t(c.bits)});
        }
    }
    write_huffman_block(head, block);
    return with_descriptor(5, head);
}

// ---- normals ----

std::vector<std::array<double, 3>> model_sphere(uint32_t bits) {
    const double a = std::ldexp(1.0, int(bits));
    const int rings = int(a / 2) + 1;
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i < rings; ++i) {
        const double t = double(i) / double(rings - 1) * 3.141592653;
        const long m = std::max(1L, long(std::sin(t) * a));
        for (long k = 0; k < m; ++k) {
            const double f = m >= 2 ? double(k) / double(m) * 6.283185306 - 3.141592653 : 0.0;
            points.push_back({std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)});
        }
    }
    return points;
}

namespace {

using F3 = std::array<float, 3>;

F3 unit(F3 v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l >= 1e-30f)
        for (float& x : v) x /= l;
    return v;
}

// The predicted normal P of a vertex's corners from `first` on, `slots` of them.
F3 model_p(const MeshModel& m, const std::vector<Int3>& q, int32_t v, int32_t first, int32_t slots) {
    const auto at = [&](int32_t s) {
        const Int3& x = q[size_t(m.position[size_t(s)])];
        return F3{float(x[0]), float(x[1]), float(x[2])};
    };
    F3 p{0, 0, 0};
    for (int32_t k = 0; k < slots; ++k) {
        const int32_t a = m.ring(v, first + k), b = m.ring(v, first + k + 1);
        if (m.dummy[size_t(a)] || m.dummy[size_t(b)]) continue;
        const F3 o = at(v), pa = at(a), pb = at(b);
        const F3 u{pa[0] - o[0], pa[1] - o[1], pa[2] - o[2]}, w{pb[0] - o[0], pb[1] - o[1], pb[2] - o[2]};
        const F3 n = unit({u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]});
        for (int c = 0; c < 3; ++c) p[size_t(c)] += n[size_t(c)];
    }
    if (std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) <= 1e-6f) return {0, 0, 0.1f};
    return unit(p);
}

}  // namespace

Bytes normals_stream(const std::vector<MeshModel>& models, const std::vector<std::vector<Int3>>& quantised,
                     const std::vector<NormalComponent>& components) {
    BitWriter w;
    w.bits(uint32_t(components.size()), 16);
    std::vector<int32_t> indices;
    for (size_t i = 0; i < components.size(); ++i) {
        const NormalComponent& c = components[i];
        const uint32_t count = c.count ? *c.count : uint32_t(c.normals.size());
        w.bits(count, 32);
        if (count) w.bits(c.bits, 5);
        if (!c.forced_indices.empty()) {
            for (int64_t x : c.forced_indices) indices.push_back(int32_t(x));
            continue;
        }
        if (c.normals.empty()) continue;
        const MeshModel& m = models[i];
        const auto sphere = model_sphere(c.bits);
        std::vector<uint8_t> marks;
        walk(m, c.layout, marks, [&](int32_t index, int32_t v) {
            F3 p = v >= 0 ? model_p(m, quantised[i], v, 0, int32_t(m.rings[size_t(v)].size()))
                          : model_p(m, quantised[i], c.layout.first_sector[size_t(index)][0],
                                    c.layout.first_sector[size_t(index)][1], c.layout.first_sector[size_t(index)][2]);
            p = unit(p);
            F3 t = unit(p[0] == 0 && p[1] == 0 ? F3{1, 0, 0} : F3{p[1], -p[0], 0});
            const F3 b{float(double(p[1]) * t[2] - double(p[2]) * t[1]), float(double(p[2]) * t[0] - double(p[0]) * t[2]),
                       float(double(p[0]) * t[1] - double(p[1]) * t[0])};
            // The wanted normal in the frame, then the nearest sphere point.
            const auto& n = c.normals[size_t(index)];
            const double local[3] = {double(n[0]) * t[0] + double(n[1]) * t[1] + double(n[2]) * t[2],
                                     double(n[0]) * b[0] + double(n[1]) * b[1] + double(n[2]) * b[2],
                                     double(n[0]) * p[0] + double(n[1]) * p[1] + double(n[2]) * p[2]};
            size_t best = 0;
            double bestDot = -2;
            for (size_t k = 0; k < sphere.size(); ++k) {
                const double dot = sphere[k][0] * local[0] + sphere[k][1] * local[1] + sphere[k][2] * local[2];
                if (dot > bestDot) bestDot = dot, best = k;
            }
            indices.push_back(int32_t(best));
        });
    }
    HuffmanBlock block;
    for (int32_t x : indices) block.entries.push_back({x, false, 0});
    write_huffman_block(w, block);
    return with_descriptor(7, w);
}

// ---- flags ----

Bytes flags_stream(const std::vector<FaceFlags>& sets, std::optional<uint32_t> count) {
    BitWriter w;
    w.bits(count ? *count : uint32_t(sets.size()), 32);
    for (const FaceFlags& f : sets) w.bit(f.flag1).bit(f.flag2).bit(f.flag3).bits(f.angle, 8);
    return with_descriptor(9, w);
}

}  // namespace tvxtest
