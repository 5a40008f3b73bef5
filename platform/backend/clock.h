// The one clock of the real backend: milliseconds since the backend started,
// on CLOCK_BOOTTIME, which goes on counting while the machine is suspended.
// The interface's timers, the sampling thread's deadlines and every moment
// handed between them (a period's anchor, a recording's start and stop) are
// read from it, so a suspend during a recording shows as time that passed:
// the sampler sees its deadlines passed and records a skip, and every time
// computed afterwards from the start and the deadlines stays right. (The
// monotonic clock stops during a suspend: deadlines after it would all be
// late by the suspend's length without anyone knowing.)
//
// A clock is a plain value: its id and the moment it counts from. Tests give
// the sampling source another id (the headless backend has a virtual clock
// of its own, virtual_clock.h).
#pragma once

#include <ctime>

namespace backend {

constexpr clockid_t kBackendClock = CLOCK_BOOTTIME;

class Clock {
public:
    // Counts from now on clock `id`.
    explicit Clock(clockid_t id = kBackendClock);

    clockid_t Id() const { return m_id; }
    // Milliseconds since the start, with fractions.
    double NowMs() const;
    // The absolute time on the clock of `ms` after the start (for absolute
    // waits: timerfd, clock_nanosleep).
    timespec At(double ms) const;
    // Milliseconds since 1970-01-01 UTC of the moment `ms` after the start,
    // as the wall clock has it now.
    double UtcMs(double ms) const;

private:
    clockid_t m_id;
    timespec m_start{};
};

}  // namespace backend
