// What the world and the Java bridge ask of a movable node's own channels: its legacy controller
// on demand and the Java-driven moves on its XYZ channels.
#pragma once

#include "fileformat/math/Vector.h"

#include <cstdint>

class CTvx_MotionChannels;
class CTvx_MotionOldFashion;
class SWanimhost;
class SWevent;
class SWmovable;

namespace tvx::anim {

// The node's legacy action controller: the first attached channel of the legacy type. When there
// is none and `create` is set, a new one for this node is attached, joins the world's running
// channels and plays; without a world to own it none is made.
CTvx_MotionOldFashion* getoldfashioncontroller(SWmovable* node, SWanimhost* world, bool create);
// Java-driven moves on the node's own channels: over `ms` milliseconds the node moves by the
// vector (or turns by the angles, in radians per axis), once or looping, and the channel signals
// `done` when it completes. Without the channels (before the simulation is prepared, or after a
// stop) they do nothing.
void sync_translate(SWmovable* node, SWanimhost* world, const CTvx_Vector& v, uint32_t ms, bool loop, SWevent* done);
void sync_rotate(SWmovable* node, SWanimhost* world, const CTvx_Vector& angles, uint32_t ms, bool loop, SWevent* done);
// Each stops and retires its own channel only.
void sync_stoprotation(SWmovable* node);
void sync_stoptranslation(SWmovable* node);
// Forgets the node's two channels, as the simulation's stop does when it deletes the world's
// running channels. Call it before the running list deletes its own: a channel that has left the
// list (one that ended or was stopped) belongs to no one else and is deleted here.
void dropsyncchannels(SWmovable* node, const CTvx_MotionChannels* running);
// One frame of the channels that drive the node, in their order on it: each playing channel
// composes its move into the node's current transform, and each doomed one releases the sequence
// waiting for it and leaves the node when it asks to. True when a playing channel moved.
bool composecontrollers(SWmovable* node);

}  // namespace tvx::anim
