// velmora-cli info and list --json: what an image or a library holds, for
// people and for scripts.
//
// info FILE.sti prints the header's fields in words, then a table of the
// pages with their records of the per-page block (when the image has it).
// list --json FILE prints an image's pages (name, stored size, width,
// height, offsets and, with the block, the record fields) or a library's
// entries (name, offset, length, state, time) as one JSON object.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <string>

#include "cli/Commands.h"
#include "formats/Check.h"
#include "formats/Jsd.h"
#include "formats/RecordJson.h"
#include "formats/Slf.h"
#include "formats/StiLayout.h"
#include "platform/Bytes.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

// The constants below are byte offsets into the image's header, where InfoText reads the fields
// straight from the header bytes.
constexpr std::size_t kColourCountAt = sti::kColourCount;
constexpr std::size_t kChannelBitsAt = sti::kChannelBits;
constexpr std::size_t kMasksAt = sti::kChannelMasks;  // red, green, blue, alpha: 32 bits each
// One byte for each channel, in the same order as the masks.
constexpr std::size_t kDepthsAt = sti::kChannelDepths;
constexpr std::size_t kPixelBitsAt = sti::kPixelBits;
// FILETIME counts 100 ns steps from 1601; Unix time seconds from 1970.
constexpr std::uint64_t kStepsPerSecond = 10000000;
// The span is 134774 days of 86400 seconds: 369 years with 89 leap days.
constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ULL;

// printf's formatting, as long as the text is (page names and paths may
// be long).
std::string Format(const char* format, auto... values) {
    // The first call only measures: snprintf returns the length without the closing NUL. The
    // string is made one longer for that NUL, which pop_back then drops, so "ab" is measured as 2,
    // written into 3 and returned as 2. An empty or failed result gives "". The values pass
    // through C varargs, so each must match its conversion, and a std::string has to go in as
    // c_str().
    const int length = std::snprintf(nullptr, 0, format, values...);
    if (length <= 0) return {};
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, values...);
    out.pop_back();
    return out;
}

// A mismatch leaves the switch and takes the last return, which adds the detail of RecordsCheck so
// that the user sees what does not fit.
std::string RecordsText(const TSti& sti) {
    switch (sti.Records()) {
        case TStiRecords::kNone:
            return "none";
        case TStiRecords::kKept:
            return std::to_string(sti::kRecordSize) + " bytes a page (" +
                   std::to_string(sti::kRecordSize * static_cast<std::size_t>(sti.Pages().Count())) + " bytes)";
        case TStiRecords::kMismatch:
            break;
    }
    return "do not match the pages: " + sti.RecordsCheck().detail + " (edits are refused)";
}

// These words are the "records" values of list --json, so changing one changes what scripts read.
const char* RecordsWord(TStiRecords records) {
    switch (records) {
        case TStiRecords::kNone:
            return "none";
        case TStiRecords::kKept:
            return "kept";
        case TStiRecords::kMismatch:
            break;
    }
    return "mismatch";
}

