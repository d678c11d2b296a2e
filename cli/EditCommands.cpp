// velmora-cli add and delete: edit an STI image and write it back.
//
// A tileset image has a structure file beside it (formats/Jsd.h) that counts
// one structure a page; the game refuses the pair once the counts differ. An
// edit that would change the number of pages of an image whose structure
// file counts them is refused, naming the file, and nothing is written;
// --force makes it anyway, with a warning.
//
// The options are read as TStiEditor::Add reads its argument vector (a number that
// is not an integer gives rc::kBadNumber once the image has opened) and go
// to TStiEditor::AddPictures, which also knows whether --offset was given: only
// then do the offsets win over a PNG picture's own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "formats/Jsd.h"
#include "formats/Sti.h"
#include "formats/StiEditor.h"
#include "platform/Files.h"
#include "platform/NameList.h"
#include "platform/Text.h"

namespace {

TResult UsageError(const std::string& problem) {
    Complain("add", problem);
    return {kUsage, {}};
}

// Opens the image to edit. An image inside a library is opened too, so that
// the refusal to write it back comes from Save with its own message.
TResult OpenForEdit(const std::string& path, TSti& sti) {
    if (IsLibrarySource(path)) return OpenSti(path, sti);
    const TResult result = sti.Open(path, 0);
    if (result == rc::kCannotOpenSti && result.detail.empty()) {
        // Not opened at all: the cause says which status.
        const TResult why = WhyCannotRead(path, result);
        return Failure(why.code, path, why.detail);
    }
    // A failed read says why, and a refused claim which, as info says it.
    if (result != rc::kOk) return Failure(result, path, result.Text());
    return {};
}

TResult Finish(const std::string& path, rc result, const TSti* sti = nullptr) {
    // A Save that could not write: the system's cause, from errno.
    if (result == rc::kCannotWrite) return NotWritten(path);
    if (result == rc::kRecordsMismatch && sti)
        return Failure(result, path,
                       ResultMessage(result) + " (" + sti->RecordsCheck().detail + "); the file is not changed");
    if (result != rc::kOk) return Failure(result, path, ResultMessage(result));
    return {};
}

// The structure file beside `path` when it counts the image's `pagesBefore`
// pages: its name, else "".
std::string CountingStructureFile(const std::string& path, int pagesBefore, std::uint16_t& structures) {
    std::string jsdName;
    std::vector<std::uint8_t> bytes;
    if (!StructureFileOf(path, jsdName, bytes) || !JsdStructureCount(bytes, structures)) return {};
    return structures == pagesBefore ? jsdName : std::string();
}

// Whether an edit that leaves `pagesAfter` of `pagesBefore` pages may be
// written: rc::kOk, or rc::kStructureFileCounts (with a complaint) when the
// structure file beside the image counts its pages and `force` is not
// given; with `force`, a warning.
TResult StructureGuard(const std::string& path, int pagesBefore, int pagesAfter, bool force) {
    // An image inside a library is refused by the Save, as ever.
    if (pagesAfter == pagesBefore || IsLibrarySource(path)) return {};
    std::uint16_t structures = 0;
    const std::string jsd = CountingStructureFile(path, pagesBefore, structures);
    if (jsd.empty()) return {};
    const std::string counts = "the structure file " + jsd + " counts " + std::to_string(structures) +
                               " structures, one for each page; with " + std::to_string(pagesAfter) +
                               " pages the game stops with \"Structure file error\"";
    if (!force) {
        return Failure(rc::kStructureFileCounts, path, counts + "; nothing was written (--force edits anyway)");
    }
    Complain(path, "warning: " + counts + " until it is made again for the new pages");
    return {};
}

bool FitsOffset(std::int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

}  // namespace

// add FILE.sti [-m] [-a] [--offset X Y] [--transparent R G B] BMP ...
TResult AddCommand(const std::vector<std::string>& args) {
    std::string file;
    std::vector<std::string> pictures;
    bool byName = false, nearest = false, force = false;
    bool haveOffset = false, haveTransparent = false;
    std::string offset[2] = {"0", "0"};
    std::string transparent[3] = {"-1", "-1", "-1"};
    bool optionsEnd = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The next n words, whatever they look like ("-5" is a value here).
        auto take = [&](std::string* into, std::size_t n) {
            if (i + n >= args.size()) return false;
            for (std::size_t k = 0; k < n; ++k) into[k] = args[i + 1 + k];
            i += n;
            return true;
        };
        if (!optionsEnd && a.size() > 1 && a[0] == '-') {
            if (a == "--") {
                optionsEnd = true;
            } else if (a == "-m") {
                byName = true;
            } else if (a == "-a") {
                nearest = true;
            } else if (a == "--force") {
                force = true;
            } else if (a == "-ma" || a == "-am") {
                byName = nearest = true;
            } else if (a == "--offset") {
                if (!take(offset, 2)) return UsageError("--offset needs X and Y");
                haveOffset = true;
            } else if (a == "--transparent") {
                if (!take(transparent, 3)) return UsageError("--transparent needs R G B");
                haveTransparent = true;
            } else {
                return UsageError("unknown option '" + a + "'");
            }
        } else if (file.empty()) {
            file = a;
        } else {
            pictures.push_back(a);
        }
    }
    if (file.empty()) return UsageError("needs an STI file");
    // Pictures that claim more than their files can back are refused before
    // anything is read or decoded.
    if (TResult claims = CheckPictureClaims(pictures); !claims.Ok()) return claims;
    return RunImageEdit(file, [&]() -> TResult {
        TSti sti;
        if (TResult opened = OpenForEdit(file, sti); !opened.Ok()) return opened;

        // Numbers as TStiEditor::Add reads them from its argument vector.
        TAddOptions options;
        options.byName = byName;
        options.nearest = nearest;
        options.haveOffset = haveOffset;
        std::int32_t x = 0, y = 0;
        if ((haveOffset || haveTransparent) && (!TryStrToInt(offset[0], x) || !TryStrToInt(offset[1], y)))
            return Finish(file, rc::kBadNumber);
        if (haveTransparent &&
            (!TryStrToInt(transparent[0], options.red) || !TryStrToInt(transparent[1], options.green) ||
             !TryStrToInt(transparent[2], options.blue)))
            return Finish(file, rc::kBadNumber);
        // Page offsets are 16-bit fields, as a PNG's grAb must fit them.
        if (haveOffset && (!FitsOffset(x) || !FitsOffset(y))) return Finish(file, rc::kOffsetOutOfRange);
        options.offsetX = static_cast<std::int16_t>(x);
        options.offsetY = static_cast<std::int16_t>(y);
        TNameList files;
        for (const std::string& p : pictures) files.Add(p);
        const int pagesBefore = sti.Pages().Count();
        TStiEditor editor(sti);
        const TResult added = editor.AddPictureFiles(files, options);
        // A picture that cannot be read: its cause, with the platform's words.
        if (!added.Ok() && !added.detail.empty()) return added;
        rc result = added;
        if (result == rc::kOk)
            if (TResult guard = StructureGuard(file, pagesBefore, sti.Pages().Count(), force); !guard.Ok())
                return guard;
        if (result == rc::kOk) result = editor.Save(std::string());
        if (result == rc::kOk) NoteUnmatched(editor, "-a matches the nearest colour");
        return Finish(file, result, &sti);
    });
}

