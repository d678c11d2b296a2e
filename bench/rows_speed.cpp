// Whole programs against what a user would otherwise run, and against the
// least a program could do, timed as child processes side by side
// (alternating, medians):
//   - `velmora-cli export` of 40 images ÷ `xargs -P <cores>` of single
//     `velmora-cli extract` runs of the same images;
//   - `extract` (BMP, then --png) of the font ÷ a minimal C program that
//     writes the same names and bytes with open, write and close
//     (tools/minimal_writer.c);
//   - `sheet --png` ÷ `sheet` to BMP, and the PNG's size ÷ what
//     `optipng -o2 -nb -nc -np` makes of it (colour type, bit depth and
//     palette kept, as the sheet's must be); `sheet --png --smallest`'s
//     size ÷ `optipng -o7 -nb -nc -np`'s, and its time ÷ `optipng -o2`'s;
//   - `velmora-thumbnailer` of the font ÷ `gdk-pixbuf-thumbnailer` of a PNG
//     of the same page, and the thumbnailer's shared libraries.
// On the real files when they are there, generated ones otherwise. A row
// whose yardstick is not installed is skipped with a note
// (`scripts/install-deps --bench` installs them).
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Inputs.h"
#include "Process.h"
#include "Ratio.h"
#include "formats/Sti.h"

