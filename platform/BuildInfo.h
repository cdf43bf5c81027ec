// Identity of this build of the viewer engine.
#pragma once

namespace tvx {

// "release" or "debug", for diagnostics of tests and benchmarks.
const char* engine_build_type();

}  // namespace tvx
