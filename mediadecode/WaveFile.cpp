// The temporary wave file format: header bytes, finishing and the player's view of the header.
#include "mediadecode/WaveFile.h"

#include "fileformat/io/Bytes.h"
#include "mediadecode/Limits.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

void CopyWaveHeader(tWaveHeader* to, const tWaveHeader* from) {
    if (to && from) *to = *from;
}

namespace tvx::mediadecode {

PCMWAVEFORMAT pcm_format(uint16_t channels, uint32_t samplespersec, uint16_t bitspersample) {
    PCMWAVEFORMAT f;
    f.wFormatTag = 1;
    f.nChannels = channels;
    f.nSamplesPerSec = samplespersec;
    // The product is taken in 64 bits so that it cannot wrap before the division. 16-bit stereo at
    // 22,050 samples per second gives 88,200 bytes per second and a block of 4.
    f.nAvgBytesPerSec = uint32_t(uint64_t(channels) * samplespersec * bitspersample / 8);
    f.nBlockAlign = uint16_t(uint32_t(channels) * bitspersample / 8);
    f.wBitsPerSample = bitspersample;
    return f;
}

}  // namespace tvx::mediadecode

RIFFFileHeader::RIFFFileHeader(const PCMWAVEFORMAT& format) {
    uint8_t* b = bytes_;
    std::memcpy(b + 0, "RIFF", 4);
    tvx::store_le32(b + 4, kSize - 8);
    std::memcpy(b + 8, "WAVE", 4);
    std::memcpy(b + 12, "fmt ", 4);
    tvx::store_le32(b + 16, 18);
    tvx::store_le16(b + 20, format.wFormatTag);
    tvx::store_le16(b + 22, format.nChannels);
    tvx::store_le32(b + 24, format.nSamplesPerSec);
    tvx::store_le32(b + 28, format.nAvgBytesPerSec);
    tvx::store_le16(b + 32, format.nBlockAlign);
    tvx::store_le16(b + 34, format.wBitsPerSample);
    tvx::store_le16(b + 36, 0);
    std::memcpy(b + 38, "data", 4);
    tvx::store_le32(b + 42, 0);
}

// This changes the bytes in memory; the file sees the new sizes only when the header is written
// again, as finish_wave_file does.
void RIFFFileHeader::setsizes(uint32_t riffsize, uint32_t datalength) {
    tvx::store_le32(bytes_ + kRiffSizeOffset, riffsize);
    tvx::store_le32(bytes_ + kDataLengthOffset, datalength);
}

namespace tvx::mediadecode {

bool write_le16_samples(std::FILE* file, const void* samples, uint32_t count) {
    const auto* in = static_cast<const uint8_t*>(samples);
    uint8_t piece[2 * kWavePieceSamples];
    for (uint32_t at = 0; at < count;) {
        const uint32_t n = count - at < kWavePieceSamples ? count - at : kWavePieceSamples;
        for (uint32_t i = 0; i < n; ++i) {
            int16_t v;
            // memcpy rather than a pointer cast, because the samples may stand at an odd address.
            std::memcpy(&v, in + 2 * (at + i), 2);
            tvx::store_le16(piece + 2 * i, uint16_t(v));
        }
        if (std::fwrite(piece, 2, n, file) != n) return false;
        at += n;
    }
    return true;
}

bool finish_wave_file(std::FILE* file, RIFFFileHeader& header) {
    if (!file || std::fseek(file, 0, SEEK_END) != 0) return false;
    const long length = std::ftell(file);
    // A failed ftell answers -1 and ends here too.
    if (length < long(RIFFFileHeader::kSize)) return false;
    // The padding repeats the header's first bytes, as the stored files have it.
    const size_t pad = size_t((4 - length % 4) % 4);
    if (std::fwrite(header.bytes(), 1, pad, file) != pad) return false;
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    // The sizes are set once the padding is known. With 200 data bytes the file is 246 long, 246 %
    // 4 = 2 asks for 2 bytes of padding, the RIFF size becomes 248 - 8 = 240 and the data length
    // stays 200.
    header.setsizes(uint32_t(length + long(pad) - 8), uint32_t(length - long(RIFFFileHeader::kSize)));
    const bool written = std::fwrite(header.bytes(), 1, RIFFFileHeader::kSize, file) == RIFFFileHeader::kSize;
    std::fseek(file, 0, SEEK_END);
    return written;
}

// Reads the fields by offset without checking the RIFF, WAVE or fmt marks, so the caller must know
// that the bytes are a header of this layout.
WaveFields read_wave_fields(const uint8_t (&header)[RIFFFileHeader::kSize]) {
    WaveFields f;
    f.channels = int16_t(load_le16(header + 22));
    f.samplespersec = load_le32(header + 24);
    f.bitspersample = int16_t(load_le16(header + 34));
    const uint32_t size = load_le32(header + 42);
    f.datasize = size > kMaxWaveDataSize ? kMaxWaveDataSize : size;
    return f;
}

WaveFields read_wave_fields(const char* path) {
    if (!path) return {};
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    uint8_t header[RIFFFileHeader::kSize];
    size_t got = 0;
    while (got < sizeof header) {
        // read may hand over fewer bytes than asked, so it is repeated; an error or the end of the
        // file leaves `got` short and the answer all 0.
        const ssize_t n = ::read(fd, header + got, sizeof header - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    if (got < sizeof header) return {};
    return read_wave_fields(header);
}

uint32_t wave_duration(const WaveFields& fields) {
    // The fields are signed as stored; a negative count is no frame at all.
    if (fields.channels <= 0 || fields.bitspersample <= 0) return 0;
    // Multiplying before dividing matters for small samples: 2 channels of 4 bits make 1 byte. One
    // channel of 4 bits comes to 0, which the next line catches before it divides. 4,000 bytes of
    // 16-bit stereo give 1,000 frames.
    const uint32_t frame = uint32_t(fields.channels) * uint32_t(fields.bitspersample) / 8;
    return frame == 0 ? 0 : fields.datasize / frame;
}

}  // namespace tvx::mediadecode
