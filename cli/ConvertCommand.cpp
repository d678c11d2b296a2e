// velmora-cli convert and info FILE.pcx: pictures from one kind of file to
// another, and a PCX picture's header in words.
//
//   convert IN OUT [--page NAME|N] [--palette FROM] [-a] [--true-colour]
//                  [--recolour DAT:NAME[,NAME...]] [--with-palette FROM]
//
// The kinds come from the names' extensions, letter case ignored: IN is an
// .sti, .pcx, .png, .bmp or .tga file, OUT an .sti, .pcx, .png or .bmp file.
// - An STI gives one page: the page named (as list names it) or numbered
//   (from 0) by --page, which an image of several pages needs (refused
//   without it, rc::kPageNeeded, nothing written); or its 16-bit picture,
//   with each channel widened as extract --png widens it.
// - A PCX, PNG, BMP or TGA gives one picture; to an STI, a one-page image.
// Indexed to indexed (an STI page, an 8-bit or 1- or 4-bit PCX, a palette
// PNG) keeps indices and palette exactly. A true-colour picture going to a
// PCX or an indexed STI gets a palette made for it (formats/PaletteMaker.h:
// exact for 256 colours or fewer, else nearest colours on a palette built
// from the picture); with --palette FROM (any palette source create and
// remap take: an indexed STI, a palette PNG, an 8-bit BMP, an indexed PCX,
// a palette file) it gets FROM's palette instead, every pixel its exact
// colour there: a picture with colours FROM lacks is refused
// (rc::kColoursMissing, nothing written) unless -a matches them to the
// nearest. Pixels an STI page does not draw (entry 0) and a PNG's
// see-through pixels stay see-through on an STI or PNG written. --true-colour
// makes the STI a 16-bit picture, as create --true-colour does.
// --recolour and --with-palette change the palette of an indexed picture
// as they change an image's for extract, leaving its indices alone; a
// 16-bit STI is refused with rc::kTrueColor, another true-colour picture
// with rc::kNoPaletteToChange, nothing written. They come before
// --palette, whose matching then sees the changed colours. A PCX is written
// as the game reads it (platform/Pcx.h). A palette PNG marks entry 0
// see-through only when the picture had it so (an STI page, a palette PNG
// whose entry 0 was see-through): a PCX is opaque, and so is its PNG. OUT
// is replaced whole or not at all.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "formats/FileIo.h"
#include "formats/PaletteMaker.h"
#include "formats/PcxPicture.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiEditor.h"
#include "platform/Bmp.h"
#include "platform/Paths.h"
#include "platform/Pcx.h"
#include "platform/Png.h"
#include "platform/Tga.h"
#include "platform/Text.h"

