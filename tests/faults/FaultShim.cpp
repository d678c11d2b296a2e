// A preloaded library (LD_PRELOAD) that makes the Nth call of one kind of
// file operation fail, or kills the process just before it, for the fault
// tests. Written by hand: no packaged library injects faults into a program
// by call count (strace's inject does, but is far slower and not always there).
//
//   VELMORA_FAULT=KIND:N[:kill|:nospace]
//                                 KIND: read, write, fsync, ftruncate, close,
//                                 rename, linkat, or any (every kind counted
//                                 together); the Nth call fails with EIO (with
//                                 ":nospace" ENOSPC, as on a full disk), or
//                                 with ":kill" the process is killed
//                                 (SIGKILL) just before it.
//   VELMORA_FAULT=KIND:N:full     the Nth call and every later one of the
//                                 kind fail with ENOSPC, as on a disk that
//                                 has filled up.
//   VELMORA_FAULT_LOG=FILE        at exit, "KIND COUNT" lines of the calls made.
//
// read counts read, pread and fread; write counts write and pwrite; fsync
// counts fdatasync too; rename counts renameat and renameat2; linkat counts
// link. A failed close still releases the descriptor, as the kernel's does.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Kind { kRead, kWrite, kFsync, kFtruncate, kClose, kRename, kLinkat, kKinds };
const char* const kNames[kKinds] = {"read", "write", "fsync", "ftruncate", "close", "rename", "linkat"};

std::atomic<long> counts[kKinds];
std::atomic<long> anyCount{0};
int faultKind = -2;  // -2: not read yet, -1: none, kKinds: any
long faultAt = 0;
bool faultKills = false;
int faultErrno = EIO;
// Every call from the Nth on fails (a disk that is full from then on).
bool faultFull = false;

void ReadSetting() {
    faultKind = -1;
    const char* setting = std::getenv("VELMORA_FAULT");
    if (!setting || !*setting) return;
    const char* colon = std::strchr(setting, ':');
    if (!colon) return;
    const std::size_t length = static_cast<std::size_t>(colon - setting);
    for (int k = 0; k < kKinds; ++k)
        if (std::strlen(kNames[k]) == length && std::strncmp(setting, kNames[k], length) == 0) faultKind = k;
    if (length == 3 && std::strncmp(setting, "any", 3) == 0) faultKind = kKinds;
    faultAt = std::atol(colon + 1);
    faultKills = std::strstr(colon + 1, ":kill") != nullptr;
    if (std::strstr(colon + 1, ":nospace") != nullptr) faultErrno = ENOSPC;
    faultFull = std::strstr(colon + 1, ":full") != nullptr;
    if (faultFull) faultErrno = ENOSPC;
}

// True when this call is the one to fail (errno set); kills instead when asked.
bool Fails(Kind kind) {
    if (faultKind == -2) ReadSetting();
    const long n = ++counts[kind];
    const long any = ++anyCount;
    if (faultKind < 0) return false;
    const long at = faultKind == kKinds ? any : faultKind == kind ? n : 0;
    const bool hit = at > 0 && (faultFull ? at >= faultAt : at == faultAt);
    if (!hit) return false;
    if (faultKills) ::kill(::getpid(), SIGKILL);
    errno = faultErrno;
    return true;
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

struct TLog {
    ~TLog() {
        const char* path = std::getenv("VELMORA_FAULT_LOG");
        if (!path || !*path) return;
        // Written with the real calls: the log is no part of the run.
        static auto realOpen = Next<int (*)(const char*, int, ...)>("open");
        static auto realWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
        static auto realClose = Next<int (*)(int)>("close");
        const int fd = realOpen(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        char line[64];
        for (int k = 0; k < kKinds; ++k) {
            const int n = std::snprintf(line, sizeof line, "%s %ld\n", kNames[k], counts[k].load());
            (void)!realWrite(fd, line, static_cast<std::size_t>(n));
        }
        realClose(fd);
    }
} log;

}  // namespace

extern "C" {

ssize_t read(int fd, void* buf, size_t n) {
    static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
    return Fails(kRead) ? -1 : real(fd, buf, n);
}
ssize_t pread(int fd, void* buf, size_t n, off_t at) {
    static auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return Fails(kRead) ? -1 : real(fd, buf, n, at);
}
ssize_t pread64(int fd, void* buf, size_t n, off_t at) {
    static auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
    return Fails(kRead) ? -1 : real(fd, buf, n, at);
}
size_t fread(void* buf, size_t size, size_t n, FILE* f) {
    static auto real = Next<size_t (*)(void*, size_t, size_t, FILE*)>("fread");
    if (Fails(kRead)) {
        f->_flags |= 0x20;  // _IO_ERR_SEEN: ferror() reports it
        return 0;
    }
    return real(buf, size, n, f);
}
ssize_t write(int fd, const void* buf, size_t n) {
    static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    return Fails(kWrite) ? -1 : real(fd, buf, n);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return Fails(kWrite) ? -1 : real(fd, buf, n, at);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
    static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    return Fails(kWrite) ? -1 : real(fd, buf, n, at);
}
int fsync(int fd) {
    static auto real = Next<int (*)(int)>("fsync");
    return Fails(kFsync) ? -1 : real(fd);
}
int fdatasync(int fd) {
    static auto real = Next<int (*)(int)>("fdatasync");
    return Fails(kFsync) ? -1 : real(fd);
}
int ftruncate(int fd, off_t length) {
    static auto real = Next<int (*)(int, off_t)>("ftruncate");
    return Fails(kFtruncate) ? -1 : real(fd, length);
}
int ftruncate64(int fd, off_t length) {
    static auto real = Next<int (*)(int, off_t)>("ftruncate64");
    return Fails(kFtruncate) ? -1 : real(fd, length);
}
int close(int fd) {
    static auto real = Next<int (*)(int)>("close");
    if (Fails(kClose)) {
        real(fd);
        errno = faultErrno;
        return -1;
    }
    return real(fd);
}
int rename(const char* from, const char* to) {
    static auto real = Next<int (*)(const char*, const char*)>("rename");
    return Fails(kRename) ? -1 : real(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return Fails(kRename) ? -1 : real(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    static auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return Fails(kRename) ? -1 : real(fromDir, from, toDir, to, flags);
}
int link(const char* from, const char* to) {
    static auto real = Next<int (*)(const char*, const char*)>("link");
    return Fails(kLinkat) ? -1 : real(from, to);
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    static auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return Fails(kLinkat) ? -1 : real(fromDir, from, toDir, to, flags);
}

}  // extern "C"
