// The motion expression block ("MEBK"): the container whose records carry the coded keyframe
// motions of a world's nodes. It holds no motion itself; the motions it decodes belong to the
// scene-graph nodes. The world deletes, at the end of a download, the blocks that found their
// motions already filled.
#pragma once

#include "fileformat/Container.h"

#include <cstdint>

class CTvx_HunkFile;
class SWmotion;
class SWnode;
class SWworld;

class CTvx_MotExpBlock : public CTvx_Container {
public:
    // Every field 0 or null; class id "MEBK", save priority 150, not saveable.
    CTvx_MotExpBlock();
    ~CTvx_MotExpBlock() override = default;

    // The viewer writes nothing.
    bool Save(CTvx_HunkFile*) override { return true; }

    CTvx_HunkFile* GetCurrentReader() const { return reader_; }
    void SetCurrentReader(CTvx_HunkFile* reader) { reader_ = reader; }
    SWworld* GetWorld() const { return world_; }
    void SetWorld(SWworld* world) { world_ = world; }
    SWnode* GetTargetNode() const { return target_; }
    void SetTargetNode(SWnode* node) { target_ = node; }
    SWmotion* GetCurrentMotion() const { return motion_; }
    void SetCurrentMotion(SWmotion* motion) { motion_ = motion; }
    // Set when a coded record found its motion already holding keys and left it as it was.
    bool GetKeptExisting() const { return kept_existing_ != 0; }
    void SetKeptExisting(bool on) { kept_existing_ = on ? 1 : 0; }
    int32_t GetSampleCount() const { return sample_count_; }
    void SetSampleCount(int32_t n) { sample_count_ = n; }

private:
    CTvx_HunkFile* reader_ = nullptr;
    SWworld* world_ = nullptr;
    SWnode* target_ = nullptr;
    SWmotion* motion_ = nullptr;
    uint8_t kept_existing_ = 0;
    int32_t sample_count_ = 0;
};
