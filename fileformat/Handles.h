// The process-wide handle counter of events, properties, sprite banks and expressions.
#pragma once

#include <cstdint>

// The next handle: one counter for every world of the process, starting at 1 and incremented
// before use, so the first handle is 2. Safe from any thread; never answers 0 ("no handle").
uint32_t createhandle();

// Raises the counter to `value` when it is below, so the next handle is above it. It never
// lowers the counter: handles that are alive in any world would otherwise be handed out again.
void sethandlecounter(uint32_t value);
