// The path is given to this one file alone, so that the compiler cache can share every other
// object between clones of the tree.
#include "support/SourceTree.h"

namespace tvxtest {

const char* test_source_dir() { return TVX_TEST_SOURCE_DIR; }

}  // namespace tvxtest
