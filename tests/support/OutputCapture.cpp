// Redirects a standard descriptor into an unlinked temporary file and reads it back.
#include "support/OutputCapture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace tvxtest {

namespace {

// The constructor points the chosen descriptor at the file and keeps a duplicate of the old
// target, which the destructor puts back. Each switch and each read flushes the C stream first, so
// that buffered text lands on the right side.
void flush(int fd) { std::fflush(fd == 1 ? stdout : stderr); }

}  // namespace

OutputCapture::OutputCapture(Stream stream) : fd_(int(stream)) {
    char name[] = "/tmp/tvx-capture-XXXXXX";
    file_ = mkstemp(name);
    if (file_ < 0) throw std::runtime_error("cannot make a capture file");
    unlink(name);
    flush(fd_);
    saved_ = dup(fd_);
    dup2(file_, fd_);
}

OutputCapture::~OutputCapture() {
    flush(fd_);
    dup2(saved_, fd_);
    close(saved_);
    close(file_);
}

std::string OutputCapture::take() {
    flush(fd_);
    std::string out;
    char chunk[4096];
    for (;;) {
        // pread leaves the file offset it shares with the redirected descriptor alone, so later
        // writes still follow the earlier ones.
        const ssize_t n = pread(file_, chunk, sizeof chunk, read_);
        if (n <= 0) break;
        out.append(chunk, size_t(n));
        read_ += n;
    }
    return out;
}

}  // namespace tvxtest
