// The viewer's start as a user sees it: from starting the program to the
// first frame in its window that shows the picture, against an empty Qt 6
// window of the same Qt and the same size (the floor for any Qt program:
// goal <= 1.1), and for the record against feh, gpicview and qimgv showing
// a PNG of the same picture; all as whole processes on one Xvfb server of
// this run, in turn, the order turning each round. A frame is seen through
// X's damage extension in a mapped top-level window of the server (no
// window manager runs there, so every program's window is one); each
// damage the window's pixels are read, and the first frame holding the
// picture (a quarter of its coloured pixels, in their colours) ends the
// run. The empty window's first damage ends its run. A peer that is not
// installed (`scripts/install-deps --bench`) is left out with a note; the
// rows are skipped when Xvfb is not there or the build found no damage
// extension to link.
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_set>

#include "Inputs.h"
#include "Process.h"
#include "Ratio.h"
#include "platform/Png.h"
#include "tests/core/sti_support.h"

#ifdef VELMORA_BENCH_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

// The picture's coloured pixels (not grey, so that no frame or control of
// a window counts): the colours, and how many pixels have one of them.
struct TPictureColours {
    std::unordered_set<std::uint32_t> colours;  // 0xRRGGBB
    std::size_t pixels = 0;
};

TPictureColours ColoursOf(const std::string& png) {
    TPictureColours out;
    const TPngImage image = LoadPngFile(png);
    TBitmap bitmap;
    std::vector<std::uint8_t> alpha;
    PngToBitmap(image, bitmap, alpha);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::uint8_t* p = bitmap.ScanLine(y) + x * 3;  // blue, green, red
            if (alpha[std::size_t(y) * std::size_t(bitmap.Width()) + std::size_t(x)] != 255) continue;
            if (p[0] == p[1] && p[1] == p[2]) continue;
            out.colours.insert(std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
            ++out.pixels;
        }
    return out;
}

// True when the window's pixels hold the picture.
bool ShowsPicture(Display* dpy, Window window, const TPictureColours& picture) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, window, &a) || a.width <= 0 || a.height <= 0) return false;
    XImage* image = XGetImage(dpy, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) return false;
    std::size_t found = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            found += picture.colours.count(std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return found * 4 >= picture.pixels;
}

// Seconds from starting `argv` to the first frame in a mapped window of the
// display that shows the picture (any frame when `picture` is null); the
// program is killed then. Negative when none came within `timeout` seconds.
double FirstPaint(Display* dpy, int damageEvents, const std::vector<std::string>& argv, double timeout,
                  const TPictureColours* picture, const std::vector<std::string>& env = {}) {
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, True);
    std::vector<std::string> environment{"DISPLAY=" + Server().Name()};
    environment.insert(environment.end(), env.begin(), env.end());
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("QT_QPA_PLATFORM");
        bench::ExecQuietly(argv, std::string(), environment);
    }
    std::set<Window> mapped;
    std::map<Window, Damage> damages;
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
            damages[e.xcreatewindow.window] = XDamageCreate(dpy, e.xcreatewindow.window, XDamageReportNonEmpty);
        } else if (e.type == MapNotify && e.xmap.event == root) {
            mapped.insert(e.xmap.window);
        } else if (e.type == damageEvents + XDamageNotify) {
            const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
            if (!mapped.contains(d.drawable)) continue;
            const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (!picture) {
                seconds = at;
                break;
            }
            // Reported again at the next change.
            XDamageSubtract(dpy, d.damage, None, None);
            if (ShowsPicture(dpy, d.drawable, *picture)) {
                seconds = at;
                break;
            }
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    for (const auto& [window, damage] : damages) XDamageDestroy(dpy, damage);
    XSelectInput(dpy, root, NoEventMask);
    XSync(dpy, True);
    return seconds;
}

struct TStarter {
    std::string name;
    std::vector<std::string> argv;
    bool picture = true;  // its run ends at the frame with the picture
    std::vector<std::string> env;
    std::vector<double> seconds;
};

void BM_Ratio_ViewerFirstPaint(benchmark::State& state) {
    if (!bench::OnPath("Xvfb")) {
        state.SkipWithError("Xvfb is not installed (scripts/install-deps --bench)");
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
    // (so that it starts with the default settings, beside it). The peers
    // get a home of their own, so that no settings of this machine's user
    // play in.
    const std::string dir = bench::Scratch() / "first-paint";
    const std::string home = dir + "/home";
    fs::create_directories(home);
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
    const TPictureColours colours = ColoursOf(png);

    const std::vector<std::string> peerEnv{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                           "XDG_CACHE_HOME=" + home + "/.cache"};
    std::vector<TStarter> starters{{"velmora", {viewer, sti}, true, {}, {}},
                                   {"empty Qt 6 window", {VELMORA_EMPTY_WINDOW, "442", "250"}, false, {}, {}}};
    std::string absent;
    for (const char* peer : {"feh", "gpicview", "qimgv"}) {
        if (bench::OnPath(peer))
            starters.push_back({peer, {peer, png}, true, peerEnv, {}});
        else
            absent += std::string(absent.empty() ? "" : ", ") + peer;
    }
    std::size_t turn = 0;
    for (auto _ : state) {
        double total = 0;
        for (std::size_t k = 0; k < starters.size(); ++k) {
            TStarter& s = starters[(k + turn) % starters.size()];
            const double t = FirstPaint(dpy, damageEvents, s.argv, 20, s.picture ? &colours : nullptr, s.env);
            if (t < 0) {
                state.SkipWithError((s.name + ": its window never showed the picture").c_str());
                XCloseDisplay(dpy);
                return;
            }
            s.seconds.push_back(t);
            total += t;
        }
        ++turn;
        state.SetIterationTime(total);
    }
    XCloseDisplay(dpy);
    const double ours = bench::Median(starters[0].seconds);
    const auto detail = [&](const TStarter& s) {
        char text[128];
        std::snprintf(text, sizeof text, "%.1f ms / %.1f ms", ours * 1e3, bench::Median(s.seconds) * 1e3);
        return std::string(text);
    };
    bench::Report(state, {"viewer start to first paint with the picture ÷ an empty Qt 6 window (Xvfb)", input,
                          ours / bench::Median(starters[1].seconds), bench::AtMost(1.1), detail(starters[1])});
    // For the record, beside other viewers.
    const std::map<std::string, double> goals{{"feh", 2.0}, {"gpicview", 2.0}, {"qimgv", 1.0}};
    for (std::size_t i = 2; i < starters.size(); ++i)
        bench::Report(state, {"viewer start to first paint ÷ " + starters[i].name + " (Xvfb)", input,
                              ours / bench::Median(starters[i].seconds), bench::AtMost(goals.at(starters[i].name)),
                              detail(starters[i])});
    if (!absent.empty()) state.SetLabel("not installed: " + absent);
}

#else

void BM_Ratio_ViewerFirstPaint(benchmark::State& state) {
    state.SkipWithError("built without X11's damage extension (libxdamage-dev: scripts/install-deps --bench)");
}

#endif

}  // namespace

BENCHMARK(BM_Ratio_ViewerFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
