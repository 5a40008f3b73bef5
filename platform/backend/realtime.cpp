// Real-time scheduling: directly, through RealtimeKit over D-Bus, or not.
//
// libdbus-1 on a private connection of its own, opened and closed around
// the request: the connection SDL may share in the process is never
// touched, and a bus that goes away ends nothing (exit on disconnect off).
#include "realtime.h"

#include <dbus/dbus.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace backend {

namespace {

constexpr const char* kRtkitService = "org.freedesktop.RealtimeKit1";
constexpr const char* kRtkitPath = "/org/freedesktop/RealtimeKit1";

int RealSetScheduler(pid_t tid, int policy, int priority) {
    sched_param param{};
    param.sched_priority = priority;
    return sched_setscheduler(tid, policy, &param) == 0 ? 0 : errno;
}

// ------------------------------------------------------------- 1. direct

bool Direct(pid_t tid, const RealtimeRequest& request, Scheduling& got, std::string& why) {
    const auto set = request.setScheduler ? request.setScheduler : RealSetScheduler;
    int priority = request.priority;
    int error = set(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, priority);
    // An RLIMIT_RTPRIO below the priority asked for still allows its own.
    rlimit limit{};
    if (error == EPERM && getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0 &&
        limit.rlim_cur < static_cast<rlim_t>(priority)) {
        priority = static_cast<int>(limit.rlim_cur);
        error = set(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, priority);
    }
    if (error != 0) {
        why = std::string("direct: ") + std::strerror(error);
        return false;
    }
    got = Scheduling{true, priority, "SCHED_FIFO", "direct", "", true};
    return true;
}

// -------------------------------------------------------- 2. RealtimeKit

struct ConnectionCloser {
    void operator()(DBusConnection* c) const {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// A DBusError that frees itself and says what it holds.
struct Error {
    DBusError e;
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
    bool Set() const { return dbus_error_is_set(&e); }
    std::string Text() const { return Set() ? std::string(e.message ? e.message : e.name) : "no answer"; }
};

Connection Connect(const std::string& address, std::string& why) {
    Error error;
    DBusConnection* c = nullptr;
    if (address.empty()) {
        c = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error.e);
    } else {
        c = dbus_connection_open_private(address.c_str(), &error.e);
        if (c && !dbus_bus_register(c, &error.e)) {
            ConnectionCloser{}(c);
            c = nullptr;
        }
    }
    if (!c) {
        why = "RealtimeKit: cannot reach the bus: " + error.Text();
        return nullptr;
    }
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    return Connection(c);
}

Message Call(DBusConnection* c, Message call, int timeoutMs, std::string& why) {
    Error error;
    DBusMessage* reply = call ? dbus_connection_send_with_reply_and_block(c, call.get(), timeoutMs, &error.e) : nullptr;
    if (!reply) why = "RealtimeKit: " + error.Text();
    return Message(reply);
}

// A numeric property of RealtimeKit (MaxRealtimePriority: int32,
// RTTimeUSecMax: int64), widened to int64.
bool Property(DBusConnection* c, const char* name, int timeoutMs, std::int64_t& value, std::string& why) {
    Message call(dbus_message_new_method_call(kRtkitService, kRtkitPath, DBUS_INTERFACE_PROPERTIES, "Get"));
    const char* interface = kRtkitService;
    if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                           DBUS_TYPE_INVALID)) {
        why = "RealtimeKit: out of memory";
        return false;
    }
    Message reply = Call(c, std::move(call), timeoutMs, why);
    if (!reply) return false;
    DBusMessageIter it, variant;
    if (!dbus_message_iter_init(reply.get(), &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT) {
        why = std::string("RealtimeKit: ") + name + " is not a variant";
        return false;
    }
    dbus_message_iter_recurse(&it, &variant);
    switch (dbus_message_iter_get_arg_type(&variant)) {
        case DBUS_TYPE_INT32: {
            dbus_int32_t v;
            dbus_message_iter_get_basic(&variant, &v);
            value = v;
            return true;
        }
        case DBUS_TYPE_INT64: {
            dbus_int64_t v;
            dbus_message_iter_get_basic(&variant, &v);
            value = v;
            return true;
        }
        default:
            why = std::string("RealtimeKit: ") + name + " is not a number";
            return false;
    }
}

bool Rtkit(pid_t tid, const RealtimeRequest& request, Scheduling& got, std::string& why) {
    Connection c = Connect(request.busAddress, why);
    if (!c) return false;
    std::int64_t maxPriority = 0, maxRtTimeUs = 0;
    if (!Property(c.get(), "MaxRealtimePriority", request.timeoutMs, maxPriority, why) ||
        !Property(c.get(), "RTTimeUSecMax", request.timeoutMs, maxRtTimeUs, why))
        return false;
    const int priority = static_cast<int>(std::min<std::int64_t>(request.priority, maxPriority));
    if (priority < 1 || maxRtTimeUs < 1) {
        why = "RealtimeKit: grants no real-time priority (MaxRealtimePriority " + std::to_string(maxPriority) + ")";
        return false;
    }
    // RealtimeKit grants only to a process whose RLIMIT_RTTIME is at most
    // its RTTimeUSecMax: a real-time thread that runs that long without
    // sleeping ends the process instead of the machine's responsiveness.
    // (A hard limit lowered stays lowered without CAP_SYS_RESOURCE; it
    // bounds real-time threads only, so a refusal leaves it harmlessly.)
    rlimit before{};
    getrlimit(RLIMIT_RTTIME, &before);
    if (before.rlim_max > static_cast<rlim_t>(maxRtTimeUs)) {
        const rlimit limit{static_cast<rlim_t>(maxRtTimeUs), static_cast<rlim_t>(maxRtTimeUs)};
        if (setrlimit(RLIMIT_RTTIME, &limit) != 0) {
            why = std::string("RealtimeKit: RLIMIT_RTTIME: ") + std::strerror(errno);
            return false;
        }
    }
    Message call(dbus_message_new_method_call(kRtkitService, kRtkitPath, kRtkitService, "MakeThreadRealtime"));
    const dbus_uint64_t thread = static_cast<dbus_uint64_t>(tid);
    const dbus_uint32_t prio = static_cast<dbus_uint32_t>(priority);
    if (call && !dbus_message_append_args(call.get(), DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &prio,
                                          DBUS_TYPE_INVALID))
        call.reset();
    if (!Call(c.get(), std::move(call), request.timeoutMs, why)) {
        setrlimit(RLIMIT_RTTIME, &before);  // where the process may raise it again
        return false;
    }
    got = Scheduling{true, priority, "SCHED_RR", "RealtimeKit", "", true};
    return true;
}

}  // namespace

pid_t ThisThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

Scheduling RequestRealtime(pid_t tid, const RealtimeRequest& request) {
    Scheduling got;
    std::string direct, rtkit;
    if (Direct(tid, request, got, direct)) return got;
    if (Rtkit(tid, request, got, rtkit)) return got;
    got.reason = direct + "; " + rtkit;
    return got;
}

}  // namespace backend
