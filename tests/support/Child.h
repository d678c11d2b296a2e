// Running a piece of a test in a child process: as a user whom permission
// bits bind (the superuser ignores them), or under resource limits that must
// not touch the test process itself.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/ResultPrint.h"

namespace fx {

// The user and group a superuser's test switches to.
inline constexpr uid_t kUnprivilegedUid = 65534;
inline constexpr gid_t kUnprivilegedGid = 65534;
// A second group the unprivileged user is given, for tests of group ownership.
inline constexpr gid_t kSecondGroup = 100;

struct ChildOutcome {
    int status = -1;     // exit status; -1 when killed
    int signal = 0;      // the signal that killed it, or 0
    std::string report;  // what the child wrote to its report pipe
    long maxRssKb = 0;   // peak resident memory of the child
    // The exit status as the result code it stands for.
    rc Result() const { return ResultFromStatus(status); }
};

// The resident memory of this process now, in kilobytes (0 when unknown). A
// forked child starts with this much counted in its own peak.
inline long CurrentRssKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Runs `body` in a forked child. The child's return value is its exit status;
// the text it gives `report` comes back in the outcome. `prepare` runs first
// in the child (limits, user switch); when it returns false the child exits
// with 125.
inline ChildOutcome RunChild(const std::function<int(std::string& report)>& body,
                             const std::function<bool()>& prepare = {}) {
    int pipeFds[2];
    ChildOutcome o;
    if (::pipe(pipeFds) != 0) return o;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        int status = 125;
        if (!prepare || prepare()) {
            std::string report;
            status = body(report);
            (void)!::write(pipeFds[1], report.data(), report.size());
        }
        ::close(pipeFds[1]);
        ::_exit(status);
    }
    ::close(pipeFds[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) o.report.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int st = 0;
    struct rusage usage {};
    if (pid > 0 && ::wait4(pid, &st, 0, &usage) == pid) {
        if (WIFEXITED(st)) o.status = WEXITSTATUS(st);
        if (WIFSIGNALED(st)) o.signal = WTERMSIG(st);
        o.maxRssKb = usage.ru_maxrss;
    }
    return o;
}

// In the child: drops the superuser's rights for the unprivileged user (with
// kSecondGroup as a supplementary group). A child not run as the superuser
// keeps its user. False when the switch fails.
inline bool BecomeUnprivileged() {
    if (::geteuid() != 0) return true;
    const gid_t groups[] = {kUnprivilegedGid, kSecondGroup};
    return ::setgroups(2, groups) == 0 && ::setgid(kUnprivilegedGid) == 0 && ::setuid(kUnprivilegedUid) == 0 &&
           ::geteuid() == kUnprivilegedUid;
}

// Why no child can run as a user whom permission bits bind, or "" when one
// can: the tests already run as such a user, or as the superuser, who can
// switch to the unprivileged one (unless the system forbids it).
inline std::string WhyNoUnprivilegedChild() {
    if (::geteuid() != 0) return {};
    const ChildOutcome o = RunChild([](std::string&) { return 0; }, BecomeUnprivileged);
    return o.status == 0 ? std::string() : "the superuser cannot switch to user 65534 here";
}

// The user who will own the files a test lets the unprivileged child write:
// the unprivileged user when switching to it, else the test's own user.
inline uid_t ChildUid() { return ::geteuid() == 0 ? kUnprivilegedUid : ::geteuid(); }
inline gid_t ChildGid() { return ::geteuid() == 0 ? kUnprivilegedGid : ::getegid(); }

// Gives `path` to the child's user (when the tests run as the superuser).
inline void GiveToChild(const std::string& path) {
    if (::geteuid() == 0) (void)!::chown(path.c_str(), kUnprivilegedUid, kUnprivilegedGid);
}

// Runs `body`, with its EXPECTs, in a child as the unprivileged user. The
// child prints its own failures; any of them fails the calling test too.
inline void ExpectInUnprivilegedChild(const std::function<void()>& body) {
    const ChildOutcome o = RunChild(
        [&](std::string&) {
            body();
            std::fflush(nullptr);
            return ::testing::Test::HasFailure() ? 1 : 0;
        },
        BecomeUnprivileged);
    EXPECT_EQ(o.status, 0) << "the unprivileged child failed (signal " << o.signal << "); its messages are above";
}

// In the child: a file-size limit of `bytes`.
inline bool LimitFileSize(rlim_t bytes) {
    struct rlimit limit {
        bytes, bytes
    };
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// In the child: replaces the child by `argv[0]` with those arguments, its
// standard output sent to /dev/null and its standard error to `errPath`
// (also /dev/null when empty). Returns only on failure.
inline int Exec(const std::vector<std::string>& argv, const std::string& errPath = "") {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err =
        errPath.empty() ? ::open("/dev/null", O_WRONLY) : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out >= 0) ::dup2(out, 1);
    if (err >= 0) ::dup2(err, 2);
    ::execv(args[0], args.data());
    return 127;
}

}  // namespace fx
