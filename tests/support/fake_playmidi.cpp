// Test-only stand-in for the "playmidi" program, built as <build>/tests/fakebin/playmidi: writes
// its argument list, NUL-separated, to the file FAKE_PLAYMIDI_LOG names, sleeps FAKE_PLAYMIDI_MS
// milliseconds (default 0), creates the file FAKE_PLAYMIDI_ENDED names, if any, and exits 0. A script would not do: the system hands an interpreter
// the script's path, so it could never see the argv[0] its caller chose. It is compiled only into
// its own program.
#ifdef TVX_FAKE_PLAYMIDI

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (const char* log = std::getenv("FAKE_PLAYMIDI_LOG")) {
        std::string record;
        for (int i = 0; i < argc; ++i) {
            record += argv[i];
            record += '\0';
        }
        const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t ignored = ::write(fd, record.data(), record.size());
            ::close(fd);
        }
    }
    const char* ms = std::getenv("FAKE_PLAYMIDI_MS");
    const long wait = ms ? std::strtol(ms, nullptr, 10) : 0;
    if (wait > 0) {
        timespec ts{time_t(wait / 1000), (wait % 1000) * 1000000L};
        ::nanosleep(&ts, nullptr);
    }
    // A program that was killed never gets here: a test tells a stop that kills from one that
    // waited for the end by whether this file exists.
    if (const char* ended = std::getenv("FAKE_PLAYMIDI_ENDED")) {
        const int fd = ::open(ended, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    return 0;
}

#endif
