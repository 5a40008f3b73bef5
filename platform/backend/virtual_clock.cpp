// The virtual clock of the headless backend and its sampling source.
#include "virtual_clock.h"

#include <algorithm>

namespace backend {

double VirtualClock::Now() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

bool VirtualClock::Quiet() const {
    if (m_woken) return false;
    if (static_cast<int>(m_deadlines.size()) < m_attached) return false;
    return m_deadlines.empty() || *m_deadlines.begin() > m_now;
}

void VirtualClock::WaitQuiet(std::unique_lock<std::mutex>& lock) {
    m_changed.wait(lock, [this] { return m_attached == 0 || Quiet(); });
}

void VirtualClock::AdvanceTo(double t) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        WaitQuiet(lock);
        if (m_deadlines.empty() || *m_deadlines.begin() > t) break;
        // Stop at the deadline and let its thread take it.
        m_now = std::max(m_now, *m_deadlines.begin());
        m_changed.notify_all();
    }
    m_now = std::max(m_now, t);
}

void VirtualClock::JumpTo(double t) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_now = std::max(m_now, t);
    m_changed.notify_all();
    WaitQuiet(lock);
}

void VirtualClock::Suspend(double ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitQuiet(lock);  // a thread busy with its tick ends it before the machine sleeps
    m_now += std::max(ms, 0.0);
    m_changed.notify_all();
    WaitQuiet(lock);
}

bool VirtualClock::WaitUntil(double deadline) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_deadlines.insert(deadline);
    m_changed.notify_all();  // this thread may have become quiet
    m_changed.wait(lock, [&] { return m_woken || m_now >= deadline; });
    m_deadlines.erase(it);
    const bool reached = !m_woken;
    m_woken = false;
    return reached;
}

void VirtualClock::Wake() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_woken = true;
    m_changed.notify_all();
}

void VirtualClock::Attach() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_attached;
}

void VirtualClock::Detach() {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_attached;
    // A wake meant for a thread that has ended wakes nobody.
    if (m_deadlines.empty()) m_woken = false;
    m_changed.notify_all();
}

void VirtualClock::SetPointer(POINT p) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pointer = p;
}

void VirtualClock::SetWindowOrigin(std::optional<POINT> origin) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windowOrigin = origin;
}

void VirtualClock::SetButtons(unsigned buttons) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_buttons = buttons;
}

bool VirtualClock::Pointer(POINT& p, std::optional<POINT>& windowOrigin, unsigned& buttons) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_displayLost) return false;
    p = m_pointer;
    buttons = m_buttons;
    if (m_windowOrigin) windowOrigin = m_windowOrigin;
    return true;
}

void VirtualClock::LoseDisplay() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_displayLost = true;
}

namespace {

// Virtual time starts at this moment of the wall clock (2026-01-01T00:00:00Z),
// so files written by tests show the same start times on every run.
constexpr double kEpochUtcMs = 1767225600000.0;

class VirtualSamplingSource : public SamplingSource {
public:
    explicit VirtualSamplingSource(VirtualClock& clock) : m_clock(clock) {}
    double NowMs() override { return m_clock.Now(); }
    double UtcMs(double clockMs) override { return kEpochUtcMs + clockMs; }
    bool WaitUntil(double deadlineMs) override { return m_clock.WaitUntil(deadlineMs); }
    void Wake() override { m_clock.Wake(); }
    bool QueryPointer(POINT& screen, std::optional<POINT>& windowOrigin, unsigned& buttons) override {
        return m_clock.Pointer(screen, windowOrigin, buttons);
    }
    void Attach() override { m_clock.Attach(); }
    void Detach() override { m_clock.Detach(); }
    // Tests never make their threads real-time.
    Scheduling MakeRealtime(pid_t) override {
        Scheduling normal;
        normal.reason = "virtual clock";
        normal.asked = false;
        return normal;
    }

private:
    VirtualClock& m_clock;
};

}  // namespace

std::unique_ptr<SamplingSource> CreateVirtualSamplingSource(VirtualClock& clock) {
    return std::make_unique<VirtualSamplingSource>(clock);
}

}  // namespace backend
