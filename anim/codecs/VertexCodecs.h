// The five vertex animation codecs, which read the per-frame vertex paths of a vertex expression
// block's records and hand them to the mesh node each record names. A record whose counts the
// mesh or its data cannot back is read to its end and leaves no animation.
#pragma once

#include "mediadecode/Codec.h"

#include "fileformat/math/Vector.h"

#include <cstdint>
#include <vector>

namespace tvx::anim {
// For each of the vertices, the track its rest position matches: the first track whose first
// position equals it exactly, else the nearest (the first of equal distances).
std::vector<int32_t> match_tracks(const CTvx_Vector* rest, int32_t vertices, const CTvx_Vector* firsts, int32_t tracks);
}  // namespace tvx::anim

class SWcodec_vertex_uncompressed : public SWcodec {
public:
    SWcodec_vertex_uncompressed();
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;
};

class SWcodec_vertex_uncompressednotable : public SWcodec {
public:
    SWcodec_vertex_uncompressednotable();
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;
};

class SWcodec_vertex_wavelet : public SWcodec {
public:
    SWcodec_vertex_wavelet();
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;

    // An encoder setting carried for the record's sake; the viewer does not read it.
    int32_t getquality() const { return quality_; }

private:
    int32_t quality_ = 100;
};

class SWcodec_vertex_waveletoptimized : public SWcodec {
public:
    SWcodec_vertex_waveletoptimized();
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;

    // An encoder setting carried for the record's sake; the viewer does not read it.
    int32_t getquality() const { return quality_; }

private:
    int32_t quality_ = 100;
};

class SWcodec_vertex_cooked : public SWcodec {
public:
    SWcodec_vertex_cooked();
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;
};
