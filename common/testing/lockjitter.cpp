// A library the lock tests preload (LD_PRELOAD) into programs they start at once. Every step
// such a program takes on a lock file (open, lock, read, write, sync, link, unlink, close)
// waits a random few milliseconds first, so that the instants in which two starting copies can
// meet, a few microseconds wide on a quiet machine, are as wide as on a loaded one, and a race
// there shows in every run instead of one in hundreds.
//   LOCK_JITTER_MATCH    the paths slowed down are those that hold this text ("Tonvale.lock");
//                        without it the library does nothing
//   LOCK_JITTER_MAX_US   the longest wait before a step, in microseconds (default 4000); most
//                        waits are short and a few long, as a loaded machine's are
//   LOCK_JITTER_GATE     a path: before its first step the program says it has come (it makes
//                        the file <path>.<process number>), then waits until that path is there,
//                        so that programs started one after the other set out together
//   LOCK_JITTER_NO_LINK  set: a link to such a path fails with EPERM, as on a file system
//                        where a file has one name only
// Built without the sanitizers: it stands in front of their runtime (ASAN_OPTIONS then needs
// verify_asan_link_order=0).
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char* match() {
    static const char* m = std::getenv("LOCK_JITTER_MATCH");
    return m && *m ? m : nullptr;
}

bool matches(const char* path) { return match() && path && std::strstr(path, match()); }

// The descriptors open on matching paths.
constexpr int kWatched = 65536;
std::atomic<bool> watched[kWatched];
bool isWatched(int fd) { return fd >= 0 && fd < kWatched && watched[fd].load(std::memory_order_relaxed); }
void watch(int fd, bool on) {
    if (fd >= 0 && fd < kWatched) watched[fd].store(on, std::memory_order_relaxed);
}

std::uint64_t nextRandom() {
    thread_local std::uint64_t state = 0;
    if (state == 0) {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        state = (std::uint64_t(getpid()) << 32) ^ std::uint64_t(t.tv_nsec) ^ std::uint64_t(t.tv_sec) ^
                std::uint64_t(reinterpret_cast<std::uintptr_t>(&state));
        if (state == 0) state = 1;
    }
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// The system's own open, whatever stands in front of it: the gate's files are no lock files.
int rawOpen(const char* path, int flags, mode_t mode) { return int(syscall(SYS_openat, AT_FDCWD, path, flags, mode)); }

void waitAtTheGate() {
    const char* gate = std::getenv("LOCK_JITTER_GATE");
    if (!gate || !*gate) return;
    char here[4096];
    std::snprintf(here, sizeof here, "%s.%d", gate, int(getpid()));
    const int fd = rawOpen(here, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) syscall(SYS_close, fd);
    while (syscall(SYS_faccessat, AT_FDCWD, gate, F_OK) != 0) {
        timespec wait{0, 200 * 1000};
        nanosleep(&wait, nullptr);
    }
}

void dawdle() {
    static std::atomic<bool> set{false};
    if (!set.exchange(true)) waitAtTheGate();
    static const long longest = [] {
        const char* v = std::getenv("LOCK_JITTER_MAX_US");
        return v ? std::atol(v) : 4000L;
    }();
    if (longest <= 0) return;
    const double u = double(nextRandom() % 1000001) / 1e6;
    const long us = long(double(longest) * u * u * u);
    timespec wait{us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&wait, &wait) == -1 && errno == EINTR) {
    }
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool openCreates(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

// An open of `path` by `call`, slowed down and its descriptor watched where the path matches.
template <typename Call>
int opened(const char* path, Call call) {
    if (matches(path)) dawdle();
    const int fd = call();
    if (fd >= 0) watch(fd, matches(path));
    return fd;
}

// A link to `to` by `call`, slowed down where the path matches, and refused there where the file
// system is to give a file one name only.
template <typename Call>
int linked(const char* to, Call call) {
    if (!matches(to)) return call();
    dawdle();
    if (std::getenv("LOCK_JITTER_NO_LINK")) {
        errno = EPERM;
        return -1;
    }
    return call();
}

} // namespace

// The mode that follows the flags of an open that creates its file.
#define MODE_AFTER(flags)                  \
    mode_t mode = 0;                       \
    if (openCreates(flags)) {              \
        va_list args;                      \
        va_start(args, flags);             \
        mode = va_arg(args, mode_t);       \
        va_end(args);                      \
    }

extern "C" {

int open(const char* path, int flags, ...) {
    static auto real = next<int (*)(const char*, int, ...)>("open");
    MODE_AFTER(flags)
    return opened(path, [&] { return real(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    MODE_AFTER(flags)
    return opened(path, [&] { return real(path, flags, mode); });
}

int openat(int dir, const char* path, int flags, ...) {
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    MODE_AFTER(flags)
    return opened(path, [&] { return real(dir, path, flags, mode); });
}

int openat64(int dir, const char* path, int flags, ...) {
    static auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    MODE_AFTER(flags)
    return opened(path, [&] { return real(dir, path, flags, mode); });
}

int flock(int fd, int operation) {
    static auto real = next<int (*)(int, int)>("flock");
    if (isWatched(fd)) dawdle();
    return real(fd, operation);
}

ssize_t read(int fd, void* buffer, size_t count) {
    static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    if (isWatched(fd)) dawdle();
    return real(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (isWatched(fd)) dawdle();
    return real(fd, buffer, count);
}

int fdatasync(int fd) {
    static auto real = next<int (*)(int)>("fdatasync");
    if (isWatched(fd)) dawdle();
    return real(fd);
}

int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    if (isWatched(fd)) dawdle();
    return real(fd);
}

int close(int fd) {
    static auto real = next<int (*)(int)>("close");
    if (isWatched(fd)) {
        dawdle();
        watch(fd, false);
    }
    return real(fd);
}

int link(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("link");
    return linked(to, [&] { return real(from, to); });
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return linked(to, [&] { return real(fromDir, from, toDir, to, flags); });
}

int unlink(const char* path) {
    static auto real = next<int (*)(const char*)>("unlink");
    if (matches(path)) dawdle();
    return real(path);
}

int unlinkat(int dir, const char* path, int flags) {
    static auto real = next<int (*)(int, const char*, int)>("unlinkat");
    if (matches(path)) dawdle();
    return real(dir, path, flags);
}

} // extern "C"
