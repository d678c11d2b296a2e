// The soldiers' colours: reading the chosen files, the palette drawn with
// them, and drawing an image with another palette for a while.
#include "app/SoldierColours.h"

#include <utility>

#include "platform/Text.h"

namespace {

// Reads colour sets or a whole palette from a file and works out the palette an image is drawn
// with. Choose reads and checks everything into locals before it changes any member, so a failure
// leaves the colours in use alone. Shown then makes the palette from those members and keeps it
// until the image's bytes or the choice differ. TDrawingPalette puts such a palette into an image
// for the length of a scope.
TResult Failure(const std::string& path, rc code) {
    return {code, path + ": " + ResultMessage(code) + " (" + std::to_string(ExitStatus(code)) + ")"};
}

}  // namespace

TResult ReadColourSetsFile(const std::string& path, TColourSets& sets) {
    std::vector<std::uint8_t> bytes;
    rc r = ReadSmallFile(path, bytes);
    TColourSets read;
    if (r == rc::kOk) r = ReadColourSets(bytes, read);
    if (r != rc::kOk) return Failure(path, r);
    // Reached after both readings succeed, so a failure leaves the caller's sets as they were.
    sets = std::move(read);
    return {};
}

TResult ReadWholePaletteFile(const std::string& path, TPaletteBytes& palette) {
    std::vector<std::uint8_t> bytes;
    rc r = ReadSmallFile(path, bytes);
    if (r != rc::kOk) return Failure(path, r);
    EPaletteFile kind{};
    // The bytes are asked only when the extension does not tell the kind.
    if (!PaletteFileByExtension(path, kind) && !PaletteFileByContent(bytes, kind))
        return Failure(path, rc::kBadPaletteFile);
    TPaletteBytes read{};
    int entries = 0;
    r = ReadPaletteFile(bytes, kind, read, entries);
    if (r != rc::kOk) return Failure(path, r);
    palette = read;
    return {};
}

std::vector<const TColourSet*> SetsOfRange(const TColourSets& sets, int range) {
    std::vector<const TColourSet*> of;
    for (const TColourSet& set : sets.sets)
        if (set.range == range) of.push_back(&set);
    return of;
}

TResult TSoldierColours::Choose(const TColourChoice& choice) {
    const std::string& file = choice.whole ? choice.wholeFile : choice.setsFile;
    if (file.empty())
        return {rc::kCannotOpenSti, choice.whole ? "No palette file is chosen." : "No ja2pal.dat is chosen."};
    if (choice.whole) {
        TPaletteBytes whole{};
        if (TResult r = ReadWholePaletteFile(choice.wholeFile, whole); !r.Ok()) return r;
        whole_ = whole;
    } else {
        TColourSets sets;
        if (TResult r = ReadColourSetsFile(choice.setsFile, sets); !r.Ok()) return r;
        // A name is looked up among its own range's sets, in any letter case.
        std::vector<std::size_t> chosen;
        // The place of a name in the choice is its range's number. An empty name leaves that
        // range's colours alone; a name for a range without sets is refused.
        for (std::size_t range = 0; range < choice.sets.size(); ++range) {
            const std::string& name = choice.sets[range];
            if (name.empty()) continue;
            const TColourSet* found = nullptr;
            for (const TColourSet* set : SetsOfRange(sets, int(range)))
                if (!found && SameText(set->name, name)) found = set;
            if (!found)
                return {rc::kNoSuchColourSet, choice.setsFile + ": " + ResultMessage(rc::kNoSuchColourSet) + ": " +
                                                  name + " (" + std::to_string(ExitStatus(rc::kNoSuchColourSet)) + ")"};
            // Kept as a position, not a pointer, because the sets move into the member below: the
            // fourth set is kept as 3 and found there again as sets_.sets[3].
            chosen.push_back(std::size_t(found - sets.sets.data()));
        }
        sets_ = std::move(sets);
        // These pointers lead into sets_, so they must be made again whenever sets_ is replaced.
        chosen_.clear();
        for (std::size_t i : chosen) chosen_.push_back(&sets_.sets[i]);
    }
    choice_ = choice;
    on_ = true;
    // The image's bytes may be the same as before, so the comparison in Shown would not notice a
    // new choice.
    shownValid_ = false;
    return {};
}

const TStiPalette& TSoldierColours::Shown(const TStiPalette& image) {
    if (!on_) return image;
    // The palette is compared by its bytes, not its address, so an image whose colours were edited
    // gets a new one. The result refers to a member that a later call may overwrite.
    if (shownValid_ && shownFrom_ == image.Bytes()) return shown_;
    TPaletteBytes drawn = image.Bytes();
    if (choice_.whole) {
        drawn = whole_;
    } else {
        for (const TColourSet* set : chosen_) ApplyColourSet(sets_, *set, drawn);
    }
    shown_ = drawn;
    shownFrom_ = image.Bytes();
    shownValid_ = true;
    return shown_;
}

TDrawingPalette::TDrawingPalette(TSti& sti, const TStiPalette& palette) : sti_(sti), own_(sti.Palette.Bytes()) {
    if (sti_.Palette == palette.Bytes()) return;
    sti_.Palette = palette.Bytes();
    swapped_ = true;
}

TDrawingPalette::~TDrawingPalette() {
    // Without a swap nothing is written back, so a change made to the palette meanwhile stays.
    if (swapped_) sti_.Palette = own_;
}
