// The fuzz targets' work (see Harness.h). Inputs that name files are written
// to a scratch folder of the process first, as the readers take paths.
#include "fuzz/Harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "fuzz/PngBuild.h"
#include "formats/Check.h"
#include "formats/FileIo.h"
#include "formats/Jsd.h"
#include "formats/ColourSets.h"
#include "formats/PaletteFiles.h"
#include "formats/Slf.h"
#include "formats/SlfNames.h"
#include "formats/SlfWriter.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiEditor.h"
#include "formats/StiExporter.h"
#include "platform/Bitmap.h"
#include "platform/Bmp.h"
#include "platform/IniFile.h"
#include "platform/PlatformError.h"
#include "platform/Pcx.h"
#include "platform/Png.h"
#include "platform/Tga.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

// Bounds the page loop in Draw, so an image with thousands of pages costs at most 64 renders; the
// record checks at the end of Draw still use the full page count.
constexpr int kDecodedPages = 64;
// Larger pages and sheets are left out: drawing them only fills memory
// (what they may claim is checked when the image is opened).
constexpr std::int64_t kDrawnPixels = std::int64_t(1) << 20;
// 4,194,304 pixels, four times the limit for one page. Draw compares it with SheetPixelsAtMost
// before it makes the sheet's bitmap.
constexpr std::uint64_t kDrawnSheetPixels = std::uint64_t(4) << 20;
constexpr int kExtractedEntries = 8;
// Lower than kExtractedEntries because each entry that opens goes through a whole Draw.
constexpr int kOpenedEntries = 2;

// An offset that a page's 16-bit field holds.
bool FitsPageOffset(std::int32_t v) { return v >= -32768 && v <= 32767; }

// A broken promise: abort, so that the fuzzer (or the replaying test) stops.
void Require(bool promise) {
    // abort cannot be swallowed by the EPlatformError handlers around many of these checks, and
    // unlike assert it stays in a build with NDEBUG.
    if (!promise) std::abort();
}

// The process's scratch folder, made once, emptied for every input and
// removed when the process ends.
struct TScratch {
    std::string dir;
    TScratch() {
        // mkdtemp needs the six X at the very end and overwrites them in place, so dir holds the
        // real folder name after the call.
        dir = (fs::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        if (!::mkdtemp(dir.data())) std::abort();
    }
    ~TScratch() {
        // The error_code form keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const std::string& Scratch() {
    // Made at the first call and destroyed at a normal exit. An abort runs no static destructors,
    // so after a broken promise the folder and its last input stay on disk.
    static const TScratch scratch;
    return scratch.dir;
}

// Empties the whole folder before writing, so a harness function calls it once, ahead of any other
// file it puts there; paths from an earlier input are gone afterwards.
std::string Fresh(const std::string& name, TInput data) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Scratch(), ec)) fs::remove_all(e.path(), ec);
    const std::string path = Scratch() + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a reader opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return path;
}

// Draws what the viewer and velmora-cli draw of an image that opened.
void Draw(TSti& sti) {
    TBitmap bitmap;
    const int pages = std::min(sti.Pages().Count(), kDecodedPages);
    for (int i = 0; i < pages; ++i) {
        const std::int64_t w = sti.IsTrueColor() ? sti.PictureWidth() : int(sti.Page(i)->Width);
        const std::int64_t h = sti.IsTrueColor() ? sti.PictureHeight() : int(sti.Page(i)->Height);
        if (w * h > kDrawnPixels) continue;
        try {
            if (TStiDecoder(sti).RenderPage(i, bitmap, 0, 0) != rc::kOk) continue;
        } catch (const EPlatformError&) {
            continue;
        }
        Require(bitmap.Width() == std::max<std::int64_t>(w, 0) && bitmap.Height() == std::max<std::int64_t>(h, 0));
    }
    if (sti.SheetPixelsAtMost() <= kDrawnSheetPixels) {
        try {
            TBitmap sheet;
            (void)TStiDecoder(sti).RenderSheet(sheet);
            if (!sti.IsTrueColor()) Require(sheet.Width() == kSheetWidth);
        } catch (const EPlatformError&) {}
    }
    (void)TStiExporter(sti).ListText();
    // The records are the pages' own, or none.
    const std::vector<TStiPageRecord> records = sti.PageRecords();
    Require(records.empty() || static_cast<int>(records.size()) == sti.Pages().Count());
    Require(sti.HasPageRecords() == !records.empty() || sti.Pages().Count() == 0);
}

