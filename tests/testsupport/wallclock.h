#pragma once

// The system clock stepped back on demand: a test program that links wallclock.cpp has its own
// clock_gettime(), gettimeofday() and time(), which every caller in the process reaches, Qt's
// QDateTime and the QML Date among them. The wall clock (CLOCK_REALTIME) reads the kernel's, less
// the steps taken; every other clock, the monotonic ones that timers run on, passes through.
namespace WallClock {
// From now on the wall clock reads this much earlier; steps add up.
void stepBack(long long milliseconds);
void clear();

class Scope
{
public:
    Scope() = default;
    ~Scope() { clear(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};
} // namespace WallClock
