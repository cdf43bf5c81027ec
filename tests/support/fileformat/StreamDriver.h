// Test-only drivers of a record's reading: a one-piece Load over memory (with or without a known
// record size) and a stream driver that hands the bytes to Stream in pieces of a given size.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class CTvx_Container;

namespace tvxtest {

// Load over a reader without a size limit (reading past the bytes fails with status -1).
bool load_unsized(CTvx_Container* object, const Bytes& payload, std::string_view version = "0300");
// Load over a sub-hunk of exactly the payload's size, as a record's payload arrives.
bool load_sized(CTvx_Container* object, const Bytes& payload, std::string_view version = "0300");

struct StreamRun {
    int calls = 0;          // Stream calls, the final one included
    bool answers = true;    // every answer was true
    int32_t unread_at_end;  // bytes the object left unread
};

// Writes the payload into a memory buffer `piece` bytes at a time and calls Stream after each
// piece (unread bytes, bytes so far, false), then once more with final set. `final_after` stops
// the delivery early: only that many bytes arrive before the final call.
StreamRun stream_in_pieces(CTvx_Container* object, const Bytes& payload, size_t piece,
                           size_t final_after = SIZE_MAX);

}  // namespace tvxtest
