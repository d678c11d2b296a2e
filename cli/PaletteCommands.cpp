// velmora-cli's palettes: where a palette is read from, the palette command,
// and the palette changes of extract, sheet and export.
//
//   palette FILE [-o OUT]
//
// FILE is an indexed STI image (or LIB.slf:ENTRY), a palette PNG, an 8-bit
// BMP, an indexed PCX (8 bits, or 1 or 4 bits with the colours of its
// header) or a palette file (.act, .gpl, .pal, .col). Without -o the 256 entries
// are printed as a table; with -o they are written as the palette file that
// OUT's extension names. A ja2pal.dat (a .dat file) is printed as its ranges
// and its colour sets by name, with their colours.
//
// --recolour DAT:NAME[,NAME...] applies the named sets of a ja2pal.dat to
// the image's palette, in the order given; --with-palette FROM puts FROM's
// whole palette in place of the image's first (a .col of the game, or any
// palette source above). Both leave the indices alone: of the pages of
// extract, sheet and export, of the picture of convert.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "formats/FileIo.h"
#include "formats/PcxPicture.h"
#include "formats/StiEditor.h"
#include "platform/Bmp.h"
#include "platform/Paths.h"
#include "platform/Png.h"
#include "platform/Text.h"

namespace {

// What a file is by its first bytes.
enum class ESourceKind { kSti, kPng, kBmp, kPcx, kOther };

TResult UsageError(const std::string& command, const std::string& problem) { return Failure(kUsage, command, problem); }

TResult Fail(const std::string& subject, rc result, const std::string& detail = std::string()) {
    return Failure(result, subject,
                   detail.empty() ? ResultMessage(result) : ResultMessage(result) + " (" + detail + ")");
}

// rc::kOk with the kind; rc::kCannotOpenSti when the file cannot be read.
rc SourceKind(const std::string& path, ESourceKind& kind) {
    TInFile file;
    if (!file.Open(path)) return rc::kCannotOpenSti;
    const std::vector<std::uint8_t> head = file.ReadAt(0, std::min<std::uint64_t>(file.Size(), kPcxHeaderSize));
    if (file.Failed()) return rc::kCannotOpenSti;
    kind = ESourceKind::kOther;
    if (head.size() >= 4 && std::equal(head.begin(), head.begin() + 4, "STCI"))
        kind = ESourceKind::kSti;
    else if (IsPngSignature(head))
        kind = ESourceKind::kPng;
    else if (head.size() >= 2 && head[0] == 'B' && head[1] == 'M')
        kind = ESourceKind::kBmp;
    // A PCX by its name, or by its header when the name is no palette
    // file's (768 bytes of an .act may begin as a PCX header does).
    else if (EPaletteFile named{}; IsPcxName(path) || (!PaletteFileByExtension(path, named) && IsPcxSignature(head)))
        kind = ESourceKind::kPcx;
    return rc::kOk;
}

bool IsColourSetsFile(const std::string& path) { return SameText(ExtractFileExt(path), ".dat"); }

// "RRGGBB" of a colour.
std::string Hex(const std::uint8_t* rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return text;
}

TResult ReadColourSetsFile(const std::string& path, TColourSets& sets) {
    std::vector<std::uint8_t> bytes;
    const rc read = ReadSmallFile(path, bytes);
    if (read != rc::kOk) return Fail(path, read);
    const rc parsed = ReadColourSets(bytes, sets);
    if (parsed != rc::kOk) return Fail(path, parsed, "not colour sets as ja2pal.dat holds them");
    return rc::kOk;
}

void PrintColourSets(const TColourSets& sets) {
    std::printf("%zu ranges\n", sets.ranges.size());
    for (std::size_t i = 0; i < sets.ranges.size(); ++i) {
        const TColourRange& r = sets.ranges[i];
        std::printf("  range %zu: entries %d to %d, %d set%s\n", i, r.first, r.last, r.sets, r.sets == 1 ? "" : "s");
    }
    std::printf("%zu sets\n", sets.sets.size());
    for (const TColourSet& set : sets.sets) {
        std::string colours;
        for (int c = 0; c < set.Count(); ++c) colours += " " + Hex(set.colours.data() + 3 * c);
        std::printf("  %-30s range %d, %d colours:%s\n", set.name.c_str(), set.range, set.Count(), colours.c_str());
    }
}

void PrintPalette(const TPaletteBytes& palette) {
    std::puts("entry  red green blue  colour");
    for (int i = 0; i < kPaletteEntries; ++i) {
        const std::uint8_t* e = palette.data() + 3 * i;
        std::printf("%5d  %3d  %3d  %3d   %s\n", i, e[0], e[1], e[2], Hex(e).c_str());
    }
}

}  // namespace

