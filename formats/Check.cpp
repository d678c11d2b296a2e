// The table of kinds of file that check knows, and the rules of STI images,
// JSD structure files and PCX pictures, as the game's loaders apply them. The words of
// each finding are shared by velmora-cli check and the viewer.
//
// The STI header fields read here are those of StiLayout.h. The game reads
// the format flags as 32 bits at 16 (the reader of this program only their
// low byte, to tell the 16-bit picture apart):
//   0x01 transparent, 0x02 alpha, 0x04 RGB, 0x08 indexed, 0x10 zlib,
//   0x20 run-length (the transparent-run encoding of the pages)
// A PCX picture's rules are the game's reader's, in platform/Pcx.h
// (PcxGameProblems), which `info FILE.pcx` shows in the same words.
#include "formats/Check.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "formats/FileIo.h"
#include "formats/Jsd.h"
#include "formats/StiLayout.h"
#include "platform/Bytes.h"
#include "platform/Paths.h"
#include "platform/Pcx.h"
#include "platform/Text.h"

namespace {

// Turns a file's bytes into a list of findings. CheckFile picks a row of the table by the name's
// extension and calls that row's function, which appends an error or a warning per problem and
// goes on as long as later fields can still be located. The STI rules split by flag into a 16-bit
// branch and an indexed branch; the indexed one also asks the neighbour reader for the structure
// file beside the image and compares counts. FolderNeighbours builds such readers for files on
// disk; each reader shares one map of lower-cased names among its copies and opens the file found
// anew on each call.
constexpr std::uint32_t kFlagRgb = 0x04;
constexpr std::uint32_t kFlagIndexed = 0x08;
constexpr std::uint32_t kFlagZlib = 0x10;
constexpr std::uint32_t kFlagRunLength = 0x20;
// The three masks split a 16-bit word without overlap: five bits of red at the top, six of green,
// five of blue at the bottom.
constexpr std::uint32_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F;
constexpr std::uint32_t kPaletteColours = 256;
constexpr std::uint8_t kIndexedBits = 8;
constexpr std::uint8_t kRgbBits = 16;

// CheckKindOf searches these rows in order, and CheckFile also builds the list of known kinds in
// its warning from them, so a new row shows up in both. Each function needs the TKindRules
// signature, even when it ignores the name or the neighbours.
constexpr TCheckKind kKinds[] = {
    {"STI", ".sti", CheckStiRules},
    {"JSD", ".jsd", CheckJsdRules},
    {"PCX", ".pcx", CheckPcxRules},
};

// The values go through C varargs, so each must match its conversion: 64-bit numbers are cast to
// unsigned long long for %llu, and a std::string has to be passed as c_str(). Text beyond 511
// characters is cut off, still ending in a NUL.
std::string Format(const char* format, auto... values) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, values...);
    return buf;
}

void Error(TFindings& out, std::string text) { out.push_back({TSeverity::kError, std::move(text)}); }
void Warning(TFindings& out, std::string text) { out.push_back({TSeverity::kWarning, std::move(text)}); }

// Folds only A to Z, whatever the locale; other bytes, such as those of UTF-8 letters, stay as
// they are. Names must pass through here both when stored in a neighbour map and when looked up,
// or they will not meet.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The 16-bit picture: masks, depth, and the words it needs.
void RgbRules(const TByteReader& in, TFindings& out) {
    // The variables start at zero, so a field that could not be read would be judged as zero. None
    // of the checks below ends the function: one picture can give all three errors.
    std::uint32_t red = 0, green = 0, blue = 0;
    std::uint8_t depth = 0;
    std::int16_t height = 0, width = 0;
    in.U32(sti::kChannelMasks, red);
    in.U32(sti::kChannelMasks + 4, green);
    in.U32(sti::kChannelMasks + 8, blue);
    in.U8(sti::kPixelBits, depth);
    in.S16(sti::kPictureHeight, height);
    in.S16(sti::kPictureWidth, width);
    if (red != kRed565 || green != kGreen565 || blue != kBlue565)
        Error(out, Format("the RGB masks are %04X/%04X/%04X, not RGB565 (F800/07E0/001F): the game refuses the picture",
                          red, green, blue));
    if (depth != kRgbBits)
        Error(out, Format("the RGB picture has a depth of %u bits, not 16: the game refuses it", depth));
    // A negative side counts as 0; widened directly to 64 bits it would become a huge number. A
    // 640 x 480 picture needs 307200 words, so 614400 bytes must follow the header.
    const std::uint64_t words = std::uint64_t(width > 0 ? width : 0) * std::uint64_t(height > 0 ? height : 0);
    if (!in.Has(kStiHeaderSize, words * 2))
        Error(out, Format("the file ends inside the %d x %d picture (%llu bytes from byte 64)", width, height,
                          static_cast<unsigned long long>(words * 2)));
}

