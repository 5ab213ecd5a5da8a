#include "wallclock.h"

#include <atomic>
#include <ctime>

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace {
constexpr long long nanosPerSecond = 1000000000;

// Set by the test thread; Qt's threads read the clocks too.
std::atomic<long long> behindNanos { 0 };

// The kernel is asked directly, not the next definition: that works from the first clock read of
// the process on, before the dynamic linker or a sanitizer runtime has resolved anything.
int kernelClock(clockid_t clock, timespec* value) { return int(::syscall(SYS_clock_gettime, clock, value)); }

int wallClock(timespec* value)
{
    if (kernelClock(CLOCK_REALTIME, value) != 0)
        return -1;
    const long long behind = behindNanos.load(std::memory_order_relaxed);
    value->tv_sec -= time_t(behind / nanosPerSecond);
    value->tv_nsec -= long(behind % nanosPerSecond);
    if (value->tv_nsec < 0) {
        value->tv_nsec += nanosPerSecond;
        --value->tv_sec;
    }
    return 0;
}
} // namespace

namespace WallClock {
void stepBack(long long milliseconds) { behindNanos.fetch_add(milliseconds * 1000000, std::memory_order_relaxed); }

void clear() { behindNanos.store(0, std::memory_order_relaxed); }
} // namespace WallClock

extern "C" int clock_gettime(clockid_t clock, timespec* value) noexcept { return clock == CLOCK_REALTIME ? wallClock(value) : kernelClock(clock, value); }

extern "C" int gettimeofday(timeval* value, void* zone) noexcept
{
    timespec now;
    if (wallClock(&now) != 0)
        return -1;
    if (value) {
        value->tv_sec = now.tv_sec;
        value->tv_usec = suseconds_t(now.tv_nsec / 1000);
    }
    // An obsolete out parameter, which the C library fills with zeros too.
    if (zone)
        *static_cast<struct timezone*>(zone) = {};
    return 0;
}

extern "C" time_t time(time_t* seconds) noexcept
{
    timespec now;
    if (wallClock(&now) != 0)
        return time_t(-1);
    if (seconds)
        *seconds = now.tv_sec;
    return now.tv_sec;
}