std::string InfoText(const TSti& sti, const std::string& source) {
    const auto& h = sti.Header;
    std::string out;
    // Each value is escaped here, so a line break in a file name cannot start a line that looks
    // like another field. Labels are padded to 16 columns.
    auto line = [&out](const char* label, const std::string& value) {
        out += Format("%-16s%s\n", label, EscapeControls(value).c_str());
    };
    line("File:", source);
    line("Data size:", Format("%u bytes (mirror %u)", sti.DataSize(), sti.DataSizeMirror()));
    line("Format flags:", Format("0x%02X", sti.FormatFlags()));
    // A 16-bit picture ends here: the palette fields, the page records and the page table below
    // belong to indexed images only.
    if (sti.IsTrueColor()) {
        line("Kind:", "one 16-bit picture");
        line("Picture size:", Format("%d x %d", sti.PictureWidth(), sti.PictureHeight()));
        // The four masks lie 4 bytes apart. %04X pads but does not cut: 0x1F prints as 001F, and a
        // mask wider than 16 bits would show all its digits.
        line("Masks:", Format("red %04X, green %04X, blue %04X, alpha %04X", FieldU32(h, kMasksAt),
                              FieldU32(h, kMasksAt + 4), FieldU32(h, kMasksAt + 8), FieldU32(h, kMasksAt + 12)));
        line("Channel bits:", Format("red %u, green %u, blue %u, alpha %u", h[kDepthsAt], h[kDepthsAt + 1],
                                     h[kDepthsAt + 2], h[kDepthsAt + 3]));
        line("Pixel bits:", std::to_string(h[kPixelBitsAt]));
        return out;
    }
    line("Kind:", Format(sti.PageCount() == 1 ? "indexed, %d page" : "indexed, %d pages", sti.PageCount()));
    line("Picture size:", Format("%d x %d", sti.PictureWidth(), sti.PictureHeight()));
    line("Colours:", std::to_string(FieldU32(h, kColourCountAt)));
    line("Channel bits:",
         Format("red %u, green %u, blue %u", h[kChannelBitsAt], h[kChannelBitsAt + 1], h[kChannelBitsAt + 2]));
    line("Pixel bits:", std::to_string(h[kPixelBitsAt]));
    line("Page records:", RecordsText(sti));
    // The structure file of a tileset image, when one lies beside it.
    std::string jsdName;
    // The structure file is extra information. When none is found the line is left out, and when
    // it cannot be parsed the line says so, but the image's own report goes on either way.
    std::vector<std::uint8_t> jsdBytes;
    if (StructureFileOf(source, jsdName, jsdBytes)) {
        std::uint16_t structures = 0;
        if (!JsdStructureCount(jsdBytes, structures))
            line("Structure file:", jsdName + ": " + ResultMessage(rc::kNotJsd));
        else if (structures == sti.PageCount())
            line("Structure file:", jsdName + Format(": %u structures, one for each page", structures));
        else
            line("Structure file:", jsdName + Format(": %u structures, the image has %d pages (the game stops with "
                                                     "\"Structure file error\")",
                                                     structures, sti.PageCount()));
    }
    out += "\n";
    const bool records = sti.HasPageRecords();
    // The column widths here must stay equal to those of the row formats in the loop below, both
    // for the six fixed columns and for the record columns, or the headings drift from their
    // values.
    out += Format("%-40s%-10s%-6s%-7s%-6s%-6s", "Page", "Stored", "Width", "Height", "DispX", "DispY");
    if (records) out += Format("%-5s%-6s%-9s%-6s%-7s%s", "Wall", "Tiles", "Location", "Frame", "Frames", "Flags");
    while (out.back() == ' ') out.pop_back();
    out += "\n";
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        const TStiRecord& page = *sti.Page(i);
        // Control characters escaped; a name that fills its column keeps a
        // space after it.
        std::string name = EscapeControls(sti.Pages()[i]);
        // The padding leaves a blank after a name of up to 39 bytes. One of 40 gets none from it,
        // so a space is added and the rest of that row moves right by one.
        if (name.size() >= 40) name += ' ';
        out += Format("%-40s%-10u%-6d%-7d%-6d%-6d", name.c_str(), page.DataLength, int(page.Width), int(page.Height),
                      page.OffsetX, page.OffsetY);
        // PageRecord is asked for only when the image has a matching block; the heading took the
        // same decision, so rows and heading have the same columns.
        if (records) {
            const TStiPageRecord r = sti.PageRecord(i);
            out += Format("%-5u%-6u%-9u%-6u%-7u%u", r.WallOrientation, r.NumberOfTiles, r.TileLocationIndex,
                          r.CurrentFrame, r.NumberOfFrames, r.Flags);
        }
        // No trailing blanks.
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += "\n";
    }
    return out;
}