namespace {

namespace fs = std::filesystem;
using bench::AtMost;
using bench::RunProcess;

std::string Ms(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f ms", seconds * 1e3);
    return buf;
}

std::string Cores() { return std::to_string(std::max(1u, std::thread::hardware_concurrency())); }

// The font: the real one when it is there, else a generated one of as many
// pages; `input` names it.
std::string Font(std::string& input) {
    const std::string real = bench::RealFile("FONT10ARIAL.sti");
    input = real.empty() ? "generated 7,108 pages" : "real font";
    return real.empty() ? bench::GeneratedFont(7108) : real;
}

// Runs both commands each iteration (alternating which goes first), with
// `prepare` untimed before each; reports subject ÷ yardstick.
void PairRow(benchmark::State& state, const std::string& what, const std::string& input, bench::TGoal goal,
             const std::vector<std::string>& subject, const std::vector<std::string>& yardstick,
             const std::function<void()>& prepare, const std::string& extra = std::string()) {
    int failures = 0;
    const auto t = bench::TimePair(
        state, [&] { failures += RunProcess(subject).status != 0; },
        [&] { failures += RunProcess(yardstick).status != 0; }, prepare);
    if (failures) {
        state.SkipWithError(("a run failed: " + subject[0] + " or " + yardstick[0]).c_str());
        return;
    }
    bench::Report(state, {what, input, t.subject / t.yardstick, goal, Ms(t.subject) + " / " + Ms(t.yardstick) + extra});
}

// --- export ÷ xargs -P of single extracts -------------------------------------

// 40 images in one folder: 8 copies of each real image (the font among
// them), or 40 generated fonts of 1,000 pages.
std::string FortyImages(std::string& input) {
    const std::string dir = bench::Scratch() / "forty";
    const char* real[] = {"FONT10ARIAL.sti", "save-load-addons.sti", "loadscreentab.sti", "scroll-bar.sti",
                          "not-found-big.sti"};
    std::vector<std::string> sources;
    for (const char* name : real)
        if (!bench::RealFile(name).empty()) sources.push_back(bench::RealFile(name));
    input = sources.size() == 5 ? "40 real images (8 of each)" : "40 generated fonts of 1,000 pages";
    if (sources.size() != 5) sources = {bench::GeneratedFont(1000)};
    if (!fs::exists(dir)) {
        fs::create_directories(dir);
        for (int i = 0; i < 40; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%02d.sti", i);
            fs::copy_file(sources[static_cast<std::size_t>(i) % sources.size()], dir + "/" + name);
        }
    }
    return dir;
}

void BM_Ratio_ExportVsXargs(benchmark::State& state) {
    std::string input;
    const std::string in = FortyImages(input);
    const std::string a = bench::Scratch() / "export-out", b = bench::Scratch() / "xargs-out";
    const std::string xargs = "cd '" + in + "' && printf '%s\\n' *.sti | xargs -P " + Cores() + " -I{} '" +
                              VELMORA_CLI + "' extract {} -C '" + b + "'/{}";
    PairRow(
        state, "export ÷ xargs -P of single extracts", input, AtMost(1.0), {VELMORA_CLI, "export", "-C", a, in},
        {"sh", "-c", xargs},
        [&] {
            fs::remove_all(a);
            fs::remove_all(b);
        },
        ", " + Cores() + " cores");
}

// --- extract ÷ the minimal writer --------------------------------------------------

// The pack of every file below `dir` (tools/minimal_writer.c's input).
void WritePack(const std::string& dir, const std::string& pack) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::ofstream out(pack, std::ios::binary | std::ios::trunc);
    for (const fs::path& f : files) {
        const std::string name = f.filename().string();
        const fx::Bytes bytes = fx::ReadFile(f.string());
        const std::uint32_t length = static_cast<std::uint32_t>(name.size());
        const std::uint64_t size = bytes.size();
        out.write(reinterpret_cast<const char*>(&length), 4);
        out.write(name.data(), static_cast<std::streamsize>(name.size()));
        out.write(reinterpret_cast<const char*>(&size), 8);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

void ExtractVsWriter(benchmark::State& state, bool png) {
    std::string input;
    const std::string font = Font(input);
    const std::string tag = png ? "png" : "bmp";
    const std::string ref = bench::Scratch() / ("writer-ref-" + tag),
                      pack = bench::Scratch() / ("writer-" + tag + ".pack");
    const std::string a = bench::Scratch() / ("writer-extract-" + tag), b = bench::Scratch() / ("writer-out-" + tag);
    fs::remove_all(ref);
    std::vector<std::string> extract = {VELMORA_CLI, "extract", font, "-C", ref};
    if (png) extract.push_back("--png");
    if (RunProcess(extract).status != 0) {
        state.SkipWithError("extract failed");
        return;
    }
    WritePack(ref, pack);
    extract[4] = a;
    PairRow(state, std::string("extract") + (png ? " --png" : "") + " ÷ minimal writer of its bytes", input,
            AtMost(png ? 1.2 : 1.05), extract, {VELMORA_WRITER, pack, b}, [&] {
                fs::remove_all(a);
                fs::remove_all(b);
            });
}

void BM_Ratio_ExtractVsMinimalWriter(benchmark::State& s) { ExtractVsWriter(s, false); }
void BM_Ratio_ExtractPngVsMinimalWriter(benchmark::State& s) { ExtractVsWriter(s, true); }

// --- sheet --png ÷ sheet BMP, and the PNG's size -------------------------------

void BM_Ratio_SheetPngVsBmp(benchmark::State& state) {
    std::string input;
    const std::string font = Font(input);
    const std::string png = bench::Scratch() / "sheet.png", bmp = bench::Scratch() / "sheet.bmp";
    PairRow(state, "sheet --png ÷ sheet to BMP", input, AtMost(2.5), {VELMORA_CLI, "sheet", font, "--png", png},
            {VELMORA_CLI, "sheet", font, bmp}, nullptr);
}

// The size of our sheet PNG (`extra`: "--smallest" or none) ÷ what optipng
// at `level` makes of the default one, keeping what the sheet must keep.
void SheetSizeRow(benchmark::State& state, const char* what, const std::vector<std::string>& extra, const char* level,
                  double goal) {
    if (!bench::OnPath("optipng")) {
        state.SkipWithError("optipng is not installed (scripts/install-deps --bench)");
        return;
    }
    std::string input;
    const std::string font = Font(input);
    const std::string plain = bench::Scratch() / "sheet-plain.png", png = bench::Scratch() / "sheet-size.png",
                      optimised = bench::Scratch() / "sheet-optipng.png";
    std::uint64_t ours = 0, theirs = 0;
    for (auto _ : state) {
        RunProcess({VELMORA_CLI, "sheet", font, "--png", plain});
        std::vector<std::string> args = {VELMORA_CLI, "sheet", font, "--png", png};
        args.insert(args.end(), extra.begin(), extra.end());
        RunProcess(args);
        fs::remove(optimised);
        RunProcess({"optipng", "-quiet", level, "-nb", "-nc", "-np", "-out", optimised, plain});
        ours = fs::file_size(png);
        theirs = fs::exists(optimised) ? fs::file_size(optimised) : 0;
    }
    if (!theirs) {
        state.SkipWithError("optipng wrote nothing");
        return;
    }
    bench::Report(state, {what, input, double(ours) / double(theirs), AtMost(goal),
                          std::to_string(ours) + " / " + std::to_string(theirs) + " bytes"});
}

void BM_Ratio_SheetPngSizeVsOptipng(benchmark::State& state) {
    SheetSizeRow(state, "sheet --png size ÷ optipng -o2 -nb -nc -np of it", {}, "-o2", 1.05);
}

void BM_Ratio_SheetPngSmallestSizeVsOptipng7(benchmark::State& state) {
    SheetSizeRow(state, "sheet --png --smallest size ÷ optipng -o7 -nb -nc -np", {"--smallest"}, "-o7", 0.95);
}

// The time of --smallest ÷ optipng -o2's on the same sheet, side by side.
void BM_Ratio_SheetPngSmallestTimeVsOptipng(benchmark::State& state) {
    if (!bench::OnPath("optipng")) {
        state.SkipWithError("optipng is not installed (scripts/install-deps --bench)");
        return;
    }
    std::string input;
    const std::string font = Font(input);
    const std::string plain = bench::Scratch() / "sheet-time.png", png = bench::Scratch() / "sheet-smallest.png",
                      optimised = bench::Scratch() / "sheet-time-optipng.png";
    RunProcess({VELMORA_CLI, "sheet", font, "--png", plain});
    PairRow(state, "sheet --png --smallest ÷ optipng -o2 -nb -nc -np, time", input, AtMost(0.1),
            {VELMORA_CLI, "sheet", font, "--png", png, "--smallest"},
            {"optipng", "-quiet", "-o2", "-nb", "-nc", "-np", "-out", optimised, plain},
            [&] { fs::remove(optimised); });
}

// --- the thumbnailer ------------------------------------------------------------

void BM_Ratio_ThumbnailerVsGdkPixbuf(benchmark::State& state) {
    if (!bench::OnPath("gdk-pixbuf-thumbnailer")) {
        state.SkipWithError("gdk-pixbuf-thumbnailer is not installed (scripts/install-deps --bench)");
        return;
    }
    std::string input;
    const std::string font = Font(input);
    // Page 0 as a PNG, as extract --png writes it.
    TSti sti;
    if (sti.Open(font, 0, 1) != rc::kOk || sti.Pages().Empty()) {
        state.SkipWithError("the font does not open");
        return;
    }
    const std::string dir = bench::Scratch() / "thumb-page";
    RunProcess({VELMORA_CLI, "extract", font, "--png", "-C", dir, sti.Pages()[0]});
    const std::string page = dir + "/" + fs::path(sti.Pages()[0]).replace_extension(".png").string();
    if (!fs::exists(page)) {
        state.SkipWithError("no PNG of page 0");
        return;
    }
    PairRow(state, "velmora-thumbnailer ÷ gdk-pixbuf-thumbnailer (128)", input + ", page 0", AtMost(1.0),
            {VELMORA_THUMBNAILER, "-s", "128", font, dir + "/ours.png"},
            {"gdk-pixbuf-thumbnailer", "-s", "128", page, dir + "/theirs.png"}, nullptr);
}

// The shared libraries a program loads, as ldd lists them.
int SharedLibraries(const std::string& program) {
    const std::string out = bench::Scratch() / "ldd.txt";
    const std::string command = "ldd '" + program + "' >'" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return -1;
    std::ifstream in(out);
    std::string line;
    int count = 0;
    while (std::getline(in, line))
        if (line.find("linux-vdso") == std::string::npos && line.find(".so") != std::string::npos) ++count;
    return count;
}

void BM_Figure_ThumbnailerLibraries(benchmark::State& state) {
    int ours = 0;
    for (auto _ : state) ours = SharedLibraries(VELMORA_THUMBNAILER);
    const std::string gdk = "/usr/bin/gdk-pixbuf-thumbnailer";
    const int theirs = fs::exists(gdk) ? SharedLibraries(gdk) : -1;
    bench::Report(state, {"velmora-thumbnailer: shared libraries", "ldd", double(ours), AtMost(20),
                          theirs > 0 ? "gdk-pixbuf-thumbnailer: " + std::to_string(theirs) : std::string()});
}

}  // namespace

BENCHMARK(BM_Ratio_ExportVsXargs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Ratio_ExtractVsMinimalWriter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_Ratio_ExtractPngVsMinimalWriter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_Ratio_SheetPngVsBmp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);
BENCHMARK(BM_Ratio_SheetPngSizeVsOptipng)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Ratio_SheetPngSmallestSizeVsOptipng7)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Ratio_SheetPngSmallestTimeVsOptipng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Ratio_ThumbnailerVsGdkPixbuf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);
BENCHMARK(BM_Figure_ThumbnailerLibraries)->Unit(benchmark::kMillisecond)->Iterations(1);
