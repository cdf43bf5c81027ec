// Fuzz target of a reading hunk endpoint's history: the first byte is the number of operations,
// each two bytes (kind, value): a get of value mod 48 bytes, a seek by minus value mod 48, or a
// history of value mod 64 bytes; the rest is the hunk's bytes. Every get must place exactly what a
// plain reference history delivers, with the same answer and count.
#include "fuzz/support/FuzzTarget.h"

#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "mediadecode/VoxDevice.h"
#include "support/fileformat/VoxHistoryModel.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16u * 1024u) return 0;
    const size_t ops = data[0];
    if (size < 1 + 2 * ops) return 0;
    const uint8_t* op = data + 1;
    const std::vector<uint8_t> source(data + 1 + 2 * ops, data + size);
    CTvx_FileBuffer buffer;
    if (!source.empty()) buffer.Write(source.data(), int32_t(source.size()));
    CTvx_HunkFile hunk(&buffer, false);
    SWvoxdevice device(&hunk, false, nullptr);
    tvxtest::VoxHistoryModel model(source);
    uint8_t got[64];
    for (size_t i = 0; i < ops; ++i, op += 2) {
        const uint8_t value = op[1];
        switch (op[0] % 3) {
        case 0: {
            const uint32_t n = value % 48;
            bool ended = false;
            const std::vector<uint8_t> want = model.get(n, &ended);
            std::memset(got, 0xEE, sizeof got);
            uint32_t count = 99;
            const bool answer = device.get(got, n, &count, false);
            if (device.lastplaced() != want.size()) std::abort();
            if (!want.empty() && std::memcmp(got, want.data(), want.size()) != 0) std::abort();
            if (got[n] != 0xEE) std::abort();
            if (ended ? (answer || count != 0) : (answer != !want.empty() || count != want.size())) std::abort();
            break;
        }
        case 1:
            device.seek(-int32_t(value % 48));
            model.seek(-int32_t(value % 48));
            break;
        default:
            device.setmemory(int32_t(value % 64));
            model.setmemory(int32_t(value % 64));
            break;
        }
    }
    return 0;
}
