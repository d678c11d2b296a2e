// velmora-cli create: a new indexed STI image from BMP, PNG, PCX and TGA
// pictures, or
// from the frames of a sheet as `sheet --png --json` writes it.
//
//   create OUT.sti [--force] [--palette FROM] [--transparent R G B] PICTURE ...
//   create OUT.sti [--force] [--palette FROM] --sheet SHEET.png SHEET.json
//   create OUT.sti [--force] --true-colour PICTURE
//
// Pages come in the order given and are named by position as for any image
// (OUT000.bmp, ...). Without --palette the palette is built from the
// pictures as `add` builds it for an empty image: entry 0 is the transparent
// colour (--transparent, else the colour of a PNG's see-through pixels, else
// the first pixel's colour), then each new colour in the order met. With
// --palette FROM (an indexed STI, a palette PNG, an 8-bit BMP or a palette
// file: .act, .gpl, .pal, .col; missing entries are black) the palette stays
// as given: palette PNGs of that palette are taken index for index, every
// other picture through nearest colour matching (with a fixed palette, exact
// matching would turn every colour it lacks into entry 0). Without
// --palette and --transparent, pictures that are all palette PNGs, 8-bit
// BMPs or indexed PCX pictures of one palette (each giving the same entries,
// see-through only through entry 0) keep that palette and their indices
// exactly, so that extract --png (or convert to PCX) and create make the
// same image again. A PCX (known by its name) is otherwise taken as a BMP
// is, through the colour matching; an indexed one of the given palette
// (--palette) index for index. A PNG's grAb gives its page's offsets; a sheet frame's "offset"
// does the same, and its "frame" rectangle is cut out of the sheet. A PNG's
// page record (pgRc, as extract --png writes it) or a frame's "record" gives
// the new image the block of per-page records, each page its record (zeros
// for pages without one). Pixels that found no colour of the palette are
// counted in one line on stderr for each picture.
//
// --true-colour makes a 16-bit picture of one PNG, BMP, PCX or TGA instead
// (TrueColorStiBytes).
//
// Sources that give no page (a sheet of no frames) are refused with
// rc::kNoPagesLeft, nothing written: an image needs a page.
//
// The file is written through a temporary file beside OUT and renamed over
// it, so a failure leaves no half-written image. An existing OUT is refused
// (rc::kOutputExists) unless --force is given.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "formats/FileIo.h"
#include "formats/PaletteFiles.h"
#include "formats/Limits.h"
#include "formats/PcxPicture.h"
#include "formats/RecordJson.h"
#include "formats/SheetJson.h"
#include "formats/Sti.h"
#include "formats/StiEditor.h"
#include "formats/StiLayout.h"
#include "platform/Bmp.h"
#include "platform/Bytes.h"
#include "platform/Pcx.h"
#include "platform/Png.h"
#include "platform/Tga.h"
#include "platform/Text.h"

namespace {

// Header fields of a new image beyond those the layout names: the values
// every indexed image of the game we have seen carries (256 colours, 8 bits
// for each of red, green and blue, 8 bits a pixel).
constexpr std::uint8_t kIndexedFlags = 0x28;
constexpr std::size_t kColourCountAt = sti::kColourCount;
constexpr std::size_t kChannelBitsAt = sti::kChannelBits;  // red, green, blue: one byte each
constexpr std::size_t kPixelBitsAt = sti::kPixelBits;
// No sheet's JSON needs more: 32767 frames of a few hundred bytes each.
constexpr std::uint64_t kMaxSheetJsonBytes = std::uint64_t(64) << 20;

TResult UsageError(const std::string& problem) { return Failure(kUsage, "create", problem); }

}  // namespace

void NewIndexedHeader(TSti& sti) {
    sti.Header.fill(0);
    std::copy_n(sti::kMagic, sti::kMagicSize, sti.Header.begin());
    sti.Header[sti::kFormatFlags] = kIndexedFlags;
    PutU32(sti.Header.data() + kColourCountAt, 256);
    for (int i = 0; i < 3; ++i) sti.Header[kChannelBitsAt + i] = 8;
    sti.Header[kPixelBitsAt] = 8;
}

