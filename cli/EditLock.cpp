// The edit lock that every edit of a file runs under: the image edits (add,
// delete, remap) and the library writers (pack, and add, delete and rename
// of entries) alike, with one wait for them all.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "cli/Commands.h"
#include "platform/Files.h"

namespace {

int editLockWaitMs = kEditLockWaitMs;

}  // namespace

void SetEditLockWait(int ms) { editLockWaitMs = ms; }

TResult RunUnderEditLock(const std::string& path, const std::function<TResult()>& edit) {
    std::optional<TEditLock> lock;
    try {
        lock.emplace(path, editLockWaitMs);
    } catch (const EFileBusy&) {
        char waited[32];
        std::snprintf(waited, sizeof waited, "%g", editLockWaitMs / 1000.0);
        return Failure(rc::kFileBusy, path,
                       ResultMessage(rc::kFileBusy) + " (waited " + waited + " s); nothing was written");
    }
    return edit();
}
