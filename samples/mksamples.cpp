// Writes the bundled sample images into a folder (default: the current one):
//
//   tiles.sti      an indexed image of eight pages, simple shaded shapes of
//                  different sizes and display offsets with transparent areas
//   picture16.sti  a 64 x 48 16-bit picture, a colour gradient
//   backdrop.pcx   a 96 x 64 PCX picture of 8 bits and one plane, on the
//                  palette of tiles.sti: a sky, a sun, hills and flowers
//
// Everything is computed in integers, so the files come out byte for byte the
// same on every machine; the test suite checks the committed copies against
// a fresh run. The run encoding is written here on its own: the samples do
// not depend on the program's encoder, and the PCX's run-length lines
// are written here the same way.
//
//   usage: velmora-mksamples [FOLDER]
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kHeaderSize = 64;
constexpr int kPaletteEntries = 256;
constexpr int kEntrySize = 16;
constexpr std::uint8_t kIndexedFlags = 0x28;  // indexed, run-encoded
constexpr std::uint8_t kTrueColorFlags = 0x04;
constexpr int kMaxRun = 127;
constexpr int kShades = 30;  // entries per colour ramp
constexpr int kLineEntry = 255;

void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// --- the palette -------------------------------------------------------------------
//
// Entry 0: a dark slate, the transparent colour and the sheet's background.
// Entries 1 to 240: eight ramps of 30 shades from dark to light.
// Entries 241 to 254: greys. Entry 255: a light grey for the sheet's lines.

enum Ramp { kRed, kOrange, kGold, kGreen, kTeal, kBlue, kViolet, kPink };

struct Rgb {
    int r, g, b;
};
constexpr Rgb kRampColours[] = {{220, 60, 60},  {235, 140, 50}, {235, 200, 70}, {90, 190, 90},
                                {60, 180, 170}, {70, 130, 220}, {150, 90, 210}, {230, 110, 170}};

Bytes MakePalette() {
    Bytes p(3 * kPaletteEntries);
    auto set = [&](int i, int r, int g, int b) {
        p[3 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r);
        p[3 * static_cast<std::size_t>(i) + 1] = static_cast<std::uint8_t>(g);
        p[3 * static_cast<std::size_t>(i) + 2] = static_cast<std::uint8_t>(b);
    };
    set(0, 24, 28, 36);
    for (int ramp = 0; ramp < 8; ++ramp) {
        const Rgb c = kRampColours[ramp];
        for (int s = 0; s < kShades; ++s) {
            // Dark (a quarter of the colour) up to the colour, then towards white.
            const int half = kShades / 2;
            int r, g, b;
            if (s < half) {
                r = c.r / 4 + (c.r - c.r / 4) * s / half;
                g = c.g / 4 + (c.g - c.g / 4) * s / half;
                b = c.b / 4 + (c.b - c.b / 4) * s / half;
            } else {
                const int t = s - half;  // 0 .. half-1
                r = c.r + (255 - c.r) * t * 2 / (3 * half);
                g = c.g + (255 - c.g) * t * 2 / (3 * half);
                b = c.b + (255 - c.b) * t * 2 / (3 * half);
            }
            set(1 + ramp * kShades + s, r, g, b);
        }
    }
    for (int i = 241; i < kLineEntry; ++i) {
        const int v = 40 + (i - 241) * 15;
        set(i, v, v, v + 4);
    }
    set(kLineEntry, 220, 220, 228);
    return p;
}

// Palette entry of shade s (clamped to the ramp) of a ramp.
std::uint8_t Shade(Ramp ramp, int s) {
    if (s < 0) s = 0;
    if (s >= kShades) s = kShades - 1;
    return static_cast<std::uint8_t>(1 + ramp * kShades + s);
}

// --- the pages -----------------------------------------------------------------------

struct Page {
    int width, height, offsetX, offsetY;
    // Palette index of pixel (x, y); 0 is transparent.
    std::function<std::uint8_t(int, int)> pixel;
};

