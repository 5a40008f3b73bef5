// A sampling source on real time, for tests that run a real sampling thread:
// the steady clock, a wait that a Wake cuts short, UTC equal to the clock.
// A test says where the pointer is (QueryPointer).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/backend/sampling_source.h"

class SteadyClockSource : public backend::SamplingSource {
public:
    double NowMs() override {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    double UtcMs(double clockMs) override { return clockMs; }
    bool WaitUntil(double deadlineMs) override {
        const auto at = std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double, std::milli>(deadlineMs)));
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool woken = m_wake.wait_until(lock, at, [this] { return m_woken; });
        m_woken = false;
        return !woken;
    }
    void Wake() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
};