void SetIndexedPictureSize(TSti& sti) {
    int width = 0, height = 0;
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        width = std::max<int>(width, int(sti.Page(i)->Width));
        height = std::max<int>(height, int(sti.Page(i)->Height));
    }
    PutU16(sti.Header.data() + sti::kPictureWidth, static_cast<std::uint16_t>(width));
    PutU16(sti.Header.data() + sti::kPictureHeight, static_cast<std::uint16_t>(height));
}

namespace {

TResult LoadPalette(const std::string& from, TSti& sti) {
    TPaletteBytes palette{};
    int entries = 0;
    TResult loaded = LoadPaletteSource(from, palette, entries);
    if (loaded.Ok()) sti.Palette = palette;
    return loaded;
}

// True when the palette PNG is see-through only through entry 0.
bool OpaqueButEntry0(const TPngImage& png) {
    for (int i = 1; i < png.PaletteCount(); ++i)
        if (png.EntryAlpha(i) != 255) return false;
    return true;
}

// One picture of a shared palette: a palette PNG, an 8-bit BMP or an
// indexed PCX, decoded.
struct TPalettePicture {
    enum class EKind { kPng, kBmp, kPcx } kind = EKind::kBmp;
    TPngImage image;  // kPng
    TBmpIndexed bmp;  // kBmp
    TPcxImage pcx;    // kPcx
};

// The pictures when every one is a palette PNG, an 8-bit BMP or an indexed
// PCX (8 bits; 1 or 4 bits give the 2 or 16 entries of their header), all of one
// palette (the entries each gives agree; the palette is the longest of
// them, black past its end) and none see-through but through entry 0 (a
// PNG's tRNS: entry 0 alone may be less than opaque); false otherwise,
// when create builds its palette as before. Raises EPlatformError when a
// picture cannot be read.
bool SharedPalette(const std::vector<std::string>& paths, TPaletteBytes& palette,
                   std::vector<TPalettePicture>& pictures) {
    TPaletteBytes shared{};
    std::size_t known = 0;  // bytes of `shared` that a picture gave
    std::vector<TPalettePicture> read;
    for (const std::string& path : paths) {
        TPalettePicture picture;
        std::span<const std::uint8_t> entries;
        if (IsPngFile(path)) {
            picture.kind = TPalettePicture::EKind::kPng;
            picture.image = LoadPngFile(path);
            const TPngImage& png = picture.image;
            if (!png.Indexed || png.PaletteCount() == 0 || !OpaqueButEntry0(png)) return false;
            entries = png.Palette;
        } else if (IsPcxName(path)) {
            picture.kind = TPalettePicture::EKind::kPcx;
            picture.pcx = LoadPcxFile(path);
            const TPcxImage& pcx = picture.pcx;
            if (pcx.TrueColour || pcx.PaletteCount == 0) return false;
            entries = std::span(pcx.Palette).first(3 * std::size_t(pcx.PaletteCount));
        } else if (IsTgaName(path)) {
            return false;  // a TGA holds true colour only
        } else {
            if (!LoadBmpIndexedFile(path, picture.bmp) || picture.bmp.paletteCount == 0) return false;
            const int count = picture.bmp.paletteCount;
            if (!std::ranges::all_of(picture.bmp.indices, [&](std::uint8_t v) { return v < count; })) return false;
            entries = std::span(picture.bmp.palette).first(3 * std::size_t(count));
        }
        const std::size_t common = std::min(known, entries.size());
        if (!std::equal(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(common), shared.begin()))
            return false;
        if (entries.size() > known) {
            std::copy(entries.begin() + static_cast<std::ptrdiff_t>(known), entries.end(),
                      shared.begin() + static_cast<std::ptrdiff_t>(known));
            known = entries.size();
        }
        read.push_back(std::move(picture));
    }
    palette = shared;
    pictures = std::move(read);
    return true;
}

// The pictures as pages, index for index on the shared palette (a PNG whose
// index points past its palette through the matching, as AddPngPage does).
rc AddSharedPalettePictures(const std::vector<TPalettePicture>& pictures, const TAddOptions& options, TSti& sti) {
    for (const TPalettePicture& picture : pictures) {
        rc result = rc::kOk;
        switch (picture.kind) {
            case TPalettePicture::EKind::kPng:
                result = TStiEditor(sti).AddPngPage(picture.image, std::string(), options);
                break;
            case TPalettePicture::EKind::kBmp:
                result = TStiEditor(sti).AddIndexedPage(picture.bmp.indices, picture.bmp.width, picture.bmp.height,
                                                        std::string(), options.offsetX, options.offsetY);
                break;
            case TPalettePicture::EKind::kPcx:
                result = TStiEditor(sti).AddIndexedPage(picture.pcx.Indices, picture.pcx.Width, picture.pcx.Height,
                                                        std::string(), options.offsetX, options.offsetY);
                break;
        }
        if (result != rc::kOk) return result;
    }
    return rc::kOk;
}

bool ReadInt(const nlohmann::json& object, const char* key, std::int64_t& value) {
    if (!object.is_object()) return false;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return false;
    value = it->get<std::int64_t>();
    return true;
}

// The part of the sheet inside the rectangle, as a picture of its own.
TPngImage Cut(const TPngImage& sheet, int x, int y, int w, int h) {
    TPngImage part;
    part.Width = w;
    part.Height = h;
    part.Indexed = sheet.Indexed;
    if (sheet.Indexed) {
        part.Palette = sheet.Palette;
        part.PaletteAlpha = sheet.PaletteAlpha;
        part.Indices.resize(static_cast<std::size_t>(w) * h);
        for (int r = 0; r < h; ++r)
            std::copy_n(sheet.Indices.begin() + static_cast<std::ptrdiff_t>((y + r) * std::size_t(sheet.Width) + x), w,
                        part.Indices.begin() + static_cast<std::ptrdiff_t>(r * std::size_t(w)));
        return part;
    }
    part.Bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    part.Bitmap.SetSize(w, h);
    part.Alpha.resize(static_cast<std::size_t>(w) * h);
    for (int r = 0; r < h; ++r) {
        std::copy_n(sheet.Bitmap.ScanLine(y + r) + 3 * x, 3 * std::size_t(w), part.Bitmap.ScanLine(r));
        std::copy_n(sheet.Alpha.begin() + static_cast<std::ptrdiff_t>((y + r) * std::size_t(sheet.Width) + x), w,
                    part.Alpha.begin() + static_cast<std::ptrdiff_t>(r * std::size_t(w)));
    }
    return part;
}

// create --true-colour: the picture as a 16-bit image.
TResult CreateTrueColour(const std::string& out, const std::string& path) {
    TBitmap picture;
    if (IsPngFile(path)) {
        std::vector<std::uint8_t> alpha;
        PngToBitmap(LoadPngFile(path), picture, alpha);
    } else if (IsTgaName(path)) {
        LoadTgaFile(path, picture);
    } else if (IsPcxName(path)) {
        PcxToBitmap(LoadPcxFile(path), picture);
        picture.SetPixelFormat(TPixelFormat::pf24bit);
    } else {
        LoadBmpFile(path, picture);
    }
    std::vector<std::uint8_t> bytes;
    const rc result = TrueColorStiBytes(picture, bytes);
    if (result != rc::kOk) return CodeFailure(path, result);
    return WriteFileAtomically(out, bytes) ? TResult{} : NotWritten(out);
}

// Whether the JSON belongs to the sheet picture: a JSON that records its
// sheet (meta "size" and "pixels", as sheet --png --json writes them) is
// refused, naming both files, for another picture. A JSON without the
// record is taken as it is.
TResult SheetBelongs(const std::string& sheetPath, const TPngImage& sheet, const std::string& jsonPath,
                     const nlohmann::json& doc) {
    if (!doc.contains("meta") || !doc["meta"].is_object() || !doc["meta"].contains("pixels")) return rc::kOk;
    const nlohmann::json& meta = doc["meta"];
    const nlohmann::json& pixels = meta["pixels"];
    std::int64_t w = 0, h = 0;
    if (!pixels.is_object() || !pixels.contains("crc32") || !pixels["crc32"].is_string() ||
        pixels["crc32"].get<std::string>().size() != 8 || !meta.contains("size") || !ReadInt(meta["size"], "w", w) ||
        !ReadInt(meta["size"], "h", h))
        return CodeFailure(
            jsonPath, rc::kBadSheet,
            "its \"meta\" has a \"pixels\" record that is not {\"crc32\": 8 hex digits} beside a \"size\" "
            "{w, h}");
    const std::string recorded = pixels["crc32"].get<std::string>();
    const std::string found = SheetPixelsText(PngPixelsCrc(sheet));
    if (w == sheet.Width && h == sheet.Height && SameText(recorded, found)) return rc::kOk;
    return Failure(
        rc::kSheetMismatch, sheetPath + " and " + jsonPath,
        ResultMessage(rc::kSheetMismatch) + ": the JSON was written for a sheet of " + std::to_string(w) + " x " +
            std::to_string(h) + " pixels with CRC-32 " + recorded + ", the picture has " + std::to_string(sheet.Width) +
            " x " + std::to_string(sheet.Height) + " pixels with CRC-32 " + found +
            "; nothing was written (for a sheet edited on purpose, remove \"pixels\" from the JSON's \"meta\")");
}

TResult AddSheetFrames(const std::string& sheetPath, const std::string& jsonPath, TAddOptions options, TSti& sti) {
    const TPngImage sheet = LoadPngFile(sheetPath);
    // A palette sheet keeps its palette and indices, as pictures of one
    // palette do (unless a palette or a see-through colour was asked for).
    const bool haveTransparent = options.red != -1 && options.green != -1 && options.blue != -1;
    if (!options.keepPalette && !haveTransparent && sheet.Indexed && sheet.PaletteCount() > 0 &&
        OpaqueButEntry0(sheet)) {
        sti.Palette.fill(0);
        std::copy(sheet.Palette.begin(), sheet.Palette.end(), sti.Palette.begin());
        options.keepPalette = true;
        options.nearest = true;
        sti.NearestMatch = 1;
    }
    TInFile in;
    if (!in.Open(jsonPath)) return CodeFailure(jsonPath, rc::kBadSheet, "cannot be opened");
    if (in.Size() > kMaxSheetJsonBytes)
        return CodeFailure(jsonPath, rc::kBadSheet,
                           "larger than any sheet's JSON (" + std::to_string(kMaxSheetJsonBytes) + " bytes)");
    const std::vector<std::uint8_t> bytes = in.ReadAt(0, in.Size());
    if (in.Failed()) return CodeFailure(jsonPath, rc::kBadSheet, in.ReadError());
    // The frames are counted before the document is built: no more than an
    // image holds pages.
    std::size_t frameCount = 0;
    if (!CountSheetFrames(bytes, static_cast<std::size_t>(kMaxStiPages), frameCount)) {
        return Failure(rc::kTooManyPages, jsonPath,
                       "more than " + std::to_string(kMaxStiPages) +
                           " frames, more than an image holds pages; nothing was written");
    }
    const nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded()) return CodeFailure(jsonPath, rc::kBadSheet, "not valid JSON");
    if (!doc.is_object() || !doc.contains("frames") || !doc["frames"].is_array())
        return CodeFailure(jsonPath, rc::kBadSheet, "no \"frames\" array");
    if (TResult paired = SheetBelongs(sheetPath, sheet, jsonPath, doc); !paired.Ok()) return paired;
    const nlohmann::json& frames = doc["frames"];
    // The pages the frames make are bounded by the sheet's file, as the
    // pages extract and sheet write are bounded by the image's.
    std::uint64_t framePixels = 0;
    for (const nlohmann::json& f : frames) {
        std::int64_t w = 0, h = 0;
        if (f.is_object() && f.contains("frame") && ReadInt(f["frame"], "w", w) && ReadInt(f["frame"], "h", h) &&
            w > 0 && h > 0 && w <= sheet.Width && h <= sheet.Height)
            framePixels += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    }
    std::error_code ec;
    const std::uint64_t sheetBytes = std::filesystem::file_size(sheetPath, ec);
    const std::uint64_t limit = limits::OutputPixelLimit(ec ? 0 : sheetBytes);
    if (!NoLimits() && framePixels > limit)
        return CodeFailure(
            jsonPath, rc::kBadSheet,
            "the frames would take " + std::to_string(framePixels) + " pixels, more than the limit of " +
                std::to_string(limit) + " pixels for a sheet of " + std::to_string(sheetBytes) +
                " bytes (127 a byte, at least 16777216); nothing was written (--no-limits lifts the limit)");
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const nlohmann::json& f = frames[i];
        const std::string which = "frame " + std::to_string(i);
        std::int64_t x, y, w, h;
        if (!f.is_object() || !f.contains("frame") || !ReadInt(f["frame"], "x", x) || !ReadInt(f["frame"], "y", y) ||
            !ReadInt(f["frame"], "w", w) || !ReadInt(f["frame"], "h", h))
            return CodeFailure(jsonPath, rc::kBadSheet, which + " has no whole-number x, y, w and h");
        if (x < 0 || y < 0 || w < 0 || h < 0 || x > sheet.Width || w > sheet.Width - x || y > sheet.Height ||
            h > sheet.Height - y)
            return CodeFailure(jsonPath, rc::kBadSheet, which + " lies outside the sheet");
        TPngImage part = Cut(sheet, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
        if (f.contains("offset")) {
            std::int64_t ox, oy;
            if (!ReadInt(f["offset"], "x", ox) || !ReadInt(f["offset"], "y", oy) ||
                ox < std::numeric_limits<std::int32_t>::min() || ox > std::numeric_limits<std::int32_t>::max() ||
                oy < std::numeric_limits<std::int32_t>::min() || oy > std::numeric_limits<std::int32_t>::max())
                return CodeFailure(jsonPath, rc::kBadSheet, which + " has an offset that is not two whole numbers");
            part.HasOffset = true;
            part.Offset = {static_cast<std::int32_t>(ox), static_cast<std::int32_t>(oy)};
        }
        if (f.contains("record")) {
            TStiPageRecord record;
            if (const TResult read = ReadPageRecordJson(f["record"], record); !read.Ok())
                return CodeFailure(jsonPath, read.code, which + ": " + read.detail);
            part.HasPageRecord = true;
            part.PageRecord = record.ToBytes();
        }
        const rc result = TStiEditor(sti).AddPngPage(part, std::string(), options);
        if (result != rc::kOk) return CodeFailure(jsonPath, result, which);
    }
    return rc::kOk;
}

}  // namespace

