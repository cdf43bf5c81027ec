// Test-only capture of standard output or standard error: everything the process writes to the
// descriptor while a capture is open (C stdio and raw writes alike) is kept for the test to read.
#pragma once

#include <string>

namespace tvxtest {

class OutputCapture {
public:
    enum Stream { kStdout = 1, kStderr = 2 };
    explicit OutputCapture(Stream stream);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // What was written since the capture opened (or since the last take), restoring nothing.
    std::string take();

private:
    int fd_;
    int saved_ = -1;
    int file_ = -1;
    long read_ = 0;
};

}  // namespace tvxtest
