/* The floor for the tick bench: the least a pointer recorder can do. It sleeps
 * to absolute deadlines on the monotonic clock, asks the X server for the
 * pointer on a connection of its own and appends one "X<TAB>Y<CR><LF>" line
 * with write() per tick, until SIGTERM or SIGINT.
 *
 *   floor_poller PERIOD_MS FILE
 *
 * A deadline that has already passed is taken at once (the next one stays on
 * the schedule), so the file holds one line per period elapsed. */
#include <X11/Xlib.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t g_stop = 0;

static void OnStop(int sig) { (void)sig; g_stop = 1; }

int main(int argc, char** argv) {
    if (argc != 3 || atol(argv[1]) <= 0) {
        fprintf(stderr, "usage: floor_poller PERIOD_MS FILE\n");
        return 2;
    }
    const long period_ns = atol(argv[1]) * 1000000L;
    int fd = open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    Display* display = XOpenDisplay(NULL);
    if (fd < 0 || !display) {
        fprintf(stderr, "floor_poller: %s\n", fd < 0 ? "cannot open the file" : "no display");
        return 1;
    }
    /* No SA_RESTART: a signal ends the sleep at once. */
    struct sigaction sa = {0};
    sa.sa_handler = OnStop;
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);

    Window root = DefaultRootWindow(display);
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!g_stop) {
        next.tv_nsec += period_ns;
        while (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            next.tv_sec++;
        }
        int rc;
        while ((rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL)) == EINTR && !g_stop) {
        }
        if (g_stop) break;
        Window r, child;
        int x = 0, y = 0, wx, wy;
        unsigned mask;
        XQueryPointer(display, root, &r, &child, &x, &y, &wx, &wy, &mask);
        char line[64];
        int n = snprintf(line, sizeof line, "%f\t%f\r\n", (double)x, (double)y);
        if (write(fd, line, (size_t)n) != n) {
            perror("floor_poller: write");
            return 1;
        }
    }
    XCloseDisplay(display);
    close(fd);
    return 0;
}
