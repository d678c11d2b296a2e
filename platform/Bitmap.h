// The 24-bit bitmap: rows top first, three bytes per pixel in the order blue,
// green, red, reached through the row's address. Pixels are always stored at
// 24 bits; PixelFormat records the format the bitmap claims (a BMP loaded from
// an 8-bit file says pf8bit, although its pixels have been widened to 24 bits).
//
// Colours of the drawing calls are colour values: red + green*256 + blue*65536.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The colour value of the pixel stored at `bgr` (blue, green, red), and the
// store of a colour value there.
inline std::uint32_t PixelColour(const std::uint8_t* bgr) {
    return std::uint32_t(bgr[2]) | std::uint32_t(bgr[1]) << 8 | std::uint32_t(bgr[0]) << 16;
}
inline void PutPixelColour(std::uint8_t* bgr, std::uint32_t colour) {
    bgr[0] = static_cast<std::uint8_t>(colour >> 16);
    bgr[1] = static_cast<std::uint8_t>(colour >> 8);
    bgr[2] = static_cast<std::uint8_t>(colour);
}

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

class TBitmap {
public:
    // The largest pixel count a bitmap may hold (256 M pixels, 768 MB); a
    // larger size raises EOutOfResources ("Out of system resources").
    static constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;

    // Raises what resizing to width x height raises when the bitmap could
    // not hold that size; does nothing otherwise.
    static void CheckSize(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Resizing keeps every pixel that stays inside; new pixels are black.
    // Negative sizes count as 0.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);
    bool Empty() const { return width_ == 0 || height_ == 0; }
    // Takes the size width x height (raising what SetSize raises) and, as
    // its pixels, the first width * 3 * height bytes of `pixels` (rows one
    // after another); `pixels` is left holding the old pixels' memory.
    void Assign(int width, int height, std::vector<std::uint8_t>& pixels);

    TPixelFormat PixelFormat() const { return format_; }
    void SetPixelFormat(TPixelFormat format) { format_ = format; }

    // Address of row `row` (0 is the top); a row outside the bitmap raises
    // EPlatformError ("Scan line index out of range").
    std::uint8_t* ScanLine(int row);
    const std::uint8_t* ScanLine(int row) const;
    std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * 3; }

    // Pixel access for tests and slow paths; outside the bitmap reads 0 and
    // writes nothing.
    std::uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t colour);

    // The drawing surface: a one-pixel pen and a brush.
    void SetPenColor(std::uint32_t colour) { pen_ = colour; }
    void SetBrushColor(std::uint32_t colour) { brush_ = colour; }
    void MoveTo(int x, int y) {
        penX_ = x;
        penY_ = y;
    }
    // Colours every pixel of the line from the pen position to (x, y) except
    // the end point, clipped to the bitmap; the pen ends at (x, y).
    void LineTo(int x, int y);
    // Fills columns left..right-1, rows top..bottom-1 with the brush, clipped.
    void FillRect(int left, int top, int right, int bottom);

    // Equal: the same size, pixel format and pixels.
    bool operator==(const TBitmap& other) const;

private:
    void Resize(int width, int height);

    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_ = TPixelFormat::pfDevice;
    std::vector<std::uint8_t> pixels_;
    std::uint32_t pen_ = 0;
    std::uint32_t brush_ = 0xFFFFFF;
    int penX_ = 0;
    int penY_ = 0;
};
