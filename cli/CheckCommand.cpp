// velmora-cli check: what the game would refuse or misread in files,
// folders (searched with their sub-folders) and libraries (the library and
// each of its entries of a kind check knows, named LIB.slf:ENTRY).
//
// The rules are those of formats/Check.h. Every file is one task; a
// library is one task of its own that checks its entries one after another
// through one opening of it. Tasks run on one thread a core, counted off an
// atomic counter, and their findings are printed in the order the paths
// were given and found: one line a problem ("PATH: error: TEXT"), then the
// count of files, errors and warnings. --json gives the same as one JSON
// object. The exit status is rc::kCheckFoundErrors when any file has an
// error.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/Commands.h"
#include "formats/Check.h"
#include "formats/FileIo.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// One file's findings, under the name a line gives it.
struct TChecked {
    std::string subject;
    TFindings findings;
};

struct TTask {
    std::string path;
    bool library = false;
    std::shared_ptr<const TNeighbourReader> neighbours;  // the files of its folder
    std::vector<TChecked> results;
};

bool IsLibraryName(const std::string& path) { return SameText(ExtractFileExt(path), ".slf"); }

TFindings CannotRead(const std::string& why) { return {{TSeverity::kError, why}}; }

// Reads a whole file; false, with `why`, when it cannot.
bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why) {
    TInFile file;
    if (!file.Open(path, false)) {
        why = ResultMessage(rc::kCannotOpenSti);
        return false;
    }
    bytes = file.ReadAt(0, file.Size());
    if (file.Failed()) {
        why = "a read failed: " + file.ReadError();
        return false;
    }
    return true;
}

void CheckOneFile(TTask& task) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!ReadWhole(task.path, bytes, why)) {
        task.results.push_back({task.path, CannotRead(why)});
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
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < tasks.size();) {
            if (tasks[i].library)
                CheckOneLibrary(tasks[i]);
            else
                CheckOneFile(tasks[i]);
        }
    };
    const int threads = static_cast<int>(std::min<std::size_t>(std::size_t(jobs), tasks.size()));
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

std::string Counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

rc CheckCommand(const std::vector<std::string>& args) {
    auto usage = [](const std::string& problem) {
        std::fprintf(stderr, "velmora-cli: %s\n", problem.c_str());
        std::fputs("Try 'velmora-cli --help'.\n", stderr);
        return kUsage;
    };
    bool json = false;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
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
    std::map<std::string, std::shared_ptr<const TNeighbourReader>> folders;
    auto neighboursOf = [&folders](const fs::path& file) {
        const std::string folder = file.parent_path().string();
        auto& reader = folders[folder];
        if (!reader) reader = std::make_shared<const TNeighbourReader>(FolderNeighbours(folder));
        return reader;
    };
    for (const std::string& path : paths) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::vector<fs::path> found;
            fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
            for (; !ec && it != end; it.increment(ec)) {
                std::error_code e;
                const std::string name = it->path().filename().string();
                if (it->is_regular_file(e) && (CheckKindOf(name) || IsLibraryName(name))) found.push_back(it->path());
            }
            if (ec) {
                TTask failed;
                failed.path = path;
                failed.results.push_back({path, CannotRead("cannot search the folder: " + ec.message())});
                tasks.push_back(std::move(failed));
            }
            std::sort(found.begin(), found.end());
            for (const fs::path& f : found) {
                TTask task;
                task.path = f.string();
                task.library = IsLibraryName(task.path);
                if (!task.library) task.neighbours = neighboursOf(f);
                tasks.push_back(std::move(task));
            }
        } else {
            TTask task;
            task.path = path;
            task.library = IsLibraryName(path);
            if (!task.library) task.neighbours = neighboursOf(fs::path(path));
            tasks.push_back(std::move(task));
        }
    }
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
    std::fwrite(text.data(), 1, text.size(), stdout);
    return errors ? rc::kCheckFoundErrors : rc::kOk;
}
