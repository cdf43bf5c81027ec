// A record of the processor's features. Only the scalar mesh processor exists, so the probe finds
// nothing and nothing depends on the record; the engine root still builds one when it makes a
// processor.
#pragma once

#include <cstdint>

class CTvx_CPUInfo {
public:
    // Leaves every field as constructed.
    void CheckCPU() {}

    bool MMX = false;
    bool SSE = false;
    bool SSE2 = false;
    int32_t L1CacheSize = -1;
    int32_t L2CacheSize = -1;
    int32_t type = 0;
    int32_t family = 0;
    int32_t model = 0;
    int32_t stepping = 0;
};
