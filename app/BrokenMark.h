// The broken-picture mark: what stands where a picture cannot be shown (a
// file that cannot be read, a cell of the gallery whose thumbnail failed).
#pragma once

class QPainter;
class QRect;

// A frame torn by a jagged line, in red, centred in the box, half its
// smaller side.
void DrawBrokenMark(QPainter& p, const QRect& box);
