// Fuzz target of the whole still-image decode: the stream decoded into a buffer of exactly the
// size the size query answers. The answer is 0 or -1, and nothing is written outside the buffer.
#include "fuzz/support/FuzzTarget.h"

#include "mediadecode/LsDecode.h"

#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<char> stream(data, data + size);
    const int32_t length = int32_t(size);
    const int32_t need = CLsDecode::GetImageDataSize(stream.data(), length);
    // The size query refuses pictures past the still-image cap (lowered in the fuzz build), so
    // the buffer of every size it answers is made, near the cap too.
    if (need <= 0) return 0;
    std::unique_ptr<char[]> out(new char[size_t(need)]);
    const int32_t r = CLsDecode::DecodeMemory(stream.data(), length, out.get(), need);
    if (r != 0 && r != -1) std::abort();
    return 0;
}
