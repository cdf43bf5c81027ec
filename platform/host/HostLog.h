// The host's log: one line per call into the plug-in and per browser service, written whole so
// that a plug-in appending to the same file interleaves line by line. It goes to a file only: the
// user's terminal gets the errors and the few lines that are the run's results.
#pragma once

#include <string>

namespace tvx::host {

class HostLog {
public:
    // No file: the call log is dropped.
    HostLog() = default;
    ~HostLog();
    HostLog(const HostLog&) = delete;
    HostLog& operator=(const HostLog&) = delete;

    // Starts the file afresh; answers false (and keeps no file) when it cannot be opened.
    bool open(const std::string& path);

    void line(const std::string& text);
    // A failure: logged, and shown on standard error.
    void error(const std::string& text);
    // A result the user ran the host for (a page script's call, a screenshot written): logged,
    // and shown on standard output.
    void notice(const std::string& text);

private:
    int fd_ = -1;
};

}  // namespace tvx::host
