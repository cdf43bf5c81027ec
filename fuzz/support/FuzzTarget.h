// The libFuzzer entry point that every fuzz target defines.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// What the last input came to (a load's status and the reason it names), which the replay main
// prints beside the input's name; a target with nothing to tell leaves it undefined.
extern "C" __attribute__((weak)) const char* TvxFuzzOutcome();
