// Identity of this build of the viewer engine.
#pragma once

namespace tvx::platform {

// "release" or "debug", for diagnostics of tests and benchmarks.
const char* engine_build_type();

}  // namespace tvx::platform
