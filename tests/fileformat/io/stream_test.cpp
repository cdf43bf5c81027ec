// The download byte pipe: write order, block boundaries, the end and stop flags, and a reader
// that sleeps on another thread until a writer, the end or the stop releases it.
#include "fileformat/io/Stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A thread that is about to call into the pipe, and a way to know it has gone to sleep there.
// Once the reader has said it is entering FRead, the pipe's wait is the only place it can sleep
// (nothing else holds the pipe's lock), so its kernel state turning to sleeping means the reader
// is parked in the pipe: a write made after that must wake it, it cannot simply find the bytes.
class ParkedReader {
public:
    // Called on the reader thread just before it reads.
    void entering() {
        tid_.store(pid_t(syscall(SYS_gettid)));
    }
    // Waits (up to 10 s) for the reader to be asleep; false when it never was.
    bool wait_until_asleep() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const pid_t tid = tid_.load();
            if (tid != 0 && state_of(tid) == 'S') return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

private:
    // The state letter of /proc/self/task/<tid>/stat: the field after the parenthesised name.
    static char state_of(pid_t tid) {
        std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
        std::string line;
        std::getline(in, line);
        const size_t close = line.rfind(')');
        return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
    }

    std::atomic<pid_t> tid_{0};
};

std::string read_string(CTvx_Stream& s, int32_t n) {
    std::string out(size_t(n), '\0');
    int32_t got = s.FRead(out.data(), n);
    out.resize(size_t(got < 0 ? 0 : got));
    return out;
}

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace

TEST(Stream, EmptyWritesAreIgnoredAndAReadSpansBlocksInWriteOrder) {
    CTvx_Stream s;
    s.WriteBuffer("abc", 3);
    s.WriteBuffer("zzz", 0);
    s.WriteBuffer("zzz", -4);
    s.WriteBuffer("defgh", 5);
    EXPECT_EQ(read_string(s, 8), "abcdefgh");
    s.SetEof(true);
    char c = 0;
    EXPECT_EQ(s.FRead(&c, 1), 0);
}

TEST(Stream, AReadThatEmptiesABlockContinuesInTheNextOne) {
    CTvx_Stream s;
    s.WriteBuffer("abc", 3);
    s.WriteBuffer("de", 2);
    EXPECT_EQ(read_string(s, 2), "ab");
    EXPECT_EQ(read_string(s, 2), "cd");
    EXPECT_EQ(read_string(s, 1), "e");
}

TEST(Stream, AfterTheEndFlagAReadDeliversWhatIsLeft) {
    CTvx_Stream s;
    s.WriteBuffer("abc", 3);
    s.SetEof(true);
    EXPECT_EQ(read_string(s, 2), "ab");
    EXPECT_EQ(read_string(s, 2), "c");
    EXPECT_EQ(read_string(s, 2), "");
    // A read that takes exactly the last byte leaves the block current; the next one ends.
    CTvx_Stream t;
    t.WriteBuffer("xy", 2);
    t.SetEof(true);
    EXPECT_EQ(read_string(t, 2), "xy");
    EXPECT_EQ(read_string(t, 5), "");
}

TEST(Stream, AnEmptyPipeWithAFlagSetAnswersAtOnce) {
    CTvx_Stream stopped;
    stopped.SetStopLoad(true);
    EXPECT_TRUE(stopped.GetStopLoad());
    EXPECT_EQ(read_string(stopped, 4), "");
    CTvx_Stream ended;
    ended.SetEof(true);
    EXPECT_TRUE(ended.GetEof());
    EXPECT_EQ(read_string(ended, 4), "");
}

TEST(Stream, AStoppedPipeDeliversNothingEvenWithData) {
    CTvx_Stream s;
    s.WriteBuffer("abc", 3);
    s.SetStopLoad(true);
    EXPECT_EQ(read_string(s, 1), "");
    s.WriteBuffer("def", 3);
    EXPECT_EQ(read_string(s, 3), "");
}

TEST(Stream, NullPipeReadsAsEndedAndIgnoresSetEof) {
    EXPECT_TRUE(CTvx_Stream::GetEof(nullptr));
    CTvx_Stream::SetEof(nullptr, true);  // must not crash
    CTvx_Stream s;
    EXPECT_FALSE(CTvx_Stream::GetEof(&s));
    CTvx_Stream::SetEof(&s, true);
    EXPECT_TRUE(CTvx_Stream::GetEof(&s));
}

TEST(Stream, ManySmallWritesReadBackInOneLargeRead) {
    CTvx_Stream s;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        char b[3] = {char('a' + i % 26), char('A' + i % 26), char('0' + i % 10)};
        int n = 1 + i % 3;
        s.WriteBuffer(b, n);
        expected.append(b, size_t(n));
    }
    s.SetEof(true);
    EXPECT_EQ(read_string(s, int32_t(expected.size()) + 10), expected);
}

TEST(StreamThreads, AReaderWaitsForAWriterOnAnotherThread) {
    CTvx_Stream s;
    std::string expected;
    for (int i = 0; i < 300; ++i) expected += char(i * 7 + 3);
    std::thread writer([&] {
        for (size_t i = 0; i < expected.size(); i += 37) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            s.WriteBuffer(expected.data() + i, int32_t(std::min<size_t>(37, expected.size() - i)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        s.SetEof(true);
    });
    std::string got;
    char buf[50];
    for (;;) {
        int32_t n = s.FRead(buf, sizeof buf);
        got.append(buf, size_t(n));
        if (n < int32_t(sizeof buf)) break;
    }
    writer.join();
    EXPECT_EQ(got, expected);
}

TEST(StreamThreads, AWaitingReaderUsesNoCpuAndIsReleasedByStop) {
    CTvx_Stream s;
    s.WriteBuffer("abc", 3);
    auto reader = std::async(std::launch::async, [&] {
        double cpu0 = thread_cpu_seconds();
        char buf[10];
        int32_t n = s.FRead(buf, 10);  // 3 bytes there, then it must wait
        return std::pair<int32_t, double>(n, thread_cpu_seconds() - cpu0);
    });
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    s.SetStopLoad(true);
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto [n, cpu] = reader.get();
    EXPECT_EQ(n, 3);  // a read in progress answers what it copied so far
    EXPECT_LT(cpu, 0.1) << "the reader spun while it waited";
}

TEST(StreamThreads, AReaderWaitingOnAnEmptyPipeIsReleasedByTheEndFlag) {
    CTvx_Stream s;
    ParkedReader parked;
    auto reader = std::async(std::launch::async, [&] {
        char buf[4];
        parked.entering();
        return s.FRead(buf, 4);
    });
    ASSERT_TRUE(parked.wait_until_asleep());
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    s.SetEof(true);
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reader.get(), 0);
}

TEST(StreamThreads, AReaderAtTheEndOfAReadBlockWakesForTheNextWrite) {
    CTvx_Stream s;
    s.WriteBuffer("ab", 2);
    ParkedReader parked;
    auto reader = std::async(std::launch::async, [&] {
        char buf[4] = {};
        parked.entering();
        int32_t n = s.FRead(buf, 4);
        return std::string(buf, size_t(n));
    });
    // Asleep with "ab" taken: the write below must wake it, at the end of its read block.
    ASSERT_TRUE(parked.wait_until_asleep());
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    s.WriteBuffer("cd", 2);
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reader.get(), "abcd");
}
