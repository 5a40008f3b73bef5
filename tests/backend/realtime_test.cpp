// Real-time scheduling's three ways, in order: direct (stood in for, so the
// test does not depend on who runs it), then RealtimeKit over D-Bus against
// a stand-in service on a private bus of its own (dbus-daemon), then none,
// with the reasons.
#include <gtest/gtest.h>

#include <dbus/dbus.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/realtime.h"

namespace {

using backend::RealtimeRequest;
using backend::RequestRealtime;
using backend::Scheduling;

// A dbus-daemon of its own, on a socket in a fresh folder.
class PrivateBus {
public:
    PrivateBus() {
        char dir[] = "/tmp/qp_bus_XXXXXX";
        if (!mkdtemp(dir)) return;
        m_dir = dir;
        const std::string config = m_dir + "/bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:dir="
                              << m_dir
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>\n";
        const std::string command = "dbus-daemon --config-file=" + config + " --fork --print-address=1 --print-pid=1";
        FILE* out = popen(command.c_str(), "r");
        if (!out) return;
        char line[512];
        if (fgets(line, sizeof line, out)) m_address = std::string(line, strcspn(line, "\n"));
        if (fgets(line, sizeof line, out)) m_pid = atoi(line);
        pclose(out);
    }
    ~PrivateBus() {
        if (m_pid > 0) kill(m_pid, SIGTERM);
        if (!m_dir.empty()) std::system(("rm -rf " + m_dir).c_str());
    }
    bool Up() const { return !m_address.empty() && m_pid > 0; }
    const std::string& Address() const { return m_address; }

private:
    std::string m_dir, m_address;
    pid_t m_pid = 0;
};

// RealtimeKit as far as the request sees it: the two properties and
// MakeThreadRealtime, which it grants when the process's RLIMIT_RTTIME is
// at most RTTimeUSecMax (as rtkit-daemon checks) and `grant` says so.
class StandInRtkit {
public:
    StandInRtkit(const std::string& address, bool grant, int maxPriority)
        : m_grant(grant), m_maxPriority(maxPriority) {
        DBusError e;
        dbus_error_init(&e);
        m_c = dbus_connection_open_private(address.c_str(), &e);
        if (m_c && dbus_bus_register(m_c, &e) &&
            dbus_bus_request_name(m_c, "org.freedesktop.RealtimeKit1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &e) ==
                DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            m_thread = std::thread([this] { Serve(); });
        dbus_error_free(&e);
    }
    ~StandInRtkit() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_c) {
            dbus_connection_close(m_c);
            dbus_connection_unref(m_c);
        }
    }
    bool Up() const { return m_thread.joinable(); }
    struct Asked {
        std::uint64_t thread;
        std::uint32_t priority;
    };
    std::vector<Asked> Calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    static constexpr std::int64_t kRtTimeMax = 200000;

private:
    void Serve() {
        while (!m_stop && dbus_connection_read_write(m_c, 50)) {
            while (DBusMessage* m = dbus_connection_pop_message(m_c)) {
                Answer(m);
                dbus_message_unref(m);
            }
        }
    }
    void Answer(DBusMessage* m) {
        DBusMessage* reply = nullptr;
        if (dbus_message_is_method_call(m, DBUS_INTERFACE_PROPERTIES, "Get")) {
            const char *interface = nullptr, *name = nullptr;
            dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                  DBUS_TYPE_INVALID);
            reply = dbus_message_new_method_return(m);
            DBusMessageIter it, v;
            dbus_message_iter_init_append(reply, &it);
            if (name && std::string(name) == "MaxRealtimePriority") {
                const dbus_int32_t value = m_maxPriority;
                dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "i", &v);
                dbus_message_iter_append_basic(&v, DBUS_TYPE_INT32, &value);
            } else {
                const dbus_int64_t value = kRtTimeMax;
                dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "x", &v);
                dbus_message_iter_append_basic(&v, DBUS_TYPE_INT64, &value);
            }
            dbus_message_iter_close_container(&it, &v);
        } else if (dbus_message_is_method_call(m, "org.freedesktop.RealtimeKit1", "MakeThreadRealtime")) {
            dbus_uint64_t thread = 0;
            dbus_uint32_t priority = 0;
            dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &priority,
                                  DBUS_TYPE_INVALID);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_calls.push_back({thread, priority});
            }
            rlimit limit{};
            getrlimit(RLIMIT_RTTIME, &limit);
            if (limit.rlim_max > static_cast<rlim_t>(kRtTimeMax))
                reply = dbus_message_new_error(m, DBUS_ERROR_ACCESS_DENIED, "RLIMIT_RTTIME not set");
            else if (!m_grant)
                reply = dbus_message_new_error(m, DBUS_ERROR_ACCESS_DENIED, "Operation not permitted");
            else
                reply = dbus_message_new_method_return(m);
        } else if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
            reply = dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
        }
        if (reply) {
            dbus_connection_send(m_c, reply, nullptr);
            dbus_connection_flush(m_c);
            dbus_message_unref(reply);
        }
    }

    DBusConnection* m_c = nullptr;
    bool m_grant;
    int m_maxPriority;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Asked> m_calls;
};

