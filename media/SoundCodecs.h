// The sound codecs: plain samples, block-coded samples, the five Tarsound variants (one class that
// tells its variant by its own id) and the two Tarvoice variants. Until their readers arrive they
// keep the base Load, which reads nothing, so the registry's sub-hunk view skips their records.
#pragma once

#include "media/Codec.h"

class SWcodec_sound_uncompressed : public SWcodec {
public:
    SWcodec_sound_uncompressed();
    bool Save(CTvx_HunkFile*, SWcodecTarget, void*) override { return true; }
};

class SWcodec_sound_wavelet : public SWcodec {
public:
    SWcodec_sound_wavelet();
    bool Save(CTvx_HunkFile*, SWcodecTarget, void*) override { return true; }
};

class SWcodec_sound_tarsound : public SWcodec {
public:
    // One instance per variant: the id names the variant.
    SWcodec_sound_tarsound(const char (&id)[5], const char* name, const char* description);
    bool Save(CTvx_HunkFile*, SWcodecTarget, void*) override { return true; }
};

class SWcodec_sound_tarvoicert : public SWcodec {
public:
    SWcodec_sound_tarvoicert();
    bool Save(CTvx_HunkFile*, SWcodecTarget, void*) override { return true; }
};

class SWcodec_sound_tarvoicesc : public SWcodec {
public:
    SWcodec_sound_tarvoicesc();
    bool Save(CTvx_HunkFile*, SWcodecTarget, void*) override { return true; }
};
