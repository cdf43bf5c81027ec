// The vector record.
#include "fileformat/math/Vector.h"

#include "fileformat/records/HunkFile.h"

bool CTvx_Vector::Load(CTvx_HunkFile* hunk) {
    // A null hunk leaves all three components untouched, yet the answer stays true.
    if (hunk) {
        hunk->Get(x);
        hunk->Get(y);
        hunk->Get(z);
    }
    return true;
}

