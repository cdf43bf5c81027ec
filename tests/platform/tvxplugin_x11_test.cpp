// The real plug-in shared object in the host browser, in process on a private Xvfb: it loads and
// names itself, makes an instance with the page's parameters and a private directory that goes
// with it, takes a world in pieces (and as a file), refuses a stream that is not a world, keeps a
// world buffered while it has no window, and shuts down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/host/HostBrowser.h"
#include "platform/host/HostOptions.h"
#include "support/plugin/FakeBrowser.h"
#include "support/OutputCapture.h"
#include "support/world/StreamWorlds.h"
#include "support/TempDir.h"
#include "tests/platform/HostTestSupport.h"

namespace {

using tvx::host::HostBrowser;
using tvx::host::HostLog;
using tvx::host::HostOptions;
using tvxtest::count_lines;
using tvxtest::find_line;
using tvxtest::read_lines;

class RealPluginTest : public ::testing::Test {
protected:
    void SetUp() override { log_path_ = dir_.file("log.txt"); }

    std::string world(const tvxtest::Bytes& bytes, const std::string& name = "world.zo") {
        const std::string path = dir_.file(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    HostOptions options(const std::string& src, std::vector<std::string> args) {
        args.insert(args.begin(), {"tvxhost", std::string("--plugin=") + TVX_PLUGIN_PATH, "--headless", "src=" + src,
                                   "width=48", "height=32"});
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        HostOptions o;
        const auto r = tvx::host::parse_command_line(int(argv.size()), argv.data(), o);
        EXPECT_TRUE(r.ok) << r.error;
        return o;
    }
    // Runs the host until the main stream has been ended (or a bound of turns), calls `during`
    // while the instance lives, then ends the run in order.
    template <class During>
    int run(const std::string& src, std::vector<std::string> args, During during) {
        HostLog log;
        EXPECT_TRUE(log.open(log_path_));
        HostBrowser host(options(src, std::move(args)), log);
        const int code = host.start();
        if (code != tvx::host::kExitSuccess) return host.finish(code);
        for (int i = 0; i < 2000 && host.turn(); ++i)
            if (find_line(read_lines(log_path_), "destroystream") >= 0) break;
        during();
        return host.finish(tvx::host::kExitSuccess);
    }
    int run(const std::string& src, std::vector<std::string> args) {
        return run(src, std::move(args), [] {});
    }
    std::vector<std::string> lines() const { return read_lines(log_path_); }

    tvxtest::ScratchDir dir_;
    std::string log_path_;
};

TEST_F(RealPluginTest, LoadsNamesItselfAndShutsDown) {
    ASSERT_EQ(run(world(tvxtest::scene_stream_world()), {}), tvx::host::kExitSuccess);
    const auto l = lines();
    EXPECT_GE(find_line(l, "NP_Initialize -> 0 (plug-in table size=" + std::to_string(sizeof(NPPluginFuncs)) +
                               " version=0x9)"),
              0);
    EXPECT_GE(find_line(l, "NP_GetValue 1 -> 0 \"Tarvex Plugin\""), 0);
    EXPECT_GE(find_line(l, "NP_GetValue 2 -> 0 \"Tarvex Plugin<br><br>v5.2 Beta 1<br><br>"), 0);
    EXPECT_GE(find_line(l, "NP_GetMIMEDescription -> \"application/x-Tarvex-object:zo:Tarvex object\""), 0);
    // The library start asks for the Java environment, then flushes the browser's cache.
    const int java = find_line(l, "GetJavaEnv -> NULL");
    EXPECT_GE(java, 0);
    EXPECT_GT(find_line(l, "MemFlush 100000"), java);
    const int destroyed = find_line(l, "destroy -> 0");
    EXPECT_GE(destroyed, 0);
    EXPECT_GT(find_line(l, "NP_Shutdown -> 0"), destroyed);
}

TEST_F(RealPluginTest, AWorldInPiecesIsTakenWriteByWrite) {
    const tvxtest::Bytes file = tvxtest::scene_stream_world();
    ASSERT_EQ(run(world(file), {"--chunk=100", "ANTIALIASING=2", "onLoadAborted=gone()"}), tvx::host::kExitSuccess);
    const auto l = lines();
    EXPECT_GE(find_line(l, "newp type=application/x-Tarvex-object mode=1 argc=5 -> 0"), 0);
    EXPECT_GE(find_line(l, "newstream url=file://"), 0);
    const size_t writes = (file.size() + 99) / 100;
    EXPECT_EQ(count_lines(l, "write url="), int(writes));
    // Each write is taken whole: its answer is its length.
    for (const auto& line : l) {
        if (line.rfind("write url=", 0) != 0) continue;
        const size_t len = line.find(" len=") + 5, arrow = line.find(" -> ");
        EXPECT_EQ(line.substr(arrow + 4), line.substr(len, arrow - len)) << line;
    }
    EXPECT_GE(find_line(l, "destroystream url=file://" + dir_.file("world.zo") + " reason=0 -> 0"), 0);
}

TEST_F(RealPluginTest, AStreamHandedAsAFileIsStillReadFromItsWrites) {
    const tvxtest::Bytes file = tvxtest::scene_stream_world();
    ASSERT_EQ(run(world(file), {"--as-file"}), tvx::host::kExitSuccess);
    const auto l = lines();
    const int asfile = find_line(l, "asfile url=");
    ASSERT_GE(asfile, 0);
    EXPECT_GT(find_line(l, "destroystream url=", asfile), asfile);
    EXPECT_GE(find_line(l, "write url=file://" + dir_.file("world.zo") + " offset=0 len=" + std::to_string(file.size()) +
                               " -> " + std::to_string(file.size())),
              0);
}

TEST_F(RealPluginTest, WithoutAWindowTheWorldStaysBuffered) {
    ASSERT_EQ(run(world(tvxtest::scene_stream_world()), {"--stream-before-window"}), tvx::host::kExitSuccess);
    const auto l = lines();
    const int ended = find_line(l, "destroystream url=");
    ASSERT_GE(ended, 0);
    // Unpacking shows "Decompressing..." in the status line: never before a window arrives.
    const int unpacked = find_line(l, "Status Decompressing...");
    const int window = find_line(l, "setwindow ");
    EXPECT_TRUE(unpacked < 0 || (window >= 0 && unpacked > window)) << "unpacked at line " << unpacked;
}

TEST_F(RealPluginTest, AStreamThatIsNotAWorldIsRefusedAtItsHeader) {
    tvxtest::OutputCapture out(tvxtest::OutputCapture::kStdout);
    ASSERT_EQ(run(world(tvxtest::scene_stream_world("RIFF", "0940")), {"--chunk=4"}), tvx::host::kExitSuccess);
    const std::string said = out.take();
    EXPECT_NE(said.find("Tarvex warning: Object version is newer than viewer version. Please check"), std::string::npos)
        << said;
    const auto l = lines();
    // Four bytes fill half the header, eight complete it without judging it, the third write
    // takes it past eight bytes and is refused; the host then breaks the stream off.
    EXPECT_GE(find_line(l, "write url=file://" + dir_.file("world.zo") + " offset=0 len=4 -> 4"), 0);
    EXPECT_GE(find_line(l, "write url=file://" + dir_.file("world.zo") + " offset=4 len=4 -> 4"), 0);
    EXPECT_GE(find_line(l, "write url=file://" + dir_.file("world.zo") + " offset=8 len=4 -> -1"), 0);
    EXPECT_GE(find_line(l, "destroystream url=file://" + dir_.file("world.zo") + " reason=1 -> 0"), 0);
}

TEST_F(RealPluginTest, TheInstanceHasAPrivateDirectoryThatGoesWithIt) {
    tvxtest::TempDir area;
    tvxtest::TmpDirScope tmp(area.path());
    std::vector<std::string> during_run;
    ASSERT_EQ(run(world(tvxtest::scene_stream_world()), {}, [&] { during_run = area.files(); }),
              tvx::host::kExitSuccess);
    ASSERT_EQ(during_run.size(), 1u);
    // "tvx-", the pid of the process that made it, "-" and mkdtemp's six characters.
    EXPECT_TRUE(std::regex_match(during_run[0], std::regex("tvx-[0-9]+-[A-Za-z0-9]{6}"))) << during_run[0];
    EXPECT_TRUE(area.files().empty()) << "removed when the instance was destroyed";
}

}  // namespace