// An animation's records: the first page of each direction says how many
// pages the direction has, and the directions fill the pages exactly. An
// image whose records count no frames anywhere is no animation.
void FrameRules(const TByteReader& records, int pages, TFindings& out) {
    // The first pass only looks for a nonzero frame count in some record and stops at the first
    // one. Without it, each still image with records would get the mismatch warning below.
    bool animation = false;
    for (int i = 0; i < pages && !animation; ++i) {
        std::uint8_t frames = 0;
        records.U8(std::uint64_t(i) * sti::kRecordSize + sti::kRecordNumberOfFrames, frames);
        animation = frames != 0;
    }
    if (!animation) return;
    // Jumps from the first page of one direction to the first page of the next. With 16 pages, a
    // count of 8 in record 0 leads to record 8, and another 8 there ends at 16, which fits. With
    // 15 pages the same counts also end at 16, which gives the warning after the loop.
    int page = 0, directions = 0;
    while (page < pages) {
        std::uint8_t frames = 0;
        records.U8(std::uint64_t(page) * sti::kRecordSize + sti::kRecordNumberOfFrames, frames);
        // A count of 0 would leave `page` where it is and the loop would never end, so the walk
        // stops here with its own warning.
        if (frames == 0) {
            Warning(out, Format("page %d begins a direction but its record counts 0 frames; the directions before it "
                                "hold %d of the %d pages (the game logs \"#frames mismatch\")",
                                page, page, pages));
            return;
        }
        page += frames;
        ++directions;
    }
    // The last direction may step past the end, so the loop can finish with `page` greater than
    // `pages`; only an exact hit means that the counts agree.
    if (page != pages)
        Warning(out, Format("the records' %d directions count %d frames, the image has %d pages (the game logs "
                            "\"#frames mismatch\")",
                            directions, page, pages));
}

// An indexed image: palette header fields, encoding, page table, data,
// records, and the structure file beside it.
void IndexedRules(const std::string& name, const TByteReader& in, std::uint32_t flags,
                  const TNeighbourReader& neighbour, TFindings& out) {
    std::uint32_t colours = 0, dataSize = 0, recordsSize = 0;
    std::uint8_t depth = 0;
    std::uint16_t pages = 0;
    in.U32(sti::kColourCount, colours);
    in.U8(sti::kPixelBits, depth);
    in.U16(sti::kPageCount, pages);
    in.U32(sti::kDataSize, dataSize);
    in.U32(sti::kRecordsSize, recordsSize);
    // Wrong colour count, depth or encoding does not stop the checks, because the places of the
    // page table and the data do not depend on them here.
    if (colours != kPaletteColours)
        Error(out, Format("the indexed image counts %u colours, not 256: the game refuses it", colours));
    if (depth != kIndexedBits)
        Error(out, Format("the indexed image has a depth of %u bits, not 8: the game refuses it", depth));
    if (!(flags & kFlagRunLength))
        Error(out,
              "the indexed image lacks the run-length flag (0x20): the game reads one raw picture and refuses "
              "it as a sprite");
    const std::uint64_t table = kStiPageTableOffset;
    // The page table follows the palette and the page data follows the table, so the start of the
    // data moves with the page count. The sums are made in 64 bits and cannot wrap for a 16-bit
    // count of pages.
    const std::uint64_t data = table + std::uint64_t(pages) * kStiPageEntrySize;
    // Everything below reads the table or counts from its end, so a file too short for it gets no
    // further findings, not even the comparison with its structure file.
    if (!in.Has(0, data)) {
        Error(out, Format("the file ends inside its palette or its table of %u pages", pages));
        return;
    }
    // The checks go on after this error: the page entries are measured against the size the header
    // states, not against the bytes present.
    if (!in.Has(data, dataSize))
        Error(out, Format("the file ends inside its page data (%u bytes from byte %llu)", dataSize,
                          static_cast<unsigned long long>(data)));
    for (int i = 0; i < pages; ++i) {
        std::uint32_t offset = 0, length = 0;
        const std::uint64_t entry = table + std::uint64_t(i) * kStiPageEntrySize;
        in.U32(entry + sti::kEntryDataOffset, offset);
        in.U32(entry + sti::kEntryDataLength, length);
        // Testing the offset first keeps the subtraction from wrapping, and comparing with the
        // remainder avoids a sum that could overflow 32 bits. With 100 bytes of data, a page of 20
        // bytes at 90 fails because only 10 are left.
        if (offset > dataSize || length > dataSize - offset) {
            Error(out, Format("page %d's data (%u bytes at %u) lies outside the page data of %u bytes", i, length,
                              offset, dataSize));
            // Only the first bad page is reported, so a damaged table does not give a finding for
            // each page.
            break;
        }
    }
    // A size of 0 means the image has no records, which is no fault. Otherwise the size must match
    // the page count (10 pages need 160 bytes) and the block must lie in the file before
    // FrameRules may walk it, since that walk takes one record per page for granted.
    if (recordsSize != 0) {
        const std::uint64_t expected = std::uint64_t(pages) * sti::kRecordSize;
        if (recordsSize != expected)
            Error(out, Format("the page-record block is %u bytes, not 16 x %u pages = %llu", recordsSize, pages,
                              static_cast<unsigned long long>(expected)));
        else if (!in.Has(data + dataSize, recordsSize))
            Error(out, Format("the file ends inside its page-record block (%u bytes)", recordsSize));
        else
            FrameRules(in.Sub(data + dataSize, recordsSize), pages, out);
    }
    // The reader may be an empty std::function, and calling one throws, so it is tested first. A
    // structure file that is absent gives no finding.
    if (neighbour) {
        if (const auto jsd = neighbour(StructureFileName(name))) {
            const std::string problem = StructureCountProblem(jsd->name, jsd->bytes, pages);
            if (!problem.empty()) Error(out, problem);
        }
    }
}

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const TCheckKind* CheckKindOf(const std::string& name) {
    const std::string ext = ExtractFileExt(name, "/\\");
    for (const TCheckKind& kind : kKinds)
        if (SameText(ext, kind.extension)) return &kind;
    return nullptr;
}

