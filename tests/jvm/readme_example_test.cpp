// The README's Java example as a new user runs it: the class Spin, cut from the README and
// compiled as the README says, in the page's code base, on the world that the sample-world
// program writes for it, through tvxhost with Java on.
#include "support/world/SampleWorld.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The box turns while the world runs: the pictures of frames 5 and 15 differ, where the world
// alone stands still. The instance goes at frame 20, which interrupts Spin's thread; the host
// then waits for a frame that never comes, until its time is up, so that the thread has long
// ended before the process does. Its last call, on the world that has gone, must throw
// IllegalStateException: the thread still finds the API classes of its class space, which it
// had not loaded before, and never ends in NoClassDefFoundError.
TEST(ReadmeExample, SpinTurnsTheBoxAndItsCallAfterTheInstanceHasGoneThrowsIllegalStateException) {
    const tvxtest::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string world = dir.file("spin.zo"), script = dir.file("script.txt"), log = dir.file("log.txt"),
                      err = dir.file("stderr.txt"), early = dir.file("early.png"), late = dir.file("late.png");
    const tvxtest::Bytes bytes = tvxtest::readme_example_world();
    std::ofstream(world, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::ofstream(script) << "at 5 shot " << early << "\nat 15 shot " << late << "\nat 20 destroy\n";
    std::vector<std::string> args = {TVX_TVXHOST_PATH,
                                     std::string("--plugin=") + TVX_PLUGIN_PATH,
                                     "--headless",
                                     "--java=jvm",
                                     std::string("--java-codebase=") + TVX_README_CLASSES,
                                     "--log=" + log,
                                     "--script=" + script,
                                     "--frames=1000",
                                     "--timeout-ms=4000",
                                     "src=" + world};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string host_log = read_text(log), errors = read_text(err);
    SCOPED_TRACE("stderr:\n" + errors + "\nhost log:\n" + host_log);

    EXPECT_NE(host_log.find("Java started Spin ok=1"), std::string::npos);
    const std::string early_picture = read_text(early), late_picture = read_text(late);
    ASSERT_FALSE(early_picture.empty());
    ASSERT_FALSE(late_picture.empty());
    EXPECT_NE(early_picture, late_picture) << "the box does not turn";

    EXPECT_EQ(errors.find("NoClassDefFoundError"), std::string::npos);
    const size_t thrown = errors.find("Exception in thread \"tarvex-start-");
    ASSERT_NE(thrown, std::string::npos) << "Spin's thread did not end with its call on the gone world";
    EXPECT_EQ(errors.find("Exception in thread", thrown + 1), std::string::npos) << "one exception only";
    const size_t line_end = errors.find('\n', thrown);
    EXPECT_NE(errors.substr(thrown, line_end - thrown).find("java.lang.IllegalStateException"), std::string::npos);
    // Thrown by the trigger in the catch block, the 13th line of the example.
    EXPECT_NE(errors.find("at Spin.run(Spin.java:13)", thrown), std::string::npos);
}

}  // namespace