// Keys come out in the order they are assigned, as ordered_json keeps insertion order.
// "recordsProblem" and each page's "record" are present only when they apply, so a script must
// test for them.
nlohmann::ordered_json StiJson(const TSti& sti, const std::string& source) {
    nlohmann::ordered_json doc;
    doc["file"] = source;
    doc["format"] = sti.IsTrueColor() ? "RGB565" : "indexed";
    doc["records"] = RecordsWord(sti.Records());
    if (sti.Records() == TStiRecords::kMismatch) doc["recordsProblem"] = sti.RecordsCheck().detail;
    nlohmann::ordered_json pages = nlohmann::ordered_json::array();
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        const TStiRecord& page = *sti.Page(i);
        nlohmann::ordered_json p;
        // The name goes in unescaped, unlike in InfoText: the JSON writer does its own escaping of
        // control characters.
        p["name"] = sti.Pages()[i];
        // For a 16-bit picture the size is that of the data held in memory, and the width and
        // height below come from the picture, not from the page's record. The cast gives both arms
        // one type.
        p["storedSize"] = sti.IsTrueColor() ? static_cast<std::uint64_t>(page.Data.size()) : page.DataLength;
        p["width"] = sti.IsTrueColor() ? sti.PictureWidth() : int(page.Width);
        p["height"] = sti.IsTrueColor() ? sti.PictureHeight() : int(page.Height);
        p["offsetX"] = sti.IsTrueColor() ? 0 : page.OffsetX;
        p["offsetY"] = sti.IsTrueColor() ? 0 : page.OffsetY;
        if (sti.HasPageRecords()) p["record"] = PageRecordJson(sti.PageRecord(i));
        pages.push_back(std::move(p));
    }
    doc["pages"] = std::move(pages);
    return doc;
}

// The result is a word for the three known states and the bare number for any other, so an
// unexpected state byte is still shown. Scripts must accept both a string and a number.
nlohmann::ordered_json StateJson(std::uint8_t state) {
    switch (state) {
        case kSlfCurrent:
            return "current";
        case kSlfOld:
            return "old";
        case kSlfDeleted:
            return "deleted";
        default:
            return state;
    }
}

// The entry's time as "YYYY-MM-DDTHH:MM:SSZ", or null when none is stored.
nlohmann::ordered_json TimeJson(std::uint64_t fileTime) {
    const std::uint64_t seconds = fileTime / kStepsPerSecond;
    // The subtraction below is unsigned and would wrap for a time before 1970, so such a time
    // gives null as well. The division has dropped fractions of a second. For example,
    // 116444736000000000 gives 11644473600 seconds, so t is 0 and the text is
    // 1970-01-01T00:00:00Z.
    if (fileTime == 0 || seconds < kSecondsFrom1601To1970) return nullptr;
    const std::time_t t = static_cast<std::time_t>(seconds - kSecondsFrom1601To1970);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return nullptr;
    char buf[64];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm) == 0) return nullptr;
    return buf;
}

rc PrintJson(const nlohmann::ordered_json& doc) {
    // Names may hold bytes that are not valid UTF-8. The replace handler turns these into U+FFFD,
    // where the default handler would throw; valid non-ASCII text is written as it is.
    const std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return rc::kOk;
}