TFindings CheckFile(const std::string& name, std::span<const std::uint8_t> bytes, const TNeighbourReader& neighbour) {
    if (const TCheckKind* kind = CheckKindOf(name)) return kind->rules(name, bytes, neighbour);
    std::string kinds;
    // Each kind is followed by a comma and a space, and the last two characters are cut below:
    // "STI, JSD, PCX, " becomes "STI, JSD, PCX".
    for (const TCheckKind& kind : kKinds) kinds += std::string(kind.kind) + ", ";
    return {{TSeverity::kWarning,
             "not a kind of file check knows (" + kinds.substr(0, kinds.size() - 2) + " or SLF by its extension)"}};
}

TFindings CheckStiRules(const std::string& name, std::span<const std::uint8_t> bytes,
                        const TNeighbourReader& neighbour) {
    TFindings out;
    const TByteReader in(bytes);
    // The length is tested first so that memcmp does not read past the end of a short or empty
    // file.
    if (!in.Has(0, kStiHeaderSize) || std::memcmp(bytes.data(), sti::kMagic, sti::kMagicSize) != 0) {
        Error(out, "not an STI image (it does not begin with STCI and a 64-byte header)");
        return out;
    }
    std::uint32_t flags = 0;
    in.U32(sti::kFormatFlags, flags);
    // Compression is reported but does not end the checks; the header fields are still judged as
    // they stand.
    if (flags & kFlagZlib) Error(out, "the zlib flag (0x10) is set: the game reads no compressed image");
    const bool rgb = flags & kFlagRgb, indexed = flags & kFlagIndexed;
    if (!rgb && !indexed) {
        Error(out, "neither the RGB (0x04) nor the indexed (0x08) flag is set: the game refuses the image");
        return out;
    }
    if (rgb && indexed)
        Error(out, "both the RGB (0x04) and the indexed (0x08) flags are set: the game reads it as RGB");
    // RGB wins when both flags are set, in line with the error above, so such an image gets none
    // of the indexed rules.
    if (rgb)
        RgbRules(in, out);
    else
        IndexedRules(name, in, flags, neighbour, out);
    return out;
}

