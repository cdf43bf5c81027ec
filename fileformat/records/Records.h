// The record loop that readers of tagged sub-record lists share: each sub-record is a tag and a
// sized block, the list ends at "END " (left for the caller), and tags a reader does not take are
// skipped whole.
#pragma once

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"

#include <cstdint>

namespace tvx {

// The tags, versions and flags that the readers of the record format share.
namespace records {
constexpr uint32_t kEndTag = fourcc("END ");
// Versions compare as little-endian values: "0100" files end their strings with a NUL, only "0200"
// files carry list blocks, and anything below "0300" is an old-generation file.
constexpr uint32_t kVersion0100 = fourcc("0100");
constexpr uint32_t kVersion0200 = fourcc("0200");
constexpr uint32_t kVersion0300 = fourcc("0300");
// Flags byte of a generation-"0300" record: the attachment bit and the payload compression.
constexpr uint8_t kFlagAttachment = 0x80;
constexpr uint8_t kFlagCompression = 0x7F;
}  // namespace records

// `takes(tag)` says whether the reader handles the tag; `read(tag, sub)` reads one taken
// sub-record through a sub-reader on its block (closed after it, which skips what it left) and
// answers whether the list goes on. True at "END "; false when a read stops the list, or when
// the reader's source failed (a list must not spin on a broken source).
template <class Takes, class Read>
bool read_tagged_records(CTvx_HunkFile* file, Takes&& takes, Read&& read) {
    if (!file) return false;
    for (;;) {
        const uint32_t tag = file->PeekType();
        if (tag == records::kEndTag) return true;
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
