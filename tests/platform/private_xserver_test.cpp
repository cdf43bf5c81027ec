// The host's private X server on a slow machine: stand-ins for Xvfb on the PATH that name their
// display late, or end without naming one. A loaded machine has been seen to take over ten seconds
// to bring a server up; the host must wait that out, yet not wait for a server that has ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/host/PrivateXServer.h"
#include "support/TempDir.h"

namespace {

// Puts a script named Xvfb first on the PATH for the test's length.
class PrivateXServerTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (had_path_) setenv("PATH", old_path_.c_str(), 1);
    }
    void use_fake_xvfb(const std::string& body) {
        const std::string script = dir_.path() + "Xvfb";
        std::ofstream(script) << "#!/bin/bash\n" << body;
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
        const char* path = getenv("PATH");
        had_path_ = path != nullptr;
        old_path_ = path ? path : "";
        setenv("PATH", (dir_.path() + ":" + old_path_).c_str(), 1);
    }
    static double seconds_since(std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }

    tvxtest::TempDir dir_;
    bool had_path_ = false;
    std::string old_path_;
};

// "-displayfd FD" comes first: the stand-in writes its display number to that descriptor after
// eleven seconds (longer than the host once waited), then stays up until it is stopped.
TEST_F(PrivateXServerTest, AServerSlowToStartIsWaitedFor) {
    use_fake_xvfb("[ \"$1\" = -displayfd ] || exit 3\nsleep 11\necho 97 >&\"$2\"\nexec sleep 300\n");
    tvx::host::PrivateXServer server;
    std::string error;
    ASSERT_TRUE(server.start(64, 48, 24, error)) << error;
    EXPECT_EQ(server.display_name(), ":97");
    EXPECT_TRUE(server.running());
    const pid_t pid = server.pid();
    server.stop();
    EXPECT_FALSE(server.running());
    EXPECT_NE(kill(pid, 0), 0) << "the stand-in outlived stop()";
}

// A server that ends without naming a display fails the start at once, not after the long wait.
TEST_F(PrivateXServerTest, AServerThatEndsWithoutADisplayFailsAtOnce) {
    use_fake_xvfb("exit 1\n");
    tvx::host::PrivateXServer server;
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(server.start(64, 48, 24, error));
    EXPECT_LT(seconds_since(started), 5.0);
    EXPECT_NE(error.find("Xvfb did not start"), std::string::npos) << error;
    EXPECT_FALSE(server.running());
}

}  // namespace
