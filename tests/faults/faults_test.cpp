// Faults on every write path: each path of velmora-cli (and the viewer's
// settings write and Save as, through velmora_fault_driver) is run once
// cleanly to count its calls, then once for every N with the Nth call of
// each kind failing (EIO), and once for every N with the process killed just
// before its Nth call of any kind (the preloaded FaultShim). Each run must
// end in one of two ways: exit 0 with the new files, or a result code, a
// message and the old files (a path of many outputs, extract, may keep the
// whole new files it wrote before the failure). After a kill every file
// holds its old or its new content once the file is next opened, and no
// temporary file is left.
//
// Also here: two edits of one file at once, links planted at output names,
// and, with VELMORA_FAULTS_LONG=1 (make faults), the same over the real files
// beside the project and kills at random moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/ExitStatuses.h"
#include "support/Child.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

const char* const kKinds[] = {"read", "write", "fsync", "ftruncate", "close", "rename", "linkat"};

bool Long() {
    const char* v = std::getenv("VELMORA_FAULTS_LONG");
    return v && *v && std::string(v) != "0";
}

struct Outcome {
    int status = -1;  // exit status, -1 when killed
    int signal = 0;
    std::string err;
    std::string out;
};

struct Exec {
    std::vector<std::string> argv;  // argv[0]: "cli" or "driver"
    std::string cwd;
    std::string fault;  // VELMORA_FAULT, or ""
    std::string log;    // VELMORA_FAULT_LOG, or ""
    bool unprivileged = false;
    int killAfterUs = -1;  // kill the process this long after its start
};

Outcome RunProgram(const Exec& e) {
    fx::TempDir capture;
    const std::string errPath = capture / "err";
    const std::string outPath = capture / "out";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(e.cwd.c_str()) != 0) ::_exit(126);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::setenv("LD_PRELOAD", VELMORA_FAULT_SHIM, 1);
        // Under the sanitizers the shim comes before their runtime.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS",
                 ((asan ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (e.cwd + "/.cache").c_str(), 1);
        if (!e.fault.empty()) ::setenv("VELMORA_FAULT", e.fault.c_str(), 1);
        if (!e.log.empty()) ::setenv("VELMORA_FAULT_LOG", e.log.c_str(), 1);
        if (e.unprivileged && !fx::BecomeUnprivileged()) ::_exit(125);
        std::vector<std::string> words = e.argv;
        words[0] = words[0] == "cli" ? VELMORA_CLI : VELMORA_FAULT_DRIVER;
        std::vector<char*> args;
        for (std::string& w : words) args.push_back(w.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    if (e.killAfterUs >= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(e.killAfterUs));
        ::kill(pid, SIGKILL);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    Outcome o;
    if (WIFEXITED(st)) o.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) o.signal = WTERMSIG(st);
    o.err = fx::ReadText(errPath);
    o.out = fx::ReadText(outPath);
    return o;
}

// Every file and link below `root` (the journal cache folder aside), by
// path relative to it: a file's bytes, a link's target after "->".
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const std::string& root) {
    Snapshot s;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (rel == ".cache") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink()) {
            s[rel] = "->" + fs::read_symlink(it->path()).string();
        } else if (it->is_regular_file()) {
            s[rel] = fx::ReadText(it->path());
        }
    }
    return s;
}

// The journal folder holds nothing once every write has ended or been rolled back.
int JournalsLeft(const std::string& root) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root + "/.cache", ec))
        if (e.is_regular_file()) ++n;
    return n;
}

std::map<std::string, long> Counts(const std::string& log) {
    std::map<std::string, long> counts;
    std::ifstream in(log);
    std::string kind;
    long n = 0;
    while (in >> kind >> n) counts[kind] = n;
    return counts;
}

struct WriteCase {
    const char* name;
    std::function<void(const std::string& dir)> prepare;
    std::vector<std::string> argv;
    bool many = false;                                 // many outputs: each may be old or new after a failure
    std::string reopen;                                // the STI that the next open rolls back ("" for none)
    bool unprivileged = false;                         // run as a user whom permission bits bind
    std::function<void(const std::string& dir)> lock;  // made read-only etc. after prepare
    bool together = false;                             // many outputs that a failure leaves all old (a kill may not)
};

std::ostream& operator<<(std::ostream& os, const WriteCase& c) { return os << c.name; }

std::string SampleDir() { return std::string(VELMORA_SOURCE_DIR) + "/samples"; }

