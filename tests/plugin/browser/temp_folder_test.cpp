// The instances' temporary folders: one of a process that was killed is swept at the next start,
// with everything in it; one whose process runs, one of another name, a link or a plain file of
// the folders' name are left alone; one whose process exits without destroying its instances goes
// with the process.
// gtest first: the X headers behind the fake browser define None.
#include <gtest/gtest.h>

#include "plugin/browser/TempFolders.h"
#include "plugin/Limits.h"
#include "support/plugin/FakeBrowser.h"
#include "support/TempDir.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using tvxtest::TempDir;
using tvxtest::TmpDirScope;

namespace {

namespace fs = std::filesystem;

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs `body` in a forked child, which writes the folder it made to the pipe and then ends as the
// body says; answers the folder (with its trailing '/').
template <class Body>
std::string folder_of_child(Body&& body, int* status) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        char path[tvx::plugin::kTempPathSize];
        if (!tvx::plugin::MakeTempFolder(path, sizeof path)) _exit(3);
        write_text(std::string(path) + "sound.wav", std::string(4096, 'x'));
        const std::string made(path);
        if (write(fds[1], made.data(), made.size()) != ssize_t(made.size())) _exit(4);
        close(fds[1]);
        body();
        _exit(5);
    }
    close(fds[1]);
    std::string made;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) made.append(buffer, size_t(n));
    close(fds[0]);
    waitpid(pid, status, 0);
    return made;
}

class TempFolders : public testing::Test {
protected:
    TempDir area;
    TmpDirScope tmp{area.path().substr(0, area.path().size() - 1)};
};

TEST_F(TempFolders, TheFolderOfAKilledProcessIsSweptAtTheNextStart) {
    int status = 0;
    const std::string dir = folder_of_child([] { raise(SIGKILL); }, &status);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(fs::exists(dir + "sound.wav")) << "a killed process removes nothing";
    EXPECT_EQ(tvx::plugin::SweepTempFolders(), 1);
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(area.files().empty());
}

TEST_F(TempFolders, AProcessThatExitsTakesItsFoldersWithIt) {
    int status = 0;
    const std::string dir = folder_of_child([] { std::exit(0); }, &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_FALSE(dir.empty());
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(TempFolders, TheSweepLeavesAloneWhatIsNotAFolderOfADeadViewer) {
    // This process's own live folder, made first: a process's first folder sweeps as well.
    char live[tvx::plugin::kTempPathSize];
    ASSERT_TRUE(tvx::plugin::MakeTempFolder(live, sizeof live));
    write_text(std::string(live) + "kept", "k");

    // A killed child's pid is free again: names made with it look like a dead viewer's.
    int status = 0;
    const std::string dead_dir = folder_of_child([] { raise(SIGKILL); }, &status);
    ASSERT_FALSE(dead_dir.empty());
    const std::string stem = fs::path(dead_dir.substr(0, dead_dir.size() - 1)).filename().string();
    const std::string pid_part = stem.substr(0, stem.rfind('-') + 1);  // "tvx-<pid>-"
    // A link of the folders' name to a folder elsewhere, and a plain file of that name.
    TempDir elsewhere;
    write_text(elsewhere.path() + "precious", "p");
    fs::create_directory_symlink(elsewhere.path(), area.path() + pid_part + "Link00");
    write_text(area.path() + pid_part + "File00", "f");
    // Folders of other names: the old pattern, and a pid part that is no number.
    fs::create_directory(area.path() + "tvxAbCdEf");
    fs::create_directory(area.path() + "tvx-12x-AbCdEf");

    EXPECT_EQ(tvx::plugin::SweepTempFolders(), 1) << "only the killed child's folder";
    EXPECT_FALSE(fs::exists(dead_dir));
    EXPECT_TRUE(fs::exists(std::string(live) + "kept"));
    EXPECT_TRUE(fs::is_symlink(area.path() + pid_part + "Link00"));
    EXPECT_TRUE(fs::exists(elsewhere.path() + "precious"));
    EXPECT_TRUE(fs::exists(area.path() + pid_part + "File00"));
    EXPECT_TRUE(fs::exists(area.path() + "tvxAbCdEf"));
    EXPECT_TRUE(fs::exists(area.path() + "tvx-12x-AbCdEf"));

    EXPECT_TRUE(tvx::plugin::RemoveTempFolder(live));
    EXPECT_FALSE(fs::exists(live));
}

}  // namespace
