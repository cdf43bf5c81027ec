// The world's catalogue of built-in action kinds with their procedures. The names, type ids,
// groups and their order are those world files and tools know, spelling included. A kind without
// a procedure yet holds none, and the event engine skips it.
#include "interact/Action.h"
#include "interact/ActionKinds.h"
#include "world/events/ActionProcedures.h"
#include "world/core/World.h"

namespace {

using namespace tvx::world;
using enum tvx::interact::ActionKind;

struct Kind {
    const char* name;
    int32_t type;
    SWaction::Procedure procedure = nullptr;
};

struct Group {
    const char* name;
    std::initializer_list<Kind> kinds;
};

const Group kGroups[] = {
    {"Object motion",
     {{"Reset", kActionReset, &action_reset},
      {"OLD Animation play", kActionOldAnimationPlay, &motion_playsingle},
      {"OLD Animation 'jump to'", kActionOldAnimationJumpTo, &motion_seekmotion},
      {"OLD Animation stop", kActionOldAnimationStop, &motion_stopsingle},
      {"OLD Translation", kActionOldTranslation, &motion_translate},
      {"OLD Stop Translation", kActionOldStopTranslation, &motion_stoptranslate},
      {"OLD Rotation", kActionOldRotation, &motion_rotate},
      {"OLD Stop Rotation", kActionOldStopRotation, &motion_stoprotate},
      {"Sequence actions", kActionSequenceActions, &motion_sequence},
      {"Stop Sequence actions", kActionStopSequenceActions, &motion_stopsequence},
      {"OLD Bind Arcball", kActionOldBindArcball, &motion_setarcball},
      {"Rotation XYZ", kActionRotationXYZ, &motion_transformcontroller},
      {"Rotation LookAt", kActionRotationLookAt, &motion_transformcontroller},
      {"Translation XYZ", kActionTranslationXYZ, &motion_transformcontroller},
      {"Scale XYZ", kActionScaleXYZ, &motion_transformcontroller},
      {"RorUrevedi Speech Script", kActionSpeechScript, &motion_transformcontroller},
      {"Animation play", kActionAnimationPlay, &motion_transformcontroller},
      {"Animation 'jump to'", kActionAnimationJumpTo, &motion_transformcontroller},
      {"Arcball", kActionArcball, &motion_transformcontroller},
      {"Stop...", kActionStopChannel, &motion_stopcontroller}}},
    {"Vertex-level animation",
     {{"Vertex Animation play", kActionVertexAnimationPlay, &motion_transformcontroller},
      {"Vertex Animation 'jump tp'", kActionVertexAnimationJumpTo, &motion_transformcontroller}}},
    {"Camera",
     {{"Select camera", kActionSelectCamera, &camera_select},
      {"Stereoscopic features", kActionStereoscopicFeatures, &camera_gostereo}}},
    {"Sound",
     {{"System beep", kActionSystemBeep, &systembeep},
      {"Play sound", kActionPlaySound, &playsound},
      {"Stop sound", kActionStopSound, &stopsound}}},
    {"World",
     {{"Load World", kActionLoadWorld, &loadzo},
      {"Unload World", kActionUnloadWorld, &unloadzo},
      {"Hide/Unhide World", kActionHideUnhideWorld, &hideunhidezo}}},
    {"Connection",
     {{"Load url", kActionLoadUrl, &loadurl},
      {"Load ZO", kActionLoadZO, &loadtvx},
      {"Send message to host", kActionSendMessageToHost, &sendmessagehost}}},
    {"Event",
     {{"Trigger event", kActionTriggerEvent, &event_signal},
      {"Reset event", kActionResetEvent, &event_reset},
      {"Activate event", kActionActivateEvent, &event_activate},
      {"Deactivate event", kActionDeactivateEvent, &event_disactivate},
      {"Toggle event activation", kActionToggleEventActivation, &event_toggle},
      {"Swap two events activation", kActionSwapTwoEventsActivation, &event_swap}}},
    {"Render",
     {{"Set background", kActionSetBackground, &render_setbackgroundcolor},
      {"Hide object", kActionHideObject, &render_hideobject},
      {"Unhide object", kActionUnhideObject, &render_unhideobject},
      {"Bilinear filter", kActionBilinearFilter, &render_bilinear}}},
    {"Textures", {{"Toggle Hotspot's Alter Ego", kActionToggleHotspotAlterEgo, &render_sethotspotalterego}}},
    {"Expressions",
     {{"Execute expression", kActionExecuteExpression, &expression_evaluate},
      {"Conditional test", kActionConditionalTest, &expression_test}}},
    {"Cursors/Sprites", {{"Set mouse pointer", kActionSetMousePointer, &sprite_setcursor}}},
    {"Particle systems",
     {{"Start particle emission", kActionStartParticleEmission, &particle_emission},
      {"Stop particle emission", kActionStopParticleEmission, &particle_emission}}},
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
            a->setproc(k.procedure);
            group->add(a);
        }
        actions_->add(group);
    }
}
