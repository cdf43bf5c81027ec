// The constrained random connectivity generator and its polygon partition oracle.
#include "support/geomdecode/TopologyGenerator.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace tvxtest {

namespace {

// A vertex whose ring is still open. While it is on the list, the last entry of front is its list
// predecessor and the last entry of back its successor.
struct ModelVertex {
    std::vector<int32_t> front, back;  // ring slots filled from the front and from the back
    bool dummy = false;
    bool committed = false;
    int32_t last_examined = -1;  // filled count when last found not full
    size_t command = 0;
    size_t filled() const { return front.size() + back.size(); }
    std::vector<int32_t> ring() const {
        // back grew inward from the last slot, so it is read in reverse: front {C, D} and back {B,
        // E} give the ring C, D, E, B.
        std::vector<int32_t> r = front;
        r.insert(r.end(), back.rbegin(), back.rend());
        return r;
    }
};

// Builds the mesh one vertex at a time, in creation order. A vertex's degree is settled only when
// cut_off() takes it off the list, and its command is filled in then. edges_ covers all parts and
// keeps a cut from joining two vertices twice.
class Model {
public:
    Model(uint32_t seed, const GeneratorOptions& o) : rng_(seed), o_(o) {}

    bool build();
    std::vector<ModelVertex> v;
    std::vector<TopoCommand> commands;

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    bool adjacent(int32_t a, int32_t b) const { return edges_.count({std::min(a, b), std::max(a, b)}) != 0; }
    void connect(int32_t a, int32_t b) { edges_.insert({std::min(a, b), std::max(a, b)}); }
    bool near_dummy(int32_t a) const {
        for (int32_t n : v[size_t(a)].front)
            if (v[size_t(n)].dummy) return true;
        for (int32_t n : v[size_t(a)].back)
            if (v[size_t(n)].dummy) return true;
        return false;
    }
    // May the vertex be found full now (its degree fixed at what it has)?
    bool may_fill(int32_t a) const {
        const ModelVertex& x = v[size_t(a)];
        // Each refusal at a count rules that degree out: a vertex left open with 4 entries must
        // gain another before it can be filled. Degrees below 3 are not allowed.
        return int32_t(x.filled()) > x.last_examined && x.filled() >= 3;
    }
    // Fixes the degree at the present count: five entries give add(5), value 10, or sink(5), value
    // -5.
    void commit(int32_t a) {
        ModelVertex& x = v[size_t(a)];
        x.committed = true;
        const int32_t d = int32_t(x.filled());
        commands[x.command] = x.dummy ? TopoCommand::sink(d) : TopoCommand::add(d);
    }
    // The command is a placeholder until commit(), which keeps the commands in creation order.
    // Both vectors may reallocate here, so no reference into v or commands may be held across the
    // call.
    int32_t new_vertex(bool dummy) {
        v.push_back({});
        v.back().dummy = dummy;
        v.back().command = commands.size();
        commands.push_back({});
        return int32_t(v.size() - 1);
    }
    // The list: one entry per vertex at most (ADD and SINK only), so links are by vertex.
    void insert_before(int32_t at, int32_t x) {
        // In an empty list x becomes its own neighbour and the focus. Otherwise the focus stays
        // where it is, and a vertex inserted before the focus ends up last in next order.
        if (at < 0) {
            next_[x] = prev_[x] = x;
            focus_ = x;
        } else {
            const int32_t p = prev_[at];
            prev_[x] = p;
            next_[x] = at;
            next_[p] = x;
            prev_[at] = x;
        }
        ++count_;
    }
    bool cut_off(bool closing);

