// Test-only natives of tvxtest/NativeProbe, made from their own table (probe_natives.def) by the
// same machinery as the viewer's: stubs that echo their argument, one that keeps the whole argument
// block, one that throws, and a row whose stub is missing.
#pragma once

#include "platform/JavaNatives.h"

#include <cstdint>
#include <vector>

namespace tvxtest {

// The words of the latest argument block of NativeProbe.keep.
std::vector<uint32_t> probe_kept_block();
// Natives of NativeProbe.hold inside their frame now; the steady-clock time in nanoseconds at
// which the latest one left its frame; the clock now.
int probe_holding();
// Lets the natives of NativeProbe.hold and linger called with a negative time leave (true), or
// keeps the next ones inside until then (false).
void probe_release(bool released);
int64_t probe_left_ns();
int64_t probe_now_ns();
// The probe's engine-side stub of a method, for calls with a block made by hand; null for none.
tvx::platform::natives::NativeStub probe_stub(const char* method);

}  // namespace tvxtest
