// Fuzz target: inflating a deflate block, then draining the stream it answers.
#include "fuzz/support/FuzzTarget.h"

#include "fileformat/io/Unzip.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256u * 1024u) return 0;  // the inflater is linear; bigger inputs only slow the search
    std::unique_ptr<SWstream> s(Unzip(data, uint32_t(size)));
    unsigned char buf[4096];
    uint32_t got = 0;
    do s->getdata(buf, sizeof buf, &got);
    while (got > 0);
    return 0;
}