// Shading by the squared distance from a light point up and left of the
// centre: near the light bright, far away dark.
int Lit(int x, int y, int lightX, int lightY, int reach2) {
    const int dx = x - lightX, dy = y - lightY;
    const int d2 = dx * dx + dy * dy;
    return kShades - 1 - d2 * (kShades - 1) / reach2;
}

bool InStar(int x, int y) {
    // Ten corners of a five-pointed star in doubled coordinates (44 x 44 page).
    static const int corners[10][2] = {{44, 2},  {54, 30}, {84, 31}, {60, 49}, {69, 78},
                                       {44, 61}, {19, 78}, {28, 49}, {4, 31},  {34, 30}};
    const int px = 2 * x + 1, py = 2 * y + 1;  // the pixel's centre
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
        const int xi = corners[i][0], yi = corners[i][1], xj = corners[j][0], yj = corners[j][1];
        if ((yi > py) != (yj > py)) {
            // The edge crosses the pixel's row: left or right of the centre?
            const long long lhs = static_cast<long long>(px - xi) * (yj - yi);
            const long long rhs = static_cast<long long>(xj - xi) * (py - yi);
            if ((yj > yi) ? lhs < rhs : lhs > rhs) inside = !inside;
        }
    }
    return inside;
}

std::vector<Page> MakePages() {
    std::vector<Page> pages;
    // A shaded ball.
    pages.push_back({32, 32, -16, -16, [](int x, int y) -> std::uint8_t {
                         const int dx = 2 * x - 31, dy = 2 * y - 31;
                         if (dx * dx + dy * dy > 31 * 31) return 0;
                         return Shade(kBlue, Lit(x, y, 11, 10, 26 * 26));
                     }});
    // A tall diamond, light at the top.
    pages.push_back({24, 40, -12, -40, [](int x, int y) -> std::uint8_t {
                         const int dx = 2 * x - 23 < 0 ? 23 - 2 * x : 2 * x - 23;
                         const int dy = 2 * y - 39 < 0 ? 39 - 2 * y : 2 * y - 39;
                         if (dx * 40 + dy * 24 > 24 * 40) return 0;
                         return Shade(kGold, kShades - 2 - y * (kShades - 6) / 40 - (2 * x > 23 ? 4 : 0));
                     }});
    // A ring with a transparent hole.
    pages.push_back({40, 40, -20, -20, [](int x, int y) -> std::uint8_t {
                         const int dx = 2 * x - 39, dy = 2 * y - 39;
                         const int d2 = dx * dx + dy * dy;
                         if (d2 > 39 * 39 || d2 < 22 * 22) return 0;
                         return Shade(kGreen, Lit(x, y, 10, 8, 36 * 36));
                     }});
    // A floor tile with rounded corners and a checker pattern.
    pages.push_back({48, 32, 4, -8, [](int x, int y) -> std::uint8_t {
                         const int r = 6;
                         const int cx = x < r ? r : x > 47 - r ? 47 - r : x;
                         const int cy = y < r ? r : y > 31 - r ? 31 - r : y;
                         if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) return 0;
                         if (x == 0 || y == 0 || x == 47 || y == 31) return Shade(kOrange, 4);
                         return Shade(kOrange, ((x / 8 + y / 8) % 2) ? 20 : 14);
                     }});
    // A triangle, shaded from left to right.
    pages.push_back({40, 36, 0, 0, [](int x, int y) -> std::uint8_t {
                         // Apex at the top centre, base along the bottom row.
                         const int half = (y + 1) * 20 / 36;
                         if (x < 20 - half || x >= 20 + half) return 0;
                         return Shade(kRed, kShades - 3 - x * (kShades - 8) / 40);
                     }});
    // A five-pointed star.
    pages.push_back({44, 44, -22, -30, [](int x, int y) -> std::uint8_t {
                         if (!InStar(x, y)) return 0;
                         return Shade(kViolet, Lit(x, y, 16, 12, 34 * 34));
                     }});
    // A banner of diagonal stripes with a transparent notch at the right end.
    pages.push_back({64, 16, -32, 12, [](int x, int y) -> std::uint8_t {
                         const int notch = y < 8 ? 8 - y : y - 7;
                         if (x >= 64 - (8 - notch)) return 0;
                         if (y == 0 || y == 15) return Shade(kTeal, 6);
                         return Shade(kTeal, ((x + y) / 4) % 2 ? 22 : 15);
                     }});
    // A heart: two discs and a triangle below them.
    pages.push_back({36, 32, -18, -32, [](int x, int y) -> std::uint8_t {
                         const int lx = 2 * x - 18, rx = 2 * x - 52, ty = 2 * y - 19;
                         const bool discs = lx * lx + ty * ty <= 18 * 18 || rx * rx + ty * ty <= 18 * 18;
                         const int half = (31 - y) * 18 / 21;  // the point's half width
                         const bool point = y >= 10 && x >= 18 - half && x < 18 + half;
                         if (!discs && !point) return 0;
                         return Shade(kPink, Lit(x, y, 10, 6, 34 * 34));
                     }});
    return pages;
}

