// The three motion codecs: keyframe motions stored plain ("KSUN"), as smoothed samples ("KWVS")
// or as cubic segments per channel ("KSPS"), each read into the nodes that a motion expression
// block reaches through its world.
#pragma once

#include "mediadecode/Codec.h"

#include <cstdint>

class SWcodec_motion_uncompressed : public SWcodec {
public:
    SWcodec_motion_uncompressed();
    // Reads one record into the nodes of the motion expression block's world; false when the
    // reader fails after the record's fixed fields, or for a target of another kind.
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;
};

class SWcodec_motion_spline : public SWcodec {
public:
    SWcodec_motion_spline();
    // Reads one record into the nodes of the motion expression block's world; false when the
    // reader fails after the record's fixed fields, or for a target of another kind.
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;
};

class SWcodec_motion_wavelet : public SWcodec {
public:
    SWcodec_motion_wavelet();
    // Reads one record into the nodes of the motion expression block's world; false when the
    // reader fails after the record's fixed fields, or for a target of another kind.
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;

    // Encoder settings carried for the record's sake; the viewer reads neither.
    int32_t getquality(int which) const { return quality_[which == 0 ? 0 : 1]; }

private:
    int32_t quality_[2] = {100, 100};
};