void CopySample(const std::string& dir, const std::string& name, const std::string& as) {
    fs::copy_file(SampleDir() + "/" + name, dir + "/" + as, fs::copy_options::overwrite_existing);
}

// Two pictures for add and create: the first two pages of the sample.
void Pictures(const std::string& dir) {
    CopySample(dir, "tiles.sti", "tiles.sti");
    const Outcome o =
        RunProgram({.argv = {"cli", "extract", "tiles.sti", "-C", "pics", "tiles000.bmp", "tiles001.bmp"}, .cwd = dir});
    ASSERT_EQ(o.status, 0) << o.err;
    const Outcome p =
        RunProgram({.argv = {"cli", "extract", "tiles.sti", "--png", "-C", "pics", "tiles002.bmp"}, .cwd = dir});
    ASSERT_EQ(p.status, 0) << p.err;
}

void Library(const std::string& dir) {
    fx::WriteFile(dir + "/lib.slf",
                  fx::Slf("data\\", {{"a.txt", fx::Bytes(300, 'a')}, {"sub\\b.txt", fx::Bytes(70000, 'b')}}));
}

// A file with a fixed modification time: a library packed of it is the
// same bytes in every scene.
void DatedFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    fx::WriteText(path, text);
    fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(1700000000)));
}

// The library above and a folder of a mod to pack over it.
void LibraryAndMod(const std::string& dir) {
    Library(dir);
    DatedFile(dir + "/mod/a.txt", std::string(5000, 'A'));
    DatedFile(dir + "/mod/Sub/c.txt", std::string(90000, 'c'));
    DatedFile(dir + "/new.txt", "a new entry");
}

void GiveAll(const std::string& dir) {
    fx::GiveToChild(dir);
    for (const auto& e : fs::recursive_directory_iterator(dir)) fx::GiveToChild(e.path().string());
}

