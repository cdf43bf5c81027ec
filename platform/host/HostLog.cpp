// The host's log.
#include "platform/host/HostLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tvx::host {

namespace {

// The loop is there because write may take only part of the bytes; done marks how far it got. An
// interrupted write is tried again, while any other failure drops the rest silently.
void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

}  // namespace

HostLog::~HostLog() {
    if (fd_ >= 0) close(fd_);
}

bool HostLog::open(const std::string& path) {
    // O_APPEND puts each write at the file's current end, even when another process has written
    // since.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
    return true;
}

void HostLog::line(const std::string& text) {
    if (fd_ >= 0) write_all(fd_, text + "\n");
}

void HostLog::error(const std::string& text) {
    line(text);
    write_all(2, "tvxhost: " + text + "\n");
}

void HostLog::notice(const std::string& text) {
    line(text);
    write_all(1, text + "\n");
}

}  // namespace tvx::host
