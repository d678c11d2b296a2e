// velmora-cli check: what the game would refuse or misread in files,
// folders (searched with their sub-folders) and libraries (the library and
// each of its entries of a kind check knows, named LIB.slf:ENTRY).
//
// The rules are those of formats/Check.h. Every file is one task; a
// library is one task of its own that checks its entries one after another
// through one opening of it. Folders are searched on one thread a core
// (SearchFolders), then the tasks run on as many, counted off an atomic
// counter, and their findings are printed in the order the paths were
// given, by name below a folder: one line a problem ("PATH: error: TEXT"), then the
// count of files, errors and warnings. --json gives the same as one JSON
// object. The exit status is rc::kCheckFoundErrors when any file has an
// error.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "formats/Check.h"
#include "formats/FileIo.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/WorkPool.h"

namespace fs = std::filesystem;

namespace {

// One file's findings, under the name a line gives it.
struct TChecked {
    std::string subject;
    TFindings findings;
};

struct TTask {
    std::size_t given = 0;  // which PATH of the command line found it
    std::string path;
    bool library = false;
    std::shared_ptr<const TNeighbourReader> neighbours;  // the files of its folder
    std::vector<TChecked> results;
};

bool IsLibraryName(const std::string& path) { return SameText(ExtractFileExt(path), ".slf"); }

TFindings CannotRead(const std::string& why) { return {{TSeverity::kError, why}}; }

// Reads a whole file: rc::kCannotOpenSti or rc::kCannotReadInput, with the
// reason, when it cannot.
TResult ReadWhole(const std::string& path, std::vector<std::uint8_t>& bytes) {
    TInFile file;
    if (!file.Open(path, false)) return {rc::kCannotOpenSti, ResultMessage(rc::kCannotOpenSti)};
    bytes = file.ReadAt(0, file.Size());
    if (file.Failed()) return {rc::kCannotReadInput, "a read failed: " + file.ReadError()};
    return {};
}

void CheckOneFile(TTask& task) {
    std::vector<std::uint8_t> bytes;
    const TResult read = ReadWhole(task.path, bytes);
    if (!read.Ok()) {
        task.results.push_back({task.path, CannotRead(read.detail)});
        return;
    }
    task.results.push_back({task.path, CheckFile(task.path, bytes, *task.neighbours)});
}

void CheckOneLibrary(TTask& task) {
    TInFile file;
    if (!file.Open(task.path, false)) {
        task.results.push_back({task.path, CannotRead(ResultMessage(rc::kCannotOpenLibrary))});
        return;
    }
    std::vector<TLibraryEntry> entries;
    task.results.push_back({task.path, CheckLibrary(file, entries)});
    for (const TLibraryEntry& e : entries) {
        if (!CheckKindOf(e.name)) continue;
        const std::string subject = task.path + ":" + e.name;
        std::vector<std::uint8_t> bytes = file.ReadAt(e.offset, e.length);
        if (file.Failed()) {
            task.results.push_back({subject, CannotRead("a read of the library failed: " + file.ReadError())});
            return;
        }
        task.results.push_back({subject, CheckFile(e.name, bytes, LibraryNeighbours(file, entries, e.name))});
    }
}

void RunTasks(std::vector<TTask>& tasks, int jobs) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // On threads with a table of descriptors of their own (the pool's
        // lane for it): opening and closing thousands of small files on
        // many threads otherwise waits on the lock of the process's one
        // table. Every file a task opens is closed before the task ends.
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < tasks.size();) {
            if (tasks[i].library)
                CheckOneLibrary(tasks[i]);
            else
                CheckOneFile(tasks[i]);
        }
    };
    const int threads = static_cast<int>(std::min<std::size_t>(std::size_t(jobs), tasks.size()));
    std::vector<TWorkPool::TJob> pool;
    // Workers only: the calling thread keeps the process's table.
    for (int t = 0; t < threads; ++t) pool.push_back(TWorkPool::Shared().Start(work, TWorkPool::TLane::kOwnFiles));
    for (TWorkPool::TJob& t : pool) t.Wait();
}

