// Child processes of the whole-program rows: run, timed from fork to exit,
// output to /dev/null, and their peak memory.
#pragma once

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct TProcess {
    int status = -1;  // the exit status; -1 when it did not exit
    double seconds = 0;
};

// In a forked child: output to /dev/null, into `dir` when given, `env`
// added to the environment, then argv[0] (a path, or a name found on PATH)
// in its place. Never returns; 127 when it cannot run.
[[noreturn]] inline void ExecQuietly(const std::vector<std::string>& argv, const std::string& dir = std::string(),
                                     const std::vector<std::string>& env = {}) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Runs argv as ExecQuietly does, and waits for it.
inline TProcess RunProcess(const std::vector<std::string>& argv, const std::string& dir = std::string(),
                           const std::vector<std::string>& env = {}) {
    TProcess run;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) ExecQuietly(argv, dir, env);
    int status = 0;
    waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// True when `program` is found on PATH.
inline bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, end - at) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

struct TRun {
    int status = -1;
    double seconds = 0;
    long peakKb = 0;  // the child's largest resident set
};

// The largest resident set of the traced child `pid`, stopped at its exit:
// /proc's VmHWM, which belongs to the program the child runs. (The rusage of
// a forked child would count the resident set of this large process too.)
inline long PeakAtExit(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Runs the program with its output sent to /dev/null, in `dir` when given.
// With `peak`, the child is traced to read its peak memory as it exits
// (falling back to its rusage where tracing is not allowed).
inline TRun Run(const std::vector<std::string>& argv, const std::string& dir = std::string(), bool peak = false) {
    TRun run;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (peak && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0) raise(SIGSTOP);
        bench::ExecQuietly(argv, dir);
    }
    int status = 0;
    struct rusage usage {};
    if (peak) {
        // Stopped before exec when traced; then on to its exit.
        waitpid(pid, &status, 0);
        const bool traced = WIFSTOPPED(status) &&
                            ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT)) == 0;
        if (WIFSTOPPED(status)) ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        while (traced) {
            waitpid(pid, &status, 0);
            if (!WIFSTOPPED(status)) break;
            int signal = WSTOPSIG(status);
            if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
                run.peakKb = PeakAtExit(pid);
                signal = 0;
            } else if (signal == SIGTRAP || signal == SIGSTOP) {
                signal = 0;
            }
            ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
        }
        if (!traced) wait4(pid, &status, 0, &usage);
        if (!traced) run.peakKb = usage.ru_maxrss;
    } else {
        wait4(pid, &status, 0, &usage);
        run.peakKb = usage.ru_maxrss;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace bench
