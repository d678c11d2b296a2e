// The exit statuses of velmora-cli: one table that gives each result code
// the status a script sees. A cause has one status in every command, no
// status lies above 125 (a shell reads 126 and above as "cannot run" and
// as a signal), 0 is success, 1 is diff's "the two sides differ" and 64 a
// command line that cannot be used. The result codes keep their own
// numbers inside the program; only the exit passes through this table.
//
// The failures the platform raises are turned into the result code of
// their cause here too (a missing file, no permission, a folder or FIFO
// where a file is wanted, a full disk, ...), so that every command gives a
// cause the same status.
#pragma once

#include <exception>
#include <span>
#include <string>

#include "formats/PlatformResult.h"
#include "formats/Results.h"

struct TExitRow {
    rc code;
    int status;
};

// Every result code's row, in the order of the statuses.
std::span<const TExitRow> ExitTable();

// The exit status of `code`: its row's status; 125 for a code without a row
// (none: a test walks every code).
int ExitStatusOf(rc code);
// The result code whose row has `status`: the reverse of ExitStatusOf, for
// callers that read an exit status back (tests, a parent process).
// ResultFromStatus(status) for a status that no row has.
rc ResultOfExitStatus(int status);

// The table as --help, the manual page and the README give it: one line a
// status, "  N  text".
std::string ExitTableText();