std::vector<WriteCase> Cases() {
    auto tiles = [](const std::string& d) { CopySample(d, "tiles.sti", "tiles.sti"); };
    std::vector<WriteCase> cases = {
        {"Add", Pictures, {"cli", "add", "tiles.sti", "pics/tiles000.bmp", "pics/tiles002.png"}, false, "tiles.sti"},
        {"AddByName", Pictures, {"cli", "add", "tiles.sti", "-m", "-a", "pics/tiles001.bmp"}, false, "tiles.sti"},
        {"AddToAHardLinkedFile",
         [](const std::string& d) {
             Pictures(d);
             fs::create_hard_link(d + "/tiles.sti", d + "/second-name.sti");
         },
         {"cli", "add", "tiles.sti", "pics/tiles000.bmp"},
         false,
         "tiles.sti"},
        {"Delete", tiles, {"cli", "delete", "tiles.sti", "tiles003.bmp", "tiles005.bmp"}, false, "tiles.sti"},
        {"Create", Pictures, {"cli", "create", "new.sti", "pics/tiles000.bmp", "pics/tiles002.png"}},
        {"CreateOverAnImage",
         Pictures,
         {"cli", "create", "tiles.sti", "--force", "pics/tiles000.bmp"},
         false,
         "tiles.sti"},
        {"Sheet", tiles, {"cli", "sheet", "tiles.sti", "sheet.bmp"}},
        {"SheetOverAnOldOne",
         [](const std::string& d) {
             CopySample(d, "tiles.sti", "tiles.sti");
             fx::WriteText(d + "/sheet.png", "old sheet");
             fx::WriteText(d + "/sheet.json", "old json");
         },
         {"cli", "sheet", "tiles.sti", "--png", "sheet.png", "--json", "sheet.json"},
         true,
         "",
         false,
         nullptr,
         true},
        {"NewSheetAndJson",
         tiles,
         {"cli", "sheet", "tiles.sti", "--png", "sheet.png", "--json", "sheet.json"},
         true,
         "",
         false,
         nullptr,
         true},
        {"Extract", tiles, {"cli", "extract", "tiles.sti", "-C", "out"}, true},
        {"ExtractPngOverOldPages",
         [](const std::string& d) {
             CopySample(d, "tiles.sti", "tiles.sti");
             fs::create_directory(d + "/out");
             for (const char* n : {"tiles000.png", "tiles003.png"}) fx::WriteText(d + "/out/" + n, "old page");
         },
         {"cli", "extract", "tiles.sti", "--png", "-C", "out"},
         true},
        {"ExtractLibrary", Library, {"cli", "extract", "lib.slf", "-C", "out"}, true},
        {"ExtractLibraryOverOldEntries",
         [](const std::string& d) {
             Library(d);
             fs::create_directories(d + "/out/data/sub");
             fx::WriteText(d + "/out/data/a.txt", "old a");
             fx::WriteText(d + "/out/data/sub/b.txt", "old b");
         },
         {"cli", "extract", "lib.slf", "-C", "out"},
         true},
        {"PackOverAnOldLibrary", LibraryAndMod, {"cli", "pack", "lib.slf", "mod", "--path", "data\\"}},
        {"PackChangedFromTheLibrary",
         [](const std::string& d) {
             LibraryAndMod(d);
             DatedFile(d + "/mod/data/a.txt", std::string(300, 'a'));
         },
         {"cli", "pack", "mod.slf", "mod", "--changed-from", "lib.slf"}},
        {"AddToALibrary", LibraryAndMod, {"cli", "add", "lib.slf", "new.txt", "-C", ".", "mod/a.txt"}},
        {"AddToAHardLinkedLibrary",
         [](const std::string& d) {
             LibraryAndMod(d);
             fs::create_hard_link(d + "/lib.slf", d + "/second-name.slf");
         },
         {"cli", "add", "lib.slf", "new.txt"},
         false,
         "lib.slf"},
        {"DeleteFromALibrary", Library, {"cli", "delete", "lib.slf", "A.TXT"}},
        {"RenameInALibrary", Library, {"cli", "rename", "lib.slf", "sub/b.txt", "b.txt"}},
        {"Settings",
         [](const std::string& d) { fx::WriteText(d + "/velmora.ini", "[Main]\nZoom=2\n; a comment\n"); },
         {"driver", "ini", "velmora.ini", "Main", "Zoom", "4"}},
        {"NewSettings", [](const std::string&) {}, {"driver", "ini", "velmora.ini", "Main", "Zoom", "4"}},
        {"SaveAsOverAnOldPicture",
         [](const std::string& d) {
             CopySample(d, "tiles.sti", "tiles.sti");
             fx::WriteText(d + "/page.bmp", "old picture");
         },
         {"driver", "saveas", "tiles.sti", "page.bmp"}},
        {"SaveAsPng", tiles, {"driver", "saveas", "tiles.sti", "page.png"}},
    };
    if (::geteuid() == 0 && fx::WhyNoUnprivilegedChild().empty()) {
        // A folder that takes no new file: the image is written in place,
        // its journal in the user's cache folder.
        WriteCase c{"AddInAReadOnlyFolder",
                    [](const std::string& d) {
                        Pictures(d);
                        fs::create_directory(d + "/.cache");
                        GiveAll(d);
                    },
                    {"cli", "add", "tiles.sti", "pics/tiles000.bmp"},
                    false,
                    "tiles.sti",
                    true,
                    [](const std::string& d) { ::chmod(d.c_str(), 0555); }};
        cases.push_back(c);
    }
    return cases;
}

// A fresh folder with the case's inputs.
struct Scene {
    fx::TempDir dir;
    fx::TempDir logs;  // the call counts, where any user may write them
    explicit Scene(const WriteCase& c) {
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(logs.path().c_str(), 0777);
        c.prepare(dir.path());
    }
    ~Scene() { ::chmod(dir.path().c_str(), 0755); }
    Outcome Run(const WriteCase& c, const std::string& fault = "", const std::string& log = "", int killAfterUs = -1) {
        if (c.lock) c.lock(dir.path());
        const Outcome o = RunProgram({.argv = c.argv,
                                      .cwd = dir.path(),
                                      .fault = fault,
                                      .log = log,
                                      .unprivileged = c.unprivileged,
                                      .killAfterUs = killAfterUs});
        ::chmod(dir.path().c_str(), 0755);
        return o;
    }
    // The next open of the edited image: a write killed halfway is undone.
    void Reopen(const WriteCase& c) {
        if (c.reopen.empty()) return;
        if (c.lock) c.lock(dir.path());
        (void)RunProgram({.argv = {"cli", "list", c.reopen}, .cwd = dir.path(), .unprivileged = c.unprivileged});
        ::chmod(dir.path().c_str(), 0755);
    }
};