namespace {

enum class TKind { kSti, kPcx, kPng, kBmp, kTga, kOther };

TKind KindOf(const std::string& path) {
    const std::string ext = ExtractFileExt(path);
    if (SameText(ext, ".sti")) return TKind::kSti;
    if (SameText(ext, ".pcx")) return TKind::kPcx;
    if (SameText(ext, ".png")) return TKind::kPng;
    if (SameText(ext, ".bmp")) return TKind::kBmp;
    if (SameText(ext, ".tga")) return TKind::kTga;
    return TKind::kOther;
}

// One picture between reading and writing: indices into a palette, or
// true colour (with alpha when the file had see-through pixels).
struct TPicture {
    int width = 0, height = 0;
    bool indexed = false;
    std::vector<std::uint8_t> indices;
    std::array<std::uint8_t, 768> palette{};
    TBitmap rgb;
    std::vector<std::uint8_t> alpha;  // empty: opaque
    bool seeThrough0 = false;         // indexed: pixels of entry 0 are see-through (an STI page)
    bool hasOffset = false;
    TPngOffset offset;
};

TResult UsageError(const std::string& problem) { return Failure(kUsage, "convert", problem); }

// A reader's refusal as `code`, with its message, which names the file
// already.
TResult Refused(rc code, const std::exception& e) { return {code, e.what()}; }

// A PCX read with its refusal as a result code and its message.
TResult ReadPcx(const std::string& path, TPcxImage& pcx) {
    try {
        pcx = LoadPcxFile(path);
    } catch (const EPcxError& e) {
        return Refused(PcxFaultResult(e.Kind()), e);
    }
    return {};
}

void FromPcx(const TPcxImage& pcx, TPicture& picture) {
    picture.width = pcx.Width;
    picture.height = pcx.Height;
    if (pcx.TrueColour) {
        PcxToBitmap(pcx, picture.rgb);
        return;
    }
    picture.indexed = true;
    picture.indices = pcx.Indices;
    picture.palette = pcx.Palette;
}

void FromPng(const TPngImage& png, TPicture& picture) {
    picture.width = png.Width;
    picture.height = png.Height;
    picture.hasOffset = png.HasOffset;
    picture.offset = png.Offset;
    bool opaque = true;
    if (png.Indexed) {
        for (int i = 0; i < png.PaletteCount(); ++i) opaque = opaque && (png.EntryAlpha(i) == 255 || i == 0);
        // An index past the palette's end has no colour to keep.
        bool inside = true;
        for (const std::uint8_t v : png.Indices) inside = inside && v < png.PaletteCount();
        if (opaque && inside) {
            picture.indexed = true;
            picture.indices = png.Indices;
            std::copy(png.Palette.begin(), png.Palette.end(), picture.palette.begin());
            picture.seeThrough0 = png.PaletteCount() > 0 && png.EntryAlpha(0) != 255;
            return;
        }
    }
    PngToBitmap(png, picture.rgb, picture.alpha);
    if (std::all_of(picture.alpha.begin(), picture.alpha.end(), [](std::uint8_t a) { return a == 255; }))
        picture.alpha.clear();
}

TResult LoadSti(const std::string& source, const std::string& page, bool havePage, TPicture& picture) {
    TSti sti;
    if (TResult opened = OpenSti(source, sti); !opened.Ok()) return opened;
    int index = -1;
    if (havePage) {
        const TNameIndex names(sti.Pages());
        index = names.IndexOfText(page);
        int number = -1;
        if (index < 0 && TryStrToInt(page, number) && number >= 0 && number < sti.Pages().Count()) index = number;
        if (index < 0) {
            const int pages = sti.Pages().Count();
            const std::string has = pages == 0   ? "the image has no page"
                                    : pages == 1 ? "the image has 1 page, number 0"
                                                 : "the image has " + std::to_string(pages) + " pages, numbered 0 to " +
                                                       std::to_string(pages - 1);
            return CodeFailure(source, rc::kNoSuchPage, "'" + page + "'; " + has + "; nothing was written");
        }
    } else if (sti.Pages().Count() == 1) {
        index = 0;
    } else if (sti.Pages().Count() == 0) {
        return CodeFailure(source, rc::kBadPageIndex, "the image has no page");
    } else {
        return CodeFailure(source, rc::kPageNeeded,
                           std::to_string(sti.Pages().Count()) + " pages; nothing was written");
    }
    if (sti.IsTrueColor()) {
        const rc drawn = TStiDecoder(sti).RenderTrueColorExact(picture.rgb);
        if (drawn != rc::kOk) return CodeFailure(source, drawn);
        picture.width = picture.rgb.Width();
        picture.height = picture.rgb.Height();
        return rc::kOk;
    }
    const rc read = TStiDecoder(sti).PageIndices(index, picture.indices);
    if (read != rc::kOk) return CodeFailure(source, read);
    const TStiRecord& record = *sti.Page(index);
    picture.indexed = true;
    picture.width = std::max<int>(int(record.Width), 0);
    picture.height = std::max<int>(int(record.Height), 0);
    picture.palette = sti.Palette.Bytes();
    picture.seeThrough0 = true;
    picture.hasOffset = true;
    picture.offset = {record.OffsetX, record.OffsetY};
    return rc::kOk;
}

TResult LoadPicture(const std::string& path, TKind kind, const std::string& page, bool havePage, TPicture& picture) {
    switch (kind) {
        case TKind::kSti:
            return LoadSti(path, page, havePage, picture);
        case TKind::kPcx: {
            TPcxImage pcx;
            if (TResult r = ReadPcx(path, pcx); !r.Ok()) return r;
            FromPcx(pcx, picture);
            return rc::kOk;
        }
        case TKind::kPng:
            FromPng(LoadPngFile(path), picture);
            return rc::kOk;
        case TKind::kBmp:
            LoadBmpFile(path, picture.rgb);
            break;
        case TKind::kTga:
            try {
                LoadTgaFile(path, picture.rgb);
            } catch (const EInvalidImage& e) {
                return Refused(rc::kBadTga, e);
            }
            break;
        case TKind::kOther:
            return CodeFailure(path, rc::kCannotConvert);
    }
    picture.width = picture.rgb.Width();
    picture.height = picture.rgb.Height();
    return rc::kOk;
}

// The picture in true colour (an indexed one through its palette).
const TBitmap& TrueColour(TPicture& picture) {
    if (!picture.indexed) return picture.rgb;
    picture.rgb.SetSize(picture.width, picture.height);
    picture.rgb.SetPixelFormat(TPixelFormat::pf24bit);
    for (int y = 0; y < picture.height; ++y) {
        std::uint8_t* row = picture.rgb.ScanLine(y);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* e =
                &picture.palette[3u * picture.indices[static_cast<std::size_t>(y) * picture.width + x]];
            row[3 * x] = e[2];
            row[3 * x + 1] = e[1];
            row[3 * x + 2] = e[0];
        }
    }
    return picture.rgb;
}