// Whether `name` matches `pattern` by the library commands' rules, worked
// out the slow way: every position of pattern and name tried. "*" takes a
// run of characters, "?" one, where a character is a whole UTF-8 sequence
// (or one byte where none starts); letters and folder separators compare as
// SlfLookupName makes them.
bool ReferenceMatch(std::string_view pattern, std::string_view name) {
    const auto step = [&](std::size_t at) {
        const std::uint8_t b = static_cast<std::uint8_t>(name[at]);
        const std::size_t n = b < 0x80             ? 1
                              : (b & 0xE0) == 0xC0 ? 2
                              : (b & 0xF0) == 0xE0 ? 3
                              : (b & 0xF8) == 0xF0 ? 4
                                                   : 0;
        if (n <= 1 || name.size() - at < n) return std::size_t(1);
        std::uint32_t cp = b & (n == 2 ? 0x1Fu : n == 3 ? 0x0Fu : 0x07u);
        for (std::size_t k = 1; k < n; ++k) {
            const std::uint8_t c = static_cast<std::uint8_t>(name[at + k]);
            if ((c & 0xC0) != 0x80) return std::size_t(1);
            cp = cp << 6 | (c & 0x3Fu);
        }
        const std::uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::size_t(1);
        return n;
    };
    const std::string p = SlfLookupName(pattern), n = SlfLookupName(name);
    // can[i][j]: pattern from i matches the name from j.
    std::vector<std::vector<char>> can(p.size() + 1, std::vector<char>(n.size() + 1, 0));
    can[p.size()][n.size()] = 1;
    for (std::size_t i = p.size(); i-- > 0;)
        for (std::size_t j = n.size() + 1; j-- > 0;) {
            const bool more = j < n.size();
            if (p[i] == '*')
                can[i][j] = can[i + 1][j] || (more && can[i][j + step(j)]);
            else if (p[i] == '?')
                can[i][j] = more && can[i + 1][j + step(j)];
            else
                can[i][j] = more && p[i] == n[j] && can[i + 1][j + 1];
        }
    return can[0][0] != 0;
}

