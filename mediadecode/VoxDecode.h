// The speech and audio decoder drivers: they move a sound record's coded frames from a reading
// endpoint through the codec call interface into a writing endpoint (the temporary wave file).
// Tarsound streams are 558-byte slots of one frame each; RT24 frames are fed through a small bit
// ring; SC frames through a 20-byte window that steps back over the bytes a round left unused.
#pragma once

#include "audiodecode/Vci.h"

#include <cstdint>

class SWvoxdevice;

namespace tvx::mediadecode {
// The ids of the coded sound records, which the decoders, the sound codecs and the world's codec
// table all name by these.
inline constexpr char kCodecTarsoundACS48[] = "7496";
inline constexpr char kCodecTarsoundAC24[] = "7495";
inline constexpr char kCodecTarsoundACS20[] = "7494";
inline constexpr char kCodecTarsoundAC10[] = "7493";
inline constexpr char kCodecTarsoundAC8[] = "7492";
inline constexpr char kCodecTarvoiceRT24[] = "7491";
inline constexpr char kCodecTarvoiceSC36[] = "7490";

// The only state that outlives an SC sound: which SC decoder the last SC sound chose (SC6 before
// the first) and the warp factor the last SC decoder reported (1.0 at first). Whoever decodes a
// series of sounds (a world's SC codec) keeps one and hands it to each decode; its sounds load
// one at a time on the loading thread.
struct ScDriverState {
    bool sc6 = true;
    float warp = 1.0f;
};

}  // namespace tvx::mediadecode

// Tarsound: ids "7492" to "7496". False for any other id or a decoder that cannot be created.
bool DecodeTarsound(uint32_t id, SWvoxdevice* in, SWvoxdevice* out);
// RT24: id "7491" only.
bool DecodeTarvoiceRT(uint32_t id, SWvoxdevice* in, SWvoxdevice* out);
// SC3 (variant 0) or SC6 (1 or 2); any other variant keeps the choice `state` holds from the
// previous SC sound. The caller keeps `state` from one SC sound to the next.
bool DecodeTarvoiceSC(uint32_t id, SWvoxdevice* in, SWvoxdevice* out, uint8_t variant,
                      tvx::mediadecode::ScDriverState& state);
// The viewer never encodes: these do nothing and answer true.
bool EncodeTarsound(uint32_t id, SWvoxdevice* in, SWvoxdevice* out);
bool EncodeTarvoiceRT(uint32_t id, SWvoxdevice* in, SWvoxdevice* out);
bool EncodeTarvoiceSC(uint32_t id, SWvoxdevice* in, SWvoxdevice* out, uint8_t variant);

namespace tvx::mediadecode {

// The entries of one Tarsound variant that the driver calls.
struct TarsoundEntries {
    uint16_t (*frame_length)();
    uint16_t (*info)(vciInfo*);
    uint16_t (*init)(vciHandle**);
    uint16_t (*decode)(vciHandle*, vciIOBlock*);
    uint16_t (*release)(vciHandle**);
};
// The row of the Tarsound table for a codec id; none for an id that is not a Tarsound one.
const TarsoundEntries* tarsound_entries(uint32_t id);

struct Rt24Entries {
    uint16_t (*info)(vciInfo*);
    uint16_t (*init)(vciHandle**);
    uint16_t (*decode)(vciHandle*, vciIOBlock*);
    uint16_t (*release)(vciHandle**);
    uint16_t (*set_warp)(vciHandle*, float);
    uint16_t (*needs_input)(vciHandle*, uint8_t*);
};
const Rt24Entries& rt24_entries();

struct ScEntries {
    uint16_t (*init)(vciHandle**);
    uint16_t (*decode)(vciHandle*, vciIOBlock*);
    uint16_t (*release)(vciHandle**);
    uint16_t (*set_warp)(vciHandle*, float);
    uint16_t (*get_warp)(vciHandle*, float*);
    uint16_t (*needs_input)(vciHandle*, uint8_t*);
    uint16_t (*seek_forward)(vciHandle*, vciIOBlock*, int16_t, int16_t*, uint8_t*);
};
// The SC3 (sc6 false) or SC6 entries.
const ScEntries& sc_entries(bool sc6);

// The driver loops over given entries; the public drivers call them with the codecs' own.
bool decode_tarsound(const TarsoundEntries& entries, SWvoxdevice* in, SWvoxdevice* out);
bool decode_rt24(const Rt24Entries& entries, SWvoxdevice* in, SWvoxdevice* out);
// The SC loop sets `state`'s warp factor on the decoder and keeps the decoder's answer there.
bool decode_sc(const ScEntries& entries, ScDriverState& state, SWvoxdevice* in, SWvoxdevice* out);

// Rounds that reached their cap of decode calls (a decoder that never asked for input), counted
// over the process so that tests can see a stream end there.
uint32_t driver_rounds_capped();

}  // namespace tvx::mediadecode
