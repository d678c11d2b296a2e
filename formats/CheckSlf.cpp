// The rules of SLF libraries as the game mounts them, read from the raw
// header and index (the layout and its field names: SlfLayout.h). TSlf
// reads what it can of any file; the game is stricter, and these rules say
// where.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "formats/Check.h"
#include "formats/FileIo.h"
#include "formats/Slf.h"
#include "formats/SlfLayout.h"
#include "formats/SlfNames.h"
#include "platform/Bytes.h"

namespace {

// Walks a library from its header to the index at the end of the file and judges each entry,
// giving both findings and a list of entries that can be read. Faults in the header or in the size
// of the index end the walk, while a fault in one entry only keeps that entry off the list.
// LibraryNeighbours then serves lookups from that list, matching by the key that SlfLookupName
// made for each entry. It searches from the back, so a later entry of the same name wins.
std::string Format(const char* format, auto... values) {
    char buf[640];
    std::snprintf(buf, sizeof buf, format, values...);
    return buf;
}

// Decodes each character rather than only checking the bit patterns. The lead byte gives the
// number of bytes to follow and the lowest code point that length may hold. C3 A9 starts with 3,
// takes in six bits and becomes E9, which is at least 80 and passes.
bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0, min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // The bytes left include the lead byte, so n + 1 are needed; a sequence cut off by the end
        // of the name fails before it is read.
        if (s.size() - i <= n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = cp << 6 | (b & 0x3F);
        }
        // Refuses code points written longer than needed (C0 80 decodes to 0, below 80), those
        // above the Unicode range, and the surrogates.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

// The name as it can be shown: bytes that are not printable ASCII as "?".
std::string Shown(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return out;
}

// A text field: the text up to its NUL; false when it has none.
// Whether one of the folders of `name` ("\\" or "/" between them) is "..".
bool HoldsParentFolder(std::string_view name) {
    // Compares whole folder names, so "a\..\b" is caught and "a..b" is not. Stepping past the
    // separator makes `from` exceed the size after the last part, which ends the loop.
    std::size_t from = 0;
    while (from <= name.size()) {
        std::size_t to = name.find_first_of("\\/", from);
        if (to == std::string_view::npos) to = name.size();
        if (name.substr(from, to - from) == "..") return true;
        from = to + 1;
    }
    return false;
}

// The text is filled even when there is no NUL, so the caller can still show the name in its
// finding; the result tells whether it may be relied on.
bool FieldText(std::span<const std::uint8_t> field, std::string& text) {
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    text.assign(field.begin(), end);
    return end != field.end();
}

}  // namespace