// "" when `got` is an allowed ending; else what is wrong.
// `shortNew`: a file that did not exist before may be short (a page of
// extract being written straight under its name when the kill came).
std::string Judge(const Snapshot& old, const Snapshot& made, const Snapshot& got, bool whole, bool shortNew = false) {
    for (const auto& [name, bytes] : got)
        if (!old.count(name) && !made.count(name)) return "left behind: " + name;
    std::set<std::string> names;
    for (const auto& [n, b] : old) names.insert(n);
    for (const auto& [n, b] : made) names.insert(n);
    for (const std::string& n : names) {
        const auto o = old.find(n), m = made.find(n), g = got.find(n);
        const std::optional<std::string> ov = o == old.end() ? std::nullopt : std::optional(o->second);
        const std::optional<std::string> mv = m == made.end() ? std::nullopt : std::optional(m->second);
        const std::optional<std::string> gv = g == got.end() ? std::nullopt : std::optional(g->second);
        if (whole && gv != ov) return n + " is not the old file";
        if (shortNew && !ov && gv && mv && mv->compare(0, gv->size(), *gv) == 0) continue;
        if (gv != ov && gv != mv)
            return n + " is neither old nor new (" + std::to_string(gv ? gv->size() : 0) + " bytes)";
    }
    return {};
}

struct Tally {
    int runs = 0, wrong = 0, hiddenLeft = 0;
};

class WritePaths : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WritePaths, EveryInjectedErrorEndsWithTheOldOrTheNewFiles) {
    const WriteCase& c = GetParam();
    Snapshot old, made;
    std::map<std::string, long> counts;
    {
        Scene s(c);
        old = Take(s.dir.path());
        const std::string log = s.logs / "count";
        const Outcome o = s.Run(c, "", log);
        ASSERT_EQ(o.status, 0) << o.err;
        counts = Counts(log);
        ASSERT_GT(counts["write"] + counts["read"], 0) << "the fault library was not loaded";
        made = Take(s.dir.path());
        ASSERT_NE(old, made) << "the clean run changed nothing";
    }
    Tally t;
    for (const char* kind : kKinds) {
        const long total = counts[kind];
        // The long run tries every N; the quick one every N of short paths
        // and a spread of the rest.
        const long step = Long() || total <= 60 ? 1 : total / 60;
        for (long n = 1; n <= total; n += step) {
            Scene s(c);
            const Outcome o = s.Run(c, std::string(kind) + ":" + std::to_string(n));
            ++t.runs;
            const Snapshot got = Take(s.dir.path());
            std::string wrong;
            if (o.signal != 0)
                wrong = "killed by signal " + std::to_string(o.signal);
            else if (o.status == 0)
                wrong = got == made ? "" : "exit 0 without the new files: " + Judge(made, made, got, true);
            else if (o.err.empty())
                wrong = "a failure without a message";
            else if (o.status == 64)
                wrong = "a failure reported as a usage error";
            else
                wrong = Judge(old, made, got, !c.many || c.together);
            if (wrong.empty() && JournalsLeft(s.dir.path()) != 0) wrong = "a journal was left";
            if (!wrong.empty()) {
                ++t.wrong;
                ADD_FAILURE() << kind << " #" << n << " (status " << o.status << ", " << o.err << "): " << wrong;
            }
        }
    }
    RecordProperty("runs", t.runs);
    std::printf("[ faults ] %s: %d injected errors, %d wrong endings\n", c.name, t.runs, t.wrong);
}

TEST_P(WritePaths, AKillBeforeAnyCallLeavesTheOldOrTheNewFiles) {
    const WriteCase& c = GetParam();
    Snapshot old, made;
    long total = 0;
    {
        Scene s(c);
        old = Take(s.dir.path());
        const std::string log = s.logs / "count";
        ASSERT_EQ(s.Run(c, "", log).status, 0);
        for (const auto& [kind, n] : Counts(log)) total += n;
        ASSERT_GT(total, 0) << "the fault library was not loaded";
        made = Take(s.dir.path());
    }
    Tally t;
    const long step = Long() || total <= 150 ? 1 : total / 150;
    for (long n = 1; n <= total; n += step) {
        Scene s(c);
        const Outcome o = s.Run(c, "any:" + std::to_string(n) + ":kill");
        ++t.runs;
        s.Reopen(c);
        Snapshot got = Take(s.dir.path());
        // The hidden name a replacement has between linkat and rename: a
        // kill in that moment leaves it, and the next open (Reopen) or the
        // next write of the file removes it.
        int hidden = 0;
        for (auto it = got.begin(); it != got.end();)
            if (fs::path(it->first).filename().string().rfind(".vlm", 0) == 0 && !old.count(it->first)) {
                it = got.erase(it);
                ++hidden;
            } else {
                ++it;
            }
        std::string wrong = o.signal == SIGKILL || o.status == 0 ? Judge(old, made, got, false, c.many) : "not killed";
        if (wrong.empty() && JournalsLeft(s.dir.path()) != 0) wrong = "a journal was left";
        if (wrong.empty() && hidden != 0) {
            ++t.hiddenLeft;
            const Outcome again = s.Run(c);
            if (again.status != 0 || Take(s.dir.path()) != made) wrong = "a temporary file stayed after the next write";
        }
        if (!wrong.empty()) {
            ++t.wrong;
            ADD_FAILURE() << "killed before call " << n << ": " << wrong;
        }
    }
    std::printf("[ faults ] %s: %d kills, %d torn or left behind, %d hidden names removed by the next write\n", c.name,
                t.runs, t.wrong, t.hiddenLeft);
}