TResult LoadPaletteSource(const std::string& from, TPaletteBytes& palette, int& entries) {
    if (IsLibrarySource(from)) {
        TSti sti;
        if (TResult opened = OpenSti(from, sti); !opened.Ok()) return opened;
        if (sti.IsTrueColor()) return Fail(from, rc::kBadPalette, "a 16-bit picture has no palette");
        palette = sti.Palette;
        entries = kPaletteEntries;
        return rc::kOk;
    }
    ESourceKind kind{};
    if (const rc r = SourceKind(from, kind); r != rc::kOk) {
        // The cause (a missing file, no permission, a folder, ...) says which
        // status.
        const TResult why = WhyCannotRead(from, r);
        return Failure(why.code, from, why.detail);
    }
    switch (kind) {
        case ESourceKind::kSti: {
            TSti sti;
            const TResult opened = sti.Open(from, 0);
            if (opened != rc::kOk) return Fail(from, opened, opened.detail);
            if (sti.IsTrueColor()) return Fail(from, rc::kBadPalette, "a 16-bit picture has no palette");
            palette = sti.Palette;
            entries = kPaletteEntries;
            return rc::kOk;
        }
        case ESourceKind::kPng: {
            const TPngImage png = LoadPngFile(from);
            if (!png.Indexed) return Fail(from, rc::kBadPalette, "a PNG of colours, not of a palette");
            palette.fill(0);
            std::copy(png.Palette.begin(), png.Palette.end(), palette.begin());
            entries = png.PaletteCount();
            return rc::kOk;
        }
        case ESourceKind::kBmp: {
            TBmpIndexed bmp;
            if (!LoadBmpIndexedFile(from, bmp)) return Fail(from, rc::kBadPalette, "a BMP of more than 8 bits a pixel");
            std::copy(bmp.palette.begin(), bmp.palette.end(), palette.begin());
            entries = bmp.paletteCount;
            return rc::kOk;
        }
        case ESourceKind::kPcx: {
            TPcxImage pcx;
            // The reader's message names the file itself.
            if (TResult read = LoadPcxPicture(from, pcx); !read.Ok()) return read;
            if (pcx.TrueColour) return Fail(from, rc::kBadPalette, "a PCX of colours, not of a palette");
            palette = pcx.Palette;
            entries = pcx.PaletteCount;
            return rc::kOk;
        }
        case ESourceKind::kOther:
            break;
    }
    std::vector<std::uint8_t> bytes;
    if (const rc r = ReadSmallFile(from, bytes); r != rc::kOk)
        return r == rc::kBadPaletteFile ? Fail(from, rc::kBadPalette, "larger than any palette file") : Fail(from, r);
    EPaletteFile fileKind{};
    if (!PaletteFileByExtension(from, fileKind) && !PaletteFileByContent(bytes, fileKind))
        return Fail(from, rc::kBadPalette);
    TPaletteBytes read{};
    int count = 0;
    if (const rc r = ReadPaletteFile(bytes, fileKind, read, count); r != rc::kOk) return Fail(from, r);
    palette = read;
    entries = count;
    return rc::kOk;
}

bool TakePaletteOption(const std::vector<std::string>& args, std::size_t& i, TPaletteChange& change,
                       std::string& problem) {
    const std::string& a = args[i];
    if (a != "--recolour" && a != "--with-palette") return false;
    std::string& into = a == "--recolour" ? change.recolour : change.withPalette;
    if (i + 1 >= args.size())
        problem = a == "--recolour" ? "--recolour needs DAT:NAME[,NAME...]" : "--with-palette needs a file";
    else if (!into.empty())
        problem = a + " given twice";
    else
        into = args[++i];
    return true;
}

