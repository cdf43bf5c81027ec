// One-time filling of the engine's lookup tables for tests.
#include "support/render/EngineTables.h"

#include <mutex>

#include "render/engineroot/Tarvex.h"

namespace tvxtest {

void fill_engine_tables() {
    static std::once_flag once;
    std::call_once(once, [] { CTvx_Tarvex::GenerateTables(); });
}

}  // namespace tvxtest
