// The 24-bit bitmap (see Bitmap.h): sizing, rows, pixels and the simple
// drawing calls.
#include "platform/Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/PlatformError.h"

void TBitmap::SetWidth(int width) { Resize(width, height_); }
void TBitmap::SetHeight(int height) { Resize(width_, height); }
void TBitmap::SetSize(int width, int height) { Resize(width, height); }

void TBitmap::CheckSize(int width, int height) {
    const std::int64_t pixels = static_cast<std::int64_t>(std::max(width, 0)) * std::max(height, 0);
    if (pixels > kMaxPixels) throw EOutOfResources();
}

void TBitmap::Resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) return;
    CheckSize(width, height);
    const std::size_t newBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;

    try {
        // Growing is the one step that can fail; nothing has changed before it.
        if (newBytes > pixels_.size()) pixels_.resize(newBytes, 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources();
    }
    if (width != width_) {
        // Rows move in place to their new length: from the bottom up when
        // they grow (a row never lands on one not yet moved), from the top
        // down when they shrink; the columns added are black.
        std::uint8_t* d = pixels_.data();
        const std::size_t oldRow = RowBytes();
        const std::size_t newRow = static_cast<std::size_t>(width) * 3;
        const std::size_t keepRows = static_cast<std::size_t>(std::min(height, height_));
        if (newRow > oldRow) {
            for (std::size_t y = keepRows; y-- > 0;) {
                if (oldRow > 0) std::memmove(d + y * newRow, d + y * oldRow, oldRow);
                std::memset(d + y * newRow + oldRow, 0, newRow - oldRow);
            }
        } else if (newRow > 0) {
            for (std::size_t y = 0; y < keepRows; ++y) std::memmove(d + y * newRow, d + y * oldRow, newRow);
        }
        // Rows below the old ones are black.
        const std::size_t kept = keepRows * newRow;
        if (newBytes > kept) std::memset(d + kept, 0, newBytes - kept);
    }
    // The same row length keeps rows where they are: growing the height
    // appends black rows, and the vector's growth keeps repeated growth linear.
    pixels_.resize(newBytes);
    if (newBytes < pixels_.capacity() / 4) pixels_.shrink_to_fit();  // a large bitmap made small gives its memory back
    width_ = width;
    height_ = height;
}

void TBitmap::Assign(int width, int height, std::vector<std::uint8_t>& pixels) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    CheckSize(width, height);
    const std::size_t newBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    if (pixels.size() < newBytes) throw EPlatformError("Bitmap pixels too short");
    pixels.resize(newBytes);  // shrinking: keeps the memory
    pixels_.swap(pixels);
    width_ = width;
    height_ = height;
}

std::uint8_t* TBitmap::ScanLine(int row) {
    if (row < 0 || row >= height_) throw EPlatformError("Scan line index out of range");
    return pixels_.data() + RowBytes() * static_cast<std::size_t>(row);
}

const std::uint8_t* TBitmap::ScanLine(int row) const {
    if (row < 0 || row >= height_) throw EPlatformError("Scan line index out of range");
    return pixels_.data() + RowBytes() * static_cast<std::size_t>(row);
}

std::uint32_t TBitmap::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint8_t* p = pixels_.data() + RowBytes() * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 3;
    return PixelColour(p);
}

void TBitmap::SetPixel(int x, int y, std::uint32_t colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    PutPixelColour(pixels_.data() + RowBytes() * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 3, colour);
}

void TBitmap::LineTo(int x, int y) {
    // Bresenham from the pen to (x, y); the end point itself is not drawn.
    const int x0 = penX_;
    const int y0 = penY_;
    penX_ = x;
    penY_ = y;
    if (width_ == 0 || height_ == 0) return;

    const std::int64_t dx = std::llabs(static_cast<std::int64_t>(x) - x0);
    const std::int64_t dy = -std::llabs(static_cast<std::int64_t>(y) - y0);
    const int sx = x0 < x ? 1 : -1;
    const int sy = y0 < y ? 1 : -1;

    if (dy == 0) {
        // Horizontal: fill the clipped run directly.
        if (y0 < 0 || y0 >= height_ || dx == 0) return;
        std::int64_t a = x0;
        std::int64_t b = static_cast<std::int64_t>(x) - sx;  // last drawn point
        if (a > b) std::swap(a, b);
        a = std::max<std::int64_t>(a, 0);
        b = std::min<std::int64_t>(b, width_ - 1);
        std::uint8_t* row = pixels_.data() + RowBytes() * static_cast<std::size_t>(y0);
        for (std::int64_t i = a; i <= b; ++i) PutPixelColour(row + i * 3, pen_);
        return;
    }
    if (dx == 0) {
        if (x0 < 0 || x0 >= width_) return;
        std::int64_t a = y0;
        std::int64_t b = static_cast<std::int64_t>(y) - sy;
        if (a > b) std::swap(a, b);
        a = std::max<std::int64_t>(a, 0);
        b = std::min<std::int64_t>(b, height_ - 1);
        for (std::int64_t i = a; i <= b; ++i)
            PutPixelColour(pixels_.data() + RowBytes() * static_cast<std::size_t>(i) + static_cast<std::size_t>(x0) * 3,
                           pen_);
        return;
    }

    std::int64_t err = dx + dy;
    std::int64_t cx = x0;
    std::int64_t cy = y0;
    for (;;) {
        if (cx == x && cy == y) break;
        if (cx >= 0 && cy >= 0 && cx < width_ && cy < height_)
            PutPixelColour(
                pixels_.data() + RowBytes() * static_cast<std::size_t>(cy) + static_cast<std::size_t>(cx) * 3, pen_);
        const std::int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            cx += sx;
        }
        if (e2 <= dx) {
            err += dx;
            cy += sy;
        }
    }
}

void TBitmap::FillRect(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    if (left >= right || top >= bottom) return;
    std::uint8_t colour[3];
    PutPixelColour(colour, brush_);
    const std::size_t rowBytes = RowBytes();
    for (int yy = top; yy < bottom; ++yy) {
        std::uint8_t* p = pixels_.data() + rowBytes * static_cast<std::size_t>(yy) + static_cast<std::size_t>(left) * 3;
        for (int xx = left; xx < right; ++xx, p += 3) {
            p[0] = colour[0];
            p[1] = colour[1];
            p[2] = colour[2];
        }
    }
}

bool TBitmap::operator==(const TBitmap& other) const {
    return width_ == other.width_ && height_ == other.height_ && format_ == other.format_ && pixels_ == other.pixels_;
}
