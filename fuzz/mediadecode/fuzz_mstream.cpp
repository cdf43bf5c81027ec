// Fuzz target of the sample block stream decoder: four bytes give the sizes of the pieces the
// rest is cut into, in turn. Every answer is 0, 17 or -1; no call hands out more than the call
// cap, no stream more than the stream cap; once ended, a stream answers 17 with no samples.
#include "fuzz/support/FuzzTarget.h"

#include "mediadecode/Limits.h"
#include "mediadecode/MStream.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void finding(const char* what, long value) {
    std::fprintf(stderr, "fuzz_mstream: %s (%ld)\n", what, value);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    size_t sizes[4];
    for (int i = 0; i < 4; ++i) sizes[i] = 1 + size_t(data[i]) * 33;
    static mstream stream;
    stream.startdecompress();
    int answer = 0;
    int64_t sum = 0;
    auto check = [&](int r) {
        if (r != 0 && r != 17 && r != -1) finding("answer", r);
        if (stream.getsamplecount() > tvx::mediadecode::kMaxCallSamples) finding("call samples", stream.getsamplecount());
        if (stream.samplesout() > tvx::mediadecode::kMaxStreamSamples) finding("stream samples", long(stream.samplesout()));
        const short* s = stream.getsamples();
        for (uint32_t i = 0; i < stream.getsamplecount(); ++i) sum += s[i];
    };
    size_t at = 4;
    for (int piece = 0; at < size && answer == 0; ++piece) {
        const size_t n = std::min(sizes[piece % 4], size - at);
        // Each piece in a buffer of its own size, so that a read past it is caught.
        std::vector<char> bytes(data + at, data + at + n);
        at += n;
        answer = stream.decompressdata(bytes.data(), unsigned(n));
        check(answer);
        while (answer == 0 && stream.getsamplecount() != 0) {
            answer = stream.decompressdata(nullptr, 0);
            check(answer);
        }
    }
    if (answer == 17) {
        if (stream.decompressdata(nullptr, 0) != 17 || stream.getsamplecount() != 0) finding("after the end", 0);
    }
    stream.enddecompress();
    return sum == 0x7FFFFFFFFFFFFFFF;
}
