// The soldiers' colours as the viewer draws them: the game's colour sets of
// a ja2pal.dat file copied onto the image's palette, one set (or none) for
// each of the file's ranges, as the game dresses a soldier; or a palette
// file's 256 colours in place of the image's palette, as the game draws
// camouflaged soldiers and monsters with a .col file. The image's indices
// stay as they are: only the colours they are drawn with change.
#pragma once

#include <string>
#include <vector>

#include "formats/ColourSets.h"
#include "formats/PaletteFiles.h"
#include "formats/Results.h"
#include "formats/Sti.h"

// What the colours are made of.
struct TColourChoice {
    bool whole = false;             // a whole palette file instead of the sets
    std::string setsFile;           // the game's colour sets (ja2pal.dat)
    std::vector<std::string> sets;  // for each range of setsFile, the set's name; "" for none
    std::string wholeFile;          // the palette file (.col, .act, .gpl, .pal)
};

// Reads a ja2pal.dat: rc::kOk; else the result with the message to show
// (the path and the result in words).
TResult ReadColourSetsFile(const std::string& path, TColourSets& sets);
// Reads a palette file, its kind known by its extension or else by its
// bytes: rc::kOk; else as ReadColourSetsFile.
TResult ReadWholePaletteFile(const std::string& path, TPaletteBytes& palette);
// The sets of range `range`, in the file's order.
std::vector<const TColourSet*> SetsOfRange(const TColourSets& sets, int range);

class TSoldierColours {
public:
    bool On() const { return on_; }
    // The choice in use while on; the last one made while off.
    const TColourChoice& Choice() const { return choice_; }
    // Reads the choice's file and turns the colours on with it. No file, a
    // file that cannot be read, or a set's name that is not one of its
    // range's, leaves everything as it was: the result says why
    // (rc::kNoSuchColourSet for a name).
    TResult Choose(const TColourChoice& choice);
    void TurnOff() { on_ = false; }
    // The palette the image of palette `image` is drawn with: the chosen
    // sets on it, or the whole palette in its place; `image` itself while
    // off. Kept until the image's palette or the choice changes.
    const TStiPalette& Shown(const TStiPalette& image);

private:
    bool on_ = false;
    TColourChoice choice_;
    TColourSets sets_;
    std::vector<const TColourSet*> chosen_;  // into sets_, in the ranges' order
    TPaletteBytes whole_{};
    TStiPalette shown_;
    TStiPalette::TBytes shownFrom_{};
    bool shownValid_ = false;
};

// While it lives, the image is drawn with another palette: its own is put
// back when it ends. Nothing changes when the two are equal.
class TDrawingPalette {
public:
    TDrawingPalette(TSti& sti, const TStiPalette& palette);
    ~TDrawingPalette();
    TDrawingPalette(const TDrawingPalette&) = delete;
    TDrawingPalette& operator=(const TDrawingPalette&) = delete;

private:
    TSti& sti_;
    TStiPalette::TBytes own_;
    bool swapped_ = false;
};