// The picture as indices for an 8-bit target; `sti`: entry 0 is the
// see-through one.
TResult MakeIndexed(TPicture& picture, const std::string& from, bool nearest, bool sti, const std::string& in) {
    if (!from.empty()) {
        TPaletteBytes palette{};
        int entries = 0;
        if (TResult r = LoadPaletteSource(from, palette, entries); !r.Ok()) return r;
        if (picture.indexed && picture.palette == palette) return rc::kOk;
        // The pixels an STI page does not draw stay undrawn on FROM's entry 0.
        if (picture.indexed && picture.seeThrough0 && picture.alpha.empty()) {
            picture.alpha.resize(picture.indices.size());
            std::ranges::transform(picture.indices, picture.alpha.begin(),
                                   [](std::uint8_t v) { return std::uint8_t(v == 0 ? 0 : 255); });
        }
        const TBitmap& rgb = TrueColour(picture);
        const std::vector<std::uint8_t>* alpha = picture.alpha.empty() ? nullptr : &picture.alpha;
        std::vector<std::uint8_t> indices = NearestIndices(rgb, palette, alpha, sti);
        if (!nearest) {
            std::uint64_t missing = 0;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * picture.width + x;
                    if (sti && alpha && (*alpha)[i] == 0) continue;
                    const std::uint8_t* e = &palette[3u * indices[i]];
                    const std::uint8_t* p = rgb.ScanLine(y) + 3 * x;
                    if (e[0] != p[2] || e[1] != p[1] || e[2] != p[0]) ++missing;
                }
            if (missing)
                return CodeFailure(in, rc::kColoursMissing,
                                   std::to_string(missing) + " pixels have colours " + from +
                                       " lacks; nothing was written (-a takes the nearest colour)");
        }
        picture.indices = std::move(indices);
        picture.palette = palette;
        picture.indexed = true;
        return rc::kOk;
    }
    if (picture.indexed) return rc::kOk;
    TMadePalette made = MakePalette(picture.rgb, picture.alpha.empty() ? nullptr : &picture.alpha, sti);
    picture.indices = std::move(made.Indices);
    picture.palette = made.Palette;
    picture.indexed = true;
    if (!made.Exact)
        std::fprintf(stderr,
                     "velmora-cli: %s: %d colours, more than 256: each pixel takes the nearest colour of a "
                     "palette built from the picture\n",
                     in.c_str(), made.Colours);
    return rc::kOk;
}