    std::mt19937 rng_;
    GeneratorOptions o_;
    std::set<std::pair<int32_t, int32_t>> edges_;
    std::map<int32_t, int32_t> next_, prev_;
    int32_t focus_ = -1;
    int32_t count_ = 0;
};

// Walks the list from the focus until a whole pass cuts nothing, or until the last three vertices
// close together and empty the list. When closing, the chance is 1, so a vertex that passes the
// checks is filled at once.
bool Model::cut_off(bool closing) {
    const double p = closing ? 1.0 : o_.full_chance;
    int64_t pass = count_, steps = 0;
    bool removed = false;
    for (;;) {
        // pass is the list size when the pass began; a cut and a refusal each count as one step.
        // After a cut another pass is needed, because the two neighbours gained an entry and may
        // now be fillable.
        if (steps >= pass) {
            if (!removed) return true;
            pass = count_;
            steps = 0;
            removed = false;
        }
        const int32_t f = focus_;
        // The last three vertices are already neighbours of one another, so they close the final
        // triangle without a new link. They must all be fillable together, since cutting just one
        // would leave a list of two.
        if (count_ == 3) {
            const int32_t a = prev_[f], b = next_[f];
            const int dummies = v[size_t(f)].dummy + v[size_t(a)].dummy + v[size_t(b)].dummy;
            if (may_fill(f) && may_fill(a) && may_fill(b) && dummies <= 1 && chance(p)) {
                commit(f);
                commit(a);
                commit(b);
                count_ = 0;
                focus_ = -1;
                return true;
            }
        } else {
            const int32_t a = prev_[f], b = next_[f];
            // Cutting f joins a and b. If they were joined already, the same edge would appear
            // twice in their rings.
            bool ok = may_fill(f) && !adjacent(a, b);
            // When a or b is a dummy, the new link gives the other one a dummy neighbour, so that
            // one must be real and have none yet.
            if (ok && (v[size_t(a)].dummy || v[size_t(b)].dummy)) {
                const int32_t other = v[size_t(a)].dummy ? b : a;
                ok = !v[size_t(other)].dummy && !near_dummy(other);
            }
            if (ok && chance(p)) {
                commit(f);
                // The new link takes a's next slot from the back and b's next slot from the front,
                // so the open ends of both rings still match their list neighbours.
                v[size_t(a)].back.push_back(b);
                v[size_t(b)].front.push_back(a);
                connect(a, b);
                next_[a] = b;
                prev_[b] = a;
                focus_ = b;
                --count_;
                ++steps;
                removed = true;
                continue;
            }
        }
        // Leaving f open means its degree is larger than its present count, whether a check or the
        // random draw refused it.
        v[size_t(f)].last_examined = int32_t(v[size_t(f)].filled());
        focus_ = next_[f];
        ++steps;
    }
}

bool Model::build() {
    // Closing can take more vertices than were asked for. With 100 requested, the build gives up
    // once there are more than 464.
    const int32_t limit = o_.vertices * 4 + 64;
    while (true) {
        // A new part: its first triangle.
        if (int32_t(v.size()) >= o_.vertices) return true;
        next_.clear();
        prev_.clear();
        focus_ = -1;
        count_ = 0;
        int32_t tri[3];
        for (int32_t& t : tri) {
            t = new_vertex(false);
            insert_before(focus_, t);
        }
        // The list runs tri[0], tri[1], tri[2] with tri[0] as focus, so each vertex starts with
        // its predecessor in front and its successor in back.
        for (int i = 0; i < 3; ++i) {
            v[size_t(tri[i])].front.push_back(tri[(i + 2) % 3]);
            v[size_t(tri[i])].back.push_back(tri[(i + 1) % 3]);
            connect(tri[i], tri[(i + 1) % 3]);
        }
        while (count_ > 0) {
            if (int32_t(v.size()) > limit) return false;
            const bool closing = int32_t(v.size()) >= o_.vertices;
            const int32_t f = focus_, p = prev_[f];
            // A sink becomes a neighbour of both f and p, so neither may be a dummy or already
            // touch one.
            const bool sink = !closing && chance(o_.sink_chance) && !v[size_t(f)].dummy && !v[size_t(p)].dummy &&
                              !near_dummy(f) && !near_dummy(p);
            const int32_t x = new_vertex(sink);
            // With A, B, C on the list, D goes between C and A. A then holds C, D in front and B
            // in back; cutting it joins D and B, after which B, C and D have three entries each
            // and can close. The result is four ADDs of degree 3.
            insert_before(f, x);
            v[size_t(x)].front.push_back(p);
            v[size_t(x)].back.push_back(f);
            v[size_t(f)].front.push_back(x);
            v[size_t(p)].back.push_back(x);
            connect(x, p);
            connect(x, f);
            cut_off(closing);
        }
    }
}

// The edge flag decisions as the decoder makes them, with the true flag of an edge given out as
// the hint whenever the decoder's scan asks for one.
class HintOracle {
public:
    // The arguments are held by reference and must outlive the object. The hints are appended to
    // m.component.
    HintOracle(GeneratedMesh& m, const std::vector<std::vector<int32_t>>& corner,
               const std::vector<std::vector<uint8_t>>& truth, const std::vector<uint8_t>& classes)
        : m_(m), corner_(corner), truth_(truth), classes_(classes) {}

