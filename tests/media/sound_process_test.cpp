// The Unix player with real child processes: what the device receives from a forked child,
// positions and completion, stopping half-way, looping, the MIDI hand-over, orphaned children, a
// missing device and a host that ignores SIGCHLD. Only where the bytes go and which program
// "playmidi" is are changed; each test kills and reaps only the children it started.
#include "media/SounderUnix.h"

#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "media/Sound.h"
#include "platform/SoundDevice.h"
#include "support/world/EventStandIns.h"
#include "world/core/World.h"
#include "support/media/RecordingSoundDevice.h"
#include "support/media/SoundRecords.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using tvx::platform::SoundRequest;
using tvxtest::Bytes;
using tvxtest::DeviceRequestRecord;
using namespace std::chrono_literals;

// A path that cannot be opened reads as empty, the same as a file with no bytes, so the polls
// below may call this before a child has created or filled the file.
Bytes read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits up to five seconds for the condition.
template <class Done>
bool eventually(Done&& done) {
    // The condition is tested before the clock, so one that already holds returns at once. The
    // steady clock keeps a change of the system time from cutting the five seconds short or
    // stretching them.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// With WNOHANG, waitpid answers 0 for a child that still runs and the pid for one that has just
// ended; only ECHILD means that somebody collected it earlier. The call itself collects an ended
// child, so a false answer can be followed by a true one.
bool reaped(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; }

// A temporary folder, a recording device writing into it, and the children the test started,
// killed and reaped at the end (only those, and only while they are still ours to reap).
class SoundProcess : public testing::Test {
protected:
    SoundProcess()
        : out_(dir_.path() + "device.out"), device_(out_, dir_.path() + "requests.log") {
        tvxtest::write_file(out_, {});
        device_.install();
    }
    ~SoundProcess() override {
        // An answer of 0 means a child of ours that still runs, and only that one is killed and
        // waited for. One that ended is collected by the first call, and one the player already
        // collected gives -1, so a pid the system may have handed out again gets no signal.
        for (pid_t pid : children_)
            if (::waitpid(pid, nullptr, WNOHANG) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
    }

    // A failed write is reported with EXPECT because ASSERT needs a function that returns nothing.
    // The returned path is often used as a temporary, whose c_str() holds only until the player's
    // constructor returns.
    std::string wave(const std::string& name, const Bytes& file) {
        const std::string path = dir_.path() + name;
        EXPECT_TRUE(tvxtest::write_file(path, file));
        return path;
    }
    // Only a positive pid is kept for the teardown: waitpid and kill read 0 and negative numbers
    // as whole groups of processes, so a stray 0 could have the test kill itself.
    bool play(SWsounder_unix& player) {
        const bool ok = player.play(0, 0);
        if (player.getchild() > 0) children_.push_back(player.getchild());
        return ok;
    }
    // The polling also collects the child, because isrunning is what notices its end. Completion
    // is a separate matter: the tests still call step() before they look at it.
    bool ended(SWsounder_unix& player) {
        return eventually([&] { return !player.isrunning(); });
    }

    // The order of these members matters: out_ and device_ are built from dir_'s path, and
    // destruction in reverse order takes the folder away last.
    tvxtest::TempDir dir_;
    std::string out_;
    tvxtest::RecordingSoundDevice device_;
    std::vector<pid_t> children_;
};

// One wave file and the device it meets: data is a length in bytes, not frames, block is the size
// the device reports when asked, and name becomes the suffix of the test's name.
struct PlayCase {
    const char* name;
    uint16_t channels;
    uint16_t bits;
    uint32_t rate;
    size_t data;
    int32_t block;
};

class SoundProcessPlay : public SoundProcess, public testing::WithParamInterface<PlayCase> {};

TEST_P(SoundProcessPlay, TheChildStreamsTheDataAfterItsRequests) {
    const PlayCase& c = GetParam();
    device_.set_block_size(c.block);
    const Bytes data = tvxtest::counting_bytes(c.data);
    SWsounder_unix player(nullptr, wave("a.wav", tvxtest::wave_file(c.channels, c.rate, c.bits, data, {}, Bytes{'R', 'I'}))
                                       .c_str(),
                          kSoundWave);
    ASSERT_TRUE(play(player));
    ASSERT_TRUE(ended(player));
    EXPECT_EQ(read_all(out_), data);
    const std::vector<DeviceRequestRecord> r = device_.requests();
    // The count must stop the test when it is wrong, since the loop below indexes five records.
    ASSERT_EQ(r.size(), 5u);
    // Each row holds the request, the value passed in and the value the device leaves. The channel
    // count travels as a stereo flag, so 1 channel is sent as 0 and 2 as 1, and the block size
    // goes in as 0 and comes back as the case's own.
    const int32_t expected[5][3] = {{int32_t(SoundRequest::kGetBlockSize), 0, c.block},
                                    {int32_t(SoundRequest::kSetFormat), c.bits, c.bits},
                                    {int32_t(SoundRequest::kStereo), c.channels - 1, c.channels - 1},
                                    {int32_t(SoundRequest::kSpeed), int32_t(c.rate), int32_t(c.rate)},
                                    {int32_t(SoundRequest::kSync), 0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r[size_t(i)].request, expected[i][0]) << i;
        EXPECT_EQ(r[size_t(i)].value_in, expected[i][1]) << i;
        EXPECT_EQ(r[size_t(i)].value_out, expected[i][2]) << i;
    }
}

// The data need not fill whole blocks: 300 bytes in blocks of 64 leave a last piece of 44, 1024 in
// blocks of 256 come out even, and 1000 in blocks of 333 leave a single byte, which also splits
// the four-byte frames across blocks.
const PlayCase kPlayCases[] = {
    {"EightBitMono", 1, 8, 8000, 300, 64},
    {"SixteenBitStereo", 2, 16, 22050, 1024, 256},
    {"SixteenBitStereoOddBlocks", 2, 16, 22050, 1000, 333},
};
INSTANTIATE_TEST_SUITE_P(Files, SoundProcessPlay, testing::ValuesIn(kPlayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundProcess, ARefusedRequestIsLoggedAndThePlayGoesOn) {
    device_.refuse(SoundRequest::kSpeed);
    const Bytes data = tvxtest::counting_bytes(100);
    SWsounder_unix player(nullptr, wave("a.wav", tvxtest::wave_file(1, 8000, 8, data)).c_str(), kSoundWave);
    ASSERT_TRUE(play(player));
    ASSERT_TRUE(ended(player));
    EXPECT_EQ(read_all(out_), data);
    const std::vector<DeviceRequestRecord> r = device_.requests();
    // Five records are as many as an accepted play makes, so the request that follows the refused
    // one was still sent.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[3].request, int32_t(SoundRequest::kSpeed));
    EXPECT_EQ(r[3].result, -1);
}

TEST_F(SoundProcess, PositionIsZeroDuringAPlayAndTheDurationAfterAndCompletionIsMarkedOnce) {
    // The eight pauses add up to about 160 ms, which is the time the checks on a running play have
    // before the child ends.
    device_.set_block_size(50);
    device_.set_pause_us(20000);
    CTvx_Sound sound;
    // 400 bytes of 16-bit stereo: 100 frames in 8 blocks of 20 ms.
    SWsounder_unix player(&sound, wave("a.wav", tvxtest::wave_file(2, 22050, 16, tvxtest::counting_bytes(400))).c_str(),
                          kSoundWave);
    EXPECT_EQ(player.getduration(), 100u);
    ASSERT_TRUE(play(player));
    EXPECT_EQ(player.getcurrentposition(), 0u);
    player.step();
    EXPECT_FALSE(sound.GetCompletion()) << "a running play is not complete";
    // Taken while the play runs, because a player that has found its child gone answers 0 here, as
    // the missing-device test checks.
    const pid_t child = player.getchild();
    // The position query itself learns of the end, before any poll.
    ASSERT_TRUE(eventually([&] { return player.getcurrentposition() == 100u; }));
    EXPECT_TRUE(reaped(child));
    player.step();
    // Reading the completion clears it, so the first call answers true and the second false. The
    // mark is then clear before the next two steps, and a true after them could only be a second
    // report of the same play.
    EXPECT_TRUE(sound.GetCompletion());
    EXPECT_FALSE(sound.GetCompletion());
    player.step();
    player.step();
    EXPECT_FALSE(sound.GetCompletion()) << "an ended play is reported once";
    // A new play is reported again.
    ASSERT_TRUE(play(player));
    EXPECT_EQ(player.getcurrentposition(), 0u);
    ASSERT_TRUE(ended(player));
    player.step();
    EXPECT_TRUE(sound.GetCompletion());
}

TEST_F(SoundProcess, StopKillsAndReapsTheChildAndNothingMoreArrives) {
    // 1600 bytes in blocks of 16 make 100 blocks of 10 ms, about a second of play, so a stop after
    // the first two blocks comes long before the natural end.
    device_.set_block_size(16);
    device_.set_pause_us(10000);
    CTvx_Sound sound;
    SWsounder_unix player(&sound, wave("a.wav", tvxtest::wave_file(1, 8000, 8, tvxtest::counting_bytes(1600))).c_str(),
                          kSoundWave);
    player.stop();  // never played: nothing to stop
    ASSERT_TRUE(play(player));
    const pid_t child = player.getchild();
    ASSERT_TRUE(eventually([&] { return read_all(out_).size() >= 32; }));
    player.stop();
    EXPECT_EQ(player.getchild(), 0);
    EXPECT_TRUE(reaped(child));
    const size_t got = read_all(out_).size();
    EXPECT_LT(got, 1600u);
    // The pause spans about five blocks, so a child still alive would have added bytes by the
    // second reading.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(read_all(out_).size(), got);
    // After a stop the position is the whole duration, as after a natural end, and not the place
    // where the play was cut.
    EXPECT_EQ(player.getcurrentposition(), player.getduration());
    player.stop();  // a second stop sends nothing
    player.step();
    EXPECT_FALSE(sound.GetCompletion()) << "a stopped play is not a completed one";
}

TEST_F(SoundProcess, ALoopingPlayRepeatsTheDataBackToBackUntilStopped) {
    // A FIFO gives up its bytes as they are read, so a play without end grows no file, and the
    // order in which the copies arrive can be checked.
    const std::string fifo = dir_.path() + "device.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    tvxtest::RecordingSoundDevice device(fifo, dir_.path() + "fifo.log");
    device.install();
    // The reader is there before the child opens the FIFO for writing.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Bytes data = tvxtest::counting_bytes(250);
    CTvx_Sound sound;
    sound.SetLoop(true);
    SWsounder_unix player(&sound, wave("loop.wav", tvxtest::wave_file(1, 8000, 8, data, {}, Bytes{1, 2})).c_str(),
                          kSoundWave);
    ASSERT_TRUE(play(player));
    Bytes got;
    // The descriptor does not block, so a read answers -1 while the FIFO is empty and 0 while
    // nobody has it open for writing. Both leave the collected bytes alone and the poll tries
    // again until it has 750 bytes, three copies of 250.
    const bool enough = eventually([&] {
        uint8_t buf[512];
        const ssize_t n = ::read(reader, buf, sizeof buf);
        if (n > 0) got.insert(got.end(), buf, buf + n);
        return got.size() >= 3 * data.size();
    });
    player.stop();
    ::close(reader);
    // Checked only after the stop and the close, so that a failure leaves neither a looping child
    // nor an open descriptor behind.
    ASSERT_TRUE(enough);
    // The slices are 0 to 250, 250 to 500 and 500 to 750. A header sent again or a gap between two
    // passes would shift the later copies and fail the comparison.
    for (size_t copy = 0; copy < 3; ++copy)
        EXPECT_EQ(Bytes(got.begin() + long(copy * data.size()), got.begin() + long((copy + 1) * data.size())), data)
            << "copy " << copy;
}

TEST_F(SoundProcess, AWaveSoundOfNoLengthIsCompleteAtTheFirstPoll) {
    // The long pause keeps the child streaming at the first poll, so the completion seen there
    // comes from the zero duration and not from the child's end. That is also why the test closes
    // with a stop.
    device_.set_pause_us(200000);
    CTvx_Sound sound;
    // Channels 0: duration 0, though the child has bytes to stream.
    SWsounder_unix player(&sound, wave("z.wav", tvxtest::wave_file(0, 8000, 8, tvxtest::counting_bytes(64))).c_str(),
                          kSoundWave);
    ASSERT_TRUE(play(player));
    player.step();
    EXPECT_TRUE(sound.GetCompletion());
    player.step();
    EXPECT_FALSE(sound.GetCompletion());
    player.stop();
}

TEST_F(SoundProcess, AChildThatCannotOpenTheDeviceEndsWithoutSpinning) {
    // The folder in this path does not exist, so opening the device fails with ENOENT, whose text
    // is expected further down.
    tvxtest::RecordingSoundDevice missing(dir_.path() + "no-such-dir/dsp", dir_.path() + "m.log");
    missing.install();
    CTvx_Sound sound;
    // Looping is the hard case: a child that went back to the start after the failed open would
    // run on without end.
    sound.SetLoop(true);
    SWsounder_unix player(&sound, wave("a.wav", tvxtest::wave_file(1, 8000, 8, tvxtest::counting_bytes(64))).c_str(),
                          kSoundWave);
    // The child's error line goes to a file of ours.
    const std::string errors = dir_.path() + "stderr";
    // The child inherits descriptor 2 at the fork, so it is swapped just around the play and put
    // back before any assertion can leave the test.
    const int saved = ::dup(2);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, 2);
    const bool started = play(player);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(err);
    ASSERT_TRUE(started);
    // wait4 gives the usage of this one child, and its user and system time are added up in
    // seconds. A child that retried in a tight loop would use far more than one that fails once
    // and exits.
    rusage usage{};
    int status = 0;
    ASSERT_EQ(::wait4(player.getchild(), &status, 0, &usage), player.getchild());
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    EXPECT_LT(cpu, 0.5);
    const Bytes line = read_all(errors);
    // The message names /dev/dsp although the path tried was the recording device's. Comparing the
    // whole file also shows that the line was written once.
    EXPECT_EQ(std::string(line.begin(), line.end()), "/dev/dsp: No such file or directory\n");
    // The child was collected here: the player's poll finds it gone and the play over.
    player.step();
    EXPECT_TRUE(sound.GetCompletion());
    EXPECT_EQ(player.getchild(), 0);
}

TEST_F(SoundProcess, AnOrphanedLoopingChildEndsWithinABlockAndSaysSo) {
    device_.set_block_size(8);
    device_.set_pause_us(5000);
    const std::string file = wave("a.wav", tvxtest::wave_file(1, 8000, 8, tvxtest::counting_bytes(400)));
    const std::string errors = dir_.path() + "stderr";
    // The pipe brings the looping child's pid back to the test, which is its grandparent and so
    // cannot wait for it.
    int pids[2];
    ASSERT_EQ(::pipe(pids), 0);
    // An intermediate process plays a looping sound and dies; its child is orphaned.
    const pid_t middle = ::fork();
    ASSERT_GE(middle, 0);
    // This branch runs in a copy of the test program. It leaves through _exit, because a normal
    // return would run the fixture's teardown and the test framework a second time.
    if (middle == 0) {
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        CTvx_Sound sound;
        sound.SetLoop(true);
        auto* player = new SWsounder_unix(&sound, file.c_str(), kSoundWave);
        player->play(0, 0);
        const pid_t orphan = player->getchild();
        [[maybe_unused]] ssize_t w = ::write(pids[1], &orphan, sizeof orphan);
        // Leaves without stopping the play (nor destroying the player).
        ::_exit(0);
    }
    ::close(pids[1]);
    pid_t orphan = 0;
    ASSERT_EQ(::read(pids[0], &orphan, sizeof orphan), ssize_t(sizeof orphan));
    ::close(pids[0]);
    // Once the middle process has been collected it is certainly dead, so from here on the looping
    // child has lost its parent.
    ASSERT_EQ(::waitpid(middle, nullptr, 0), middle);
    ASSERT_GT(orphan, 0);
    const bool said = eventually([&] {
        const Bytes b = read_all(errors);
        return std::string(b.begin(), b.end()) == "parent dead?\n";
    });
    // Killed only if the message did not come: after it the child is ending, and its pid may
    // already belong to another process.
    if (!said) ::kill(orphan, SIGKILL);
    EXPECT_TRUE(said);
    const size_t got = read_all(out_).size();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(read_all(out_).size(), got) << "nothing more arrives";
}

TEST_F(SoundProcess, AHostThatIgnoresSigchldHasThePlayCompleteAtTheNextPoll) {
    struct sigaction ignore {}, previous{};
    // With SIGCHLD ignored the system keeps no ended children, and waitpid fails with ECHILD. The
    // setting holds for the whole process, so it is put back before the assertions.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
    CTvx_Sound sound;
    SWsounder_unix player(&sound, wave("a.wav", tvxtest::wave_file(1, 8000, 8, tvxtest::counting_bytes(40))).c_str(),
                          kSoundWave);
    const bool started = player.play(0, 0);
    const pid_t child = player.getchild();
    // The system reaps the child itself; once it has gone, waitpid fails.
    const bool gone = eventually([&] { return ::kill(child, 0) != 0; });
    player.step();
    ::sigaction(SIGCHLD, &previous, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(sound.GetCompletion());
    EXPECT_EQ(player.getcurrentposition(), player.getduration());
}

TEST_F(SoundProcess, ACompletionEventFiresOncePerPlayAndNotAfterAStop) {
    constexpr int32_t kRecord = 40;
    SWworld world;
    tvxtest::RecordingCatalogue catalogue(&world);
    auto* bell = new CTvx_Sound("Bell");
    bell->SetFilename(wave("bell.wav", tvxtest::wave_file(1, 8000, 8, tvxtest::counting_bytes(64))).c_str());
    world.getsounds()->Add(bell);
    SWevent* e = world.events().addevent(true, tvx::interact::kEventSoundCompletion);
    e->addsoundtarget("Bell");
    SWactionnode* a = make_action_node(kRecord);
    a->kind = catalogue.kind(kRecord);
    a->id = world.events().getnextactionid();
    // The recording catalogue keeps this text when the action runs, so the number of "rang"
    // entries is the number of times the event fired.
    a->addparameter(const_cast<char*>("rang"), tvx::interact::kParamText, true);
    e->attachaction(a);
    // One frame runs the sound queues first and the events after them, so a completion found by
    // the queues can be seen by the events of the same frame.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            world.soundruntime().runsoundqueues();
            world.events().executeevents();
        }
    };
    // Asked anew at each use, and only after a Play, when the sound has a player whose child can
    // be read.
    auto player = [&] { return static_cast<SWsounder_unix*>(bell->GetPlayer()->getsounder()); };

    ASSERT_TRUE(world.getsounds()->Play(bell));
    children_.push_back(player()->getchild());
    ASSERT_TRUE(eventually([&] { return !bell->IsPlayRunning(); }));
    // More frames than one firing needs, so that an event repeating on later frames would show as
    // a second "rang".
    frames(4);
    EXPECT_EQ(catalogue.texts(), std::vector<std::string>{"rang"});
    EXPECT_NE(world.getsounds()->GetPlaying(bell), nullptr) << "an ended sound stays listed";

    // A play stopped half-way fires nothing.
    device_.set_block_size(8);
    // The 64 bytes now take eight blocks of 20 ms, so the sound is still playing when the single
    // frame before the stop runs.
    device_.set_pause_us(20000);
    ASSERT_TRUE(world.getsounds()->Play(bell));
    children_.push_back(player()->getchild());
    frames(1);
    world.getsounds()->Stop(bell);
    frames(3);
    EXPECT_EQ(catalogue.texts(), std::vector<std::string>{"rang"});
}

// ---- the MIDI hand-over: these run with the "playmidi" stand-in first on the PATH ----

// Sets an environment variable for the fixture's life and puts back what was there: the player's
// child finds "playmidi" through the PATH it inherits.
class EnvironmentScope {
public:
    EnvironmentScope(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may not outlast
        // the setenv that follows.
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentScope() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would put the old value back twice, the second time perhaps over a newer one.
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the scope; the callers here pass string
    // literals.
    const char* name_;
    // Empty when the variable was not set at all, which is undone by unsetting it; a variable set
    // to an empty text gets that text back.
    std::optional<std::string> previous_;
};

class SoundMidi : public SoundProcess {
protected:
    // Declared before the scope that exports it, since members are built in this order.
    std::string log_ = dir_.path() + "playmidi.log";
    // The stand-in (built with this program) before everything else on the PATH.
    EnvironmentScope path_{"PATH", std::string(TVX_FAKE_PLAYMIDI_DIR) + ":" +
                                       (std::getenv("PATH") ? std::getenv("PATH") : "")};
    EnvironmentScope log_name_{"FAKE_PLAYMIDI_LOG", log_};
    EnvironmentScope wait_{"FAKE_PLAYMIDI_MS", "0"};
};

TEST_F(SoundMidi, ThePlayerProgramGetsItsOwnNameAndTheAbsolutePath) {
    CTvx_Sound sound;
    // The file's own name starts with a dash, but the full path starts with the folder, so the
    // program cannot take it for an option.
    const std::string song = dir_.path() + "-song.mid";
    SWsounder_unix player(&sound, song.c_str(), kSoundMidi);
    EXPECT_EQ(player.getduration(), 0u);
    ASSERT_TRUE(play(player));
    ASSERT_TRUE(ended(player));
    const Bytes log = read_all(log_);
    // The log holds each argument closed by a zero byte, so the equality also proves that no
    // further argument was passed. The zeros are added as characters because a text literal would
    // end at them.
    const std::string expected = std::string("midi player") + '\0' + song + '\0';
    EXPECT_EQ(std::string(log.begin(), log.end()), expected);
    player.step();
    EXPECT_TRUE(sound.GetCompletion());
    EXPECT_EQ(player.getcurrentposition(), 0u);
}

TEST_F(SoundMidi, ALongRunningPlayerIsCompleteOnlyWhenItEndsAndStopKillsIt) {
    ::setenv("FAKE_PLAYMIDI_MS", "5000", 1);
    const std::string ended = dir_.path() + "long.ended";
    const EnvironmentScope ended_scope("FAKE_PLAYMIDI_ENDED", ended);
    CTvx_Sound sound;
    SWsounder_unix player(&sound, (dir_.path() + "long.mid").c_str(), kSoundMidi);
    // The child gets its copy of the environment at the fork, so the wait can go back to 0 right
    // after the play without shortening this program's five seconds.
    const bool started = play(player);
    ::setenv("FAKE_PLAYMIDI_MS", "0", 1);
    ASSERT_TRUE(started);
    const pid_t child = player.getchild();
    // Its log is written once the program runs.
    ASSERT_TRUE(eventually([&] { return !read_all(log_).empty(); }));
    // The duration of a MIDI play is 0 too, yet this poll must not complete it as it does a wave
    // of no length: only the program's end counts.
    player.step();
    EXPECT_FALSE(sound.GetCompletion()) << "the MIDI program still runs";
    player.stop();
    EXPECT_TRUE(reaped(child));
    // Killed, not waited for: a program that ran its 5 seconds out would have left this file.
    struct stat st{};
    EXPECT_NE(::stat(ended.c_str(), &st), 0) << "stop waited for the MIDI program to end";
}

TEST_F(SoundProcess, WithoutPlaymidiOnThePathTheMidiPlayEndsAtOnce) {
    const char* old = std::getenv("PATH");
    // Copied before the change, as setenv may replace the text that old points to. The PATH then
    // names only the temporary folder, which holds no playmidi.
    const std::string saved = old ? old : "";
    ::setenv("PATH", dir_.path().c_str(), 1);
    CTvx_Sound sound;
    SWsounder_unix player(&sound, (dir_.path() + "song.mid").c_str(), kSoundMidi);
    const bool started = play(player);
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(started);
    ASSERT_TRUE(ended(player));
    player.step();
    EXPECT_TRUE(sound.GetCompletion());
}

// ---- the production table: only where no audio device exists, so nothing is ever heard ----

TEST(SoundDeviceSmoke, WithoutAnAudioDeviceAPlayEndsAndCompletesAtTheNextPoll) {
    if (::access("/dev/dsp", F_OK) == 0) GTEST_SKIP() << "an audio device exists here";
    tvx::platform::set_sound_backend(nullptr);
    tvxtest::TempDir dir;
    const std::string path = dir.path() + "a.wav";
    ASSERT_TRUE(tvxtest::write_file(path, tvxtest::wave_file(1, 8000, 8, tvxtest::counting_bytes(64))));
    // Both settings must end in the same way, since a looping child has nothing to repeat when the
    // device cannot be opened.
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        CTvx_Sound sound;
        sound.SetLoop(loop);
        SWsounder_unix player(&sound, path.c_str(), kSoundWave);
        const std::string errors = dir.path() + "stderr";
        const int saved = ::dup(2);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        const bool started = player.play(0, 0);
        ::dup2(saved, 2);
        ::close(saved);
        ::close(err);
        ASSERT_TRUE(started);
        const pid_t child = player.getchild();
        const bool over = eventually([&] { return !player.isrunning(); });
        // A child that outlived the wait is stopped before the assertion leaves the test, so a
        // looping one does not stay behind.
        if (!over) player.stop();
        ASSERT_TRUE(over);
        EXPECT_TRUE(reaped(child));
        player.step();
        EXPECT_TRUE(sound.GetCompletion());
        const Bytes line = read_all(errors);
        // Only the ten characters of "/dev/dsp: " are compared, because the reason after them
        // depends on the system. The smaller of the two lengths keeps a shorter line from being
        // read past its end.
        EXPECT_EQ(std::string(line.begin(), line.begin() + std::min<long>(10, long(line.size()))), "/dev/dsp: ");
    }
}

}  // namespace
