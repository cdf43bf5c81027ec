// Fuzz target of the LZ payload decoder: arbitrary bytes read through a view of compression 1,
// once over a plain reader and once as a record's payload, where the decoder takes whole items
// from the record's read-ahead. Both must deliver the same bytes and take the same input.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ViewTarget.h"

#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"

#include <cstdlib>
#include <vector>

namespace {

struct Decoded {
    std::vector<unsigned char> bytes;
    int32_t taken = 0;  // input bytes the decoder took from its source
};

// Everything the view delivers in uneven pieces, as read_view takes it.
void drain(CTvx_HunkFile& view, Decoded& d) {
    static unsigned char out[4099];
    size_t piece = 1;
    while (d.bytes.size() < tvxfuzz::kMaxOutput) {
        const int32_t want = int32_t(piece % sizeof out + 1);
        const int32_t n = view.Get(out, want);
        if (n > 0) d.bytes.insert(d.bytes.end(), out, out + n);
        if (n < want || view.IsError() != 0) break;
        piece = piece * 7 + 3;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tvxfuzz::read_view(data, size, char(1));
    if (size > tvxfuzz::kMaxInput) return 0;

    Decoded plain, record;
    {
        CTvx_FileBuffer buffer;
        buffer.Write(data, int32_t(size));
        CTvx_HunkFile top(&buffer, false);
        {
            CTvx_HunkFile view(&top, char(1));
            drain(view, plain);
        }
        plain.taken = top.GetPosition();
    }
    {
        CTvx_FileBuffer buffer;
        const unsigned char length[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
        buffer.Write(length, 4);
        buffer.Write(data, int32_t(size));
        CTvx_HunkFile top(&buffer, false);
        CTvx_HunkFile payload(&top);
        {
            CTvx_HunkFile view(&payload, char(1));
            drain(view, record);
        }
        record.taken = payload.GetPosition();
    }
    if (plain.bytes != record.bytes || plain.taken != record.taken) std::abort();
    return 0;
}
