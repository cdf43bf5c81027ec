// Millisecond timer over a replaceable clock.
#include "fileformat/Timer.h"

#include <atomic>
#include <ctime>

namespace {

// Shared by every timer, so swapping the clock while a timer runs makes it subtract readings of
// two different clocks.
std::atomic<CTvx_Timer::Clock> g_clock{&CTvx_Timer::MonotonicMilliseconds};

}  // namespace

uint32_t CTvx_Timer::MonotonicMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Wraps every 49.7 days; every user takes differences modulo 2^32.
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

CTvx_Timer::Clock CTvx_Timer::SetClock(Clock clock) {
    return g_clock.exchange(clock ? clock : &CTvx_Timer::MonotonicMilliseconds);
}

uint32_t CTvx_Timer::now() { return g_clock.load(std::memory_order_relaxed)(); }

void CTvx_Timer::Start() {
    start_ = now();
    running_ = true;
}

void CTvx_Timer::Stop(double* elapsed) {
    if (elapsed) *elapsed = double(uint32_t(now() - start_));
    running_ = false;
}

double CTvx_Timer::GetElapsedTime() {
    if (!running_) return 0.0;
    // Signed, so a clock reading before start_ gives a small negative: start 100 and now 90 give
    // -10, where Stop and Check report 4294967286.
    return double(int32_t(now() - start_));
}

bool CTvx_Timer::Check(double* elapsed) {
    if (!running_) return false;
    const double e = double(uint32_t(now() - start_));
    if (elapsed) *elapsed = e;
    // Tested after the elapsed time is stored, so a timer without a duration still works as a
    // stopwatch.
    if (duration_ == 0.0) return false;
    if (e >= duration_) {
        // Expiry is reported once; Start must run again to rearm.
        running_ = false;
        return true;
    }
    return false;
}
