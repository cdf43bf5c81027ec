// The millisecond timer behind the frame clock, action delays, tooltip fades and the
// anti-aliasing delay.
#pragma once

#include <cstdint>

class CTvx_TimerBase {
public:
    virtual ~CTvx_TimerBase() = default;
    virtual double GetResolution() = 0;
    virtual void SetDuration(double ms) { duration_ = ms; }
    virtual void Start() = 0;
    virtual void Stop(double* elapsed) = 0;
    virtual double GetElapsedTime() = 0;
    virtual bool Check(double* elapsed) = 0;

    double GetDuration() const { return duration_; }
    bool IsRunning() const { return running_; }

protected:
    bool running_ = false;
    double duration_ = 0.0;
};

class CTvx_Timer : public CTvx_TimerBase {
public:
    // A source of milliseconds, reduced to 32 bits; differences are taken modulo 2^32.
    using Clock = uint32_t (*)();

    double GetResolution() override { return 1.0; }
    void Start() override;
    // Stores now - start (unsigned) when elapsed is not null, and stops.
    void Stop(double* elapsed) override;
    // 0 when not running, otherwise now - start taken as signed.
    double GetElapsedTime() override;
    // Stores now - start (unsigned) when elapsed is not null; true once, when a non-zero duration
    // has been reached, and the timer then stops. A duration of 0 never expires.
    bool Check(double* elapsed) override;

    // The clock every timer reads: by default a monotonic clock, so that adjusting the wall clock
    // cannot fire every pending timer at once. Tests put in their own; answers the previous one.
    static Clock SetClock(Clock clock);
    // The default clock: CLOCK_MONOTONIC as seconds * 1000 + nanoseconds / 1000000.
    static uint32_t MonotonicMilliseconds();
    // Milliseconds from the clock every timer reads.
    static uint32_t Now() { return now(); }

private:
    static uint32_t now();

    uint32_t start_ = 0;
};
