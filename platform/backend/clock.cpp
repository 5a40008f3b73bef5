// The backend's clock: CLOCK_BOOTTIME counted from the backend's start.
#include "clock.h"

#include <cmath>
#include <cstdint>

namespace backend {

namespace {

std::int64_t Ns(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

std::int64_t NowNs(clockid_t id) {
    timespec t;
    clock_gettime(id, &t);
    return Ns(t);
}

}  // namespace

Clock::Clock(clockid_t id) : m_id(id) { clock_gettime(m_id, &m_start); }

double Clock::NowMs() const { return static_cast<double>(NowNs(m_id) - Ns(m_start)) / 1e6; }

timespec Clock::At(double ms) const {
    const std::int64_t ns = Ns(m_start) + static_cast<std::int64_t>(std::llround(ms * 1e6));
    timespec t;
    t.tv_sec = static_cast<time_t>(ns / 1000000000LL);
    t.tv_nsec = static_cast<long>(ns % 1000000000LL);
    return t;
}

double Clock::UtcMs(double ms) const {
    // The two clocks are read back to back; their difference is what the
    // wall clock says of the start now (it follows NTP and a set clock).
    const std::int64_t wall = NowNs(CLOCK_REALTIME);
    const std::int64_t here = NowNs(m_id);
    return static_cast<double>(wall - (here - Ns(m_start))) / 1e6 + ms;
}

}  // namespace backend