// The transparent-run encoding: index 0 in transparent runs, the rest in
// literal runs, runs of at most 127 pixels, a zero byte after every row.
Bytes EncodePage(const Page& page) {
    Bytes out;
    for (int y = 0; y < page.height; ++y) {
        int x = 0;
        while (x < page.width) {
            const bool clear = page.pixel(x, y) == 0;
            int end = x;
            while (end < page.width && (page.pixel(end, y) == 0) == clear && end - x < kMaxRun) ++end;
            if (clear) {
                out.push_back(static_cast<std::uint8_t>(0x80 + (end - x)));
            } else {
                out.push_back(static_cast<std::uint8_t>(end - x));
                for (int i = x; i < end; ++i) out.push_back(page.pixel(i, y));
            }
            x = end;
        }
        out.push_back(0);
    }
    return out;
}

Bytes IndexedSti(const std::vector<Page>& pages) {
    std::vector<Bytes> data;
    std::uint32_t total = 0;
    for (const Page& p : pages) {
        data.push_back(EncodePage(p));
        total += static_cast<std::uint32_t>(data.back().size());
    }
    Bytes b(kHeaderSize);
    std::memcpy(b.data(), "STCI", 4);
    Put32(b, 4, total);  // the size before encoding is not kept: both say the stored size
    Put32(b, 8, total);
    b[16] = kIndexedFlags;
    Put32(b, 24, kPaletteEntries);
    Put16(b, 28, static_cast<std::uint16_t>(pages.size()));
    b[30] = b[31] = b[32] = 8;  // bits per colour channel in the palette
    b[44] = 8;                  // bits per stored pixel
    const Bytes palette = MakePalette();
    b.insert(b.end(), palette.begin(), palette.end());
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        Bytes e(kEntrySize);
        Put32(e, 0, offset);
        Put32(e, 4, static_cast<std::uint32_t>(data[i].size()));
        Put16(e, 8, static_cast<std::uint16_t>(pages[i].offsetX));
        Put16(e, 10, static_cast<std::uint16_t>(pages[i].offsetY));
        Put16(e, 12, static_cast<std::uint16_t>(pages[i].height));
        Put16(e, 14, static_cast<std::uint16_t>(pages[i].width));
        b.insert(b.end(), e.begin(), e.end());
        offset += static_cast<std::uint32_t>(data[i].size());
    }
    for (const Bytes& d : data) b.insert(b.end(), d.begin(), d.end());
    return b;
}

