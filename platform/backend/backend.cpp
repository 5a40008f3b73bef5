// The backend in use, and the quit signals.
#include "backend.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace backend {

namespace {

Backend* g_backend = nullptr;
std::uint64_t g_installation = 0;
volatile std::sig_atomic_t g_quitSignal = 0;

// Only an async-signal-safe flag: the backend turns it into a Quit event.
// The wake-up is the signal itself: it interrupts the wait of the main
// thread (the SDL backend keeps these signals away from other threads).
void OnQuitSignal(int) { g_quitSignal = 1; }

}  // namespace

Backend& Current() {
    if (!g_backend) {
        std::fprintf(stderr, "window system used without a backend\n");
        std::abort();
    }
    return *g_backend;
}

void Install(Backend* b) {
    g_backend = b;
    ++g_installation;
}

std::uint64_t Installation() { return g_installation; }

Backend* Installed() { return g_backend; }

void InstallQuitSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocking wait returns with EINTR
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

bool QuitSignalPending() { return g_quitSignal != 0; }

}  // namespace backend