TResult CreateCommand(const std::vector<std::string>& args) {
    std::string out, from, sheet, json, trueColour;
    std::vector<std::string> pictures;
    bool force = false, haveTransparent = false, optionsEnd = false;
    std::string transparent[3];
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnd && a.size() > 1 && a[0] == '-') {
            if (a == "--") {
                optionsEnd = true;
            } else if (a == "--force") {
                force = true;
            } else if (a == "--palette") {
                if (i + 1 >= args.size()) return UsageError("--palette needs a file");
                from = args[++i];
            } else if (a == "--sheet") {
                if (i + 2 >= args.size()) return UsageError("--sheet needs a PNG and a JSON file");
                sheet = args[++i];
                json = args[++i];
            } else if (a == "--true-colour") {
                if (i + 1 >= args.size()) return UsageError("--true-colour needs a picture");
                trueColour = args[++i];
            } else if (a == "--transparent") {
                if (i + 3 >= args.size()) return UsageError("--transparent needs R G B");
                for (int k = 0; k < 3; ++k) transparent[k] = args[++i];
                haveTransparent = true;
            } else {
                return UsageError("unknown option '" + a + "'");
            }
        } else if (out.empty()) {
            out = a;
        } else {
            pictures.push_back(a);
        }
    }
    if (out.empty()) return UsageError("needs the STI file to make");
    if (!trueColour.empty()) {
        if (!pictures.empty() || !sheet.empty() || !from.empty() || haveTransparent)
            return UsageError("--true-colour takes one picture and no other source, palette or colour");
    } else if (sheet.empty() == pictures.empty()) {
        return UsageError("needs pictures or --sheet SHEET.png SHEET.json");
    }

    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(out, ec)) && !force)
        return CodeFailure(out, rc::kOutputExists);

    std::vector<std::string> claimed = pictures;
    if (!sheet.empty()) claimed.push_back(sheet);
    if (!from.empty()) claimed.push_back(from);
    if (!trueColour.empty()) claimed.push_back(trueColour);
    if (TResult claims = CheckPictureClaims(claimed); !claims.Ok()) return claims;
    if (!trueColour.empty()) return CreateTrueColour(out, trueColour);

    TSti sti;
    NewIndexedHeader(sti);
    sti.FileName = out;
    sti.PaletteUsed = 0;
    TAddOptions options;
    options.makeRecords = true;
    if (haveTransparent && (!TryStrToInt(transparent[0], options.red) || !TryStrToInt(transparent[1], options.green) ||
                            !TryStrToInt(transparent[2], options.blue)))
        return CodeFailure(out, rc::kBadNumber);
    if (!from.empty()) {
        if (TResult loaded = LoadPalette(from, sti); !loaded.Ok()) return loaded;
        options.keepPalette = true;
        options.nearest = true;
    }

    rc result = rc::kOk;
    if (!sheet.empty()) {
        if (TResult added = AddSheetFrames(sheet, json, options, sti); !added.Ok()) return added;
    } else {
        // Pictures of one palette keep it, and their indices (unless a
        // palette or a see-through colour was asked for).
        TPaletteBytes shared{};
        std::vector<TPalettePicture> decoded;
        if (from.empty() && !haveTransparent && SharedPalette(pictures, shared, decoded)) {
            sti.Palette = shared;
            options.keepPalette = true;
            options.nearest = true;
            sti.NearestMatch = 1;
            result = AddSharedPalettePictures(decoded, options, sti);
            if (result != rc::kOk) return CodeFailure(out, result);
        } else {
            TNameList files;
            for (const std::string& p : pictures) files.Add(p);
            TStiEditor editor(sti);
            const TResult added = editor.AddPictureFiles(files, options);
            // A picture that cannot be read: its cause, with the platform's words.
            if (!added.Ok() && !added.detail.empty()) return added;
            result = added;
            if (result != rc::kOk) return CodeFailure(out, result);
            NoteUnmatched(editor, "--palette FROM matches the nearest colour of a given palette");
        }
    }
    // The game reads no image without pages (delete of every page is
    // refused alike).
    if (sti.Pages().Empty()) {
        return Failure(rc::kNoPagesLeft, sheet.empty() ? out : json,
                       std::string(sheet.empty() ? "no picture" : "no frame") +
                           " gives a page, and an image needs one; nothing was written");
    }
    SetIndexedPictureSize(sti);
    result = TStiEditor(sti).Write(out);
    if (result == rc::kCannotWrite) return NotWritten(out);
    if (result != rc::kOk) return CodeFailure(out, result);
    return rc::kOk;
}
