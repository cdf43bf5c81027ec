// The sound codecs' identities.
#include "media/SoundCodecs.h"

SWcodec_sound_uncompressed::SWcodec_sound_uncompressed() {
    describe("7499", kSound, "None", "No compression", 1, true);
}

SWcodec_sound_wavelet::SWcodec_sound_wavelet() { describe("7498", kSound, "Wavelet", "Wavelet compression", 1, false); }

SWcodec_sound_tarsound::SWcodec_sound_tarsound(const char (&id)[5], const char* name, const char* description) {
    describe(id, kSound, name, description, 1, false);
}

SWcodec_sound_tarvoicert::SWcodec_sound_tarvoicert() {
    describe("7491", kSound, "Tarvoice RT24", "Tarvex Tarvoice RT24", 1, false);
}

SWcodec_sound_tarvoicesc::SWcodec_sound_tarvoicesc() {
    describe("7490", kSound, "Tarvoice SC36", "Tarvex Tarvoice SC36", 1, false);
}