TResult WriteSti(const std::string& out, const TPicture& picture) {
    TSti sti;
    NewIndexedHeader(sti);
    sti.FileName = out;
    sti.Palette = picture.palette;
    const std::int16_t ox = picture.hasOffset ? static_cast<std::int16_t>(picture.offset.X) : 0;
    const std::int16_t oy = picture.hasOffset ? static_cast<std::int16_t>(picture.offset.Y) : 0;
    if (picture.hasOffset && (picture.offset.X != ox || picture.offset.Y != oy))
        return CodeFailure(out, rc::kOffsetOutOfRange);
    const rc added =
        TStiEditor(sti).AddIndexedPage(picture.indices, picture.width, picture.height, std::string(), ox, oy);
    if (added != rc::kOk) return CodeFailure(out, added);
    SetIndexedPictureSize(sti);
    const rc written = TStiEditor(sti).Write(out);
    if (written == rc::kCannotWrite) return NotWritten(out);
    return written == rc::kOk ? TResult{} : CodeFailure(out, written);
}

}  // namespace

TResult ConvertCommand(const std::vector<std::string>& args) {
    std::string in, out, page, from;
    bool havePage = false, nearest = false, trueColour = false, optionsEnd = false;
    TPaletteChange change;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string problem;
        if (!optionsEnd && TakePaletteOption(args, i, change, problem)) {
            if (!problem.empty()) return UsageError(problem);
        } else if (!optionsEnd && a.size() > 1 && a[0] == '-') {
            if (a == "--") {
                optionsEnd = true;
            } else if (a == "--page") {
                if (i + 1 >= args.size()) return UsageError("--page needs a page name or number");
                page = args[++i];
                havePage = true;
            } else if (a == "--palette") {
                if (i + 1 >= args.size()) return UsageError("--palette needs a file");
                from = args[++i];
            } else if (a == "-a") {
                nearest = true;
            } else if (a == "--true-colour") {
                trueColour = true;
            } else {
                return UsageError("unknown option '" + a + "'");
            }
        } else if (in.empty()) {
            in = a;
        } else if (out.empty()) {
            out = a;
        } else {
            return UsageError("takes one picture and one output");
        }
    }
    if (out.empty()) return UsageError("needs a picture and the file to write");
    const TKind inKind = KindOf(in), outKind = KindOf(out);
    if (inKind == TKind::kOther || outKind == TKind::kOther || outKind == TKind::kTga)
        return CodeFailure(in + " -> " + out, rc::kCannotConvert);
    if (havePage && inKind != TKind::kSti) return UsageError("--page is for an STI image");
    if (trueColour && outKind != TKind::kSti) return UsageError("--true-colour is for an STI to write");
    if (trueColour && !from.empty()) return UsageError("--true-colour takes no palette");
    if (inKind != TKind::kSti)
        if (TResult claims = CheckPictureClaims({in}); !claims.Ok()) return claims;
    if (!change.Empty())
        if (TResult prepared = change.Prepare(); !prepared.Ok()) return prepared;

    TPicture picture;
    if (TResult loaded = LoadPicture(in, inKind, page, havePage, picture); !loaded.Ok()) return loaded;
    if (picture.width <= 0 || picture.height <= 0) {
        // The result's words speak of a PNG; a page of no pixels becomes no
        // picture of any kind.
        return Failure(rc::kEmptyPage, in, "the page has no pixels, so it becomes no picture; nothing was written");
    }
    if (!change.Empty()) {
        if (!picture.indexed)
            return CodeFailure(in, inKind == TKind::kSti ? rc::kTrueColor : rc::kNoPaletteToChange,
                               "--recolour and --with-palette are for pictures of a palette");
        change.ApplyTo(picture.palette);
    }

    switch (outKind) {
        case TKind::kPcx: {
            if (picture.width > kMaxPcxSide || picture.height > kMaxPcxSide)
                return CodeFailure(out, rc::kPictureTooLarge);
            if (TResult r = MakeIndexed(picture, from, nearest, false, in); !r.Ok()) return r;
            SavePcxFile(out, EncodePcx(picture.width, picture.height, picture.indices, picture.palette));
            return rc::kOk;
        }
        case TKind::kSti: {
            if (trueColour) {
                std::vector<std::uint8_t> bytes;
                const rc made = TrueColorStiBytes(TrueColour(picture), bytes);
                if (made != rc::kOk) return CodeFailure(in, made);
                return WriteFileAtomically(out, bytes) ? TResult{} : NotWritten(out);
            }
            if (TResult r = MakeIndexed(picture, from, nearest, true, in); !r.Ok()) return r;
            return WriteSti(out, picture);
        }
        case TKind::kPng: {
            const TPngOffset* offset = picture.hasOffset ? &picture.offset : nullptr;
            // Entry 0 see-through only for a picture that has see-through
            // pixels: an STI page, a palette PNG so marked, a picture of
            // alpha going onto FROM's palette.
            const bool seeThrough = picture.indexed ? picture.seeThrough0 : !picture.alpha.empty();
            if (!from.empty())
                if (TResult r = MakeIndexed(picture, from, nearest, seeThrough, in); !r.Ok()) return r;
            if (picture.indexed)
                SavePngFile(out,
                            EncodePalettePng(picture.width, picture.height, picture.indices, picture.palette, offset,
                                             nullptr, seeThrough ? TPngEntry0::kSeeThrough : TPngEntry0::kOpaque));
            else
                SavePngFile(out, EncodeRgbPng(picture.rgb, offset));
            return rc::kOk;
        }
        case TKind::kBmp:
            if (!from.empty())
                if (TResult r = MakeIndexed(picture, from, nearest, false, in); !r.Ok()) return r;
            SaveBmpFile(out, TrueColour(picture));
            return rc::kOk;
        case TKind::kTga:
        case TKind::kOther:
            break;
    }
    return CodeFailure(out, rc::kCannotConvert);
}

