// The world's catalogue of action kinds against the published table: every group and kind in
// order with its type id, the lookups, and the ids that have no entry.
#include "interact/actions/Action.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks a fresh world's catalogue as two nested linked lists, groups and the kinds inside each,
// and flattens it into rows of group name, kind name and type id for one ordered comparison with a
// fixed table. A second test checks that lookup by id and lookup by name reach the same object,
// and that unknown ids and names answer null. Each test builds its own world, so neither depends
// on the other.
struct Row {
    std::string group;
    std::string kind;
    int32_t type;
    bool operator==(const Row&) const = default;
};

// GoogleTest uses this operator to print rows when a comparison fails. It has to stay in the
// namespace of Row to be found.
std::ostream& operator<<(std::ostream& o, const Row& r) { return o << r.group << "/" << r.kind << "/" << r.type; }

// Order counts as well as content, because the vectors are compared element by element. Spelling
// is compared exactly too, so 'jump tp' must match the catalogue's own text.
const std::vector<Row> kTable = {
    {"Object motion", "Reset", 34},
    {"Object motion", "OLD Animation play", 2},
    {"Object motion", "OLD Animation 'jump to'", 32},
    {"Object motion", "OLD Animation stop", 3},
    {"Object motion", "OLD Translation", 26},
    {"Object motion", "OLD Stop Translation", 28},
    {"Object motion", "OLD Rotation", 27},
    {"Object motion", "OLD Stop Rotation", 29},
    {"Object motion", "Sequence actions", 30},
    {"Object motion", "Stop Sequence actions", 31},
    {"Object motion", "OLD Bind Arcball", 4},
    {"Object motion", "Rotation XYZ", 41},
    {"Object motion", "Rotation LookAt", 42},
    {"Object motion", "Translation XYZ", 43},
    {"Object motion", "Scale XYZ", 53},
    {"Object motion", "RorUrevedi Speech Script", 60},
    {"Object motion", "Animation play", 44},
    {"Object motion", "Animation 'jump to'", 47},
    {"Object motion", "Arcball", 45},
    {"Object motion", "Stop...", 46},
    {"Vertex-level animation", "Vertex Animation play", 50},
    {"Vertex-level animation", "Vertex Animation 'jump tp'", 51},
    {"Camera", "Select camera", 5},
    {"Camera", "Stereoscopic features", 37},
    {"Sound", "System beep", 6},
    {"Sound", "Play sound", 7},
    {"Sound", "Stop sound", 8},
    {"World", "Load World", 54},
    {"World", "Unload World", 55},
    {"World", "Hide/Unhide World", 56},
    {"Connection", "Load url", 10},
    {"Connection", "Load ZO", 20},
    {"Connection", "Send message to host", 40},
    {"Event", "Trigger event", 11},
    {"Event", "Reset event", 12},
    {"Event", "Activate event", 13},
    {"Event", "Deactivate event", 14},
    {"Event", "Toggle event activation", 15},
    {"Event", "Swap two events activation", 38},
    {"Render", "Set background", 19},
    {"Render", "Hide object", 21},
    {"Render", "Unhide object", 22},
    {"Render", "Bilinear filter", 23},
    {"Textures", "Toggle Hotspot's Alter Ego", 58},
    {"Expressions", "Execute expression", 35},
    {"Expressions", "Conditional test", 25},
    {"Cursors/Sprites", "Set mouse pointer", 39},
    {"Particle systems", "Start particle emission", 48},
    {"Particle systems", "Stop particle emission", 49},
};

TEST(ActionCatalogue, MatchesTheTableInOrder) {
    SWworld world;
    std::vector<Row> rows;
    int groups = 0;
    for (SWactiongroup* g = world.getactions()->getfirst(); g; g = g->getnext(), ++groups)
        for (SWaction* a = g->getfirst(); a; a = a->getnext()) rows.push_back({g->getname(), a->getname(), a->gettype()});
    // A group without kinds adds no row, so comparing rows alone would miss it; the group count
    // catches that.
    EXPECT_EQ(groups, 12);
    EXPECT_EQ(rows.size(), 49u);
    EXPECT_EQ(rows, kTable);
}

TEST(ActionCatalogue, Lookups) {
    SWworld world;
    SWactions* c = world.getactions();
    SWaction* arcball = c->findaction(45);
    ASSERT_NE(arcball, nullptr);
    EXPECT_STREQ(arcball->getname(), "Arcball");
    // Pointer equality: both routes must return the catalogue's own entry, not an equal copy. "OLD
    // Bind Arcball" in the same group must not match.
    EXPECT_EQ(c->get("Object motion")->get("Arcball"), arcball);
    // The ids have gaps. A gap does not mean that no node can be built: action_node_test.cpp makes
    // nodes of types 0, 33, 52, 57 and 59 from kinds of its own.
    for (int32_t missing : {0, 1, 16, 24, 33, 52, 57, 59, 61, -1}) EXPECT_EQ(c->findaction(missing), nullptr) << missing;
    ASSERT_NE(c->get("Render"), nullptr);
    // Names match by case at both levels, group here and kind in the next check.
    EXPECT_EQ(c->get("render"), nullptr);
    EXPECT_EQ(c->get("Render")->get("hide object"), nullptr);
    EXPECT_EQ(c->get(nullptr), nullptr);
}

}  // namespace
