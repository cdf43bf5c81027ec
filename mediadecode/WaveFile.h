// The temporary wave files sounds play from: the PCM description the sound codecs hand around, the
// 46-byte RIFF header those files start with, the finishing step that pads them and writes their
// sizes back, and the four header fields the Unix player reads.
#pragma once

#include <cstdint>
#include <cstdio>

// What a sound codec hands to a decoder endpoint. The sample-frame count is carried along but the
// writers do not use it.
struct tWaveHeader {
    uint16_t channels = 0;
    uint32_t samplespersec = 0;
    int16_t bitspersample = 0;
    uint32_t sampleframes = 0;
};

void CopyWaveHeader(tWaveHeader* to, const tWaveHeader* from);

// The standard PCM format record of a RIFF wave file.
struct PCMWAVEFORMAT {
    uint16_t wFormatTag = 1;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
};

namespace tvx::mediadecode {
// PCM with the derived rates: average bytes per second channels × rate × bits / 8, block
// alignment channels × bits / 8 (both cut to their field widths).
PCMWAVEFORMAT pcm_format(uint16_t channels, uint32_t samplespersec, uint16_t bitspersample);
}  // namespace tvx::mediadecode

// The 46-byte header of a temporary wave file, kept as the bytes it is written as. Its format
// chunk is 18 bytes long (an empty extra-bytes field), which is why the samples start at byte 46
// and not at the 44 of the common layout.
class RIFFFileHeader {
public:
    static constexpr uint32_t kSize = 46;
    static constexpr uint32_t kRiffSizeOffset = 4;
    static constexpr uint32_t kDataLengthOffset = 42;

    // RIFF size 38 and data length 0 until the file is finished.
    explicit RIFFFileHeader(const PCMWAVEFORMAT& format);

    const uint8_t* bytes() const { return bytes_; }
    void setsizes(uint32_t riffsize, uint32_t datalength);

private:
    uint8_t bytes_[kSize];
};

namespace tvx::mediadecode {

// Finishes a wave file whose header was written first and whose samples follow it: pads the file
// to a multiple of 4 bytes with the header's first bytes, then writes the header again with the
// RIFF size (padded length − 8) and the data length (unpadded length − 46). A failed length query,
// padding write or seek leaves the header as it was first written and answers false. The file
// stays open and positioned at its end.
bool finish_wave_file(std::FILE* file, RIFFFileHeader& header);

// Writes `count` host-order 16-bit samples (at any alignment) as little-endian words, through a
// fixed buffer of kWavePieceSamples; false when the file takes fewer bytes.
bool write_le16_samples(std::FILE* file, const void* samples, uint32_t count);

// The four fields of a temporary wave header that the player reads.
struct WaveFields {
    int16_t channels = 0;
    uint32_t samplespersec = 0;
    int16_t bitspersample = 0;
    // Capped at kMaxWaveDataSize.
    uint32_t datasize = 0;
};

// The fields of a 46-byte header: channels at 22, rate at 24, bits at 34, data size at 42.
WaveFields read_wave_fields(const uint8_t (&header)[RIFFFileHeader::kSize]);
// The fields of the file's header; all 0 when it cannot be opened or holds fewer than 46 bytes.
WaveFields read_wave_fields(const char* path);
// Sample frames in the data: data size over the bytes per frame (channels × bits / 8, integer
// division); 0 when the frame comes to 0 bytes.
uint32_t wave_duration(const WaveFields& fields);

}  // namespace tvx::mediadecode