    // A flag is 1 for a polygon edge, 0 for a diagonal or a link to a dummy, and 255 while
    // undecided. A vertex is in state 1 while queued, 2 while it waits with undecided edges, and 3
    // once finished.
    void run() {
        const size_t n = m_.rings.size();
        flag_.assign(n, {});
        state_.assign(n, 1);
        for (size_t s = 0; s < n; ++s) {
            const auto& r = m_.rings[s];
            const int32_t d = int32_t(r.size());
            for (int32_t k = 0; k < d; ++k) {
                uint8_t f = 255;
                if (m_.dummy[s] || m_.dummy[size_t(r[size_t(k)])])
                    f = 0;
                else if (m_.dummy[size_t(r[size_t((k + d - 1) % d)])] || m_.dummy[size_t(r[size_t((k + 1) % d)])])
                    f = 1;
                flag_[s].push_back(f);
            }
        }
        // Pushed in descending order so that slot 0 is concluded first. Dummies are not queued, as
        // all their flags were set to 0 above.
        for (int32_t i = m_.real_count; i-- > 0;) stack_.push_back(i);
        int32_t scan = 0;
        while (finished_ < m_.real_count) {
            while (!stack_.empty()) {
                const int32_t x = stack_.back();
                stack_.pop_back();
                conclude(x);
            }
            // With the stack empty, each real vertex is either waiting or finished, and a finished
            // one stays finished. That is why scan only has to move forward.
            if (finished_ >= m_.real_count) break;
            while (state_[size_t(scan)] != 2) ++scan;
            const auto& r = m_.rings[size_t(scan)];
            size_t k = 0;
            while (flag_[size_t(scan)][k] < 128) ++k;
            const int32_t w = r[k];
            const size_t j = slot(w, scan);
            const uint8_t bit = truth_[size_t(scan)][k];
            // One hint settles the first undecided edge of the lowest waiting slot, seen from both
            // ends. w is pushed before scan, so scan is concluded first.
            m_.component.hints.push_back(bit);
            flag_[size_t(scan)][k] = flag_[size_t(w)][j] = bit;
            state_[size_t(w)] = 1;
            stack_.push_back(w);
            state_[size_t(scan)] = 1;
            stack_.push_back(scan);
        }
    }

private:
    // Expects w to be in v's ring, where each neighbour stands once.
    size_t slot(int32_t v, int32_t w) const {
        const auto& r = m_.rings[size_t(v)];
        return size_t(std::find(r.begin(), r.end(), w) - r.begin());
    }
    uint8_t f(int32_t v, int64_t k) const {
        const int64_t d = int64_t(m_.rings[size_t(v)].size());
        // Wraps in both directions: with d = 5, k = -1 gives slot 4 and k = 5 gives slot 0.
        return flag_[size_t(v)][size_t(((k % d) + d) % d)];
    }
    int32_t cls(int32_t v, int64_t k) const {
        const int64_t d = int64_t(m_.rings[size_t(v)].size());
        // Slot k stands for the triangle between ring entries k and k + 1, and its corner id
        // divided by 3 is the triangle number. Corners beside a dummy hold -1, but rule() is not
        // asked about them because the edges there were decided at the start.
        return classes_[size_t(corner_[size_t(v)][size_t(((k % d) + d) % d)] / 3)];
    }
    // Decides edge v-w from the triangles on its two sides, c1 before it in v's ring and c2 after
    // it. l and m are the other two edges of the first triangle, g and h those of the second. The
    // result is 1, 0, or -1 when neither triangle settles it.
    int rule(int32_t v, int32_t i, int32_t w, int32_t j) const {
        const int c1 = cls(v, i - 1), c2 = cls(v, i);
        const uint8_t l = f(v, i - 1), m = f(w, j + 1), g = f(v, i + 1), h = f(w, j - 1);
        if (c1 == 3 || c2 == 3) return 1;
        // A triangle's class is its number of polygon edges. Class 2 has one diagonal, so a known
        // 0 on another edge makes this one 1, and two known 1s make it 0. Class 1 is the mirror
        // case. An undecided 255 matches neither value.
        if (c1 == 2 && (l == 0 || m == 0)) return 1;
        if (c2 == 2 && (g == 0 || h == 0)) return 1;
        if (c1 == 1 && (l == 1 || m == 1)) return 0;
        if (c2 == 1 && (g == 1 || h == 1)) return 0;
        if (c1 == 2 && l == 1 && m == 1) return 0;
        if (c2 == 2 && g == 1 && h == 1) return 0;
        if (c1 == 1 && l == 0 && m == 0) return 1;
        if (c2 == 1 && g == 0 && h == 0) return 1;
        return -1;
    }
    // Repeats over x's ring because a flag decided late in one round can settle an earlier edge in
    // the next. It stops when nothing is left, or when a round decides nothing and x has to wait.
    void conclude(int32_t x) {
        for (;;) {
            bool left = false, decided = false;
            const auto& r = m_.rings[size_t(x)];
            for (size_t i = 0; i < r.size(); ++i) {
                if (flag_[size_t(x)][i] < 128) continue;
                const int32_t w = r[i];
                const size_t j = slot(w, x);
                const int res = rule(x, int32_t(i), w, int32_t(j));
                if (res < 0) {
                    left = true;
                    continue;
                }
                flag_[size_t(x)][i] = flag_[size_t(w)][j] = uint8_t(res);
                decided = true;
                // The new flag may let a waiting neighbour go on, so it is queued again. One in
                // state 1 is already on the stack.
                if (state_[size_t(w)] == 2) {
                    state_[size_t(w)] = 1;
                    stack_.push_back(w);
                }
            }
            if (!left) {
                state_[size_t(x)] = 3;
                ++finished_;
                return;
            }
            if (!decided) {
                state_[size_t(x)] = 2;
                return;
            }
        }
    }

