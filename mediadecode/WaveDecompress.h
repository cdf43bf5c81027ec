// The data step of block-coded sounds: decodes the rest of a "7498" record into a temporary wave
// file of 16-bit samples while the world loads.
#pragma once

#include <cstdint>
#include <cstdio>

class CTvx_HunkFile;

// Reads the format (channels, a 16-bit field that is not used, samples per second), writes the
// 46-byte header to `out`, then hands the rest of the record to a block stream decoder in pieces
// of up to 8,192 bytes and writes every decoded sample as 2 little-endian bytes. The file is
// finished (padded, its sizes written back into the header) only when the reads ran to the end of
// the record; a write that falls short stops the loop and leaves the header as first written. The
// file, made and named by the caller, stays open. Nothing happens without a file. `room` is the
// most the file may hold: a block whose samples would pass it ends the decoding before it is
// decoded, and so does a write that falls short. Answers false only when the room stopped it.
bool WaveDecompress(CTvx_HunkFile* file, std::FILE* out, uint64_t room = UINT64_MAX);
