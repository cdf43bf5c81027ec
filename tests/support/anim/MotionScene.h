// Test-only scene for motion channels: a frame driver doing the world's three channel steps over
// a list of nodes, a small scene graph of movable nodes with a camera in the first window,
// motions of known keys, and the attach step of a started channel.
#pragma once

#include "anim/channels/MotionChannel.h"
#include "support/fileformat/ByteWriter.h"
#include "fileformat/math/Matrix.h"
#include "interact/events/RunningSequence.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "world/core/World.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tvxtest {

// Loads the record bytes into the channel as a channel record is read (a sized block); answers
// Load's answer.
bool load_channel(CTvx_MotionChannel* channel, const Bytes& record);

// The identity with translation (x, y, z).
CTvx_Matrix translation(float x, float y, float z);

// The rotation by angle radians about axis 0 (x), 1 (y) or 2 (z).
inline CTvx_Matrix rotation(float angle, short axis) { return CTvx_Matrix(angle, axis); }

// A motion whose key at frame f is the translation (f, 0, 0), so that the frame a node shows is
// its x coordinate (on top of its pose). Keys are added in the given order without the append flag.
SWmotion* frame_motion(std::initializer_list<uint32_t> frames);

// The world's step for channels: every running channel's SetTime; then per node (parents before
// children) every attached channel composed when playing and, when doomed, its sequence released
// and the channel detached when it is removed when done; the node's matrices; KillTheDoomed.
class FrameDriver {
public:
    FrameDriver(SWworld* world, std::vector<SWmovable*> nodes) : world_(world), nodes_(std::move(nodes)) {}

    void step(float t);
    // Frames in which some composed channel said it moved.
    int32_t changes() const { return changes_; }
    void setnodes(std::vector<SWmovable*> nodes) { nodes_ = std::move(nodes); }

    // The node's current and global transforms from its local transform and its parent's.
    static void finalize(SWmovable* node);

private:
    SWworld* world_;
    std::vector<SWmovable*> nodes_;
    int32_t changes_ = 0;
};

// root - a - b - c, and a camera under the root that the first window looks through.
struct MotionScene {
    MotionScene();

    // What starting a motion action does with a channel for a node: into the running list,
    // played, the sequence blocked, attached with its captured frame.
    SWcontrollernode* attach(CTvx_MotionChannel* channel, SWmovable* node, SWrunningsequence* sequence = nullptr);
    // Every node's matrices from the local transforms, parents first.
    void finalize_all();

    SWworld world;
    SWmovable* a;
    SWmovable* b;
    SWmovable* c;
    SWcameranode* camera;
    FrameDriver driver;
};

}  // namespace tvxtest
