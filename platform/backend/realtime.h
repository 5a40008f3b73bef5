// Real-time scheduling for a thread that must run on time (the sampling
// thread): SCHED_FIFO at a modest priority, with SCHED_RESET_ON_FORK so that
// no child inherits it. Three ways, tried in order:
//
//   way            when it works                          what the thread gets
//   direct         root, CAP_SYS_NICE, or RLIMIT_RTPRIO   SCHED_FIFO, the priority
//                  allowing a priority (the lower of it   (or RLIMIT_RTPRIO's)
//                  and the one asked for is used)
//   RealtimeKit    a desktop with rtkit-daemon on the     SCHED_RR (what RealtimeKit
//                  system bus (D-Bus, libdbus-1); needs   grants), the priority up to
//                  RLIMIT_RTTIME, set here to its maximum its MaxRealtimePriority
//   none           otherwise                              unchanged, with the reason
//
// A thread made real-time must sleep between deadlines, as the sampling
// thread does: it never busy-waits, and RLIMIT_RTTIME (when set) ends a
// process whose real-time thread runs on without sleeping.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace backend {

struct Scheduling {
    bool realtime = false;
    int priority = 0;     // when realtime
    std::string policy;   // "SCHED_FIFO" or "SCHED_RR" when realtime
    std::string via;      // "direct" or "RealtimeKit" when realtime
    std::string reason;   // why the thread stays at normal priority
    bool asked = true;    // false: nothing was asked (a virtual clock), so no refusal to tell
};

struct RealtimeRequest {
    int priority = 10;
    // The bus RealtimeKit is asked on; empty: the system bus.
    std::string busAddress;
    int timeoutMs = 2000;  // for each D-Bus call
    // The direct way: sched_setscheduler on thread `tid`; returns 0 or an
    // errno value. Empty: the real one (tests stand in for it).
    std::function<int(pid_t tid, int policy, int priority)> setScheduler;
};

// Asks for real-time scheduling of thread `tid` of this process (any
// thread may ask for any of its process's threads). Returns what was
// obtained; never throws.
Scheduling RequestRealtime(pid_t tid, const RealtimeRequest& request = {});

// The calling thread's id.
pid_t ThisThreadId();

}  // namespace backend
