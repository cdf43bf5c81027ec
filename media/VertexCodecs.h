// The five vertex animation codecs, which read the per-frame vertex paths of a vertex expression
// block's records. Until their readers arrive they keep the base Load, which reads nothing, so
// the registry's sub-hunk view skips their records whole.
#pragma once

#include "media/Codec.h"

#include <cstdint>

class SWcodec_vertex_uncompressed : public SWcodec {
public:
    SWcodec_vertex_uncompressed();
    bool Save(CTvx_HunkFile*, SWcodecTarget, void*) override { return true; }
};

class SWcodec_vertex_uncompressednotable : public SWcodec {
public:
    SWcodec_vertex_uncompressednotable();
    bool Save(CTvx_HunkFile*, SWcodecTarget, void*) override { return true; }
};

class SWcodec_vertex_wavelet : public SWcodec {
public:
    SWcodec_vertex_wavelet();
    bool Save(CTvx_HunkFile*, SWcodecTarget, void*) override { return true; }

    // An encoder setting carried for the record's sake; the viewer does not read it.
    int32_t getquality() const { return quality_; }

private:
    int32_t quality_ = 100;
};

class SWcodec_vertex_waveletoptimized : public SWcodec {
public:
    SWcodec_vertex_waveletoptimized();
    bool Save(CTvx_HunkFile*, SWcodecTarget, void*) override { return true; }

    // An encoder setting carried for the record's sake; the viewer does not read it.
    int32_t getquality() const { return quality_; }

private:
    int32_t quality_ = 100;
};

class SWcodec_vertex_cooked : public SWcodec {
public:
    SWcodec_vertex_cooked();
    bool Save(CTvx_HunkFile*, SWcodecTarget, void*) override { return true; }
};