// delete FILE.sti [--force] PAGE ...
TResult DeleteCommand(const std::vector<std::string>& words) {
    bool force = false;
    std::vector<std::string> args;
    for (const std::string& w : words) {
        if (w == "--force")
            force = true;
        else
            args.push_back(w);
    }
    if (args.empty()) {
        Complain("delete", "needs an STI file");
        return {kUsage, {}};
    }
    const std::string& file = args[0];
    return RunImageEdit(file, [&]() -> TResult {
        TSti sti;
        if (TResult opened = OpenForEdit(file, sti); !opened.Ok()) return opened;
        const int pagesBefore = sti.Pages().Count();
        // TStiEditor::Delete, with the structure file's care before the Save.
        for (std::size_t i = 1; i < args.size(); ++i)
            if (const rc r = TStiEditor(sti).DeletePage(args[i]); r != rc::kOk) {
                // Which page, and that nothing was deleted.
                if (r == rc::kNoSuchPage)
                    return Failure(r, file, "no page is named '" + args[i] + "'; the file is not changed");
                return Finish(file, r, &sti);
            }
        if (args.size() > 1 && sti.Pages().Empty()) return Finish(file, rc::kNoPagesLeft, &sti);
        if (TResult guard = StructureGuard(file, pagesBefore, sti.Pages().Count(), force); !guard.Ok()) return guard;
        return Finish(file, TStiEditor(sti).Save(std::string()), &sti);
    });
}

TResult OpenImageForEdit(const std::string& path, TSti& sti) { return OpenForEdit(path, sti); }
TResult FinishEdit(const std::string& path, rc result, const TSti* sti) { return Finish(path, result, sti); }
// An image inside a library is not written back, so it takes no lock.
TResult RunImageEdit(const std::string& path, const std::function<TResult()>& edit) {
    return IsLibrarySource(path) ? edit() : RunUnderEditLock(path, edit);
}
