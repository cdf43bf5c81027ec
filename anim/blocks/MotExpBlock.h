// The motion expression block ("MEBK"): the container whose records carry the coded keyframe
// motions of a world's nodes, each handed to the motion codec of its tag, and key-info records
// that put the keys just decoded on their real frames. It holds no motion itself; the motions it
// decodes belong to the scene-graph nodes. The world deletes, at the end of a download, the
// blocks that found their motions already filled. It also holds the spline decoder proper.
#pragma once

#include "fileformat/records/Container.h"
#include "fileformat/math/Quaternion.h"
#include "mediadecode/Codec.h"

#include <cstdint>
#include <vector>

class CTvx_HunkFile;
class SWmotion;
class SWmovable;
class SWnode;
class SWanimhost;

// The fixed header of a spline record: per channel (translation x, y, z, then quaternion x, y,
// z, w) a knot count and an end value, and the node id.
struct Key_objectheader {
    int32_t knots[7] = {};
    float end[7] = {};
    int32_t node = 0;
};

// One knot: its frame, its value, and the cubic and quadratic coefficients of the segment that
// starts at it (both 0 for a single value).
struct Key_polynomial {
    int32_t frame = 0;
    float value = 0.0f;
    float cubic = 0.0f;
    float quadratic = 0.0f;
};

class CTvx_MotExpBlock : public CTvx_Container, public SWcodecTargetObject {
public:
    static constexpr SWcodecTarget::Kind kCodecTargetKind = SWcodecTarget::Kind::MotionBlock;
    // Channels of a spline record, in the order of its header and of its passes.
    static constexpr int kChannels = 7;

    // Every field 0 or null; class id "MEBK", save priority 150, not saveable.
    CTvx_MotExpBlock();
    ~CTvx_MotExpBlock() override;

    // Reads records up to "END " (left looked-ahead): coded motions through the world's codec
    // registry, key info applied to the motion just decoded, anything else skipped. False when
    // the reader is in error after a codec ran, or without a world (the payload is left to the
    // caller to skip).
    bool Load(CTvx_HunkFile* file) override;

    // The spline decoder: rebuilds the target node's first motion from the header and the knots
    // read through the current reader. Leaves a motion that already holds keys alone.
    void ReadPolys(Key_objectheader* header);
    // The coarse-to-fine order in which a spline record stores n knots of a channel.
    static std::vector<int32_t> CreateDicotomicOrder(int32_t n);
    // One knot through the current reader.
    void ReadPoly(Key_polynomial* knot);
    // Whether the frame word marks a single value; clears that bit.
    static bool IsASingleValue(int32_t* frame);

    CTvx_HunkFile* GetCurrentReader() const { return reader_; }
    void SetCurrentReader(CTvx_HunkFile* reader) { reader_ = reader; }
    SWanimhost* GetWorld() const { return world_; }
    void SetWorld(SWanimhost* world) { world_ = world; }
    SWnode* GetTargetNode() const { return target_; }
    void SetTargetNode(SWnode* node) { target_ = node; }
    SWmotion* GetCurrentMotion() const { return motion_; }
    void SetCurrentMotion(SWmotion* motion) { motion_ = motion; }
    // Set when a coded record found its motion already holding keys and left it as it was.
    bool GetKeptExisting() const { return kept_existing_ != 0; }
    void SetKeptExisting(bool on) { kept_existing_ = on ? 1 : 0; }
    int32_t GetSampleCount() const { return sample_count_; }
    void SetSampleCount(int32_t n) { sample_count_ = n; }
    // The largest key, sample or frame count a record of this block may ask for; larger ones
    // are refused. The owner may lower it to bound what one block can make (the default is the
    // format's own cap).
    int64_t GetFrameLimit() const { return frame_limit_; }
    void SetFrameLimit(int64_t n) { frame_limit_ = n; }

    // Working memory of the motion codecs, kept from record to record and grown on demand, so
    // that a block of many records does not allocate it again for each.
    struct Scratch {
        std::vector<unsigned char> zipped;
        std::vector<float> samples;
        std::vector<CTvx_Quaternion> rotations;
    };
    Scratch& GetScratch() { return scratch_; }

private:
    CTvx_HunkFile* reader_ = nullptr;
    SWanimhost* world_ = nullptr;
    SWnode* target_ = nullptr;
    SWmotion* motion_ = nullptr;
    uint8_t kept_existing_ = 0;
    int32_t sample_count_ = 0;
    int64_t frame_limit_;
    Scratch scratch_;
};

namespace tvx::anim {

// The keyframe count of the engine node behind a scene-graph node, for the engine kinds that
// carry one (movable mesh, camera, dummy, bone, particle system); 0 otherwise.
int32_t engine_keyframes(const SWmovable* node);

// The movable node of that id under the world's root; none when no node has it or it does not
// move.
SWmovable* find_movable(SWanimhost* world, int32_t id, SWnode** found);

}  // namespace tvx::anim
