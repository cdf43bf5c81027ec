// Test-only: hand-built bytes behind a memory hunk reader (version "0300", no size limit, so
// reading past the bytes gives status -1), and hex strings for fixtures.
#pragma once

#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "support/fileformat/ByteWriter.h"

#include <stdexcept>
#include <string_view>

namespace tvxtest {

// "84 10 0a" -> {0x84, 0x10, 0x0A}; spaces are ignored.
inline Bytes hex(std::string_view s) {
    Bytes out;
    int hi = -1;
    for (char c : s) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ')
            continue;
        else
            throw std::invalid_argument("hex: bad digit");
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(uint8_t(hi << 4 | v));
            hi = -1;
        }
    }
    if (hi >= 0) throw std::invalid_argument("hex: odd digit count");
    return out;
}

// The bytes in a file buffer with a reading hunk over it. Not copyable: the hunk points at the
// buffer.
struct MemoryReader {
    CTvx_FileBuffer buffer;
    CTvx_HunkFile hunk{&buffer, false};

    explicit MemoryReader(std::span<const uint8_t> bytes) {
        if (!bytes.empty()) buffer.Write(bytes.data(), int32_t(bytes.size()));
    }
    MemoryReader(const MemoryReader&) = delete;
    MemoryReader& operator=(const MemoryReader&) = delete;
};

// The payload as a record reader hands it to an object: a sized block behind a memory reader,
// `record` reading its contents.
struct SizedRecord {
    explicit SizedRecord(std::span<const uint8_t> payload) : source(ByteWriter().block(payload).bytes()) {}
    SizedRecord(const SizedRecord&) = delete;
    SizedRecord& operator=(const SizedRecord&) = delete;

    MemoryReader source;
    CTvx_HunkFile record{&source.hunk};
};

}  // namespace tvxtest