TResult InfoPcx(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    TPcxHeader h;
    try {
        bytes = ReadPictureFileBytes(path);
        h = ReadPcxHeader(bytes, path);
    } catch (const EPcxError& e) {
        return Refused(PcxFaultResult(e.Kind()), e);
    }
    auto line = [](const char* label, const std::string& value) { std::printf("%-16s%s\n", label, value.c_str()); };
    line("File:", path);
    line("Size:", std::to_string(h.Width()) + " x " + std::to_string(h.Height()) + " (x " + std::to_string(h.XMin) +
                      " to " + std::to_string(h.XMax) + ", y " + std::to_string(h.YMin) + " to " +
                      std::to_string(h.YMax) + ")");
    line("Version:", std::to_string(h.Version));
    line("Encoding:", std::to_string(h.Encoding) + (h.Encoding == 1 ? " (run-length)" : " (stored)"));
    line("Bits per pixel:", std::to_string(h.BitsPerPixel));
    line("Planes:", std::to_string(h.Planes));
    line("Bytes per line:", std::to_string(h.BytesPerLine));
    line("Palette type:", std::to_string(h.PaletteType) + (h.PaletteType == 2 ? " (grey)" : " (colour)"));
    line("Resolution:", std::to_string(h.HorizontalDpi) + " x " + std::to_string(h.VerticalDpi) + " dpi");
    rc result = rc::kOk;
    try {
        const TPcxImage pcx = DecodePcx(bytes, path);
        if (pcx.TrueColour)
            line("Palette:", "none (true colour, red, green and blue planes)");
        else if (pcx.PaletteCount == 256)
            line("Palette:", "256 colours after 0x0C at byte " + std::to_string(bytes.size() - 769));
        else if (pcx.PaletteCount == 16)
            line("Palette:", h.Version == 3 ? "16 colours (the standard EGA colours)" : "16 colours in the header");
        else
            line("Palette:", "black and white");
    } catch (const EPcxError& e) {
        line("Pixels:", e.what());
        result = PcxFaultResult(e.Kind());
    }
    const std::vector<TPcxProblem> problems = PcxGameProblems(bytes);
    if (problems.empty()) line("The game:", "reads it as it is");
    for (const TPcxProblem& p : problems) line("The game:", std::string(p.Error ? "error: " : "warning: ") + p.Text);
    return result;
}
