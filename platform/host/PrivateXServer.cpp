// The private Xvfb of a headless run.
#include "platform/host/PrivateXServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/host/Limits.h"

namespace tvx::host {

namespace {

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool PrivateXServer::start(int width, int height, int depth, std::string& error) {
    stop();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + strerror(errno);
        return false;
    }
    // Everything the child needs is made before the fork: it may only call async-signal-safe
    // functions until it runs the server.
    const std::string fd_text = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    // Without -noreset the server starts over each time its last client leaves, and a connection
    // made meanwhile is dropped: a host that closes and reopens its display would fail now and then.
    std::vector<const char*> args = {"Xvfb", "-displayfd", fd_text.c_str(), "-nolisten", "tcp", "-noreset",
                                     "-screen", "0", screen.c_str(), nullptr};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork: ") + strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // Its own process group, so that a terminal's Ctrl-C reaches the host alone and the host
        // can still end its plug-in on the live server; and gone with the host if the host is killed.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        fcntl(fds[1], F_SETFD, 0);
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvp("Xvfb", const_cast<char* const*>(args.data()));
        _exit(127);
    }
    pid_ = pid;
    close(fds[1]);
    std::string text;
    const int64_t deadline = now_ms() + kXServerStartMs;
    bool done = false;
    while (!done) {
        const int64_t left = deadline - now_ms();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int n = poll(&p, 1, int(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char buf[64];
        const ssize_t got = read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the server ended without naming a display
        text.append(buf, size_t(got));
        done = text.find('\n') != std::string::npos || text.size() > 32;
    }
    close(fds[0]);
    const std::string number = text.substr(0, text.find('\n'));
    const bool digits = !number.empty() && number.size() <= 9 &&
                        number.find_first_not_of("0123456789") == std::string::npos;
    if (!done || !digits) {
        stop();
        error = "Xvfb did not start (is the xvfb package installed?)";
        return false;
    }
    display_ = ":" + number;
    return true;
}

void PrivateXServer::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const int64_t deadline = now_ms() + kXServerStopMs;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) break;
        if (now_ms() >= deadline) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    display_.clear();
}

}  // namespace tvx::host
