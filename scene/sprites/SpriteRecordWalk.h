// The walk that every sprite record list shares: sized records up to "END ", each offered to the
// reader of one kind, unknown ones skipped, a reader error ending the walk with false.
#pragma once

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"

#include <cstdint>

namespace tvx::scene {

enum class RecordStep { Skip, Read, Fail };

// `visit(tag)` answers Skip for a record it does not read, Read after it took the type
// (SkipType) and read the record, Fail to end the walk with false.
template <class Visit>
bool walk_sprite_records(CTvx_HunkFile* file, Visit&& visit) {
    if (!file) return false;
    for (;;) {
        if (file->IsError() != 0) return false;
        const uint32_t tag = file->PeekType();
        if (tag == tvx::fourcc("END ")) {
            file->SkipType();
            return true;
        }
        switch (visit(tag)) {
            case RecordStep::Skip: file->SkipHunk(); break;
            case RecordStep::Read: break;
            case RecordStep::Fail: return false;
        }
    }
}

}  // namespace tvx::scene
