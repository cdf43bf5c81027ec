// Caps and sizes of the interactivity layer: what keeps hostile property records and expression
// texts from sizing memory or loops, and the room every formatted text needs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvx::interact {

// Properties one list may hold after a load: name clashes and reference lookups walk the list, so
// a file of tiny property records would otherwise cost quadratic time. Scene nodes, events and
// sounds carry a handful each; further property records are skipped.
constexpr int32_t kMaxListProperties = 4096;

// One number under "%f": sign, 39 digits of the largest float, point, six decimals (47), rounded up.
constexpr size_t kFloatTextMax = 48;
// One number under "%.4f": sign, 39 digits, point, four decimals (45), rounded up.
constexpr size_t kComponentTextMax = 46;
// The longest composite text: sixteen matrix elements and fifteen commas, plus the terminator.
constexpr size_t kCompositeTextMax = 16 * kComponentTextMax + 16;

// Characters of one expression token: the longest number or property reference an expression
// text may hold.
constexpr size_t kExpressionTokenMax = 255;
// Characters of a property reference from which the object part is taken.
constexpr size_t kReferenceObjectMax = 255;
// The deepest parenthesis depth counter an expression may reach (it starts at 4, so 256 levels).
// Evaluation scans every token once per level, so a text of a million "(" would stall a frame;
// no authored expression comes near this.
constexpr int32_t kExpressionDepthMax = 260;

// Targets one event record may list (object names, sounds, keys, load-monitor objects): each
// name is looked up in the scene graph while loading and each target is tested every frame, and
// no authored event names more than a handful.
constexpr int32_t kMaxEventTargets = 4096;
// Parameters one action record may carry (texts, expression handles): the procedures walk them
// once per run, and an action names a handful of objects.
constexpr int32_t kMaxActionParameters = 4096;
// Action ids one stop-sequence or stop-channel record may list.
constexpr int32_t kMaxActionIds = 1 << 16;

}  // namespace tvx::interact

namespace tvx::interact {

// How deep sequence and conditional children may nest within one run of an action. Parent ids
// come from the file, so a cycle of sequences or conditions would otherwise recurse until the
// stack ran out; authored chains are a few levels deep.
constexpr int32_t kMaxActionNesting = 64;
// Nested action runs one top-level run may make. Several parents sharing a child id fan out at
// every level, so the depth bound alone would still allow exponential work in one frame.
constexpr int32_t kMaxNestedRuns = 1 << 14;
// The longest delay an action may have, in milliseconds: a longer one is beyond what the 32-bit
// millisecond clock measures and would never come due.
constexpr double kMaxActionDelay = 4294967295.0;
// Action runs one piece of engine work (a frame's pass, or one action run from outside) may make
// in all, delayed, event, key and sequence runs together. Each top-level run has its own nested
// budget, but a pass makes one top-level run per event action, per due delayed action and per
// running sequence, as many as the file and the lists allow; authored frames make a few hundred.
constexpr int32_t kMaxPassRuns = 1 << 18;
// Running sequences one engine may hold. A looping sequence starts its children again at every
// step, so a sequence among them (or a cycle of sequences waiting behind each other) adds
// running ones every frame; authored worlds run a few dozen at once. A sequence action that
// finds the list full starts nothing.
constexpr int32_t kMaxRunningSequences = 1024;
// Delayed actions one engine may hold at once. Every due delayed action may queue delayed
// children of its own, so the list could multiply from frame to frame; an authored world keeps
// a few hundred waiting. A delayed run that finds the list full is dropped.
constexpr int32_t kMaxPendingActions = 1 << 16;

}  // namespace tvx::interact
