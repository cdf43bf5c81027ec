// A private Xvfb for a headless run: started on a display of its own choosing and stopped, by its
// process id, on every way out of the host.
#pragma once

#include <sys/types.h>

#include <string>

namespace tvx::host {

class PrivateXServer {
public:
    PrivateXServer() = default;
    ~PrivateXServer() { stop(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Starts `Xvfb -displayfd FD -nolisten tcp -screen 0 WxHxD` and waits until it names its
    // display. Answers false, with the reason in `error`, when it cannot.
    bool start(int width, int height, int depth, std::string& error);
    // Ends the server and reaps it; harmless when none runs.
    void stop();

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // ":N"
    const std::string& display_name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace tvx::host