    GeneratedMesh& m_;
    const std::vector<std::vector<int32_t>>& corner_;
    const std::vector<std::vector<uint8_t>>& truth_;
    const std::vector<uint8_t>& classes_;
    std::vector<std::vector<uint8_t>> flag_;
    std::vector<uint8_t> state_;
    std::vector<int32_t> stack_;
    int32_t finished_ = 0;
};

}  // namespace

std::optional<GeneratedMesh> generate_mesh(uint32_t seed, const GeneratorOptions& options) {
    Model model(seed, options);
    if (!model.build()) return std::nullopt;
    for (const ModelVertex& x : model.v)
        if (!x.committed) return std::nullopt;

    // Slots: real vertices from the front in creation order, dummies from the back.
    GeneratedMesh m;
    const int32_t n = int32_t(model.v.size());
    std::vector<int32_t> slot(static_cast<size_t>(n));
    int32_t front = 0, back = n - 1;
    // With five vertices of which the third is a dummy, the slots are 0, 1, 4, 2, 3 and real_count
    // is 4.
    for (int32_t i = 0; i < n; ++i) slot[size_t(i)] = model.v[size_t(i)].dummy ? back-- : front++;
    m.real_count = front;
    m.rings.assign(size_t(n), {});
    m.dummy.assign(size_t(n), false);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t x : model.v[size_t(i)].ring()) m.rings[size_t(slot[size_t(i)])].push_back(slot[size_t(x)]);
        m.dummy[size_t(slot[size_t(i)])] = model.v[size_t(i)].dummy;
    }
    m.component.commands = model.commands;

    // Triangles in the decoder's numbering and the corner ids of every ring slot.
    auto at = [&](int32_t v, size_t k) { return m.rings[size_t(v)][k % m.rings[size_t(v)].size()]; };
    auto slot_of = [&](int32_t v, int32_t w) {
        const auto& r = m.rings[size_t(v)];
        return size_t(std::find(r.begin(), r.end(), w) - r.begin());
    };
    std::vector<std::vector<int32_t>> corner(static_cast<size_t>(n));
    for (int32_t s = 0; s < n; ++s) corner[size_t(s)].assign(m.rings[size_t(s)].size(), -1);
    for (int32_t s = 0; s < m.real_count; ++s)
        for (size_t k = 0; k < m.rings[size_t(s)].size(); ++k) {
            const int32_t p = at(s, k), q = at(s, k + 1);
            // Each triangle is met from all three of its vertices but recorded only from its
            // lowest slot, which fixes the numbering. Places beside a dummy are not triangles and
            // keep corner -1.
            if (m.dummy[size_t(p)] || m.dummy[size_t(q)] || !(s < p && s < q)) continue;
            const int32_t t = int32_t(m.triangles.size());
            m.triangles.push_back({s, p, q});
            // For the tetrahedron, slot 0 has the ring 2, 3, 1, so triangle 0 is (0, 2, 3). Its
            // corners 0, 1 and 2 go to slot 0 at entry 2, slot 2 at entry 3 and slot 3 at entry 0.
            corner[size_t(s)][k] = 3 * t;
            corner[size_t(p)][slot_of(p, q)] = 3 * t + 1;
            corner[size_t(q)][slot_of(q, s)] = 3 * t + 2;
        }

    // The partition: merge polygons across shared edges while each stays a simple polygon and
    // no triangle loses all three of its polygon edges.
    std::mt19937 rng(seed ^ 0x9E3779B9u);
    const size_t T = m.triangles.size();
    // A polygon is named by the index of one of its triangles. owner maps a triangle to that name,
    // and diagonals counts the edges a triangle has lost to merges.
    std::vector<int32_t> owner(T);
    std::vector<std::set<int32_t>> verts(T), members(T);
    std::vector<int> diagonals(T, 0);
    for (size_t t = 0; t < T; ++t) {
        owner[t] = int32_t(t);
        verts[t] = {m.triangles[t][0], m.triangles[t][1], m.triangles[t][2]};
        members[t] = {int32_t(t)};
    }
    std::map<std::pair<int32_t, int32_t>, int32_t> by_edge;  // directed edge -> triangle
    for (size_t t = 0; t < T; ++t)
        for (size_t e = 0; e < 3; ++e) by_edge[{m.triangles[t][e], m.triangles[t][(e + 1) % 3]}] = int32_t(t);
    std::vector<std::pair<int32_t, int32_t>> shared;
    // An edge with triangles on both sides appears in both directions and is taken once, lower
    // slot first. Boundary edges have no reverse and cannot be merged across.
    for (const auto& [e, t] : by_edge)
        if (e.first < e.second && by_edge.count({e.second, e.first})) shared.push_back(e);
    std::shuffle(shared.begin(), shared.end(), rng);
    std::set<std::pair<int32_t, int32_t>> diagonal;
    for (const auto& e : shared) {
        if (std::uniform_real_distribution<double>(0, 1)(rng) >= options.merge_chance) continue;
        const int32_t t1 = by_edge[e], t2 = by_edge[{e.second, e.first}];
        const int32_t a = owner[size_t(t1)], b = owner[size_t(t2)];
        // Two lost edges is the limit, so each triangle keeps at least one polygon edge.
        if (a == b || diagonals[size_t(t1)] >= 2 || diagonals[size_t(t2)] >= 2) continue;
        std::vector<int32_t> common;
        std::set_intersection(verts[size_t(a)].begin(), verts[size_t(a)].end(), verts[size_t(b)].begin(),
                              verts[size_t(b)].end(), std::back_inserter(common));
        // The two common vertices are the ends of e. A third would make the merged polygon touch
        // itself. Triangles {0, 1, 2} and {0, 2, 3} share just 0 and 2 and merge into a quad.
        if (common.size() != 2) continue;
        ++diagonals[size_t(t1)];
        ++diagonals[size_t(t2)];
        diagonal.insert(e);
        // Ownership moves before members[b] is cleared, as the loop reads it. An empty member set
        // then marks a polygon that was absorbed.
        for (int32_t t : members[size_t(b)]) owner[size_t(t)] = a;
        members[size_t(a)].insert(members[size_t(b)].begin(), members[size_t(b)].end());
        verts[size_t(a)].insert(verts[size_t(b)].begin(), verts[size_t(b)].end());
        members[size_t(b)].clear();
    }
    std::vector<uint8_t> classes(T);
    for (size_t t = 0; t < T; ++t) classes[t] = uint8_t(3 - diagonals[t]);
    // If nothing was merged, all classes are 3 and the list stays empty, so no hints are produced
    // either.
    if (std::any_of(classes.begin(), classes.end(), [](uint8_t c) { return c != 3; })) m.component.classes = classes;

    // Each polygon's boundary: the directed triangle edges whose reverse lies outside it.
    for (size_t a = 0; a < T; ++a) {
        if (members[a].empty()) continue;
        // The polygon is simple, so each boundary vertex has exactly one successor and a map from
        // vertex to next vertex describes the whole outline.
        std::map<int32_t, int32_t> next;
        for (int32_t t : members[a])
            for (int e = 0; e < 3; ++e) {
                const int32_t x = m.triangles[size_t(t)][size_t(e)], y = m.triangles[size_t(t)][size_t((e + 1) % 3)];
                const auto rev = by_edge.find({y, x});
                if (rev == by_edge.end() || owner[size_t(rev->second)] != int32_t(a)) next[x] = y;
            }
        // The map is ordered, so its first key is the polygon's lowest slot. The quad from (0, 1,
        // 2) and (0, 2, 3) gives 0, 1, 2, 3.
        std::vector<int32_t> cycle{next.begin()->first};
        while (next[cycle.back()] != cycle.front()) cycle.push_back(next[cycle.back()]);
        m.polygons.push_back(cycle);
    }

    if (!m.component.classes.empty()) {
        std::vector<std::vector<uint8_t>> truth(static_cast<size_t>(n));
        for (int32_t s = 0; s < n; ++s)
            for (int32_t w : m.rings[size_t(s)]) {
                const int32_t a = std::min(s, w), b = std::max(s, w);
                // diagonal holds edges with the lower slot first, hence the ordered pair. Entries
                // line up with the ring slots, as the oracle reads them by the same index.
                truth[size_t(s)].push_back(m.dummy[size_t(s)] || m.dummy[size_t(w)] || diagonal.count({a, b}) ? 0 : 1);
            }
        HintOracle(m, corner, truth, classes).run();
    }
    return m;
}

}  // namespace tvxtest
