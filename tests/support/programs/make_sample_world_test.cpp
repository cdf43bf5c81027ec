// The sample-world program as a user runs it: asked for help it prints its usage and writes
// nothing; a world file is written only under a name that is not an option.
#include "support/ScratchDir.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int code = -1;
    std::string output;
    std::string errors;
};

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Runs the program in `dir` (its working directory), standard output and error kept.
Outcome run_in(const std::string& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {TVX_MAKE_SAMPLE_WORLD_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = dir + "/.stdout", err = dir + "/.stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0) _exit(126);
        dup2(o, 1);
        dup2(e, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.output = read_text(out);
    r.errors = read_text(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

// The files the program left in its working directory.
std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

struct Case {
    const char* label;
    std::vector<std::string> args;
    int code;  // 0 without a file written: the usage on standard output; otherwise on standard error
    std::vector<std::string> written;
};

const Case kCases[] = {
    {"LongHelp", {"--help"}, 0, {}},
    {"ShortHelp", {"-h"}, 0, {}},
    {"AnOptionItDoesNotKnow", {"--verbose"}, 1, {}},
    {"ReadmeWithoutAFile", {"--readme"}, 1, {}},
    {"NoArguments", {}, 1, {}},
    {"AWorld", {"world.zo"}, 0, {"world.zo"}},
    {"TheReadmeWorld", {"--readme", "spin.zo"}, 0, {"spin.zo"}},
};

class MakeSampleWorld : public ::testing::TestWithParam<Case> {};

TEST_P(MakeSampleWorld, AnswersHelpWithItsUsageAndWritesOnlyWorlds) {
    const Case& c = GetParam();
    tvxtest::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const Outcome o = run_in(dir.path(), c.args);
    EXPECT_EQ(o.code, c.code) << o.errors;
    const std::string usage = std::string("usage: ") + TVX_MAKE_SAMPLE_WORLD_PATH + " FILE.zo [START.class]\n";
    if (c.code == 0 && c.written.empty()) {
        EXPECT_EQ(o.output.rfind(usage, 0), 0u) << o.output;
        EXPECT_EQ(o.errors, "");
    } else if (c.code != 0) {
        EXPECT_EQ(o.errors.rfind(usage, 0), 0u) << o.errors;
        EXPECT_EQ(o.output, "");
    }
    EXPECT_EQ(files_in(dir.path()), c.written);
    for (const std::string& name : c.written) EXPECT_GT(std::filesystem::file_size(dir.file(name)), 20u) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, MakeSampleWorld, ::testing::ValuesIn(kCases), tvxtest::NameByLabel());

}  // namespace