// The files below the folders `roots` (each with the index of its PATH),
// found on `jobs` threads: each lists one folder at a time, and the folders
// it finds go back to be listed by any. A folder's reader of its files for
// the rules is made of that listing.
std::vector<TTask> SearchFolders(const std::vector<std::pair<std::size_t, std::string>>& roots, int jobs) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::size_t, std::string>> pending(roots);
    std::vector<TTask> found;
    int listing = 0;
    auto work = [&] {
        // On threads of their own descriptor table, as in RunTasks.
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return !pending.empty() || listing == 0; });
            if (pending.empty()) return;
            const std::size_t given = pending.back().first;
            const std::string dir = std::move(pending.back().second);
            pending.pop_back();
            ++listing;
            lock.unlock();
            std::vector<std::string> files, subfolders;
            std::vector<TTask> tasks;
            std::error_code ec;
            for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
                 !ec && it != end; it.increment(ec)) {
                std::error_code e;
                if (it->is_directory(e))
                    subfolders.push_back(it->path().string());
                else if (it->is_regular_file(e))
                    files.push_back(it->path().string());
            }
            if (ec) {
                TTask failed;
                failed.given = given;
                failed.path = dir;
                failed.results.push_back({dir, CannotRead("cannot search the folder: " + ec.message())});
                tasks.push_back(std::move(failed));
            }
            auto neighbours = std::make_shared<const TNeighbourReader>(FolderNeighbours(files));
            for (std::string& f : files) {
                const std::string name = f.substr(f.rfind('/') + 1);
                if (!CheckKindOf(name) && !IsLibraryName(name)) continue;
                TTask task;
                task.given = given;
                task.library = IsLibraryName(name);
                if (!task.library) task.neighbours = neighbours;
                task.path = std::move(f);
                tasks.push_back(std::move(task));
            }
            lock.lock();
            for (TTask& t : tasks) found.push_back(std::move(t));
            for (std::string& f : subfolders) pending.emplace_back(given, std::move(f));
            --listing;
            changed.notify_all();
        }
    };
    std::vector<TWorkPool::TJob> pool;
    for (int t = 0; t < jobs; ++t) pool.push_back(TWorkPool::Shared().Start(work, TWorkPool::TLane::kOwnFiles));
    for (TWorkPool::TJob& t : pool) t.Wait();
    return found;
}

std::string Counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

TResult CheckCommand(const std::vector<std::string>& args) {
    // A usage problem is said at once, with the hint.
    auto usage = [](const std::string& problem) -> TResult {
        std::fprintf(stderr, "velmora-cli: %s\n", problem.c_str());
        std::fputs("Try 'velmora-cli --help'.\n", stderr);
        return kUsage;
    };
    bool json = false;
    int jobs = static_cast<int>(TWorkPool::Cores());
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            paths.insert(paths.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        if (a == "--json") {
            json = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return usage("check: unknown option '" + a + "'");
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty()) return usage("check needs at least one file, folder or SLF library");

    std::vector<TTask> tasks;
    std::vector<std::pair<std::size_t, std::string>> roots;
    std::map<std::string, std::shared_ptr<const TNeighbourReader>> folders;
    for (std::size_t given = 0; given < paths.size(); ++given) {
        const std::string& path = paths[given];
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            roots.emplace_back(given, path);
            continue;
        }
        TTask task;
        task.given = given;
        task.path = path;
        task.library = IsLibraryName(path);
        if (!task.library) {
            const std::string folder = ExtractFileDir(path);
            auto& reader = folders[folder];
            if (!reader) reader = std::make_shared<const TNeighbourReader>(FolderNeighbours(folder));
            task.neighbours = reader;
        }
        tasks.push_back(std::move(task));
    }
    if (!roots.empty()) {
        std::vector<TTask> found = SearchFolders(roots, jobs);
        for (TTask& t : found) tasks.push_back(std::move(t));
    }
    // In the order the paths were given, and by name below a folder.
    std::stable_sort(tasks.begin(), tasks.end(), [](const TTask& a, const TTask& b) {
        return a.given != b.given ? a.given < b.given : a.path < b.path;
    });
    // A task that already failed (a folder that cannot be searched) has its
    // result; the others are run.
    std::vector<TTask> run;
    std::vector<std::size_t> where;
    for (std::size_t i = 0; i < tasks.size(); ++i)
        if (tasks[i].results.empty()) where.push_back(i);
    run.reserve(where.size());
    for (std::size_t i : where) run.push_back(std::move(tasks[i]));
    RunTasks(run, jobs);
    for (std::size_t k = 0; k < where.size(); ++k) tasks[where[k]] = std::move(run[k]);

    std::size_t files = 0, errors = 0, warnings = 0;
    std::string text;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TTask& task : tasks)
        for (const TChecked& c : task.results) {
            ++files;
            nlohmann::ordered_json problems = nlohmann::ordered_json::array();
            for (const TFinding& f : c.findings) {
                (f.severity == TSeverity::kError ? errors : warnings) += 1;
                if (json)
                    problems.push_back({{"severity", SeverityWord(f.severity)}, {"text", f.text}});
                else
                    text += c.subject + ": " + SeverityWord(f.severity) + ": " + f.text + "\n";
            }
            if (json) list.push_back({{"file", c.subject}, {"problems", std::move(problems)}});
        }
    if (json) {
        nlohmann::ordered_json doc;
        doc["files"] = std::move(list);
        doc["checked"] = files;
        doc["errors"] = errors;
        doc["warnings"] = warnings;
        text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    } else {
        text += "checked " + Counted(files, "file", "files") + ": " + Counted(errors, "error", "errors") + ", " +
                Counted(warnings, "warning", "warnings") + "\n";
    }
    // The findings are the listing; the result is whether one is an error.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return errors ? rc::kCheckFoundErrors : rc::kOk;
}
