// The viewer's window handlers, timed as the user meets them: the handler
// and the repaint of the window that follows, on Qt's offscreen platform,
// in a window of 1280 x 1024 (the free window size). Each is held against
// the 16 ms of one frame at 60 frames a second, on the real 7,108-page font
// when it is beside the project and on a generated font of the same size
// otherwise:
//   - a zoom step (factor 1 to 2 and back, on the sheet of all pages);
//   - a file step in "All pages in one" mode (two copies of the font);
//   - one frame of page playback;
//   - the file step with Soldier Colours (four colour sets) on, alone and
//     with Game Shadows.
// Beside the file step runs the same step with the whole sheet converted
// for painting, as every step did before painting took only the part on
// screen, and beside the step with the game's drawing the same step in a
// window with both off: the ratios of each pair are measured in this one
// run, the two steps taking turns.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QAction>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Inputs.h"
#include "Ratio.h"
#include "app/MainFrm.h"
#include "app/SoldierColoursFrm.h"
#include "app/Ui.h"
#include "settings/Settings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <fstream>

using bench::Median;
using bench::Seconds;

namespace {

constexpr double kFrameBudget = 0.016;  // seconds
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 1024;

struct TFigure {
    std::string what;
    double seconds = 0;
    double yardstick = 0;  // 0: none
    // What the yardstick is; true when it is the plain step that the
    // figure adds work to (the ratio then says how much slower the figure is).
    std::string yardstickName = "whole-sheet conversion";
    bool yardstickIsPlain = false;
};

std::vector<TFigure>& Figures() {
    static std::vector<TFigure> figures;
    return figures;
}

void Record(benchmark::State& state, TFigure figure) {
    state.counters["ms"] = figure.seconds * 1000;
    state.counters["of_budget"] = figure.seconds / kFrameBudget;
    for (TFigure& f : Figures())
        if (f.what == figure.what) {
            f = figure;
            return;
        }
    Figures().push_back(std::move(figure));
}

// The real font, or a generated one of the same page count.
std::string Font() {
    const char* env = std::getenv("VELMORA_REALDATA");
    const std::string dir = env && *env ? std::string(env) : std::string(VELMORA_SOURCE_DIR) + "/../shared/realdata";
    const std::string real = dir + "/FONT10ARIAL.sti";
    if (std::filesystem::is_regular_file(real)) return real;
    return bench::GeneratedFont(7108);
}

// A folder holding two copies of the font, for file steps.
std::string FontFolder() {
    static const std::string folder = [] {
        const std::string dir = bench::Scratch() / "viewer";
        std::filesystem::create_directories(dir);
        for (const char* name : {"a.sti", "b.sti"})
            std::filesystem::copy_file(Font(), dir + "/" + name, std::filesystem::copy_options::overwrite_existing);
        return dir;
    }();
    return folder;
}

// A main window on screen at the free window size, with its own settings
// file in the scratch folder.
std::unique_ptr<TMainForm> Window(bool sheet) {
    OverrideSettingsFilePath(bench::Scratch() / "velmora.ini");
    Settings() = TSettings{};
    Settings().AllPagesinOne = sheet;
    auto form = std::make_unique<TMainForm>();
    form->Actions().Action(QStringLiteral("FreeWindowSize"))->setChecked(true);
    form->FreeWindowSizeClick(form->Actions().Action(QStringLiteral("FreeWindowSize")));
    form->resize(kWindowWidth, kWindowHeight);
    form->show();
    QApplication::processEvents();
    return form;
}

// The handler, then the events it left, its paint among them, as one user step.
double Step(const std::function<void()>& handler) {
    return Seconds([&] {
        handler();
        QApplication::processEvents();
    });
}

void BM_ViewerZoomStep(benchmark::State& state) {
    auto form = Window(true);
    if (form->OpenPath(FontFolder() + "/a.sti") != rc::kOk) state.SkipWithError("the font does not open");
    std::vector<double> times;
    bool in = true;
    for (auto _ : state) {
        times.push_back(Step([&] { form->ZoomAbout(in ? 2 : 1, QPoint(400, 300)); }));
        in = !in;
    }
    Record(state, {"zoom step on the sheet", Median(times)});
}
BENCHMARK(BM_ViewerZoomStep)->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_ViewerFileStepSheet(benchmark::State& state) {
    auto form = Window(true);
    if (form->OpenPath(FontFolder() + "/a.sti") != rc::kOk) state.SkipWithError("the font does not open");
    std::vector<double> now, whole;
    bool subjectFirst = true;
    for (auto _ : state) {
        auto plain = [&] { return Step([&] { form->Step(TStepUnit::kFile, TStepTo::kNext); }); };
        // The same step, then the whole sheet converted as painting once did.
        auto converted = [&] {
            return Step([&] {
                form->Step(TStepUnit::kFile, TStepTo::kNext);
                benchmark::DoNotOptimize(form->Picture().Shown().constBits());
            });
        };
        if (subjectFirst) {
            now.push_back(plain());
            whole.push_back(converted());
        } else {
            whole.push_back(converted());
            now.push_back(plain());
        }
        subjectFirst = !subjectFirst;
    }
    Record(state, {"file step, All pages in one", Median(now), Median(whole)});
}
BENCHMARK(BM_ViewerFileStepSheet)->Iterations(40)->Unit(benchmark::kMillisecond);

// A ja2pal.dat of four ranges of 16 entries (hair, skin, vest, trousers as
// the game lays them out), two sets each.
std::string ColourSets() {
    const std::string path = bench::Scratch() / "ja2pal.dat";
    std::vector<std::uint8_t> b = {4, 0, 0, 0, 2, 2, 2, 2};
    for (int r = 0; r < 4; ++r) {
        b.push_back(std::uint8_t(16 + 16 * r));
        b.push_back(std::uint8_t(31 + 16 * r));
    }
    b.insert(b.end(), {8, 0, 0, 0});
    for (int set = 0; set < 8; ++set) {
        b.push_back(std::uint8_t(set / 2));
        std::string name = "SET" + std::to_string(set);
        name.resize(30, '\0');
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(16);
        for (int c = 0; c < 16; ++c) b.insert(b.end(), {std::uint8_t(set * 30), std::uint8_t(c * 16), 99});
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return path;
}

// The desktop answering the Soldier Colours dialog with the second set of
// each range of `sets`.
class TColoursDesktop : public TUi {
public:
    explicit TColoursDesktop(std::string sets) : sets_(std::move(sets)) { SetUi(this); }
    ~TColoursDesktop() override { SetUi(nullptr); }
    int ShowModal(QDialog* dialog) override {
        auto* form = qobject_cast<TSoldierColoursForm*>(dialog);
        if (!form) return QDialog::Rejected;
        form->SetsButton->setChecked(true);
        form->SetsFile->setText(QString::fromStdString(sets_));
        form->ReadSets();
        for (QComboBox* combo : form->RangeSets) combo->setCurrentIndex(2);
        return QDialog::Accepted;
    }

private:
    std::string sets_;
};

void BM_ViewerFileStepGameDrawing(benchmark::State& state) {
    auto plainForm = Window(true);
    auto gameForm = Window(true);
    for (TMainForm* form : {plainForm.get(), gameForm.get()})
        if (form->OpenPath(FontFolder() + "/a.sti") != rc::kOk) state.SkipWithError("the font does not open");
    {
        const TColoursDesktop desktop(ColourSets());
        gameForm->Actions().Action(QStringLiteral("SoldierColours"))->trigger();
    }
    const bool shadows = state.range(0) != 0;
    if (!gameForm->Actions().Action(QStringLiteral("SoldierColours"))->isChecked())
        state.SkipWithError("the colours did not turn on");
    std::vector<double> on, off;
    bool subjectFirst = true;
    for (auto _ : state) {
        // The switch lives in the settings that both windows share.
        auto plain = [&] {
            Settings().GameShadows = false;
            return Step([&] { plainForm->Step(TStepUnit::kFile, TStepTo::kNext); });
        };
        auto game = [&] {
            Settings().GameShadows = shadows;
            return Step([&] { gameForm->Step(TStepUnit::kFile, TStepTo::kNext); });
        };
        if (subjectFirst) {
            on.push_back(game());
            off.push_back(plain());
        } else {
            off.push_back(plain());
            on.push_back(game());
        }
        subjectFirst = !subjectFirst;
    }
    Settings().GameShadows = false;
    Record(state, {shadows ? "file step, colours and shadows on" : "file step, colours on", Median(on), Median(off),
                   "both off", true});
}
BENCHMARK(BM_ViewerFileStepGameDrawing)->Arg(0)->Arg(1)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_ViewerAnimationFrame(benchmark::State& state) {
    auto form = Window(false);
    if (form->OpenPath(FontFolder() + "/a.sti") != rc::kOk) state.SkipWithError("the font does not open");
    form->ZoomAbout(4, QPoint());
    form->PlayClick(form->Actions().Action(QStringLiteral("Play")));
    if (!form->Playing()) state.SkipWithError("no playback");
    std::vector<double> times;
    for (auto _ : state) times.push_back(Step([&] { form->AnimationFrame(); }));
    form->StopAnimation();
    Record(state, {"one playback frame (zoom 4)", Median(times)});
}
BENCHMARK(BM_ViewerAnimationFrame)->Iterations(500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OverrideSettingsFilePath({});

    std::printf("\nViewer handlers on %s (medians; budget 16 ms a frame)\n", Font().c_str());
    std::printf("%-34s %9s %11s  %s\n", "what", "ms", "of budget", "beside it");
    for (const TFigure& f : Figures()) {
        std::string beside;
        if (f.yardstick > 0) {
            char buf[128];
            if (f.yardstickIsPlain)
                std::snprintf(buf, sizeof buf, "%s %.2f ms: this %.2f x that", f.yardstickName.c_str(),
                              f.yardstick * 1000, f.seconds / f.yardstick);
            else
                std::snprintf(buf, sizeof buf, "%s %.2f ms: %.2f x slower", f.yardstickName.c_str(), f.yardstick * 1000,
                              f.yardstick / f.seconds);
            beside = buf;
        }
        std::printf("%-34s %9.3f %10.2f%s  %s\n", f.what.c_str(), f.seconds * 1000, f.seconds / kFrameBudget,
                    f.seconds <= kFrameBudget ? "" : " !", beside.c_str());
    }
    return 0;
}