std::string JsdText(const TJsd& jsd, const std::string& source) {
    std::string out;
    auto line = [&out](const char* label, const std::string& value) {
        out += Format("%-16s%s\n", label, EscapeControls(value).c_str());
    };
    line("File:", source);
    line("Structures:", Format("%u (one for each page of its image)", jsd.Structures));
    line("Flags:", Format("0x%02X (%s)", jsd.Flags, JsdHeaderFlagsText(jsd.Flags).c_str()));
    line("Stored:", Format("%u structures in %u bytes of structure data", jsd.StructuresStored, jsd.StructureDataSize));
    line("Tile locations:", std::to_string(jsd.TileLocationsStored));
    // The loop follows the structures actually read, not the count in the header, so it stays
    // within the list even when ReadJsd reports a problem.
    for (std::size_t i = 0; i < jsd.StructureList.size(); ++i) {
        const TJsdStructure& s = jsd.StructureList[i];
        // The first number is the position in the file's list, from 0; the second is the number
        // stored in the structure itself.
        out += Format("\nStructure %zu: number %u, %u %s\n", i, s.Number, s.TileCount,
                      s.TileCount == 1 ? "tile" : "tiles");
        out += Format("  Flags:         0x%08X (%s)\n", s.Flags, JsdStructureFlagsText(s.Flags).c_str());
        out += Format("  Armour %u, hit points %u, density %u, wall orientation %u\n", s.Armour, s.HitPoints, s.Density,
                      s.WallOrientation);
        out += Format("  Destruction partner %d, partner delta %d, z tile offset %d, %d\n", s.DestructionPartner,
                      s.PartnerDelta, s.ZTileOffsetX, s.ZTileOffsetY);
        for (std::size_t t = 0; t < s.Tiles.size(); ++t) {
            const TJsdTile& tile = s.Tiles[t];
            out += Format("  Tile %zu: position %d from the base (x %d, y %d), flags %s, vehicle hit location %u\n", t,
                          tile.PositionFromBase, tile.X, tile.Y, JsdTileFlagsText(tile.Flags).c_str(),
                          tile.VehicleHitLocation);
            for (const auto& row : tile.Profile)
                out += Format("    %3u %3u %3u %3u %3u\n", row[0], row[1], row[2], row[3], row[4]);
        }
    }
    return out;
}

}  // namespace

TResult InfoJsd(const std::string& source) {
    std::vector<std::uint8_t> bytes;
    const TResult read = ReadSourceBytes(source, bytes);
    if (!read.Ok()) {
        // A file that cannot be opened: the cause says which status.
        if (!IsLibrarySource(source)) {
            // WhyCannotRead looks at a path on disk, so a library entry is not put to it. If it
            // hands back the fallback code it was given, it found no closer cause, and the
            // reader's own detail is used below.
            const TResult cause = WhyCannotRead(source, rc::kCannotOpenSti);
            if (cause.code != rc::kCannotOpenSti) return Failure(cause.code, source, cause.detail);
        }
        return Failure(rc::kCannotOpenSti, source, read.detail);
    }
    TJsd jsd;
    const TResult r = ReadJsd(bytes, jsd);
    // Only this status stops before printing. With any other problem the text is printed first and
    // the failure returned after it, so the user sees both what was read and what is wrong.
    if (r == rc::kNotJsd) return Failure(r, source, ResultMessage(r));
    const std::string text = JsdText(jsd, source);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (r != rc::kOk) return Failure(r, source, r.detail);
    return {};
}

TResult InfoSti(const std::string& source) {
    TSti sti;
    if (TResult opened = OpenSti(source, sti); !opened.Ok()) return opened;
    // The report is built whole before anything is written, and a failed open returns earlier, so
    // standard output stays empty then.
    const std::string text = InfoText(sti, source);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return {};
}

TResult ListJson(const std::string& path, bool library) {
    // The caller decides which kind the path is. An image gives an object with "pages", a library
    // one with "entries".
    if (!library) {
        TSti sti;
        if (TResult opened = OpenSti(path, sti); !opened.Ok()) return opened;
        return {PrintJson(StiJson(sti, path)), {}};
    }
    TSlf slf;
    if (TResult opened = OpenSlf(path, slf); !opened.Ok()) return opened;
    nlohmann::ordered_json doc;
    doc["file"] = path;
    doc["libraryPath"] = slf.LibraryPath();
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    // No entry is skipped for its state; the "state" field lets the reader filter.
    for (int i = 0; i < slf.Entries.Count(); ++i) {
        const TSlfRecord& e = *slf.Entry(i);
        nlohmann::ordered_json j;
        j["name"] = slf.Entries[i];
        j["offset"] = e.EntryOffset();
        j["length"] = e.EntryLength();
        j["state"] = StateJson(e.EntryState());
        j["time"] = TimeJson(e.EntryTime());
        // The raw count is kept beside the readable time, which drops fractions of a second and is
        // null for times before 1970.
        j["fileTime"] = e.EntryTime();
        entries.push_back(std::move(j));
    }
    doc["entries"] = std::move(entries);
    return {PrintJson(doc), {}};
}