TResult TPaletteChange::Prepare() {
    if (!withPalette.empty()) {
        int entries = 0;
        if (TResult loaded = LoadPaletteSource(withPalette, palette, entries); !loaded.Ok()) return loaded;
        replace = true;
    }
    if (recolour.empty()) return rc::kOk;
    const std::size_t colon = recolour.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == recolour.size())
        return UsageError("--recolour", "needs DAT:NAME[,NAME...], not '" + recolour + "'");
    const std::string dat = recolour.substr(0, colon);
    names.clear();
    for (std::size_t at = colon + 1;;) {
        const std::size_t comma = recolour.find(',', at);
        const std::string name = recolour.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (name.empty()) return UsageError("--recolour", "an empty set name in '" + recolour + "'");
        names.push_back(name);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    if (TResult r = ReadColourSetsFile(dat, sets); !r.Ok()) return r;
    for (const std::string& name : names)
        if (!sets.Find(name))
            return Failure(rc::kNoSuchColourSet, dat,
                           ResultMessage(rc::kNoSuchColourSet) + ": '" + name + "'; nothing was written");
    return {};
}

void TPaletteChange::ApplyTo(TPaletteBytes& p) const {
    if (replace) p = palette;
    std::string unknown;
    if (!names.empty()) ApplyColourSets(sets, names, p, unknown);  // the names were checked by Prepare
}

rc TPaletteChange::ApplyTo(TSti& sti) const {
    if (Empty()) return rc::kOk;
    if (sti.IsTrueColor()) return rc::kTrueColor;
    TPaletteBytes p = TPaletteBytes(sti.Palette);
    ApplyTo(p);
    sti.Palette = p;
    return rc::kOk;
}

TResult PaletteCommand(const std::vector<std::string>& args) {
    std::string file, out;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && a == "-o") {
            if (i + 1 >= args.size()) return UsageError("palette", "-o needs a file");
            if (!out.empty()) return UsageError("palette", "-o given twice");
            out = args[++i];
        } else if (!optionsEnd && a.size() > 1 && a[0] == '-') {
            return UsageError("palette", "unknown option '" + a + "'");
        } else if (file.empty()) {
            file = a;
        } else {
            return UsageError("palette", "takes one file");
        }
    }
    if (file.empty()) return UsageError("palette", "needs a file");
    EPaletteFile kind{};
    if (!out.empty() && !PaletteFileByExtension(out, kind))
        return UsageError("palette", "the output's extension names no palette file (.act, .gpl, .pal or .col)");
    if (!IsLibrarySource(file) && IsColourSetsFile(file)) {
        if (!out.empty()) return UsageError("palette", "colour sets are printed, not written (-o is for a palette)");
        TColourSets sets;
        if (TResult r = ReadColourSetsFile(file, sets); !r.Ok()) return r;
        PrintColourSets(sets);
        return {};
    }
    TPaletteBytes palette{};
    int entries = 0;
    if (TResult r = LoadPaletteSource(file, palette, entries); !r.Ok()) return r;
    if (out.empty()) {
        PrintPalette(palette);
        return {};
    }
    std::string name = ExtractFileName(file);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    if (!WriteFileAtomically(out, WritePaletteFile(kind, palette, name))) return NotWritten(out);
    return {};
}

// remap FILE.sti --palette FROM
TResult RemapCommand(const std::vector<std::string>& args) {
    std::string file, from;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && a == "--palette") {
            if (i + 1 >= args.size()) return UsageError("remap", "--palette needs a file");
            if (!from.empty()) return UsageError("remap", "--palette given twice");
            from = args[++i];
        } else if (!optionsEnd && a.size() > 1 && a[0] == '-') {
            return UsageError("remap", "unknown option '" + a + "'");
        } else if (file.empty()) {
            file = a;
        } else {
            return UsageError("remap", "takes one STI file");
        }
    }
    if (file.empty()) return UsageError("remap", "needs an STI file");
    if (from.empty()) return UsageError("remap", "needs --palette FROM");
    TPaletteBytes palette{};
    int entries = 0;
    if (TResult r = LoadPaletteSource(from, palette, entries); !r.Ok()) return r;
    return RunImageEdit(file, [&]() -> TResult {
        TSti sti;
        if (TResult opened = OpenImageForEdit(file, sti); !opened.Ok()) return opened;
        const rc moved = TStiEditor(sti).RemapOnto(palette);
        if (moved != rc::kOk) return FinishEdit(file, moved, &sti);
        return FinishEdit(file, TStiEditor(sti).Save(std::string()), &sti);
    });
}
