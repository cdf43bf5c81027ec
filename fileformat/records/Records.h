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

// What a list's reader did with the record of one tag (walk_records).
enum class RecordStep : uint8_t {
    Skip,  // not the reader's: the loop skips the record whole
    Read,  // the reader took the tag and its record from the list itself
    Stop,  // the list ends here unfinished: the loop answers false
};

// When a failed source (status below 0) ends a list. A list that reached the end of its own
// bytes (status 1) always goes on to its "END ", which it then finds at once.
enum class ListFailure : uint8_t {
    // Only at the next tag that is not "END ": a list whose last record was cut short still ends.
    AtNextTag,
    // Right after any record, read or skipped, that left the source failed.
    AfterAnyRecord,
};

// The record loop of the format: each tag up to "END " goes to `visit(tag)` (never "END " itself),
// which answers a RecordStep. True at "END ", which is left as the look-ahead for the caller
// (SkipType takes it); false when a visit stops the list or the source failed: a list must not
// spin on a broken source.
template <class Visit>
bool walk_records(CTvx_HunkFile* file, Visit&& visit, ListFailure failure = ListFailure::AtNextTag) {
    if (!file) return false;
    for (;;) {
        const uint32_t tag = file->PeekType();
        if (tag == records::kEndTag) return true;
        if (file->IsError() != 0 && file->IsError() != 1) return false;
        switch (visit(tag)) {
            case RecordStep::Skip: file->SkipHunk(); break;
            case RecordStep::Read: break;
            case RecordStep::Stop:
                // Unless the reader named a cause of its own, the refusal is noted as such.
                file->Fault(FaultReason::kRecordRefused);
                return false;
        }
        if (failure == ListFailure::AfterAnyRecord && file->IsError() < 0) return false;
    }
}

// The common case: `takes(tag)` says whether the reader handles the tag; `read(tag, sub)` reads
// one taken sub-record through a sub-reader on its block (closed after it, which skips what it
// left) and answers whether the list goes on. Tags not taken are skipped whole.
template <class Takes, class Read>
bool read_tagged_records(CTvx_HunkFile* file, Takes&& takes, Read&& read,
                         ListFailure failure = ListFailure::AtNextTag) {
    return walk_records(
        file,
        [&](uint32_t tag) {
            if (!takes(tag)) return RecordStep::Skip;
            file->SkipType();
            CTvx_HunkFile sub(file);
            return read(tag, sub) ? RecordStep::Read : RecordStep::Stop;
        },
        failure);
}

}  // namespace tvx
