// Limits of the media codecs: the fixed table sizes and the caps that bound every buffer a coded
// stream can make the decoders allocate.
#pragma once

#include <cstdint>

namespace tvx::mediadecode {

// Characters the arithmetic decoder's tables hold: the tables are allocated once at this size, so
// a stream may not name more.
constexpr int32_t kMaxCodeCharacters = 16383;
// Largest total of a fixed count table: above it the coded interval can collapse to nothing.
constexpr int32_t kMaxFixedTotal = 16383;

// Wavelet levels of a still image: the level-size table of the header holds ten entries.
constexpr int32_t kMaxWaveletLevels = 9;
// Pixels of one still image: the wavelet texture's own texel cap, which also keeps the 32-bit
// buffer sizes of a decode from overflowing.
// The fuzz build (TVX_FUZZ_LIMITS) lowers it with the texture caps, so that its still-image
// targets reach it with small inputs.
#ifdef TVX_FUZZ_LIMITS
constexpr uint64_t kMaxStillImagePixels = uint64_t(1) << 16;
#else
constexpr uint64_t kMaxStillImagePixels = uint64_t(1) << 26;
#endif
// Colours of a byte-plane palette: the bitmap leaves room for a 1,024-byte colour table.
constexpr int32_t kMaxBytePlanePalette = 256;

// Samples of one coded sample block: 32 times the 32,768 an encoder block holds, so that any
// stored block decodes while a forged data length cannot size a huge buffer.
constexpr uint32_t kMaxBlockSamples = uint32_t(1) << 20;
// Bytes of one coded sample block: a block waits whole in the carried bytes before it decodes, so
// its length bounds that buffer; sixteen bytes per sample is far more than any method spends.
constexpr uint32_t kMaxBlockBytes = 16 * kMaxBlockSamples;
// Samples one block stream call hands out: complete blocks beyond it wait for the next call, so a
// large piece of small blocks cannot size the sample buffer.
constexpr uint32_t kMaxCallSamples = kMaxBlockSamples;
// Samples of one whole block stream: over three hours of stereo sound at 22,050 Hz; the wave file
// it fills stays far below the 4 GB its 32-bit header sizes can state.
constexpr uint64_t kMaxStreamSamples = uint64_t(1) << 29;
// Delta wrappers nested in one another: an encoder writes one; each level costs a pass over the
// block, so deep nests of 12-byte headers could otherwise cost time out of all proportion.
constexpr int32_t kMaxDeltaNesting = 4;
// Largest DCT size: the encoder's own block size.
constexpr uint32_t kMaxDctSize = 32768;

}  // namespace tvx::mediadecode

namespace tvx::mediadecode {

// Data bytes a wave file's header may claim for the player: a larger field is read as this, which
// keeps every sample-frame count and running total well inside 32 bits.
constexpr uint32_t kMaxWaveDataSize = uint32_t(1) << 30;
// Bytes of the sound child's block buffer: the device names its block size in the child, where
// nothing may be allocated, so the buffer is made before the fork at this size and a larger block
// is read in pieces of it.
constexpr uint32_t kMaxSoundBlockBytes = 64 * 1024;
// Characters of a temporary sound file's path: the stored format's own bound.
constexpr uint32_t kMaxSoundPath = 255;
// Names tried for one temporary sound file ("n-name"): a hundred sounds of one name is far past
// any real world, and each try is a file system call, so a file repeating one name cannot make
// loading cost the square of its sound count.
constexpr int32_t kMaxSoundNameTries = 100;
// Bytes of one copy piece of a raw sound record: the stored format copies in pieces of this size.
constexpr uint32_t kRawSoundPiece = 8192;
// Bytes of one piece of a block-coded sound record handed to the block stream decoder: the
// stored format reads in pieces of this size.
constexpr uint32_t kCodedSoundPiece = 8192;
// Bytes of a record's data a sound or resource must have read before its output so far is
// projected over the whole record: enough for the ratio of a coded stream's frames to settle, and
// a small part of any record that could pass the disk pool.
constexpr int64_t kOutputProjectionBytes = 256;

}  // namespace tvx::mediadecode

namespace tvx::mediadecode {

// Bytes a reading endpoint's history holds at most: the SC driver asks for 40, twice its window,
// and the history is a fixed ring of this size, so reading allocates nothing per byte.
constexpr int32_t kVoxHistoryBytes = 40;
// Bytes a file endpoint takes from its file in one refill.
constexpr int32_t kVoxRefillBytes = 4096;
// Samples of one 16-bit write to a wave file: the conversion to little-endian bytes goes through
// a fixed buffer of this many samples on the stack, so no per-call memory is needed.
constexpr uint32_t kWavePieceSamples = 2048;
// Bytes of one Tarsound slot: every coded frame starts a slot of this size.
constexpr uint32_t kTarsoundSlotBytes = 558;
// The SC window: a 20-byte ring of which the driver fills 19 bytes per round.
constexpr uint16_t kScWindowLength = 20;
constexpr uint16_t kScWindowFill = kScWindowLength - 1;
// Decode calls one frame can take at the largest warp factor a decoder accepts (five times the
// coded duration, delivered in blocks of one frame's length), with one to spare for a frame that
// starts part-way into a block.
constexpr int32_t kVoxCallsPerFrame = 6;
// Frames one SC round can meet: the two whole 8-byte frames of a window and the frame continued
// from the round before.
constexpr int32_t kScRoundFrames = kScWindowFill / 8 + 1;
// Decode calls one driver round may make: a decoder that never asks for input ends its stream
// here instead of spinning for ever.
constexpr int32_t kMaxScRoundCalls = kScRoundFrames * kVoxCallsPerFrame + 1;
// The RT24 ring holds one frame at a time.
constexpr int32_t kMaxRtRoundCalls = 1 * kVoxCallsPerFrame + 1;
// Bytes of the RT ring: frames of up to this many bits (RT24 has 54) fit a fixed buffer.
constexpr int32_t kMaxRtFrameBits = 256;
constexpr int32_t kMaxRtRingBytes = kMaxRtFrameBits / 8 + 2;

}  // namespace tvx::mediadecode

namespace tvx::mediadecode {

// PCM values one decode call may deliver (samples per frame times channels, from the codec's
// info record): the largest Tarsound frame is 1,024 stereo samples.
constexpr uint32_t kMaxVoxFrameValues = 2048;

}  // namespace tvx::mediadecode

namespace tvx::mediadecode {

// Tracks of one speech script: the track types run to 27, and a face with more than a thousand
// tracks is no face; each track is also checked against the bytes left.
constexpr int32_t kMaxSpeechTracks = 1024;
// Samples of one speech track: over nine hours at 30 samples per second. The samples are read
// in pieces as they arrive, so memory follows the bytes really present.
constexpr int32_t kMaxSpeechSamples = int32_t(1) << 20;
// Samples read per piece from a speech track.
constexpr int32_t kSpeechSamplePiece = 4096;

}  // namespace tvx::mediadecode
