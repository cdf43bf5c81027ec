// The walk that every sprite record list shares: the record loop of the format, each record
// offered to the reader of one kind, unknown ones skipped, a reader error ending the walk with
// false, as does any reader status but 0 once the list is read.
#pragma once

#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"

#include <cstdint>

namespace tvx::scene {

using RecordStep = tvx::RecordStep;

// `visit(tag)` answers Skip for a record it does not read, Read after it took the type
// (SkipType) and read the record, Stop to end the walk with false. The list's "END " is taken.
template <class Visit>
bool walk_sprite_records(CTvx_HunkFile* file, Visit&& visit) {
    if (!tvx::walk_records(file, visit) || file->IsError() != 0) return false;
    file->SkipType();
    return true;
}

}  // namespace tvx::scene
