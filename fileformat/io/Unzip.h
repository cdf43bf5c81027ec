// Inflating the deflate blocks of motion and vertex-animation records.
#pragma once

#include "fileformat/io/MemoryStream.h"

#include <cstdint>

// Inflates the deflate block of the given length (method byte 8, a flags byte, a raw deflate
// stream, then CRC-32 and inflated length, which are not checked) into a new stream that the
// caller owns. Any other method gives an empty stream; a corrupt or truncated deflate stream
// gives the bytes inflated before the fault. The output never exceeds the trailer's length, nor
// tvx::limits::kMaxInflatedBytes.
SWstream* Unzip(const unsigned char* block, uint32_t length);
