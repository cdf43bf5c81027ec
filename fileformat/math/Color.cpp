// The colour record.
#include "fileformat/math/Color.h"

#include "fileformat/records/HunkFile.h"

// A null reader answers false with the colour untouched; otherwise the status is tested once,
// after all three reads.
bool CTvx_Color::Load(CTvx_HunkFile* hunk) {
    if (!hunk) return false;
    hunk->Get(r);
    hunk->Get(g);
    hunk->Get(b);
    return hunk->IsError() == 0;
}

bool CTvx_Color::Save(CTvx_HunkFile* hunk) const {
    if (!hunk) return false;
    hunk->Put(r);
    hunk->Put(g);
    hunk->Put(b);
    return hunk->IsError() == 0;
}
