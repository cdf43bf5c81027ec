// The sound codecs: identities, record heads, the raw copy and the compatibility of the coded
// variants.
#include "media/SoundCodecs.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "media/Sound.h"
#include "media/SoundFile.h"
#include "mediadecode/WaveDecompress.h"
#include "mediadecode/VoxDecode.h"
#include "mediadecode/VoxDevice.h"

#include <memory>

using tvx::media::SoundOutput;
using tvx::mediadecode::kCodecTarvoiceRT24;
using tvx::mediadecode::kCodecTarvoiceSC36;

namespace {

// Reads the head of a record into its sound; none when the target is no sound or the head fails.
CTvx_Sound* read_head(CTvx_HunkFile* file, SWcodecTarget target, bool variant, std::unique_ptr<char[]>* stored) {
    CTvx_Sound* sound = target.as<CTvx_Sound>();
    if (!sound || !file) return nullptr;
    char* name = nullptr;
    const bool ok = tvx::media::read_sound_head(file, sound, variant, &name);
    // Ownership is taken before the result is looked at, so a name allocated by a head that then
    // failed is still freed.
    stored->reset(name);
    return ok ? sound : nullptr;
}

// Shared by the coded sounds. The order follows the record: head, then the three format fields,
// then the coded data that the decoder reads from the same file. Only a bad head or format answers
// false; once decoding has begun the sound is queued and the answer is true.
bool load_coded_head(CTvx_HunkFile* file, SWcodecTarget target, bool variant, uint32_t id,
                     tvx::mediadecode::ScDriverState* sc = nullptr) {
    std::unique_ptr<char[]> stored;
    CTvx_Sound* sound = read_head(file, target, variant, &stored);
    if (!sound) return false;
    SoundOutput out(sound, stored.get());
    tWaveHeader format;
    if (!tvx::media::read_coded_format(file, &format)) return false;
    out.project_from(file);
    tvx::media::decode_coded_sound(id, file, out.release(), format, sound->GetSC36(), sc);
    out.close();
    out.queue();
    return true;
}

}  // namespace

namespace tvx::media {

// The fields are read in stored order: bits per sample, channels, rate. One error check at the end
// covers all three reads, so on false the format may be partly filled and must not be used.
bool read_coded_format(CTvx_HunkFile* file, tWaveHeader* format) {
    file->Get(format->bitspersample);
    file->Get(format->channels);
    file->Get(format->samplespersec);
    return file->IsError() == 0;
}

// Looks the id up in a table of the one channel count and rate each codec accepts; both must match
// exactly. For the AC8 id, a mono sound at 8000 passes, while stereo or 11025 fails. The sound's
// figures come from its player, so a sound without one reports 0 channels and matches nothing. An
// id outside the table answers false.
bool coded_sound_compatible(uint32_t id, const CTvx_Sound* sound) {
    if (!sound) return false;
    struct Need {
        uint32_t id;
        int16_t channels;
        uint32_t rate;
    };
    static constexpr Need kNeeds[] = {
        {fourcc(mediadecode::kCodecTarsoundAC8), 1, 8000},     {fourcc(mediadecode::kCodecTarsoundAC10), 1, 11025},
        {fourcc(mediadecode::kCodecTarsoundACS20), 2, 11025},  {fourcc(mediadecode::kCodecTarsoundAC24), 1, 22050},
        {fourcc(mediadecode::kCodecTarsoundACS48), 2, 22050},  {fourcc(mediadecode::kCodecTarvoiceRT24), 1, 8000},
        {fourcc(mediadecode::kCodecTarvoiceSC36), 1, 8000},
    };
    for (const Need& n : kNeeds)
        if (n.id == id) return sound->GetNumChannels() == n.channels && sound->GetSamplesPerSec() == n.rate;
    return false;
}

void decode_coded_sound(uint32_t id, CTvx_HunkFile* file, std::FILE* output, const tWaveHeader& format,
                        uint8_t variant, mediadecode::ScDriverState* sc) {
    // Declared ahead of the two devices, which are given their addresses, so the flags outlive
    // both.
    bool in_error = false, out_error = false;
    SWvoxdevice in(file, false, &in_error);
    SWvoxdevice out(output, &out_error, &format);
    // The codecs do not look at the drivers' answers: a sound whose data could not be decoded
    // plays what its file holds, the header at least.
    if (id == fourcc(mediadecode::kCodecTarvoiceRT24)) {
        DecodeTarvoiceRT(id, &in, &out);
    } else if (id == fourcc(mediadecode::kCodecTarvoiceSC36)) {
        // Used when the caller brings no driver state; it lasts for this one call, so nothing
        // carries over to the next sound.
        mediadecode::ScDriverState first;
        DecodeTarvoiceSC(id, &in, &out, variant, sc ? *sc : first);
    } else {
        // Every id other than the two voice ones lands here, without a check that it is a known
        // one.
        DecodeTarsound(id, &in, &out);
    }
}

}  // namespace tvx::media

