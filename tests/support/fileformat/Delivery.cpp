// Test-only delivery of writer output into a pipe or a temporary file.
#include "support/fileformat/Delivery.h"

#include "fileformat/io/Stream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace tvxtest {

void feed_pipe(CTvx_Stream& pipe, std::span<const uint8_t> bytes, size_t piece, bool end) {
    // A piece of 0 would leave the loop index standing still, so it is raised to 1.
    piece = std::max<size_t>(piece, 1);
    for (size_t i = 0; i < bytes.size(); i += piece) {
        // The last piece is shorter when the size does not divide evenly: 10 bytes in pieces of 4
        // go out as 4, 4 and 2.
        size_t n = std::min(piece, bytes.size() - i);
        pipe.WriteBuffer(reinterpret_cast<const char*>(bytes.data() + i), int32_t(n));
    }
    if (end) pipe.SetEof(true);
}

TempFile::TempFile(std::span<const uint8_t> bytes) {
    const char* dir = std::getenv("TMPDIR");
    std::string templ = std::string(dir && *dir ? dir : "/tmp") + "/tvxtestXXXXXX";
    int fd = mkstemp(templ.data());
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    // mkstemp has replaced the six X characters inside templ by now, so this is the name of the
    // real file that the destructor removes.
    path_ = templ;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            close(fd);
            throw std::runtime_error("cannot write the temporary file");
        }
        // write may take fewer bytes than offered, so the next turn resumes after those already
        // written.
        done += size_t(n);
    }
    close(fd);
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

}  // namespace tvxtest