// RLIMIT_RTTIME as it was, back after each test where the process may
// raise it again (a hard limit once lowered stays so without
// CAP_SYS_RESOURCE; it bounds real-time threads only).
class RealtimeTest : public ::testing::Test {
protected:
    void SetUp() override { getrlimit(RLIMIT_RTTIME, &m_before); }
    void TearDown() override { setrlimit(RLIMIT_RTTIME, &m_before); }
    // The direct way stood in for: refused (EPERM) or granted, noted.
    RealtimeRequest Request(int directError, const std::string& bus) {
        RealtimeRequest r;
        r.busAddress = bus;
        r.setScheduler = [this, directError](pid_t tid, int policy, int priority) {
            m_direct.push_back({tid, policy, priority});
            return directError;
        };
        return r;
    }
    struct Direct {
        pid_t tid;
        int policy, priority;
    };
    std::vector<Direct> m_direct;
    rlimit m_before{};
};

TEST_F(RealtimeTest, DirectWhenPermittedAndRealtimeKitNotAsked) {
    PrivateBus bus;
    if (!bus.Up()) GTEST_SKIP() << "no dbus-daemon";
    StandInRtkit rtkit(bus.Address(), true, 20);
    ASSERT_TRUE(rtkit.Up());
    const pid_t tid = backend::ThisThreadId();
    const Scheduling s = RequestRealtime(tid, Request(0, bus.Address()));
    EXPECT_TRUE(s.realtime);
    EXPECT_EQ(s.via, "direct");
    EXPECT_EQ(s.policy, "SCHED_FIFO");
    EXPECT_EQ(s.priority, 10);
    ASSERT_EQ(m_direct.size(), 1u);
    EXPECT_EQ(m_direct[0].tid, tid);
    EXPECT_EQ(m_direct[0].policy, SCHED_FIFO | SCHED_RESET_ON_FORK);
    EXPECT_TRUE(rtkit.Calls().empty());
}

// Refused directly: RealtimeKit is asked for this thread at the lower of
// the priority wanted and its maximum, once RLIMIT_RTTIME is within its
// bound; its answer decides.
TEST_F(RealtimeTest, ThroughRealtimeKitWhenRefusedDirectly) {
    PrivateBus bus;
    if (!bus.Up()) GTEST_SKIP() << "no dbus-daemon";
    struct Case {
        bool grant;
        int maxPriority;
    } cases[] = {{true, 20}, {true, 5}, {false, 20}};
    for (const Case& c : cases) {
        StandInRtkit rtkit(bus.Address(), c.grant, c.maxPriority);
        ASSERT_TRUE(rtkit.Up());
        setrlimit(RLIMIT_RTTIME, &m_before);
        m_direct.clear();
        const pid_t tid = backend::ThisThreadId();
        const Scheduling s = RequestRealtime(tid, Request(EPERM, bus.Address()));
        EXPECT_EQ(m_direct.size(), 1u) << "the direct way first";
        const auto calls = rtkit.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].thread, static_cast<std::uint64_t>(tid));
        EXPECT_EQ(calls[0].priority, static_cast<std::uint32_t>(std::min(10, c.maxPriority)));
        rlimit now{};
        getrlimit(RLIMIT_RTTIME, &now);
        if (c.grant) {
            EXPECT_TRUE(s.realtime);
            EXPECT_EQ(s.via, "RealtimeKit");
            EXPECT_EQ(s.policy, "SCHED_RR");
            EXPECT_EQ(s.priority, std::min(10, c.maxPriority));
            EXPECT_LE(now.rlim_max, static_cast<rlim_t>(StandInRtkit::kRtTimeMax));
        } else {
            EXPECT_FALSE(s.realtime);
            EXPECT_NE(s.reason.find("direct: Operation not permitted"), std::string::npos) << s.reason;
            EXPECT_NE(s.reason.find("RealtimeKit: Operation not permitted"), std::string::npos) << s.reason;
        }
    }
}

TEST_F(RealtimeTest, NormalWithTheReasonsWhenNoServiceOrNoBus) {
    PrivateBus bus;
    if (!bus.Up()) GTEST_SKIP() << "no dbus-daemon";
    Scheduling s = RequestRealtime(backend::ThisThreadId(), Request(EPERM, bus.Address()));
    EXPECT_FALSE(s.realtime);
    EXPECT_NE(s.reason.find("RealtimeKit1"), std::string::npos) << "the bus says no one has the name: " << s.reason;

    s = RequestRealtime(backend::ThisThreadId(), Request(EPERM, "unix:path=/nonexistent/bus"));
    EXPECT_FALSE(s.realtime);
    EXPECT_NE(s.reason.find("RealtimeKit: cannot reach the bus"), std::string::npos) << s.reason;
}

}  // namespace
