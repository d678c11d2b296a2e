// Runs velmora-cli (VELMORA_CLI) through the shell and captures its exit
// status, standard output and standard error.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/ExitStatuses.h"
#include "support/Fixtures.h"

namespace fx {

// One shell word holding `s` exactly.
inline std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct CliOutcome {
    int status = -1;  // the exit status; -1 when the program did not exit
    std::string out;
    std::string err;
    // The exit status as the result code it stands for (velmora-cli's table
    // of exit statuses read backwards).
    rc Result() const { return ResultOfExitStatus(status); }
};

// `args` are already quoted shell words; the program runs in `cwd` when given.
inline CliOutcome RunCliShell(const std::string& args, const std::string& cwd = "") {
    TempDir capture;
    const std::string cmd = (cwd.empty() ? "" : "cd " + ShellQuote(cwd) + " && ") + ShellQuote(VELMORA_CLI) + " " +
                            args + " >" + ShellQuote(capture / "out") + " 2>" + ShellQuote(capture / "err");
    const int st = std::system(cmd.c_str());
    CliOutcome o;
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    o.out = ReadText(capture / "out");
    o.err = ReadText(capture / "err");
    return o;
}

// Each argument becomes one word.
inline CliOutcome RunCli(const std::vector<std::string>& args, const std::string& cwd = "") {
    std::string words;
    for (const std::string& a : args) words += (words.empty() ? "" : " ") + ShellQuote(a);
    return RunCliShell(words, cwd);
}

}  // namespace fx
