// GoogleTest fixture for suites that need the engine's lookup tables filled before they run.
#pragma once

#include <gtest/gtest.h>

#include "support/render/EngineTables.h"

namespace tvxtest {

class EngineTablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fill_engine_tables(); }
};

}  // namespace tvxtest
