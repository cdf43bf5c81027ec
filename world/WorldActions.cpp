// The world's catalogue of built-in action kinds. The names, type ids, groups and their order
// are those world files and tools know, spelling included; procedures are installed separately.
#include "interact/Action.h"
#include "world/World.h"

namespace {

struct Kind {
    const char* name;
    int32_t type;
};

struct Group {
    const char* name;
    std::initializer_list<Kind> kinds;
};

const Group kGroups[] = {
    {"Object motion",
     {{"Reset", 34},
      {"OLD Animation play", 2},
      {"OLD Animation 'jump to'", 32},
      {"OLD Animation stop", 3},
      {"OLD Translation", 26},
      {"OLD Stop Translation", 28},
      {"OLD Rotation", 27},
      {"OLD Stop Rotation", 29},
      {"Sequence actions", 30},
      {"Stop Sequence actions", 31},
      {"OLD Bind Arcball", 4},
      {"Rotation XYZ", 41},
      {"Rotation LookAt", 42},
      {"Translation XYZ", 43},
      {"Scale XYZ", 53},
      {"RorUrevedi Speech Script", 60},
      {"Animation play", 44},
      {"Animation 'jump to'", 47},
      {"Arcball", 45},
      {"Stop...", 46}}},
    {"Vertex-level animation", {{"Vertex Animation play", 50}, {"Vertex Animation 'jump tp'", 51}}},
    {"Camera", {{"Select camera", 5}, {"Stereoscopic features", 37}}},
    {"Sound", {{"System beep", 6}, {"Play sound", 7}, {"Stop sound", 8}}},
    {"World", {{"Load World", 54}, {"Unload World", 55}, {"Hide/Unhide World", 56}}},
    {"Connection", {{"Load url", 10}, {"Load ZO", 20}, {"Send message to host", 40}}},
    {"Event",
     {{"Trigger event", 11},
      {"Reset event", 12},
      {"Activate event", 13},
      {"Deactivate event", 14},
      {"Toggle event activation", 15},
      {"Swap two events activation", 38}}},
    {"Render", {{"Set background", 19}, {"Hide object", 21}, {"Unhide object", 22}, {"Bilinear filter", 23}}},
    {"Textures", {{"Toggle Hotspot's Alter Ego", 58}}},
    {"Expressions", {{"Execute expression", 35}, {"Conditional test", 25}}},
    {"Cursors/Sprites", {{"Set mouse pointer", 39}}},
    {"Particle systems", {{"Start particle emission", 48}, {"Stop particle emission", 49}}},
};

}  // namespace

void SWworld::InitGroundActions() {
    for (const Group& g : kGroups) {
        auto* group = new SWactiongroup();
        group->setname(g.name);
        for (const Kind& k : g.kinds) {
            auto* a = new SWaction();
            a->setname(k.name);
            a->settype(k.type);
            group->add(a);
        }
        actions_->add(group);
    }
}
