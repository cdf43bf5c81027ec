// Fuzz target of the world file byte source: file bytes through the download pipe into the
// byte source and a top reader, walking the records' tags and sizes until "END ".
#include "fuzz/support/FuzzTarget.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/io/File.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "fileformat/io/Stream.h"

namespace {

constexpr size_t kMaxInput = 256 * 1024;
constexpr int kMaxRecords = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    CTvx_Stream pipe;
    // Uneven writes, so that the header, the preamble words and the blocks are split.
    for (size_t at = 0, piece = 5; at < size; at += piece, piece = piece * 3 % 1021 + 1)
        pipe.WriteBuffer(reinterpret_cast<const char*>(data + at), int32_t(piece < size - at ? piece : size - at));
    pipe.SetEof(true);
    int32_t progress = 0;
    CTvx_File file(&pipe, 8, &progress);
    CTvx_HunkFile top(&file);
    uint8_t header[8];
    if (top.Get(header, 8) != 8) return 0;
    top.SetVersion(tvx::load_le32(header + 4));
    int records = 0;
    tvx::read_tagged_records(
        &top, [](uint32_t) { return true; },
        [&](uint32_t, CTvx_HunkFile& record) {
            uint32_t word = 0;
            float f = 0;
            char* s = nullptr;
            record.Get(word);
            record.Get(f);
            record.Get(s);
            delete[] s;
            if (word & 1) record.SkipHunk();
            return ++records < kMaxRecords;
        },
        tvx::ListFailure::AfterAnyRecord);
    return 0;
}