// A full disk on every write of velmora-cli's paths: the run ends with the
// full disk's exit status and the system's words for it, and the old files
// (or, on a path of many outputs, whole new ones beside them); a write that
// is no output's (a message) may fail without changing the ending.
TEST_P(WritePaths, AFullDiskIsNamedAsSuch) {
    const WriteCase& c = GetParam();
    if (c.argv[0] != "cli") GTEST_SKIP() << "the viewer's paths keep their own messages";
    Snapshot old, made;
    long total = 0;
    {
        Scene s(c);
        old = Take(s.dir.path());
        const std::string log = s.logs / "count";
        ASSERT_EQ(s.Run(c, "", log).status, 0);
        total = Counts(log)["write"];
        ASSERT_GT(total, 0) << "no write to fail";
        made = Take(s.dir.path());
    }
    const int full = ExitStatusOf(rc::kDiskFull);
    Tally t;
    const long step = Long() || total <= 60 ? 1 : total / 60;
    for (long n = 1; n <= total; n += step) {
        Scene s(c);
        const Outcome o = s.Run(c, "write:" + std::to_string(n) + ":nospace");
        ++t.runs;
        const Snapshot got = Take(s.dir.path());
        std::string wrong;
        if (o.signal != 0)
            wrong = "killed by signal " + std::to_string(o.signal);
        else if (o.status == 0)
            wrong = got == made ? "" : "exit 0 without the new files";
        else if (o.status != full)
            wrong = "exit " + std::to_string(o.status) + ", not the full disk's " + std::to_string(full);
        else if (o.err.find("No space left on device") == std::string::npos)
            wrong = "the message does not name the full disk";
        else
            wrong = Judge(old, made, got, !c.many);
        if (!wrong.empty()) {
            ++t.wrong;
            ADD_FAILURE() << "write #" << n << " (status " << o.status << ", " << o.err << "): " << wrong;
        }
    }
    std::printf("[ faults ] %s: %d full disks, %d wrong endings\n", c.name, t.runs, t.wrong);
}

