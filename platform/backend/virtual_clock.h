// The headless backend's clock as seen by sampling threads: virtual time
// that only the driving thread (the test, through the headless backend)
// moves, and waits that return when it reaches their deadline.
//
// Moving time is exact: AdvanceTo stops at every deadline a waiting thread
// asked for, lets that thread run until it waits again (or ends), and only
// then goes on. JumpTo moves time at once, as when the program was busy:
// deadlines passed on the way are late, and the waiting thread sees them so.
//
//   thread state      counts as quiet
//   attached, busy    no   (between two waits)
//   waiting, d > now  yes
//   waiting, d <= now no   (about to wake)
//   woken by Wake     no   (until it waits again)
//   detached          -    (no longer counted)
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "../base/types.h"
#include "sampling_source.h"

namespace backend {

class VirtualClock {
public:
    double Now() const;
    // Driving side. Both return once every attached thread is quiet.
    void AdvanceTo(double t);
    void JumpTo(double t);
    void Suspend(double ms);

    // Sampling side.
    bool WaitUntil(double deadline);
    void Wake();
    void Attach();
    void Detach();

    // The pointer as the sampling side sees it, the place of the window it
    // follows (none: nullopt), and a display that goes away.
    void SetPointer(POINT p);
    void SetWindowOrigin(std::optional<POINT> origin);
    // The buttons held, as SamplingSource::QueryPointer gives them.
    void SetButtons(unsigned buttons);
    bool Pointer(POINT& p, std::optional<POINT>& windowOrigin, unsigned& buttons) const;
    void LoseDisplay();

private:
    bool Quiet() const;  // callers hold m_mutex
    void WaitQuiet(std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    double m_now = 0;
    int m_attached = 0;
    std::multiset<double> m_deadlines;  // one per thread inside WaitUntil
    bool m_woken = false;
    POINT m_pointer{};
    std::optional<POINT> m_windowOrigin;
    unsigned m_buttons = 0;
    bool m_displayLost = false;
};

// A sampling source on a virtual clock, for the headless backend.
std::unique_ptr<SamplingSource> CreateVirtualSamplingSource(VirtualClock& clock);

}  // namespace backend
