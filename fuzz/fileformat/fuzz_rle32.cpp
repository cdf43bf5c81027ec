// Fuzz target of the RLE32 payload decoder: arbitrary bytes read through a view of compression 2.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ViewTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tvxfuzz::read_view(data, size, char(2));
    return 0;
}
