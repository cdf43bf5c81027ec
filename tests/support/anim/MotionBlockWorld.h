// Test-only world for motion expression blocks: mesh nodes bound to engine meshes of known
// keyframe counts, each with the empty first motion a loaded node has, the animation version
// set through a loaded animation header, and blocks made by their factory and attached where
// the motion link hands them the world.
#pragma once

#include "anim/blocks/MotExpBlock.h"
#include "scene/mesh/MovableMesh.h"
#include "support/fileformat/ByteWriter.h"
#include "world/core/AnimationHeader.h"
#include "nodes/MeshNode.h"
#include "world/core/World.h"

#include <memory>
#include <vector>

namespace tvxtest {

class MotionBlockWorld {
public:
    explicit MotionBlockWorld(int32_t anim_version = 4000);

    // A mesh node under the root with the id and name, its engine mesh holding `keyframes`.
    SWmeshnode* add_node(int32_t id, const char* name, int32_t keyframes, bool first_motion = true);
    // A block made by the registry, attached to the engine object, loaded from the payload.
    CTvx_MotExpBlock* load(const Bytes& payload, bool* answer = nullptr, int64_t frame_limit = 0);

    // Declared first: the world's nodes point at them and go first.
    CTvx_AnimationHeader header;
    std::vector<std::unique_ptr<CTvx_MovableMesh>> engines;
    SWworld world;
};

}  // namespace tvxtest
