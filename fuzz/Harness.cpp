// The fuzz targets' work (see Harness.h). Inputs that name files are written
// to a scratch folder of the process first, as the readers take paths.
#include "fuzz/Harness.h"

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
#include "formats/Check.h"
#include "formats/FileIo.h"
#include "formats/Jsd.h"
#include "formats/ColourSets.h"
#include "formats/PaletteFiles.h"
#include "formats/Slf.h"
#include "formats/Sti.h"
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

constexpr int kDecodedPages = 64;
// Larger pages and sheets are left out: drawing them only fills memory
// (what they may claim is checked when the image is opened).
constexpr std::int64_t kDrawnPixels = std::int64_t(1) << 20;
constexpr std::uint64_t kDrawnSheetPixels = std::uint64_t(4) << 20;
constexpr int kExtractedEntries = 8;
constexpr int kOpenedEntries = 2;

// A broken promise: abort, so that the fuzzer (or the replaying test) stops.
void Require(bool promise) {
    if (!promise) std::abort();
}

// The process's scratch folder, made once, emptied for every input and
// removed when the process ends.
struct TScratch {
    std::string dir;
    TScratch() {
        dir = (fs::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        if (!::mkdtemp(dir.data())) std::abort();
    }
    ~TScratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const std::string& Scratch() {
    static const TScratch scratch;
    return scratch.dir;
}

std::string Fresh(const std::string& name, TInput data) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Scratch(), ec)) fs::remove_all(e.path(), ec);
    const std::string path = Scratch() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return path;
}

// Draws what the viewer and velmora-cli draw of an image that opened.
void Draw(TSti& sti) {
    TBitmap bitmap;
    const int pages = std::min(sti.Pages.Count(), kDecodedPages);
    for (int i = 0; i < pages; ++i) {
        const std::int64_t w = sti.IsTrueColor() ? sti.PictureWidth() : sti.Page(i)->Width;
        const std::int64_t h = sti.IsTrueColor() ? sti.PictureHeight() : sti.Page(i)->Height;
        if (w * h > kDrawnPixels) continue;
        try {
            if (sti.RenderPage(i, bitmap, 0, 0) != rc::kOk) continue;
        } catch (const EPlatformError&) {
            continue;
        }
        Require(bitmap.Width() == std::max<std::int64_t>(w, 0) && bitmap.Height() == std::max<std::int64_t>(h, 0));
    }
    if (sti.SheetPixelsAtMost() <= kDrawnSheetPixels) {
        try {
            TBitmap sheet;
            (void)sti.RenderSheet(sheet);
            if (!sti.IsTrueColor()) Require(sheet.Width() == kSheetWidth);
        } catch (const EPlatformError&) {}
    }
    (void)sti.ListText();
    // The records are the pages' own, or none.
    const std::vector<TStiPageRecord> records = sti.PageRecords();
    Require(records.empty() || static_cast<int>(records.size()) == sti.Pages.Count());
    Require(sti.HasPageRecords() == !records.empty() || sti.Pages.Count() == 0);
}

}  // namespace

void Sti(TInput data) {
    // check's rules, of an image and of a structure file, on the same bytes,
    // the bytes standing for the image's structure file too.
    const TNeighbourReader beside = [data](const std::string& name) {
        return std::optional<TNeighbour>(TNeighbour{name, std::vector<std::uint8_t>(data.begin(), data.end())});
    };
    for (const char* name : {"f.sti", "f.jsd"})
        for (const TFinding& f : CheckFile(name, data, beside)) Require(!f.text.empty());
    TJsd jsd;
    std::string why;
    if (ReadJsd(data, jsd, why) == rc::kOk) Require(jsd.StructureList.size() <= jsd.StructuresStored);
    const std::string path = Fresh("f.sti", data);
    TSti sti;
    try {
        if (sti.Open(path, 0) != rc::kOk) {
            Require(sti.Pages.Count() == 0);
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
    std::string why;
    if (slf.CheckLayout(why) == rc::kOk) {
        // Every entry's data lies inside the file.
        for (int i = 0; i < slf.Entries.Count(); ++i)
            Require(std::uint64_t(slf.Entry(i)->EntryOffset()) + slf.Entry(i)->EntryLength() <= data.size());
    } else {
        Require(!why.empty());
    }

    TNameList names;
    for (int i = 0; i < std::min(slf.Entries.Count(), kExtractedEntries); ++i)
        names.Add(Scratch() + "/entry" + std::to_string(i));
    try {
        (void)slf.Extract(names);
    } catch (const EPlatformError&) {}

    SetComplaintSink([](const std::string&, const std::string&) {});
    try {
        (void)ExtractSlf(path, Scratch() + "/out");
    } catch (const EPlatformError&) {}
    SetComplaintSink({});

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
    static const char* const kSections[] = {"Main", "main", "Other", ""};
    static const char* const kKeys[] = {"A", "Path", "Transparent", "WorkspaceColor", ""};
    std::vector<std::string> before;
    for (const char* s : kSections)
        for (const char* k : kKeys) before.push_back(ini.ReadString(s, k, "\x01unset"));
    try {
        ini.WriteString("Main", "JA2Path", "C:\\Games");
    } catch (const EPlatformError&) {
        return;
    }
    Require(ini.ReadString("Main", "JA2Path", "") == "C:\\Games");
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
    if (sti.AddPage(picture, "", 0, 1, -1, -1, -1, -1) != rc::kOk) return;
    if (sti.Pages.Count() > 1) Require(sti.DeletePage(sti.Pages[0]) == rc::kOk);
    rc saved;
    try {
        saved = sti.Save("");
    } catch (const EPlatformError&) {
        return;
    }
    if (saved != rc::kOk) return;
    TSti back;
    Require(back.Open(path, 0) == rc::kOk);
    Require(back.Pages.Count() == sti.Pages.Count());
    for (int i = 0; i < back.Pages.Count(); ++i) {
        Require(back.Page(i)->Width == sti.Page(i)->Width && back.Page(i)->Height == sti.Page(i)->Height);
        Require(back.Page(i)->DataLength == sti.Page(i)->DataLength);
    }
    // Every page keeps its record of the per-page block through the save.
    Require(back.HasPageRecords() == sti.HasPageRecords());
    Require(back.PageRecords() == sti.PageRecords());
    Draw(back);
}

void Png(TInput data) {
    try {
        const TPngImage png = DecodePng(data, "fuzz.png");
        TBitmap bitmap;
        std::vector<std::uint8_t> alpha;
        PngToBitmap(png, bitmap, alpha);
        Require(bitmap.Width() == png.Width && bitmap.Height() == png.Height);
    } catch (const EPlatformError&) {}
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