TFindings CheckJsdRules(const std::string&, std::span<const std::uint8_t> bytes, const TNeighbourReader&) {
    TFindings out;
    TJsd jsd;
    const TResult r = ReadJsd(bytes, jsd);
    // Only a file that is no structure file at all ends here. Any other failure falls through, so
    // the count of 0 and the reader's own detail can both be reported.
    if (r == rc::kNotJsd) {
        Error(out, "not a structure file (it does not begin with J2SD and a 16-byte header)");
        return out;
    }
    if (jsd.Structures == 0) Error(out, "the structure file counts 0 structures: the game refuses it");
    if (r != rc::kOk) Error(out, r.detail);
    return out;
}

TFindings CheckPcxRules(const std::string&, std::span<const std::uint8_t> bytes, const TNeighbourReader&) {
    TFindings out;
    for (TPcxProblem& p : PcxGameProblems(bytes)) {
        if (p.Error)
            Error(out, std::move(p.Text));
        else
            Warning(out, std::move(p.Text));
    }
    return out;
}

// Drops the folder and swaps the extension: "tiles\rock.STI" gives "rock.jsd". The lower-case
// ending does no harm because neighbour readers ignore letter case.
std::string StructureFileName(const std::string& imageName) {
    return ChangeFileExt(ExtractFileName(imageName, "/\\"), ".jsd", "/\\");
}

std::string StructureCountProblem(const std::string& jsdName, std::span<const std::uint8_t> jsd, int pages) {
    std::uint16_t structures = 0;
    // The count is compared only when it could be read; an unreadable structure file gives an
    // empty text here and is left to the JSD rules.
    if (!JsdStructureCount(jsd, structures) || structures == pages) return {};
    return Format(
        "its structure file %s counts %u structures, the image has %d pages (the game stops with "
        "\"Structure file error\")",
        jsdName.c_str(), structures, pages);
}

namespace {

// The file at `path`, named by its own leaf name, or nothing when it cannot
// be read.
std::optional<TNeighbour> ReadNeighbour(const std::string& path) {
    TInFile file;
    // A file that cannot be opened and one whose read fails both look like an absent neighbour to
    // the rules, so neither leads to a finding.
    if (!file.Open(path, false)) return std::nullopt;
    std::vector<std::uint8_t> bytes = file.ReadAt(0, file.Size());
    if (file.Failed()) return std::nullopt;
    return TNeighbour{ExtractFileName(path), std::move(bytes)};
}

}  // namespace

TNeighbourReader FolderNeighbours(const std::string& folder) {
    namespace fs = std::filesystem;
    // Listed by the first call, on whichever thread makes it: a folder's
    // files are checked on many threads, and the listing is theirs to share.
    struct TListing {
        std::once_flag listed;
        std::unordered_map<std::string, std::string> names;
    };
    // std::function copies its callable and a once_flag cannot be copied, so the copies hold the
    // listing by shared pointer, which also keeps it alive as long as any of them.
    auto listing = std::make_shared<TListing>();
    const std::string dir = folder.empty() ? "." : folder;
    return [listing, dir](const std::string& name) -> std::optional<TNeighbour> {
        // Other threads wait here until the listing is complete; after that the map is only read
        // and needs no lock. Files added to the folder later are not found.
        std::call_once(listing->listed, [&] {
            std::error_code ec;
            // The error_code forms do not throw: a folder that cannot be opened gives an empty
            // listing, and an error midway keeps the names gathered so far.
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                std::error_code kind;
                // emplace keeps the first entry, so of two names that differ only in letter case
                // the one listed first is used.
                if (it->is_regular_file(kind))
                    listing->names.emplace(Lower(it->path().filename().string()), it->path().string());
            }
        });
        const auto found = listing->names.find(Lower(name));
        if (found == listing->names.end()) return std::nullopt;
        return ReadNeighbour(found->second);
    };
}

TNeighbourReader FolderNeighbours(const std::vector<std::string>& files) {
    // Filled before the reader is returned and only read afterwards, so this form needs no
    // once_flag. Here too the first of two names equal but for case stays.
    auto names = std::make_shared<std::unordered_map<std::string, std::string>>();
    names->reserve(files.size());
    for (const std::string& f : files) names->emplace(Lower(ExtractFileName(f)), f);
    return [names](const std::string& name) -> std::optional<TNeighbour> {
        const auto found = names->find(Lower(name));
        if (found == names->end()) return std::nullopt;
        return ReadNeighbour(found->second);
    };
}

const char* SeverityWord(TSeverity severity) { return severity == TSeverity::kError ? "error" : "warning"; }

// An empty list and one holding only warnings both give false.
bool HasError(const TFindings& findings) {
    for (const TFinding& f : findings)
        if (f.severity == TSeverity::kError) return true;
    return false;
}
