// The action kinds by the catalogue's names. The numbers are the type ids that world files store
// and that the catalogue registers each kind under.
#pragma once

#include <cstdint>

namespace tvx::interact {

enum ActionKind : int32_t {
    kActionOldAnimationPlay = 2,          // "OLD Animation play"
    kActionOldAnimationStop = 3,          // "OLD Animation stop"
    kActionOldBindArcball = 4,            // "OLD Bind Arcball"
    kActionSelectCamera = 5,              // "Select camera"
    kActionSystemBeep = 6,                // "System beep"
    kActionPlaySound = 7,                 // "Play sound"
    kActionStopSound = 8,                 // "Stop sound"
    kActionLoadUrl = 10,                  // "Load url"
    kActionTriggerEvent = 11,             // "Trigger event"
    kActionResetEvent = 12,               // "Reset event"
    kActionActivateEvent = 13,            // "Activate event"
    kActionDeactivateEvent = 14,          // "Deactivate event"
    kActionToggleEventActivation = 15,    // "Toggle event activation"
    kActionSetBackground = 19,            // "Set background"
    kActionLoadZO = 20,                   // "Load ZO"
    kActionHideObject = 21,               // "Hide object"
    kActionUnhideObject = 22,             // "Unhide object"
    kActionBilinearFilter = 23,           // "Bilinear filter"
    kActionConditionalTest = 25,          // "Conditional test"
    kActionOldTranslation = 26,           // "OLD Translation"
    kActionOldRotation = 27,              // "OLD Rotation"
    kActionOldStopTranslation = 28,       // "OLD Stop Translation"
    kActionOldStopRotation = 29,          // "OLD Stop Rotation"
    kActionSequenceActions = 30,          // "Sequence actions"
    kActionStopSequenceActions = 31,      // "Stop Sequence actions"
    kActionOldAnimationJumpTo = 32,       // "OLD Animation 'jump to'"
    kActionReset = 34,                    // "Reset"
    kActionExecuteExpression = 35,        // "Execute expression"
    kActionStereoscopicFeatures = 37,     // "Stereoscopic features"
    kActionSwapTwoEventsActivation = 38,  // "Swap two events activation"
    kActionSetMousePointer = 39,          // "Set mouse pointer"
    kActionSendMessageToHost = 40,        // "Send message to host"
    kActionRotationXYZ = 41,              // "Rotation XYZ"
    kActionRotationLookAt = 42,           // "Rotation LookAt"
    kActionTranslationXYZ = 43,           // "Translation XYZ"
    kActionAnimationPlay = 44,            // "Animation play"
    kActionArcball = 45,                  // "Arcball"
    kActionStopChannel = 46,              // "Stop..."
    kActionAnimationJumpTo = 47,          // "Animation 'jump to'"
    kActionStartParticleEmission = 48,    // "Start particle emission"
    kActionStopParticleEmission = 49,     // "Stop particle emission"
    kActionVertexAnimationPlay = 50,      // "Vertex Animation play"
    kActionVertexAnimationJumpTo = 51,    // "Vertex Animation 'jump tp'"
    kActionScaleXYZ = 53,                 // "Scale XYZ"
    kActionLoadWorld = 54,                // "Load World"
    kActionUnloadWorld = 55,              // "Unload World"
    kActionHideUnhideWorld = 56,          // "Hide/Unhide World"
    kActionToggleHotspotAlterEgo = 58,    // "Toggle Hotspot's Alter Ego"
    kActionSpeechScript = 60,             // "RorUrevedi Speech Script"

    // Not in the catalogue: the Java callback kind, and type ids that records may carry without a
    // catalogue entry. Their nodes are still made and read, so that the records after them line up.
    kActionJavaCallback = 16,
    kActionUnlistedPlay = 0,             // read as "OLD Animation play"
    kActionUnlistedMorph = 33,           // a morph node
    kActionUnlistedTransform = 52,       // a transform node without a channel
    kActionUnlistedAlterEgo = 57,        // the alter-ego node with mode 1
    kActionUnlistedMaterialChannel = 59, // a transform node with a material channel
};

// The kinds whose node runs a motion channel (a transform node).
constexpr bool is_channel_kind(int32_t kind) {
    switch (kind) {
        case kActionRotationXYZ: case kActionRotationLookAt: case kActionTranslationXYZ: case kActionAnimationPlay:
        case kActionArcball: case kActionAnimationJumpTo: case kActionVertexAnimationPlay:
        case kActionVertexAnimationJumpTo: case kActionUnlistedTransform: case kActionScaleXYZ:
        case kActionUnlistedMaterialChannel: case kActionSpeechScript: return true;
        default: return false;
    }
}

}  // namespace tvx::interact
