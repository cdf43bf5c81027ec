// The host's log: one line per call into the plug-in and per browser service, written whole so
// that a plug-in appending to the same file interleaves line by line.
#pragma once

#include <string>

namespace tvxhost {

class HostLog {
public:
    // Standard error.
    HostLog() = default;
    ~HostLog();
    HostLog(const HostLog&) = delete;
    HostLog& operator=(const HostLog&) = delete;

    // Starts the file afresh; answers false (and keeps standard error) when it cannot be opened.
    bool open(const std::string& path);

    void line(const std::string& text);
    // A failure: logged, and also shown on standard error when the log is a file.
    void error(const std::string& text);

private:
    int fd_ = 2;
};

}  // namespace tvxhost
