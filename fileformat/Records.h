// The record loop that readers of tagged sub-record lists share: each sub-record is a tag and a
// sized block, the list ends at "END " (left for the caller), and tags a reader does not take are
// skipped whole.
#pragma once

#include "fileformat/Bytes.h"
#include "fileformat/HunkFile.h"

#include <cstdint>

namespace tvx {

// `takes(tag)` says whether the reader handles the tag; `read(tag, sub)` reads one taken
// sub-record through a sub-reader on its block (closed after it, which skips what it left) and
// answers whether the list goes on. True at "END "; false when a read stops the list, or when
// the reader's source failed (a list must not spin on a broken source).
template <class Takes, class Read>
bool read_tagged_records(CTvx_HunkFile* file, Takes&& takes, Read&& read) {
    if (!file) return false;
    for (;;) {
        const uint32_t tag = file->PeekType();
        if (tag == tvx::fourcc("END ")) return true;
        if (file->IsError() != 0 && file->IsError() != 1) return false;
        if (!takes(tag)) {
            file->SkipHunk();
            continue;
        }
        file->SkipType();
        CTvx_HunkFile sub(file);
        if (!read(tag, sub)) return false;
    }
}

}  // namespace tvx
