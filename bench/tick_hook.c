/* Times a program's pointer queries from outside its code, for the tick bench:
 * preloaded (LD_PRELOAD=libtick_hook.so), it stands in for Xlib's
 * XQueryPointer and for XCB's xcb_query_pointer (and its unchecked form:
 * Xlib does not use them, so no query counts twice) and notes the monotonic
 * time of every call, the calling thread and, on request, a key of its call
 * stack, then calls the real one.
 *
 *   TICK_HOOK_OUT=FILE    where the notes go (nothing is noted without it)
 *   TICK_HOOK_DEPTH=N     callers above XQueryPointer folded into the key
 *                         (0, the default: the thread alone, no unwinding)
 *   TICK_HOOK_CAP=N       room for N calls (default 4194304)
 *
 * The notes live in FILE mapped shared, so they are there however the
 * program ends (exit, SIGTERM, SIGKILL), with no dump step. Layout, little
 * endian: a 64-byte header ("TICKHOOK", u64 calls noted, i64 realtime minus
 * monotonic clock in ns, u32 depth), then one 16-byte record per call
 * (u64 monotonic ns, u32 thread id, u32 stack key). A record whose time is 0
 * was claimed by a program that died in between; readers skip it.
 *
 * Calls through the PLT (the tool, SDL as Debian builds it, the floor) reach
 * the stand-in by symbol interposition. A library that loads libX11 itself
 * and looks XQueryPointer up with dlsym would bypass that, so dlsym is
 * wrapped too and hands out the stand-ins for those names. Built with
 * TICK_HOOK_NO_DLSYM (libtick_hook_plain.so) it leaves dlsym alone: a
 * program built with AddressSanitizer looks its interceptors up with dlsym
 * before anything else runs, where a wrapper cannot answer yet (the
 * end-to-end timing test; the tool calls XCB directly). */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <xcb/xproto.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef Bool (*QueryFn)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned*);
typedef xcb_query_pointer_cookie_t (*XcbQueryFn)(xcb_connection_t*, xcb_window_t);
typedef void* (*DlsymFn)(void*, const char*);

enum { kXlib, kXcb, kXcbUnchecked, kQueries };
static const char* const kNames[kQueries] = {"XQueryPointer", "xcb_query_pointer", "xcb_query_pointer_unchecked"};

struct Header {
    char magic[8];
    _Atomic uint64_t count;
    int64_t realtime_offset_ns;
    uint32_t depth;
    uint8_t pad[36];
};
struct Record {
    uint64_t t_ns;
    uint32_t tid;
    uint32_t key;
};

static struct Header* g_header;
static struct Record* g_records;
static uint64_t g_capacity;
static int g_depth;
static _Atomic(void*) g_real[kQueries];
static DlsymFn g_real_dlsym;
static pthread_once_t g_once = PTHREAD_ONCE_INIT;

