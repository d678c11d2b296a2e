// The tool bar's glyphs and the program's two mouse cursors, drawn in code.
#pragma once

#include <QCursor>
#include <QPixmap>

// The tool bar's image list: kGlyphCount glyphs of 16 x 16, by index.
namespace glyph {
inline constexpr int kOpen = 0;
inline constexpr int kSaveAs = 1;
inline constexpr int kPrevFile = 2;
inline constexpr int kNextFile = 3;
inline constexpr int kPrevPage = 4;
inline constexpr int kNextPage = 5;
inline constexpr int kAddIntoSti = 6;
inline constexpr int kInformation = 7;
inline constexpr int kCopy = 8;
inline constexpr int kPaste = 9;
inline constexpr int kDeleteFromSti = 10;
}  // namespace glyph
inline constexpr int kGlyphCount = 11;
QPixmap ToolGlyph(int index);

// The two custom cursors, by number: the arrow at all times but while the
// picture is panned, when it is the hand.
namespace cursor {
inline constexpr int kArrow = 1;
inline constexpr int kHand = 2;
}  // namespace cursor
// The number of the cursor that every window of the program shows.
int ScreenCursor();
// Makes that cursor the cursor of every window of the program.
void SetScreenCursor(int number);
// The custom cursor of that number (32 x 32, hot spot at the top-left pixel);
// any number but cursor::kHand gives the arrow.
QCursor CustomCursor(int number);
