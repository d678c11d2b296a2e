// The viewer's start as a user sees it: from starting the program to the
// first drawing into its window, against `feh` showing a PNG of the same
// picture, both as whole processes on an Xvfb server of this run. The first
// drawing is the first change X's damage extension reports in a mapped
// top-level window of the server (no window manager runs there, so every
// program's window is one). Skipped with a note when Xvfb or feh is not
// installed (`scripts/install-deps --bench`), or the build found no damage
// extension to link.
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "Inputs.h"
#include "Process.h"
#include "Ratio.h"
#include "tests/core/sti_support.h"

#ifdef VELMORA_BENCH_X11
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#endif

namespace {

namespace fs = std::filesystem;

#ifdef VELMORA_BENCH_X11

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// An Xvfb server for the run, on the display number it picks itself.
class TServer {
public:
    TServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 3);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        std::size_t n = 0;
        while (n + 1 < sizeof buf) {
            const ssize_t r = read(fds[0], buf + n, 1);
            if (r <= 0 || buf[n] == '\n') break;
            ++n;
        }
        close(fds[0]);
        if (n > 0) display_ = ":" + std::string(buf, n);
    }
    ~TServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TServer& Server() {
    static TServer server;
    return server;
}

// Seconds from starting `argv` to the first damage in a mapped window of
// the display (the program is killed then); negative when none came within
// `timeout` seconds.
double FirstPaint(Display* dpy, int damageEvents, const std::vector<std::string>& argv, double timeout) {
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, True);
    const std::string display = "DISPLAY=" + Server().Name();
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("QT_QPA_PLATFORM");
        bench::ExecQuietly(argv, std::string(), {display});
    }
    std::set<Window> mapped;
    std::vector<Damage> damages;
    double seconds = -1;
    const int fd = ConnectionNumber(dpy);
    for (;;) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (elapsed > timeout) break;
        if (!XPending(dpy)) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fd, &set);
            timeval wait{0, 10000};
            select(fd + 1, &set, nullptr, nullptr, &wait);
            continue;
        }
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == CreateNotify && e.xcreatewindow.parent == root) {
            damages.push_back(XDamageCreate(dpy, e.xcreatewindow.window, XDamageReportNonEmpty));
        } else if (e.type == MapNotify && e.xmap.event == root) {
            mapped.insert(e.xmap.window);
        } else if (e.type == damageEvents + XDamageNotify) {
            const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
            if (mapped.contains(d.drawable)) {
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                break;
            }
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    for (Damage d : damages) XDamageDestroy(dpy, d);
    XSelectInput(dpy, root, NoEventMask);
    XSync(dpy, True);
    return seconds;
}

void BM_Ratio_ViewerFirstPaintVsFeh(benchmark::State& state) {
    if (!bench::OnPath("Xvfb") || !bench::OnPath("feh")) {
        state.SkipWithError("Xvfb or feh is not installed (scripts/install-deps --bench)");
        return;
    }
    if (Server().Name().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    Display* dpy = XOpenDisplay(Server().Name().c_str());
    int damageEvents = 0, damageErrors = 0;
    if (!dpy || !XDamageQueryExtension(dpy, &damageEvents, &damageErrors)) {
        state.SkipWithError("no damage extension on the server");
        if (dpy) XCloseDisplay(dpy);
        return;
    }
    XSetErrorHandler(IgnoreErrors);

    // The picture alone in a folder, and a copy of the viewer of its own
    // (so that it starts with the default settings, beside it).
    const std::string dir = bench::Scratch() / "first-paint";
    fs::create_directories(dir);
    const std::string real = bench::RealFile("not-found-big.sti");
    const std::string input = real.empty() ? "generated 100 x 50 page" : "not-found-big.sti (100 x 50)";
    const std::string sti = dir + "/picture.sti";
    if (!fs::exists(sti)) {
        if (real.empty())
            fx::WriteFile(sti, stitest::Build({stitest::PatternPage(100, 50)}));
        else
            fs::copy_file(real, sti);
    }
    bench::RunProcess({VELMORA_CLI, "extract", sti, "--png", "-C", dir});
    const std::string png = dir + "/picture.png";
    const std::string viewer = dir + "/velmora";
    fs::copy_file(VELMORA_VIEWER, viewer, fs::copy_options::overwrite_existing);

    std::vector<double> ours, theirs;
    bool oursFirst = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        for (int k = 0; k < 2; ++k) {
            const bool mine = (k == 0) == oursFirst;
            const double t = mine ? FirstPaint(dpy, damageEvents, {viewer, sti}, 20)
                                  : FirstPaint(dpy, damageEvents, {"feh", png}, 20);
            (mine ? a : b) = t;
        }
        oursFirst = !oursFirst;
        if (a < 0 || b < 0) {
            state.SkipWithError("a window was never painted");
            XCloseDisplay(dpy);
            return;
        }
        ours.push_back(a);
        theirs.push_back(b);
        state.SetIterationTime(a + b);
    }
    XCloseDisplay(dpy);
    const double a = bench::Median(ours), b = bench::Median(theirs);
    char detail[96];
    std::snprintf(detail, sizeof detail, "%.1f ms / %.1f ms", a * 1e3, b * 1e3);
    bench::Report(state, {"viewer start to first paint ÷ feh (Xvfb)", input, a / b, bench::AtMost(2.0), detail});
}

#else

void BM_Ratio_ViewerFirstPaintVsFeh(benchmark::State& state) {
    state.SkipWithError("built without X11's damage extension (libxdamage-dev: scripts/install-deps --bench)");
}

#endif

}  // namespace

BENCHMARK(BM_Ratio_ViewerFirstPaintVsFeh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
