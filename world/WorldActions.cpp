// The world's catalogue of built-in action kinds with their procedures. The names, type ids,
// groups and their order are those world files and tools know, spelling included. A kind without
// a procedure yet holds none, and the event engine skips it.
#include "interact/Action.h"
#include "world/ActionProcedures.h"
#include "world/World.h"

namespace {

using namespace tvx::world;

// One row of the catalogue. InitGroundActions copies its three values into a fresh SWaction, so
// the rows themselves never change. The procedure defaults to null so that a row may give just a
// name and a type.
struct Kind {
    const char* name;
    int32_t type;
    SWaction::Procedure procedure = nullptr;
};

// The list only points at its kinds and does not own them. They last as long as the program
// because kGroups is initialized in place at namespace scope; a Group filled from a temporary list
// in a function would be left pointing at dead rows.
struct Group {
    const char* name;
    std::initializer_list<Kind> kinds;
};

// Types follow neither row order nor group, so a new row needs a number that no group uses yet.
// Several kinds share a procedure: particle_emission stands under both 48, start, and 49, stop,
// and only the name and type tell those two rows apart.
const Group kGroups[] = {
    {"Object motion",
     {{"Reset", 34, &action_reset},
      {"OLD Animation play", 2, &motion_playsingle},
      {"OLD Animation 'jump to'", 32, &motion_seekmotion},
      {"OLD Animation stop", 3, &motion_stopsingle},
      {"OLD Translation", 26, &motion_translate},
      {"OLD Stop Translation", 28, &motion_stoptranslate},
      {"OLD Rotation", 27, &motion_rotate},
      {"OLD Stop Rotation", 29, &motion_stoprotate},
      {"Sequence actions", 30, &motion_sequence},
      {"Stop Sequence actions", 31, &motion_stopsequence},
      {"OLD Bind Arcball", 4, &motion_setarcball},
      {"Rotation XYZ", 41, &motion_transformcontroller},
      {"Rotation LookAt", 42, &motion_transformcontroller},
      {"Translation XYZ", 43, &motion_transformcontroller},
      {"Scale XYZ", 53, &motion_transformcontroller},
      {"RorUrevedi Speech Script", 60, &motion_transformcontroller},
      {"Animation play", 44, &motion_transformcontroller},
      {"Animation 'jump to'", 47, &motion_transformcontroller},
      {"Arcball", 45, &motion_transformcontroller},
      {"Stop...", 46, &motion_stopcontroller}}},
    {"Vertex-level animation", {{"Vertex Animation play", 50, &motion_transformcontroller}, {"Vertex Animation 'jump tp'", 51, &motion_transformcontroller}}},
    {"Camera", {{"Select camera", 5, &camera_select}, {"Stereoscopic features", 37, &camera_gostereo}}},
    {"Sound",
     {{"System beep", 6, &systembeep},
      {"Play sound", 7, &playsound},
      {"Stop sound", 8, &stopsound}}},
    {"World", {{"Load World", 54, &loadzo}, {"Unload World", 55, &unloadzo}, {"Hide/Unhide World", 56, &hideunhidezo}}},
    {"Connection",
     {{"Load url", 10, &loadurl},
      {"Load ZO", 20, &loadtvx},
      {"Send message to host", 40, &sendmessagehost}}},
    {"Event",
     {{"Trigger event", 11, &event_signal},
      {"Reset event", 12, &event_reset},
      {"Activate event", 13, &event_activate},
      {"Deactivate event", 14, &event_disactivate},
      {"Toggle event activation", 15, &event_toggle},
      {"Swap two events activation", 38, &event_swap}}},
    {"Render",
     {{"Set background", 19, &render_setbackgroundcolor},
      {"Hide object", 21, &render_hideobject},
      {"Unhide object", 22, &render_unhideobject},
      {"Bilinear filter", 23, &render_bilinear}}},
    {"Textures", {{"Toggle Hotspot's Alter Ego", 58, &render_sethotspotalterego}}},
    {"Expressions",
     {{"Execute expression", 35, &expression_evaluate},
      {"Conditional test", 25, &expression_test}}},
    {"Cursors/Sprites", {{"Set mouse pointer", 39, &sprite_setcursor}}},
    {"Particle systems", {{"Start particle emission", 48, &particle_emission}, {"Stop particle emission", 49, &particle_emission}}},
};

}  // namespace

// Needs actions_ to exist already. It neither clears the list nor looks for groups already there,
// so a second call would add the twelve groups again.
void SWworld::InitGroundActions() {
    for (const Group& g : kGroups) {
        auto* group = new SWactiongroup();
        group->setname(g.name);
        // The group is filled before it joins actions_, and its kinds are added in table order.
        // Nothing here deletes the new objects; they are handed on by pointer.
        for (const Kind& k : g.kinds) {
            auto* a = new SWaction();
            a->setname(k.name);
            a->settype(k.type);
            a->setproc(k.procedure);
            group->add(a);
        }
        actions_->add(group);
    }
}
