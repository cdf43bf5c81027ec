// The block stream decoder of the sample block codec: takes a coded sound's bytes in pieces of any
// size, decodes every block the pieces complete and hands out their 16-bit samples.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class SampleBlockDecoder;

// A codec feeds the record's bytes in pieces and writes out the samples of each call:
//
//     stream.startdecompress();
//     while ((n = read(piece, 8192)) > 0) {
//         stream.decompressdata(piece, n);   // then write getsamplecount() samples
//         while (stream.getsamplecount() != 0 && stream.decompressdata(nullptr, 0) == 0) ...;  // drain
//     }
//     stream.enddecompress();
//
// One call hands out at most kMaxCallSamples: complete blocks beyond it stay carried and come out
// of the next call, so a caller drains with empty pieces until a call gives no samples. The
// samples are the same whatever the piece sizes.
class mstream {
public:
    mstream();
    ~mstream();
    mstream(const mstream&) = delete;
    mstream& operator=(const mstream&) = delete;

    // Clears the carried bytes, the totals and the finished flag, with a fresh DCT state. Answers 0.
    int startdecompress();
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
    std::vector<uint8_t> carried_;
    std::vector<short> samples_;
    uint32_t count_ = 0;
    std::unique_ptr<SampleBlockDecoder> blocks_;
    bool finished_ = false;
    uint64_t bytes_in_ = 0;
    uint64_t samples_out_ = 0;
};
