// Child processes of the whole-program rows: run, timed from fork to exit,
// output to /dev/null.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

}  // namespace bench