// The name rules' promises about one name, and the wildcard matching of
// `pattern` against it.
void CheckName(std::string_view pattern, std::string_view name) {
    const std::string lookup = SlfLookupName(name), key = SlfSortKey(name);
    Require(lookup.size() == name.size() && key.size() == name.size());
    Require(lookup.find('\\') == std::string::npos && SlfLookupName(lookup) == lookup);
    Require(std::none_of(lookup.begin(), lookup.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
    Require(SlfLookupName(key) == lookup && SlfLookupName(SlfBackslashed(name)) == lookup);
    Require(SlfBackslashed(name).find('/') == std::string::npos);
    Require(SlfNameMatches("*", name));
    const bool matches = SlfNameMatches(pattern, name);
    Require(matches == ReferenceMatch(pattern, name));
    // Letter case and "/" or "\\" change nothing, on either side.
    Require(SlfNameMatches(SlfLookupName(pattern), name) == matches);
    Require(SlfNameMatches(pattern, lookup) == matches);
    Require(SlfNameMatches(SlfBackslashed(pattern), key) == matches);
    // A pattern without wildcards matches the names of its lookup name only.
    if (!SlfHasWildcard(pattern)) Require(matches == (SlfLookupName(pattern) == lookup));
    if (!SlfHasWildcard(name)) Require(SlfNameMatches(name, name));
    // A name the writer takes is relative, of folders that are not "." or "..".
    if (SlfEntryNameProblem(name).empty()) {
        Require(!name.empty() && name.size() < 256 && lookup.front() != '/');
        Require(lookup.find("//") == std::string::npos && lookup.back() != '/');
    }
}

// Reads the next `n` bytes of `data` from `at` (fewer where it ends).
std::string_view Take(TInput data, std::size_t& at, std::size_t n) {
    n = std::min(n, data.size() - at);
    const std::string_view out(reinterpret_cast<const char*>(data.data()) + at, n);
    at += n;
    return out;
}

std::uint8_t TakeByte(TInput data, std::size_t& at) { return at < data.size() ? data[at++] : 0; }

}  // namespace

void SlfWrite(TInput data) {
    // The input: a pattern (a length byte, its bytes), then entries (a
    // length byte and the name, a byte of state and library path, a
    // length byte and the data), as far as it reaches.
    std::size_t at = 0;
    const std::string pattern(Take(data, at, TakeByte(data, at)));
    struct TGiven {
        std::string name;
        std::uint8_t state;
        std::string bytes;
    };
    std::vector<TGiven> given;
    bool withPath = false;
    while (at < data.size() && given.size() < 32) {
        TGiven g;
        g.name = std::string(Take(data, at, TakeByte(data, at)));
        const std::uint8_t flags = TakeByte(data, at);
        static constexpr std::uint8_t kStates[] = {slf::kStateCurrent, 1, 0xFE, 0xFF};
        g.state = kStates[flags & 3];
        withPath = withPath || (flags & 4) != 0;
        g.bytes = std::string(Take(data, at, TakeByte(data, at)));
        CheckName(pattern, g.name);
        if (SlfEntryNameProblem(g.name).empty()) given.push_back(std::move(g));
    }
    CheckName(pattern, pattern);
    if (given.empty()) return;

    // The library of the entries the writer takes, read back: the same
    // names, states, times and bytes, in the same order, laid out clean.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Scratch(), ec)) fs::remove_all(e.path(), ec);
    TSlfPlan plan;
    plan.libraryName = "f.slf";
    plan.libraryPath = withPath ? "Data\\" : "";
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::string file = Scratch() + "/e" + std::to_string(i);
        std::ofstream(file, std::ios::binary).write(given[i].bytes.data(), std::streamsize(given[i].bytes.size()));
        plan.entries.push_back({.name = given[i].name, .state = given[i].state, .time = i * 1000003u, .file = file});
    }
    const std::string path = Scratch() + "/f.slf";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Require(fd >= 0);
    TSlfWriteFailure failure;
    const rc written = WriteSlf(fd, plan, failure);
    ::close(fd);
    Require(written == rc::kOk);

    std::ifstream in(path, std::ios::binary);
    const std::string lib((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TSlf slf;
    Require(slf.Open(path, 0) == rc::kOk);
    Require(slf.CheckLayout() == rc::kOk);
    Require(slf.LibraryPath() == plan.libraryPath);
    Require(slf.Entries.Count() == static_cast<int>(given.size()));
    for (std::size_t i = 0; i < given.size(); ++i) {
        const TSlfRecord& e = *slf.Entry(static_cast<int>(i));
        Require(e.EntryName() == given[i].name && e.EntryState() == given[i].state);
        Require(e.EntryTime() == plan.entries[i].time && e.EntryLength() == given[i].bytes.size());
        Require(lib.compare(e.EntryOffset(), e.EntryLength(), given[i].bytes) == 0);
    }
    // The entry the game reads for a listed name is the last current one of
    // that listed name; only where none has it, the last current entry
    // whose name without the path is that.
    const auto lastCurrent = [&](const std::string& wanted, bool listed) {
        int last = -1;
        for (std::size_t i = 0; i < given.size(); ++i)
            if (given[i].state == slf::kStateCurrent &&
                SlfLookupName((listed ? plan.libraryPath : "") + given[i].name) == wanted)
                last = static_cast<int>(i);
        return last;
    };
    for (const TGiven& g : given) {
        const std::string wanted = SlfLookupName(plan.libraryPath + g.name);
        const int listed = lastCurrent(wanted, true);
        Require(slf.GameEntry(plan.libraryPath + g.name) == (listed >= 0 ? listed : lastCurrent(wanted, false)));
    }
    // check finds no error in what the writer wrote.
    TInFile file;
    Require(file.Open(path, false));
    std::vector<TLibraryEntry> entries;
    for (const TFinding& f : CheckLibrary(file, entries)) Require(f.severity != TSeverity::kError);
}

void Sti(TInput data) {
    // check's rules, of an image and of a structure file, on the same bytes,
    // the bytes standing for the image's structure file too.
    const TNeighbourReader beside = [data](const std::string& name) {
        return std::optional<TNeighbour>(TNeighbour{name, std::vector<std::uint8_t>(data.begin(), data.end())});
    };
    for (const char* name : {"f.sti", "f.jsd"})
        for (const TFinding& f : CheckFile(name, data, beside)) Require(!f.text.empty());
    TJsd jsd;
    if (ReadJsd(data, jsd) == rc::kOk) Require(jsd.StructureList.size() <= jsd.StructuresStored);
    const std::string path = Fresh("f.sti", data);
    TSti sti;
    try {
        if (sti.Open(path, 0) != rc::kOk) {
            Require(sti.Pages().Count() == 0);
            return;
        }
    } catch (const EPlatformError&) {
        return;
    }
    Draw(sti);
}

void Slf(TInput data) {
    const std::string path = Fresh("f.slf", data);
    {
        // check's library rules: the entries handed out lie in the file.
        TInFile file;
        if (file.Open(path, false)) {
            std::vector<TLibraryEntry> entries;
            (void)CheckLibrary(file, entries);
            for (const TLibraryEntry& e : entries) Require(e.offset + e.length <= data.size());
        }
    }
    TSlf slf;
    if (slf.Open(path, 0) != rc::kOk) return;
    Require(static_cast<std::uint64_t>(slf.Entries.Count()) * kSlfEntrySize <= data.size());
    (void)slf.ListText();
    const TResult layout = slf.CheckLayout();
    if (layout == rc::kOk) {
        // Every entry's data lies inside the file.
        for (int i = 0; i < slf.Entries.Count(); ++i)
            Require(std::uint64_t(slf.Entry(i)->EntryOffset()) + slf.Entry(i)->EntryLength() <= data.size());
    } else {
        Require(!layout.detail.empty());
    }

    TNameList names;
    for (int i = 0; i < std::min(slf.Entries.Count(), kExtractedEntries); ++i)
        names.Add(Scratch() + "/entry" + std::to_string(i));
    try {
        (void)slf.Extract(names);
    } catch (const EPlatformError&) {}

    // The command's messages are not the fuzzer's: standard error is silenced
    // around it.
    const int savedErr = ::dup(2);
    if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
        ::dup2(null, 2);
        ::close(null);
    }
    try {
        (void)ExtractSlf(path, Scratch() + "/out");
    } catch (const EPlatformError&) {}
    if (savedErr >= 0) {
        ::dup2(savedErr, 2);
        ::close(savedErr);
    }

    for (int i = 0; i < std::min(slf.Entries.Count(), kOpenedEntries); ++i) {
        TSti sti;
        try {
            if (sti.Open(path, static_cast<std::int32_t>(slf.Entry(i)->EntryOffset())) == rc::kOk) Draw(sti);
        } catch (const EPlatformError&) {}
    }
}

void Bmp(TInput data) {
    TBitmap bitmap;
    try {
        const TBmpInfo info = ReadBmpInfo(data);
        DecodeBmp(data, bitmap);
        Require(bitmap.Width() == info.width && bitmap.Height() == info.height);
        Require(bitmap.PixelFormat() == ReadBmpPixelFormat(data));
        TBmpIndexed indexed;
        if (DecodeBmpIndexed(data, indexed)) {
            Require(indexed.width == info.width && indexed.height == info.height);
            Require(indexed.indices.size() == std::size_t(info.width) * std::size_t(info.height));
            Require(indexed.palette.size() == 768);
        }
    } catch (const EPlatformError&) {}
}

void Palette(TInput data) {
    for (EPaletteFile kind : {EPaletteFile::kAct, EPaletteFile::kGpl, EPaletteFile::kPal, EPaletteFile::kCol}) {
        TPaletteBytes palette{};
        int entries = 0;
        if (ReadPaletteFile(data, kind, palette, entries) != rc::kOk) continue;
        Require(entries >= 1 && entries <= kPaletteEntries);
        const std::vector<std::uint8_t> written = WritePaletteFile(kind, palette, "fuzz");
        TPaletteBytes again{};
        int count = 0;
        EPaletteFile found{};
        Require(ReadPaletteFile(written, kind, again, count) == rc::kOk && again == palette);
        // An .act is known by its size alone: one whose first colours spell
        // a text palette's first line reads as that text.
        Require(PaletteFileByContent(written, found) && (found == kind || kind == EPaletteFile::kAct));
    }
    EPaletteFile kind{};
    PaletteFileByContent(data, kind);
    TColourSets sets;
    if (ReadColourSets(data, sets) != rc::kOk) return;
    Require(sets.sets.size() <= data.size() / 32);
    TPaletteBytes palette{};
    for (const TColourSet& set : sets.sets) {
        Require(set.range >= 0 && static_cast<std::size_t>(set.range) < sets.ranges.size());
        ApplyColourSet(sets, set, palette);
    }
}

void Ini(TInput data) {
    const std::string path = Fresh("f.ini", data);
    TIniFile ini(path);
    // Main stands here in two spellings, so a write to one shows up if it disturbs what the other
    // reads. JA2Path is left out of kKeys, being the one key meant to change.
    static const char* const kSections[] = {"Main", "main", "Other", ""};
    static const char* const kKeys[] = {"A", "Path", "Transparent", "WorkspaceColor", ""};
    std::vector<std::string> before;
    // The default marks a missing key, so a key that was absent must still be absent after the
    // write.
    for (const char* s : kSections)
        for (const char* k : kKeys) before.push_back(ini.ReadString(s, k, "\x01unset"));
    try {
        ini.WriteString("Main", "JA2Path", "C:\\Games");
    } catch (const EPlatformError&) {
        return;
    }
    Require(ini.ReadString("Main", "JA2Path", "") == "C:\\Games");
    // Walks the lists in the order they were first read: Other with Path is 5 * 2 + 1, entry 11 of
    // the 20.
    std::size_t i = 0;
    for (const char* s : kSections)
        for (const char* k : kKeys) Require(ini.ReadString(s, k, "\x01unset") == before[i++]);
}

void Edit(TInput data) {
    const std::string path = Fresh("f.sti", data);
    TSti sti;
    try {
        if (sti.Open(path, 0) != rc::kOk || sti.IsTrueColor()) return;
    } catch (const EPlatformError&) {
        return;
    }
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetSize(3, 2);
    picture.SetPixel(1, 0, 0x0000FF);
    picture.SetPixel(2, 1, 0x00FF00);
    if (TStiEditor(sti).AddPage(picture, "", 0, 1, -1, -1, -1, -1) != rc::kOk) return;
    if (sti.Pages().Count() > 1) Require(TStiEditor(sti).DeletePage(sti.Pages()[0]) == rc::kOk);
    rc saved;
    try {
        saved = TStiEditor(sti).Save("");
    } catch (const EPlatformError&) {
        return;
    }
    if (saved != rc::kOk) return;
    TSti back;
    Require(back.Open(path, 0) == rc::kOk);
    Require(back.Pages().Count() == sti.Pages().Count());
    for (int i = 0; i < back.Pages().Count(); ++i) {
        Require(back.Page(i)->Width == sti.Page(i)->Width && back.Page(i)->Height == sti.Page(i)->Height);
        Require(back.Page(i)->DataLength == sti.Page(i)->DataLength);
    }
    // Every page keeps its record of the per-page block through the save.
    Require(back.HasPageRecords() == sti.HasPageRecords());
    Require(back.PageRecords() == sti.PageRecords());
    Draw(back);
}

void Png(TInput data) {
    const std::vector<std::uint8_t> file =
        IsPngSignature(data) ? std::vector<std::uint8_t>(data.begin(), data.end()) : BuildPng(data);
    TPngImage png;
    try {
        png = DecodePng(file, "fuzz.png");
        TBitmap bitmap;
        std::vector<std::uint8_t> alpha;
        PngToBitmap(png, bitmap, alpha);
        Require(bitmap.Width() == png.Width && bitmap.Height() == png.Height);
        Require(alpha.size() == std::size_t(png.Width) * std::size_t(png.Height));
    } catch (const EPlatformError&) {
        return;
    }
    if (std::int64_t(png.Width) * png.Height > kDrawnPixels) return;
    // The options a command line gives, from the input's last byte.
    const std::uint8_t choice = data.empty() ? 0 : data.back();
    TAddOptions options;
    options.nearest = choice & 1;
    options.makeRecords = choice & 2;
    if (choice & 4) options.red = options.green = options.blue = 0;
    try {
        TSti sti;
        TStiEditor editor(sti);
        if (editor.AddPngPage(png, std::string(), options) != rc::kOk) return;
        Require(sti.Pages().Count() == 1);
        Require(sti.Page(0)->Width == png.Width && sti.Page(0)->Height == png.Height);
        if (png.HasOffset && FitsPageOffset(png.Offset.X) && FitsPageOffset(png.Offset.Y))
            Require(sti.Page(0)->OffsetX == png.Offset.X && sti.Page(0)->OffsetY == png.Offset.Y);
        // The lossless round trip through a palette PNG.
        std::vector<std::uint8_t> bytes;
        if (TStiExporter(sti).EncodePagePng(0, bytes) != rc::kOk) return;
        const TPngImage again = DecodePng(bytes, "page.png");
        Require(editor.AddPngPage(again, std::string(), TAddOptions{}) == rc::kOk);
        std::vector<std::uint8_t> first, second;
        Require(TStiDecoder(sti).PageIndices(0, first) == rc::kOk &&
                TStiDecoder(sti).PageIndices(1, second) == rc::kOk);
        Require(first == second);
        Require(sti.Page(1)->OffsetX == sti.Page(0)->OffsetX && sti.Page(1)->OffsetY == sti.Page(0)->OffsetY);
        Draw(sti);
    } catch (const EPlatformError&) {}
}

void SheetJson(TInput data) {
    static const std::string sheet = std::string(VELMORA_SOURCE_DIR) + "/fuzz/sheet/tiles.png";
    const std::string json = Fresh("sheet.json", data);
    const std::string out = Scratch() + "/made.sti";
    rc result = rc::kOk;
    try {
        result = CreateCommand({out, "--sheet", sheet, json});
    } catch (const EPlatformError&) {
        result = rc::kCannotWrite;
    }
    if (result != rc::kOk) {
        Require(!fs::exists(out));
        return;
    }
    TSti sti;
    Require(sti.Open(out, 0) == rc::kOk);
    Draw(sti);
}

void Pcx(TInput data) {
    (void)PcxGameProblems(data);
    TPcxImage pcx;
    try {
        pcx = DecodePcx(data, "fuzz.pcx");
    } catch (const EPlatformError&) {
        return;
    }
    const std::size_t pixels = static_cast<std::size_t>(pcx.Width) * static_cast<std::size_t>(pcx.Height);
    Require(pcx.Width >= 1 && pcx.Height >= 1);
    Require((pcx.TrueColour ? pcx.Rgb.size() : pcx.Indices.size()) == (pcx.TrueColour ? 3 * pixels : pixels));
    if (pcx.TrueColour) return;
    for (const std::uint8_t v : pcx.Indices) Require(v < pcx.PaletteCount);
    if (pcx.Width > kMaxPcxSide || pcx.Height > kMaxPcxSide) return;
    const TPcxImage back = DecodePcx(EncodePcx(pcx.Width, pcx.Height, pcx.Indices, pcx.Palette), "again.pcx");
    Require(back.Indices == pcx.Indices && back.Palette == pcx.Palette);
    Require(PcxGameProblems(EncodePcx(pcx.Width, pcx.Height, pcx.Indices, pcx.Palette)).empty());
}

void Tga(TInput data) {
    try {
        TBitmap bitmap;
        DecodeTga(data, "fuzz.tga", bitmap);
        Require(bitmap.Width() >= 1 && bitmap.Height() >= 1);
    } catch (const EPlatformError&) {}
}

}  // namespace fuzz
