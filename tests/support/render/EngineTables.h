// Fills the engine's global lookup tables once per test binary, for tests of anything that shades.
#pragma once

namespace tvxtest {

// Runs the engine's table generation the first time it is called; later calls do nothing.
void fill_engine_tables();

}  // namespace tvxtest
