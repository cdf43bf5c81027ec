// Test-only delivery of writer output to the byte source: into a download pipe, or into a
// temporary file on disk that is removed again.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <string>

class CTvx_Stream;

namespace tvxtest {

// Writes the bytes into the pipe in pieces of at most `piece` bytes; sets its end flag when asked.
void feed_pipe(CTvx_Stream& pipe, std::span<const uint8_t> bytes, size_t piece = 4096, bool end = true);

// A file in the temporary directory holding the given bytes, deleted with the object.
class TempFile {
public:
    explicit TempFile(std::span<const uint8_t> bytes);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

}  // namespace tvxtest
