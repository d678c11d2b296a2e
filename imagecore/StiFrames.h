// STI images for other programs' image readers: the Qt image plugin
// (imageformats/) and the GdkPixbuf loader (pixbuf/) both read an image
// through this one class, which knows neither Qt nor GLib: a thin adaptor
// over the image (TSti) and the one decoder (TStiDecoder) that the viewer
// and velmora-cli draw with. It opens an image
// held in memory, refuses one that is damaged, and gives each page as
// palette indices (with the palette) or the 16-bit picture as RGB, and the
// frames of playback: every page drawn at its offsets inside the box that
// holds all pages at their offsets.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/Results.h"
#include "formats/StiLayout.h"

class TSti;

namespace frames {
// Playback's pace: 15 frames a second, as Play Pages plays by default.
inline constexpr int kFrameDelayMs = 1000 / 15;
// The largest box frames are drawn in (4096 x 4096 pixels). Offsets that
// spread the pages wider draw every page at the corner of a box as wide as
// the widest page and as high as the highest, when that box is no larger
// than this or the largest page; else the pages are not played.
inline constexpr std::int64_t kLargestBox = std::int64_t(1) << 24;
}  // namespace frames

// Where a page lies: its size and display offsets.
struct TPageInfo {
    int width = 0, height = 0;
    int offsetX = 0, offsetY = 0;
};

class TStiFrames {
public:
    TStiFrames();
    ~TStiFrames();
    TStiFrames(const TStiFrames&) = delete;
    TStiFrames& operator=(const TStiFrames&) = delete;

    // Opens the image whose file's bytes are `bytes`. rc::kOk; rc::kNotSti
    // when they are no STI image (or claim more than their data can
    // describe); rc::kIncompleteImage when the file holds fewer page-table
    // entries than the header counts, or a page (or the 16-bit picture) less
    // data than its pixels need; rc::kBadPageIndex when there is no page;
    // rc::kEmptyPage when the only page has no pixels; rc::kCannotOpenSti
    // when the bytes cannot be handed to the reader. Raises EOutOfResources
    // as the core does for a page table that asks far more than the file
    // holds (the readers' edges catch it with any other EPlatformError and
    // std::bad_alloc).
    rc Open(std::span<const std::uint8_t> bytes);
    // After a refusal by Open, what is wrong with the bytes, in words that
    // name the page and the claim (imagecore/StiReasons.h); empty after an
    // open that succeeded.
    const std::string& Reason() const { return reason_; }

    bool IsTrueColor() const { return trueColor_; }
    // Pages of an indexed image; 1 for the 16-bit picture.
    int Count() const { return static_cast<int>(pages_.size()); }
    const TPageInfo& Page(int index) const { return pages_[static_cast<std::size_t>(index)]; }
    // The palette as red, green, blue triples (indexed images).
    const std::array<std::uint8_t, kStiPaletteSize>& Palette() const { return palette_; }

    // Playback: an indexed image of two pages or more plays its pages as
    // frames of BoxWidth() x BoxHeight().
    bool Animated() const { return !trueColor_ && Count() >= 2 && boxWidth_ > 0 && boxHeight_ > 0; }
    int BoxWidth() const { return boxWidth_; }
    int BoxHeight() const { return boxHeight_; }
    // Where page `index` stands in its frame.
    int FrameX(int index) const;
    int FrameY(int index) const;

    // The palette index of every pixel of page `index`, rows top first
    // (width x height). rc::kOk; rc::kBadPageIndex; rc::kTrueColor.
    rc PageIndices(int index, std::vector<std::uint8_t>& indices) const;
    // Page `index` reduced as it is decoded to width x height (each side no
    // more than the page's) as red, green, blue, alpha, entry 0
    // see-through, rows `stride` bytes apart from `rgba` on: a box average
    // over premultiplied alpha, holding a row of the page at a time.
    // rc::kOk; rc::kBadPageIndex; rc::kTrueColor.
    rc PageReducedRgba(int index, int width, int height, std::uint8_t* rgba, std::size_t stride) const;
    // Frame `index`: the page drawn at FrameX, FrameY on BoxWidth() x
    // BoxHeight() of index 0. Returns as PageIndices.
    rc FrameIndices(int index, std::vector<std::uint8_t>& indices) const;
    // The 16-bit picture as red, green, blue (width x height x 3).
    // rc::kOk; rc::kBadPageIndex for an indexed image.
    rc TrueColorRgb(std::vector<std::uint8_t>& rgb) const;

private:
    std::unique_ptr<TSti> sti_;
    std::vector<TPageInfo> pages_;
    std::array<std::uint8_t, kStiPaletteSize> palette_{};
    std::string reason_;
    bool trueColor_ = false;
    bool atOffsets_ = true;
    int boxLeft_ = 0, boxTop_ = 0, boxWidth_ = 0, boxHeight_ = 0;
};
