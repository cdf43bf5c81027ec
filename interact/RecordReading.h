// Small readers shared by the event and action record loaders: counts checked against the bytes
// left, and strings taken over as owned texts.
#pragma once

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "fileformat/Text.h"

#include <cstdint>

namespace tvx::interact {

// The fewest bytes a stored string takes: its length word, or in NUL-terminated files the NUL.
inline int64_t min_string_bytes(const CTvx_HunkFile* file) {
    return file->GetVersion() == tvx::records::kVersion0100 ? 1 : 4;
}

// A count of elements of at least `bytes_each` bytes: false when it cannot fit the bytes left or
// the cap. A negative count lists nothing, as it always did.
inline bool read_count(CTvx_HunkFile* file, int32_t& n, int64_t bytes_each, int64_t cap) {
    file->Get(n);
    if (n < 0) n = 0;
    return file->Fits(n, bytes_each, cap);
}

// A flag byte: any value but 0 is set.
inline bool read_flag(CTvx_HunkFile* file) {
    char c = 0;
    file->Get(c);
    return c != 0;
}

// A string as an owned text; none for the empty string.
inline Text read_text(CTvx_HunkFile* file) {
    char* s = nullptr;
    file->Get(s);
    return Text(s);
}

}  // namespace tvx::interact
