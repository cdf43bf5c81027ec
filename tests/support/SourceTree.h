// Where the test sources lie, for tests that read the files committed beside them.
#pragma once

namespace tvxtest {

// The absolute path of the tests/ folder of the tree the tests were built from.
const char* test_source_dir();

}  // namespace tvxtest
