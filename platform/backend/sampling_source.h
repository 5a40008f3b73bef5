// A clock and a pointer for a thread of its own: what a sampling thread needs
// to take ticks at absolute deadlines whatever the interface thread is doing.
// Every function may be called from a thread other than the interface's;
// one thread at a time uses a source (the sampling thread), except Wake,
// which any thread may call.
//
// Two implementations, made by Backend::CreateSamplingSource:
//   SDL/X11   the backend's clock (counting time suspended), a timerfd
//             for the wait, a connection to the X server of its own for
//             the pointer query (the interface's connection is never
//             touched from the sampling thread)
//   headless  the backend's virtual clock: a wait returns when the test lets
//             virtual time reach the deadline, so tests stay exact (also
//             across a simulated suspend)
#pragma once

#include <optional>

#include "../base/types.h"
#include "realtime.h"

namespace backend {

class SamplingSource {
public:
    virtual ~SamplingSource() = default;

    // Milliseconds of the backend's clock (the same clock as Backend::NowMs).
    virtual double NowMs() = 0;
    // Milliseconds since 1970-01-01 UTC of the moment `clockMs` of NowMs.
    virtual double UtcMs(double clockMs) = 0;
    // Waits until NowMs() reaches deadlineMs (true) or Wake is called (false).
    // A Wake that comes while nobody waits ends the next wait at once; a
    // Wake and a deadline that both came end it as a Wake. A deadline that
    // passed while the machine was suspended ends it when the machine wakes.
    virtual bool WaitUntil(double deadlineMs) = 0;
    virtual void Wake() = 0;
    // The pointer in device pixels of the screen, anywhere on it (on a
    // scaled display there are Backend::Scale() of them per logical pixel,
    // each way; windowOrigin is in device pixels too). False once the
    // display is gone; it then stays gone. A source made to follow a window
    // also sets `windowOrigin` to that window's top-left on the screen as it
    // was at the same moment (so a window dragged by the window manager,
    // which tells of the move only when it ends, is measured where it is);
    // otherwise, or when it cannot tell, it leaves `windowOrigin` as it is.
    // `buttons` gets the logical buttons held at the same moment, a bit each:
    // bit 0 button 1 (left), bit 1 button 2 (middle), bit 2 button 3 (right).
    virtual bool QueryPointer(POINT& screen, std::optional<POINT>& windowOrigin, unsigned& buttons) = 0;

    // A thread that will wait on this source is announced before it starts
    // (Attach, on the starting thread) and leaves when it ends (Detach, on
    // its own). The virtual clock lets no deadline pass while an attached
    // thread is still working on the previous one.
    virtual void Attach() {}
    virtual void Detach() {}

    // Asks for real-time scheduling of the thread that waits on this source
    // (its id given; any thread may ask), as realtime.h describes; gives
    // what was obtained. A source without a real clock obtains nothing.
    virtual Scheduling MakeRealtime(pid_t thread) {
        (void)thread;
        Scheduling normal;
        normal.reason = "no real clock";
        normal.asked = false;
        return normal;
    }
};

}  // namespace backend