INSTANTIATE_TEST_SUITE_P(Cases, WritePaths, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- reads that fail ---------------------------------------------------------------------

struct ReadCase {
    const char* name;
    std::vector<std::string> argv;
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }

class ReadPaths : public ::testing::TestWithParam<ReadCase> {};

// A read that fails is never taken for data: the command prints what the
// file holds, or fails with a code and a message (and writes nothing).
TEST_P(ReadPaths, EveryFailedReadIsAnError) {
    const ReadCase& c = GetParam();
    fx::TempDir dir, logs;
    Library(dir.path());
    CopySample(dir.path(), "tiles.sti", "tiles.sti");
    const Outcome clean = RunProgram({.argv = c.argv, .cwd = dir.path(), .log = logs / "count"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    const Snapshot made = Take(dir.path());
    const long total = Counts(logs / "count")["read"];
    ASSERT_GT(total, 0);
    int wrong = 0;
    for (long n = 1; n <= total; ++n) {
        fx::TempDir run;
        Library(run.path());
        CopySample(run.path(), "tiles.sti", "tiles.sti");
        const Snapshot old = Take(run.path());
        const Outcome o = RunProgram({.argv = c.argv, .cwd = run.path(), .fault = "read:" + std::to_string(n)});
        const Snapshot got = Take(run.path());
        std::string why;
        if (o.status == 0 && (o.out != clean.out || got != made)) why = "exit 0 with other output";
        if (o.status != 0 && (o.err.empty() || o.status == 64)) why = "a failure without a message";
        if (o.status != 0 && Judge(old, made, got, false, true) != "") why = Judge(old, made, got, false, true);
        if (!why.empty()) {
            ++wrong;
            ADD_FAILURE() << "read #" << n << " (status " << o.status << ", " << o.err << "): " << why;
        }
    }
    std::printf("[ faults ] %s: %ld failed reads, %d taken for data\n", c.name, total, wrong);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPaths,
    ::testing::Values(ReadCase{"ListImage", {"cli", "list", "tiles.sti"}},
                      ReadCase{"ListLibrary", {"cli", "list", "lib.slf"}},
                      ReadCase{"ExtractImage", {"cli", "extract", "tiles.sti", "-C", "out"}},
                      ReadCase{"ExtractLibrary", {"cli", "extract", "lib.slf", "-C", "out"}},
                      ReadCase{"SheetJson", {"cli", "sheet", "tiles.sti", "--png", "s.png", "--json", "s.json"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a disk that fills up ---------------------------------------------------------------

// Export onto a disk that fills up part way (every write from the Nth on
// fails with ENOSPC): the summary counts the images and pages on the disk,
// not those tried, and each image that failed is named.
TEST(FullDisk, ExportSaysWhatWasWritten) {
    fx::TempDir dir;
    fs::create_directories(dir / "in");
    for (const char* name : {"a", "b", "c", "d"}) CopySample(dir / "in", "tiles.sti", std::string(name) + ".sti");
    fx::TempDir logs;
    const Outcome clean =
        RunProgram({.argv = {"cli", "export", "-j", "1", "-C", "out", "in"}, .cwd = dir.path(), .log = logs / "n"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    const long writes = Counts(logs / "n")["write"];
    ASSERT_GT(writes, 8) << "the fault library was not loaded";
    for (const long at : {1L, writes / 3, writes / 2, writes - 1}) {
        const std::string out = "out-" + std::to_string(at);
        const Outcome o = RunProgram({.argv = {"cli", "export", "-j", "1", "-C", out, "in"},
                                      .cwd = dir.path(),
                                      .fault = "write:" + std::to_string(at) + ":full"});
        EXPECT_NE(o.status, 0) << "from write " << at << ": " << o.err;
        int pages = 0;
        std::set<std::string> whole;  // images with every page
        for (const char* name : {"a", "b", "c", "d"}) {
            int here = 0;
            std::error_code ec;
            for (const auto& f : fs::directory_iterator(dir / (out + "/" + name), ec))
                here += f.path().extension() == ".bmp" ? 1 : 0;
            pages += here;
            if (here == 8)
                whole.insert(name);
            else
                EXPECT_NE(o.err.find("in/" + std::string(name) + ".sti: "), std::string::npos) << name << ": " << o.err;
        }
        const std::string summary =
            "export: " + std::to_string(whole.size()) + " images, " + std::to_string(pages) + " pages in ";
        EXPECT_NE(o.err.find(summary), std::string::npos)
            << "from write " << at << ", wanted '" << summary << "': " << o.err;
        EXPECT_NE(o.err.find(", " + std::to_string(4 - whole.size()) + " failed"), std::string::npos) << o.err;
    }
}

// sheet --png --json onto a disk that fills up at any write: both files
// stay old, and the message says the disk is full.
TEST(FullDisk, ASheetAndItsJsonStayAPair) {
    fx::TempDir logs;
    long writes = 0;
    {
        fx::TempDir dir;
        CopySample(dir.path(), "tiles.sti", "tiles.sti");
        const Outcome o = RunProgram({.argv = {"cli", "sheet", "tiles.sti", "--png", "s.png", "--json", "s.json"},
                                      .cwd = dir.path(),
                                      .log = logs / "n"});
        ASSERT_EQ(o.status, 0) << o.err;
        writes = Counts(logs / "n")["write"];
        ASSERT_GT(writes, 0) << "the fault library was not loaded";
    }
    for (long at = 1; at <= writes; ++at) {
        fx::TempDir dir;
        CopySample(dir.path(), "tiles.sti", "tiles.sti");
        fx::WriteText(dir / "s.png", "old sheet");
        fx::WriteText(dir / "s.json", "old json");
        const Outcome o = RunProgram({.argv = {"cli", "sheet", "tiles.sti", "--png", "s.png", "--json", "s.json"},
                                      .cwd = dir.path(),
                                      .fault = "write:" + std::to_string(at) + ":full"});
        EXPECT_NE(o.status, 0) << "full from write " << at;
        EXPECT_NE(o.err.find("No space left on device"), std::string::npos) << o.err;
        EXPECT_EQ(fx::ReadText(dir / "s.png"), "old sheet") << "full from write " << at;
        EXPECT_EQ(fx::ReadText(dir / "s.json"), "old json") << "full from write " << at;
        std::size_t left = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) left += e.path().filename().string()[0] == '.' ? 1 : 0;
        EXPECT_EQ(left, 0u) << "a hidden file stayed, full from write " << at;
    }
}

// --- two edits at once ------------------------------------------------------------------

int PagesOf(const std::string& dir, const std::string& sti) {
    fx::TempDir capture;
    const std::string cmd = "cd " + dir + " && " + VELMORA_CLI + " list " + sti + " | grep -c '\\.bmp'";
    FILE* p = ::popen(cmd.c_str(), "r");
    int n = 0;
    if (p && std::fscanf(p, "%d", &n) != 1) n = 0;
    if (p) ::pclose(p);
    return n;
}

TEST(TwoWriters, NoUpdateIsLost) {
    fx::TempDir dir;
    Pictures(dir.path());
    const int before = PagesOf(dir.path(), "tiles.sti");
    const int writers = Long() ? 200 : 24;
    std::vector<pid_t> pids;
    for (int i = 0; i < writers; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const char* cmd = i % 3 == 2 ? "delete" : "add";
            if (i % 3 == 2)
                ::execl(VELMORA_CLI, VELMORA_CLI, cmd, "tiles.sti", "tiles000.bmp", nullptr);
            else
                ::execl(VELMORA_CLI, VELMORA_CLI, cmd, "tiles.sti", "pics/tiles001.bmp", nullptr);
            ::_exit(127);
        }
        pids.push_back(pid);
    }
    int failed = 0;
    for (pid_t pid : pids) {
        int st = 0;
        ::waitpid(pid, &st, 0);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) ++failed;
    }
    const int deletes = writers / 3, adds = writers - deletes;
    const int expected = before + adds - deletes;
    const int after = PagesOf(dir.path(), "tiles.sti");
    std::printf("[ faults ] %d edits at once: %d lost, %d failed\n", writers, expected - after, failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(after, expected) << "updates were lost";
}

// --- links planted at output names ---------------------------------------------------

struct LinkCase {
    const char* name;
    std::vector<std::string> argv;
    const char* planted;  // the output name where a link to ../outside is planted
};

std::ostream& operator<<(std::ostream& os, const LinkCase& c) { return os << c.name; }

class PlantedLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(PlantedLinks, AreReplacedNotWrittenThrough) {
    const LinkCase& c = GetParam();
    fx::TempDir outside, dir;
    CopySample(dir.path(), "tiles.sti", "tiles.sti");
    fs::create_directories(dir / "out");
    fx::WriteText(outside / "victim", "not yours");
    fs::create_symlink(outside / "victim", dir / c.planted);
    for (const bool existing : {true, false}) {
        if (!existing) {
            fs::remove(outside / "victim");
            fs::remove(dir / c.planted);
            fs::create_symlink(outside / "victim", dir / c.planted);  // a link to no file
        }
        const Outcome o = RunProgram({.argv = c.argv, .cwd = dir.path()});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_FALSE(fs::is_symlink(dir / c.planted)) << "the link stayed";
        EXPECT_TRUE(fs::is_regular_file(dir / c.planted));
        if (existing) {
            EXPECT_EQ(fx::ReadText(outside / "victim"), "not yours");
        } else {
            EXPECT_FALSE(fs::exists(outside / "victim")) << "a file was made through the link";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedLinks,
    ::testing::Values(
        LinkCase{"ExtractPage", {"cli", "extract", "tiles.sti", "-C", "out"}, "out/tiles000.bmp"},
        LinkCase{"ExtractPngPage", {"cli", "extract", "tiles.sti", "--png", "-C", "out"}, "out/tiles003.png"},
        LinkCase{"SheetBmp", {"cli", "sheet", "tiles.sti", "out/s.bmp"}, "out/s.bmp"},
        LinkCase{"SheetPng", {"cli", "sheet", "tiles.sti", "--png", "out/s.png", "--json", "out/s.json"}, "out/s.png"},
        LinkCase{
            "SheetJson", {"cli", "sheet", "tiles.sti", "--png", "out/s.png", "--json", "out/s.json"}, "out/s.json"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- kills at random moments (long run) ------------------------------------------------

TEST(RandomKills, OfTheRealFontLeaveTheOldOrTheNewFile) {
    if (!Long()) GTEST_SKIP() << "make faults runs it (VELMORA_FAULTS_LONG=1)";
    const std::string real = fx::RealDataDir();
    if (real.empty()) GTEST_SKIP() << "no real files beside the project";
    struct Way {
        const char* name;
        std::vector<std::string> argv;
        bool hardLink;
        bool many;
    };
    const std::vector<Way> ways = {
        {"add", {"cli", "add", "f.sti", "-m", "pics/FONT10ARIAL100.bmp"}, false, false},
        {"add to a hard-linked file", {"cli", "add", "f.sti", "pics/FONT10ARIAL100.bmp"}, true, false},
        {"delete", {"cli", "delete", "f.sti", "f100.bmp"}, false, false},
        {"sheet", {"cli", "sheet", "f.sti", "--png", "s.png", "--json", "s.json"}, false, true},
        {"extract over old pages", {"cli", "extract", "f.sti", "-C", "old"}, false, true},
    };
    const char* asked = std::getenv("VELMORA_FAULTS_KILLS");
    const int kills = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 2000;
    std::mt19937 random(23);
    int torn = 0, runs = 0, killed = 0;
    std::vector<int> spans(ways.size(), 60000);
    for (int k = 0; k < kills; ++k) {
        const Way& w = ways[static_cast<std::size_t>(k) % ways.size()];
        fx::TempDir dir;
        fs::copy_file(real + "/FONT10ARIAL.sti", dir / "f.sti");
        fs::create_directories(dir / "pics");
        fs::copy_file(real + "/FONT10ARIAL.sti", dir / "pics/FONT10ARIAL.sti");
        (void)RunProgram({.argv = {"cli", "extract", "FONT10ARIAL.sti", "FONT10ARIAL100.bmp"}, .cwd = dir / "pics"});
        fs::remove(dir / "pics/FONT10ARIAL.sti");
        if (w.hardLink) fs::create_hard_link(dir / "f.sti", dir / "second.sti");
        if (std::string(w.name) == "extract over old pages")
            (void)RunProgram({.argv = {"cli", "extract", "f.sti", "-C", "old", "f000.bmp", "f001.bmp", "f7000.bmp"},
                              .cwd = dir.path()});
        const Snapshot old = Take(dir.path());
        // A moment inside the run: up to the time the clean run of this way took.
        int& span = spans[static_cast<std::size_t>(k) % ways.size()];
        const Outcome o =
            RunProgram({.argv = w.argv, .cwd = dir.path(), .killAfterUs = static_cast<int>(random() % span)});
        ++runs;
        (void)RunProgram({.argv = {"cli", "list", "f.sti"}, .cwd = dir.path()});
        Snapshot got = Take(dir.path());
        // The hidden names a replacement has while it is made (one file's,
        // or a pair's, as a sheet and its JSON): a kill then leaves them,
        // and the next write of the files removes them.
        int hidden = 0;
        for (auto it = got.begin(); it != got.end();)
            if (fs::path(it->first).filename().string().rfind(".vlm", 0) == 0 && !old.count(it->first)) {
                it = got.erase(it);
                ++hidden;
            } else {
                ++it;
            }
        // The new content of each file, from a clean run on a copy.
        fx::TempDir clean;
        fs::copy(dir.path(), clean.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const auto& [name, bytes] : old) fx::WriteText(clean / name, bytes);
        for (const auto& [name, bytes] : got)
            if (!old.count(name)) fs::remove(clean / name);
        if (w.hardLink) {
            fs::remove(clean / "second.sti");
            fs::create_hard_link(clean / "f.sti", clean / "second.sti");
        }
        const auto start = std::chrono::steady_clock::now();
        (void)RunProgram({.argv = w.argv, .cwd = clean.path()});
        span = std::max<int>(1000, static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                        std::chrono::steady_clock::now() - start)
                                                        .count()));
        Snapshot made = Take(clean.path());
        // A new page of extract being written when the kill came may be
        // short: made anew by the next extract.
        std::string wrong = Judge(old, made, got, false, w.many);
        if (wrong.empty() && hidden != 0) {
            (void)RunProgram({.argv = w.argv, .cwd = dir.path()});
            for (const auto& [name, bytes] : Take(dir.path()))
                if (fs::path(name).filename().string().rfind(".vlm", 0) == 0 && !old.count(name))
                    wrong = "a hidden file stayed after the next write: " + name;
        }
        if (o.signal == SIGKILL) ++killed;
        if (!wrong.empty()) {
            ++torn;
            ADD_FAILURE() << w.name << ": " << wrong;
        }
    }
    std::printf(
        "[ faults ] %d runs of the real font killed at random moments (%d before they ended): %d torn or left "
        "behind\n",
        runs, killed, torn);
}

}  // namespace