TFindings CheckLibrary(TInFile& file, std::vector<TLibraryEntry>& entries) {
    TFindings out;
    // Cleared before any return, so a library that fails early leaves the caller with no entries
    // from an earlier call.
    entries.clear();
    auto error = [&out](std::string text) { out.push_back({TSeverity::kError, std::move(text)}); };
    auto warning = [&out](std::string text) { out.push_back({TSeverity::kWarning, std::move(text)}); };
    const std::uint64_t size = file.Size();
    const std::vector<std::uint8_t> header = file.ReadAt(0, kSlfHeaderSize);
    if (file.Failed()) {
        error("cannot read the library: " + file.ReadError());
        return out;
    }
    const TByteReader head(header);
    if (!head.Has(0, kSlfHeaderSize)) {
        error(Format("the file is shorter than a library's header of %zu bytes", kSlfHeaderSize));
        return out;
    }
    std::string path;
    const bool pathEnds = FieldText(head.Clip(slf::kLibraryPathOffset, slf::kTextFieldSize), path);
    if (!pathEnds) error("the library path (bytes 256-511) has no NUL to end it: the game cannot mount the library");
    std::int32_t count = 0;
    head.S32(slf::kEntryCountOffset, count);
    // The count is signed in the file; refusing zero and negatives here makes the casts to 64 bits
    // below correct and guarantees a first entry.
    if (count <= 0) {
        error(Format("the library counts %d entries: the game cannot mount it", count));
        return out;
    }
    // The header check above keeps the subtraction from wrapping. Dividing the space left gives
    // the number of whole entries that fit.
    if (std::uint64_t(count) > (size - kSlfHeaderSize) / kSlfEntrySize) {
        error(Format("the index of %d entries (%llu bytes) does not fit in the file after the header", count,
                     static_cast<unsigned long long>(std::uint64_t(count) * kSlfEntrySize)));
        return out;
    }
    // The index is the last thing in the file, so its start is counted back from the end; the
    // check above ensures that it does not reach into the header.
    const std::uint64_t indexAt = size - std::uint64_t(count) * kSlfEntrySize;
    const std::vector<std::uint8_t> index = file.ReadAt(indexAt, std::uint64_t(count) * kSlfEntrySize);
    if (file.Failed()) {
        error("cannot read the library's index: " + file.ReadError());
        return out;
    }
    const TByteReader in(index);
    if (pathEnds && !path.empty() && path.back() != '\\') {
        // The first entry serves as the sample in the message: path "Tiles" and name "rock.sti"
        // are shown as "Tilesrock.sti".
        std::string first;
        FieldText(in.Clip(slf::kEntryNameField, slf::kTextFieldSize), first);
        warning("the library path \"" + Shown(path) + "\" does not end in \\: the game glues it to each name (\"" +
                Shown(path + first) + "\")");
    }
    // Keys of the current entries met so far, including those whose data is unusable, so a later
    // entry of the same name is still reported.
    std::set<std::string> current;
    for (std::int32_t i = 0; i < count; ++i) {
        const TByteReader e = in.Sub(std::uint64_t(i) * kSlfEntrySize, kSlfEntrySize);
        std::string name;
        const bool nameEnds = FieldText(e.Clip(slf::kEntryNameField, slf::kTextFieldSize), name);
        std::uint32_t offset = 0, length = 0;
        std::uint8_t state = 0;
        e.U32(slf::kEntryOffsetField, offset);
        e.U32(slf::kEntryLengthField, length);
        e.U8(slf::kEntryStateField, state);
        const std::string which = Format("entry %d (%s)", i, Shown(name).c_str());
        // Collects the verdict instead of leaving the loop, so one entry can be reported for its
        // name and for its data.
        bool usable = true;
        if (!nameEnds) {
            error(which + ": its name field has no NUL to end it: the game cannot mount the library");
            usable = false;
        } else if (!ValidUtf8(name)) {
            error(which + ": its name is not valid UTF-8: the game cannot mount the library");
            usable = false;
        }
        // Compares with what is left after the offset, so no 32-bit sum can overflow: in a file of
        // 1000 bytes, 200 bytes at 900 fail because 100 are left.
        if (offset > size || length > size - offset) {
            error(which + Format(": its data (%u bytes at %u) lies outside the file of %llu bytes", length, offset,
                                 static_cast<unsigned long long>(size)));
            usable = false;
        }
        // Entries in other states have had their name and data checked by now, but do not take
        // part in lookups. A name without a NUL has no certain end, so no key is made from it.
        if (state != kSlfCurrent || !nameEnds) continue;
        // The game reads "\\" as "/" and looks a file up by a relative path
        // below the library's, so neither a name from the root nor one that
        // climbs out of a folder is ever asked for.
        if (!name.empty() && (name.front() == '\\' || name.front() == '/'))
            warning(which + ": its name begins with " + name.front() + ", so no game path can match it");
        if (HoldsParentFolder(name)) warning(which + ": its name holds a .. folder, so no game path can match it");
        const std::string listed = (pathEnds ? path : std::string()) + name;
        std::string key = SlfLookupName(listed);
        if (!current.insert(key).second)
            warning(which + ": another current entry before it has the name " + Shown(listed) +
                    " (letter case ignored); the game reads this later one");
        // The set holds its own copy of the key, so it can be moved here. Both entries of a
        // repeated name stay in the list, in index order, which the searches from the back depend
        // on.
        if (usable) entries.push_back({listed, std::move(key), offset, length});
    }
    return out;
}

TNeighbourReader LibraryNeighbours(TInFile& file, const std::vector<TLibraryEntry>& entries,
                                   const std::string& entryName) {
    // The folder keeps its separator, so a bare name can be appended directly: for
    // "Tiles\rock.sti" it is "Tiles\", and "rock.jsd" is looked up as "Tiles\rock.jsd".
    const std::size_t cut = entryName.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? std::string() : entryName.substr(0, cut + 1);
    // The reader holds the file and the list by reference, so both must outlive it and its copies,
    // and the list must not change while a call runs.
    return [&file, &entries, folder](const std::string& name) -> std::optional<TNeighbour> {
        const std::string wanted = SlfLookupName(folder + name);
        // Of two current entries of one name the later is the one read.
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            if (e->key != wanted) continue;
            std::vector<std::uint8_t> bytes = file.ReadAt(e->offset, e->length);
            if (file.Failed()) return std::nullopt;
            // Takes the folder off the listed name and so returns the bare name in the library's
            // own letter case, for use in findings.
            return TNeighbour{e->name.substr(folder.size()), std::move(bytes)};
        }
        return std::nullopt;
    };
}