// A gradient: red grows to the right, green downwards, blue towards the
// top-left corner. Words are 5-6-5 (red, green, blue).
Bytes TrueColorSti() {
    constexpr int kWidth = 64, kHeight = 48;
    Bytes b(kHeaderSize);
    std::memcpy(b.data(), "STCI", 4);
    Put32(b, 4, kWidth * kHeight * 2);
    Put32(b, 8, kWidth * kHeight * 2);
    b[16] = kTrueColorFlags;
    Put16(b, 20, kHeight);
    Put16(b, 22, kWidth);
    Put32(b, 24, 0xF800);  // red, green and blue masks
    Put32(b, 28, 0x07E0);
    Put32(b, 32, 0x001F);
    b[40] = 5;
    b[41] = 6;
    b[42] = 5;
    b[44] = 16;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int red = x * 31 / (kWidth - 1);
            const int green = y * 63 / (kHeight - 1);
            const int blue = ((kWidth - 1 - x) + (kHeight - 1 - y)) * 31 / (kWidth + kHeight - 2);
            const std::uint16_t word = static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
            b.push_back(static_cast<std::uint8_t>(word));
            b.push_back(static_cast<std::uint8_t>(word >> 8));
        }
    return b;
}

// --- the PCX picture ---------------------------------------------------------------
//
// The 128-byte header (little-endian words): manufacturer 10 at 0, version 5
// at 1, encoding 1 (run-length) at 2, bits per pixel at 3, x-min, y-min,
// x-max, y-max at 4-11, resolution at 12-15, planes at 65, bytes per line at
// 66, palette type at 68. Each line's bytes in runs: a byte of 0xC0 or more
// repeats the next byte (its low six bits times), any other byte stands for
// itself. After the pixels: 0x0C and the 768-byte palette.

constexpr int kPcxHeaderSize = 128;
constexpr int kPcxWidth = 96, kPcxHeight = 64;
constexpr int kPcxMaxRun = 63;
constexpr std::uint8_t kPcxRunFlag = 0xC0;

std::uint8_t BackdropPixel(int x, int y) {
    // The sun: a gold disc up and right, lit from its top left.
    const int sx = x - 70, sy = y - 16;
    if (sx * sx + sy * sy <= 11 * 11) return Shade(kGold, kShades - 1 - (sx + sy + 22) / 4);
    // Two hills, the nearer one lower down.
    const int near = 44 + (x - 30) * (x - 30) / 60;
    const int far = 34 + (x - 80) * (x - 80) / 90;
    if (y >= near) {
        // Pink flowers (entries above 0xC0, stored as runs of one) on the near hill.
        if ((x * 7 + y * 3) % 23 == 0 && y < kPcxHeight - 2) return Shade(kPink, 18);
        return Shade(kGreen, 16 - (y - near) / 2);
    }
    if (y >= far) return Shade(kTeal, 10 - (y - far) / 3);
    // The sky, lighter towards the horizon.
    return Shade(kBlue, 8 + y * 14 / kPcxHeight);
}

Bytes BackdropPcx() {
    Bytes b(kPcxHeaderSize);
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    Put16(b, 8, kPcxWidth - 1);
    Put16(b, 10, kPcxHeight - 1);
    Put16(b, 12, 72);
    Put16(b, 14, 72);
    b[65] = 1;
    Put16(b, 66, kPcxWidth);
    Put16(b, 68, 1);  // colour
    for (int y = 0; y < kPcxHeight; ++y) {
        int x = 0;
        while (x < kPcxWidth) {
            const std::uint8_t v = BackdropPixel(x, y);
            int end = x + 1;
            while (end < kPcxWidth && end - x < kPcxMaxRun && BackdropPixel(end, y) == v) ++end;
            if (end - x > 1 || v >= kPcxRunFlag) b.push_back(static_cast<std::uint8_t>(kPcxRunFlag | (end - x)));
            b.push_back(v);
            x = end;
        }
    }
    b.push_back(0x0C);
    const Bytes palette = MakePalette();
    b.insert(b.end(), palette.begin(), palette.end());
    return b;
}

bool Write(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "velmora-mksamples: cannot create %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "velmora-mksamples: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fputs("usage: velmora-mksamples [FOLDER]\n", stderr);
        return 64;
    }
    const std::string dir = argc == 2 ? std::string(argv[1]) + "/" : std::string();
    const bool ok = Write(dir + "tiles.sti", IndexedSti(MakePages())) && Write(dir + "picture16.sti", TrueColorSti()) &&
                    Write(dir + "backdrop.pcx", BackdropPcx());
    return ok ? 0 : 1;
}
