// The block stream decoder of the sample block codec: takes a coded sound's bytes in pieces of any
// size, decodes every block the pieces complete and hands out their 16-bit samples.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class SampleBlockDecoder;

// A codec feeds the record's bytes in pieces and writes out the samples of every call:
//
//     stream.startdecompress();
//     while ((n = read(piece, 8192)) > 0) {
//         int r = stream.decompressdata(piece, n);
//         write(stream.getsamples(), stream.getsamplecount());
//         while (r == 0 && stream.getsamplecount() != 0) {    // blocks held back by the call cap
//             r = stream.decompressdata(nullptr, 0);
//             write(stream.getsamples(), stream.getsamplecount());
//         }
//     }
//     stream.enddecompress();
//
// One call hands out at most kMaxCallSamples: complete blocks beyond it stay carried and come out
// of the next call, which may bring no new bytes. Every decoded block but the last holds samples,
// so a call that gives none has nothing left to decode. The samples are the same whatever the
// piece sizes.
class mstream {
public:
    mstream();
    ~mstream();
    mstream(const mstream&) = delete;
    mstream& operator=(const mstream&) = delete;

    // Clears the carried bytes, the totals, the finished and limited flags, with a fresh DCT
    // state. Answers 0. The sample limit stays.
    int startdecompress();
    // Samples the whole stream may hand out (from the room its output has): complete blocks whose
    // claimed counts would pass them end the stream before anything is sized or decoded for them.
    void setsamplelimit(uint64_t samples) { sample_limit_ = samples; }
    // Whether the stream ended at its sample limit.
    bool limited() const { return limited_; }
    // Adds a piece of `length` bytes and decodes the complete blocks. Answers 0, 17 when the
    // stream has ended (its block of 0 samples, or a block that cannot be walked over), or -1
    // when memory runs out. The samples of the call are then at getsamples().
    int decompressdata(const char* piece, unsigned length);
    // Frees every buffer and the DCT state and marks the stream finished. Answers 17.
    int enddecompress();

    const short* getsamples() const { return samples_.data(); }
    uint32_t getsamplecount() const { return count_; }
    bool finished() const { return finished_; }
    uint64_t bytesin() const { return bytes_in_; }
    uint64_t samplesout() const { return samples_out_; }

private:
    // Whether the complete blocks held claim more samples, with those handed out, than the limit.
    bool claims_past_limit(const uint8_t* bytes, size_t size) const;

    std::vector<uint8_t> carried_;
    std::vector<short> samples_;
    uint32_t count_ = 0;
    std::unique_ptr<SampleBlockDecoder> blocks_;
    bool finished_ = false;
    bool limited_ = false;
    uint64_t sample_limit_ = UINT64_MAX;
    uint64_t bytes_in_ = 0;
    uint64_t samples_out_ = 0;
};
