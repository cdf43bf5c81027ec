// The sound codecs: plain samples, block-coded samples, the five Tarsound variants (one class that
// tells its variant by its own id) and the two Tarvoice variants. Each reads the head of its
// record into the sound; the plain codec copies its data into the sound's temporary file and the
// block-coded one decodes its data into a wave file there. The Tarsound and Tarvoice kinds decode
// their frames through their drivers into a temporary wave file.
#pragma once

#include "mediadecode/Codec.h"
#include "mediadecode/VoxDecode.h"
#include "mediadecode/WaveFile.h"

#include <cstdio>

class CTvx_Sound;

class SWcodec_sound_uncompressed : public SWcodec {
public:
    SWcodec_sound_uncompressed();
    // Head, then a 32-bit length (the sound's file size) and that many bytes, copied as they are.
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;
};

class SWcodec_sound_wavelet : public SWcodec {
public:
    SWcodec_sound_wavelet();
    // Head, then the format and the coded blocks, decoded into the sound's temporary wave file
    // (WaveDecompress); the sound is queued. False only when the head could not be read.
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;
};

class SWcodec_sound_tarsound : public SWcodec {
public:
    // One instance per variant: the id names the variant.
    SWcodec_sound_tarsound(const char (&id)[5], const char* name, const char* description);
    // The head, the PCM format, then the frames decoded into the sound's wave file.
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;
    // Whether the sound's player reports the channels and rate the variant decodes to.
};

class SWcodec_sound_tarvoicert : public SWcodec {
public:
    SWcodec_sound_tarvoicert();
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;
};

class SWcodec_sound_tarvoicesc : public SWcodec {
public:
    SWcodec_sound_tarvoicesc();
    // The head carries the SC variant byte before the stored file name's use.
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;

private:
    // The SC decoder and warp factor the world's SC sounds hand on to each other.
    tvx::mediadecode::ScDriverState sc_state_;
};

namespace tvx::media {
// The PCM format that follows the head of a Tarsound or Tarvoice record: bits per sample (signed
// 16-bit), channels (unsigned 16-bit), samples per second (unsigned 32-bit). False when a field
// could not be read.
bool read_coded_format(CTvx_HunkFile* file, tWaveHeader* format);
// Whether a sound's player reports what the codec of that id decodes to; false for no sound and
// for any id that is not a Tarsound or Tarvoice one.
bool coded_sound_compatible(uint32_t id, const CTvx_Sound* sound);
// The data of a Tarsound or Tarvoice record: the rest of the record, decoded by the driver of the
// codec's id into the output file (none: the samples are dropped), which is finished and closed.
// An SC sound reads and updates `sc`, the state its codec keeps from sound to sound (none: the
// state before a first SC sound).
void decode_coded_sound(uint32_t id, CTvx_HunkFile* file, std::FILE* output, const tWaveHeader& format,
                        uint8_t variant, mediadecode::ScDriverState* sc);
}  // namespace tvx::media