SWcodec_sound_uncompressed::SWcodec_sound_uncompressed() {
    describe("7499", kSound, "None", "No compression", 1, true);
}

SWcodec_sound_wavelet::SWcodec_sound_wavelet() { describe("7498", kSound, "Wavelet", "Wavelet compression", 1, false); }

// One class serves several codecs that differ only in identity. The array reference admits only a
// five-char array, four characters and the terminator, so a tag of another length does not
// compile.
SWcodec_sound_tarsound::SWcodec_sound_tarsound(const char (&id)[5], const char* name, const char* description) {
    describe(id, kSound, name, description, 1, false);
}

SWcodec_sound_tarvoicert::SWcodec_sound_tarvoicert() {
    describe(kCodecTarvoiceRT24, kSound, "Tarvoice RT24", "Tarvex Tarvoice RT24", 1, false);
}

SWcodec_sound_tarvoicesc::SWcodec_sound_tarvoicesc() {
    describe(kCodecTarvoiceSC36, kSound, "Tarvoice SC36", "Tarvex Tarvoice SC36", 1, false);
}

bool SWcodec_sound_uncompressed::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    std::unique_ptr<char[]> stored;
    CTvx_Sound* sound = read_head(file, target, false, &stored);
    if (!sound) return false;
    SoundOutput out(sound, stored.get());
    uint32_t length = 0;
    file->Get(length);
    // Checked before the length is used, so a failed read neither changes the sound's size nor
    // starts a copy.
    if (file->IsError() != 0) return false;
    // The stored length is the size, whatever the record really holds.
    sound->SetFilesize(length);
    out.project_from(file);
    // The result is kept so that the output is closed on both paths; a failed copy then returns
    // before the sound is queued.
    const bool copied = tvx::media::copy_raw_sound(file, out.file(), length);
    out.close();
    if (!copied) return false;
    out.queue();
    return true;
}

bool SWcodec_sound_wavelet::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    std::unique_ptr<char[]> stored;
    CTvx_Sound* sound = read_head(file, target, false, &stored);
    if (!sound) return false;
    SoundOutput out(sound, stored.get());
    // Without a file the data is left unread: the registry's view of the record steps over it.
    if (out.file() && !WaveDecompress(file, out.file(), out.room())) out.refuse(0);
    // Reached whether or not the data was decoded: unlike the raw copy, a failed decompression
    // still queues the sound and answers true.
    out.close();
    out.queue();
    return true;
}

// The id given at construction selects both the decoder and the tag this object answers for, so
// one body serves each variant.
bool SWcodec_sound_tarsound::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    return load_coded_head(file, target, false, getid());
}

bool SWcodec_sound_tarvoicert::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    return load_coded_head(file, target, false, getid());
}

// Asks the head reader for the variant field as well, and lends the codec's own driver state,
// which therefore persists from one sound to the next loaded through this object.
bool SWcodec_sound_tarvoicesc::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    return load_coded_head(file, target, true, getid(), &sc_state_);
}