static int64_t Ns(clockid_t clock) {
    struct timespec ts;
    clock_gettime(clock, &ts);
    return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void ResolveDlsym(void) {
    if (g_real_dlsym) return;
    g_real_dlsym = (DlsymFn)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
    if (!g_real_dlsym) g_real_dlsym = (DlsymFn)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
}

static void Init(void) {
    ResolveDlsym();
    const char* out = getenv("TICK_HOOK_OUT");
    const char* depth = getenv("TICK_HOOK_DEPTH");
    const char* cap = getenv("TICK_HOOK_CAP");
    g_depth = depth ? atoi(depth) : 0;
    if (g_depth < 0) g_depth = 0;
    if (g_depth > 14) g_depth = 14;
    g_capacity = cap ? strtoull(cap, NULL, 10) : 4194304u;
    if (!out || !*out || g_capacity == 0) return;
    int fd = open(out, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    size_t size = sizeof(struct Header) + g_capacity * sizeof(struct Record);
    void* map = MAP_FAILED;
    if (ftruncate(fd, (off_t)size) == 0) map = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return;
    struct Header* h = map;
    memcpy(h->magic, "TICKHOOK", 8);
    h->depth = (uint32_t)g_depth;
    h->realtime_offset_ns = Ns(CLOCK_REALTIME) - Ns(CLOCK_MONOTONIC);
    g_records = (struct Record*)(h + 1);
    g_header = h;
}

/* Unwinding is opt-in: it costs a few microseconds a call. The key covers
 * the first g_depth return addresses outside this library, whatever the
 * compiler inlined inside it. */
static uint32_t StackKey(void) {
    void* frames[24];
    int n = backtrace(frames, g_depth + 8);
    Dl_info own, info;
    if (!dladdr((void*)StackKey, &own)) return 0;
    int first = 0;
    while (first < n && dladdr(frames[first], &info) && info.dli_fbase == own.dli_fbase) ++first;
    uint32_t key = 2166136261u; /* FNV-1a over the return addresses */
    for (int i = first; i < n && i < first + g_depth; ++i) {
        uintptr_t a = (uintptr_t)frames[i];
        for (unsigned b = 0; b < sizeof a; ++b) {
            key ^= (uint32_t)((a >> (8 * b)) & 0xff);
            key *= 16777619u;
        }
    }
    return key;
}

static void Note(uint64_t t_ns) {
    if (!g_header) return;
    uint64_t i = atomic_fetch_add_explicit(&g_header->count, 1, memory_order_relaxed);
    if (i >= g_capacity) return;
    static __thread uint32_t tid;
    if (!tid) tid = (uint32_t)syscall(SYS_gettid);
    g_records[i].tid = tid;
    g_records[i].key = g_depth ? StackKey() : 0;
    atomic_thread_fence(memory_order_release);
    g_records[i].t_ns = t_ns;
}

static void* Real(int which) {
    void* f = atomic_load(&g_real[which]);
    if (!f) {
        f = g_real_dlsym(RTLD_NEXT, kNames[which]);
        if (f) atomic_store(&g_real[which], f);
    }
    return f;
}

static uint64_t Begin(void) {
    pthread_once(&g_once, Init);
    return (uint64_t)Ns(CLOCK_MONOTONIC);
}

Bool XQueryPointer(Display* d, Window w, Window* root, Window* child, int* rx, int* ry, int* wx, int* wy,
                   unsigned* mask) {
    const uint64_t t = Begin();
    QueryFn real = (QueryFn)Real(kXlib);
    if (!real) return False;
    Note(t);
    return real(d, w, root, child, rx, ry, wx, wy, mask);
}

xcb_query_pointer_cookie_t xcb_query_pointer(xcb_connection_t* c, xcb_window_t w) {
    const uint64_t t = Begin();
    XcbQueryFn real = (XcbQueryFn)Real(kXcb);
    if (!real) return (xcb_query_pointer_cookie_t){0};
    Note(t);
    return real(c, w);
}

xcb_query_pointer_cookie_t xcb_query_pointer_unchecked(xcb_connection_t* c, xcb_window_t w) {
    const uint64_t t = Begin();
    XcbQueryFn real = (XcbQueryFn)Real(kXcbUnchecked);
    if (!real) return (xcb_query_pointer_cookie_t){0};
    Note(t);
    return real(c, w);
}

#ifndef TICK_HOOK_NO_DLSYM
static void* const kStandIns[kQueries] = {(void*)XQueryPointer, (void*)xcb_query_pointer,
                                          (void*)xcb_query_pointer_unchecked};

/* dlsym(RTLD_NEXT) answers relative to its caller, and that would be this
 * library now: the search after the caller's object is done here instead. */
static void* NextAfter(const void* caller, const char* name) {
    Dl_info info;
    struct link_map* own = NULL;
    if (!dladdr1(caller, &info, (void**)&own, RTLD_DL_LINKMAP) || !own) return NULL;
    for (struct link_map* l = own->l_next; l; l = l->l_next) {
        void* h = dlopen(l->l_name, RTLD_LAZY | RTLD_NOLOAD);
        if (!h) continue; /* the vDSO */
        void* p = g_real_dlsym(h, name);
        dlclose(h);
        struct link_map* where = NULL;
        if (p && dladdr1(p, &info, (void**)&where, RTLD_DL_LINKMAP) && where == l) return p;
    }
    return NULL;
}

void* dlsym(void* handle, const char* name) {
    ResolveDlsym();
    void* p = handle == RTLD_NEXT ? NextAfter(__builtin_return_address(0), name) : g_real_dlsym(handle, name);
    for (int i = 0; p && i < kQueries; ++i) {
        if (p == kStandIns[i] || strcmp(name, kNames[i]) != 0) continue;
        pthread_once(&g_once, Init);
        void* expected = NULL;
        atomic_compare_exchange_strong(&g_real[i], &expected, p);
        return kStandIns[i];
    }
    return p;
}
#endif
