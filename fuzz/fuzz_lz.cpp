// Fuzz target of the LZ payload decoder: arbitrary bytes read through a view of compression 1.
#include "fuzz/FuzzTarget.h"
#include "fuzz/ViewTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tvxfuzz::read_view(data, size, char(1));
    return 0;
}
