// The "7498" data step: block stream decoding from the record into the sound's wave file.
#include "mediadecode/WaveDecompress.h"

#include "fileformat/records/HunkFile.h"
#include "mediadecode/Limits.h"
#include "mediadecode/MStream.h"
#include "mediadecode/WaveFile.h"

#include <cstdint>

bool WaveDecompress(CTvx_HunkFile* file, std::FILE* out, uint64_t room) {
    if (!file || !out) return true;
    uint16_t channels = 0;
    int16_t unused = 0;
    uint32_t rate = 0;
    file->Get(channels);
    file->Get(unused);
    file->Get(rate);
    RIFFFileHeader header(tvx::mediadecode::pcm_format(channels, rate, 16));
    // The header, the samples and up to 3 bytes of padding.
    if (room < RIFFFileHeader::kSize + 3) return false;
    if (std::fwrite(header.bytes(), 1, RIFFFileHeader::kSize, out) != RIFFFileHeader::kSize) return true;

    mstream stream;
    stream.setsamplelimit((room - RIFFFileHeader::kSize - 3) / 2);
    stream.startdecompress();
    char piece[tvx::mediadecode::kCodedSoundPiece];
    bool written = true;
    int32_t got = 0;
    while (written && !stream.limited() && (got = file->Get(piece, int32_t(sizeof piece))) > 0) {
        // The decoder's answers are not looked at: an ended stream hands out nothing more, and a
        // call that ran out of memory hands out nothing, while the record is read to its end.
        int answer = stream.decompressdata(piece, unsigned(got));
        written = tvx::mediadecode::write_le16_samples(out, stream.getsamples(), stream.getsamplecount());
        // Blocks held back by the per-call cap come out of calls that bring no new bytes, until
        // one hands out nothing: then every complete block is out.
        while (written && answer == 0 && stream.getsamplecount() != 0) {
            answer = stream.decompressdata(nullptr, 0);
            written = tvx::mediadecode::write_le16_samples(out, stream.getsamples(), stream.getsamplecount());
        }
    }
    const bool limited = stream.limited();
    if (written && !limited) tvx::mediadecode::finish_wave_file(out, header);
    stream.enddecompress();
    return !limited;
}
