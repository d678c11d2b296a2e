// What the image-reader checks compare against: the PNG files that
// `velmora-cli extract --png` wrote for every page of one image, alone in a
// folder, and where playback puts each page. Worked out here from the PNG
// files alone (their names, sizes and grAb offsets), apart from the code
// under test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pages {

struct TPagePng {
    std::string path;
    int offsetX = 0, offsetY = 0;  // the grAb chunk's, 0 without one
};

// The grAb offsets of a PNG file (two signed 32-bit big-endian numbers);
// false when it has none.
inline bool ReadGrab(const std::string& path, int& x, int& y) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
               std::uint32_t(b[at + 3]);
    };
    for (std::size_t at = 8; at + 8 <= b.size();) {
        const std::uint32_t length = u32(at);
        if (length > b.size() - at - 8) break;
        if (std::equal(b.begin() + std::ptrdiff_t(at) + 4, b.begin() + std::ptrdiff_t(at) + 8, "grAb") && length == 8) {
            x = int(std::int32_t(u32(at + 8)));
            y = int(std::int32_t(u32(at + 12)));
            return true;
        }
        at += 12 + length;
    }
    return false;
}

// The pages' PNG files in page order: NAME.png for an image of one page,
// else NAME000.png, NAME001.png, ... NAME100.png, NAME1000.png. Empty when
// a file the count asks for is missing.
inline std::vector<TPagePng> PagePngs(const std::string& folder, const std::string& name) {
    std::size_t count = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".png") ++count;
    std::vector<TPagePng> out;
    for (std::size_t i = 0; i < count; ++i) {
        std::string file = name;
        if (count != 1) file += (i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i);
        TPagePng page{folder + "/" + file + ".png"};
        if (!std::filesystem::exists(page.path)) return {};
        ReadGrab(page.path, page.offsetX, page.offsetY);
        out.push_back(page);
    }
    return out;
}

// Where playback draws pages: the box of every page at its offsets, and a
// page's corner in it; pages spread over more than 4096 x 4096 pixels all
// stand at the corner of a box as wide as the widest page and as high as the
// highest, unless that box is larger than both 4096 x 4096 and the largest
// page: then the pages are not played.
struct TBox {
    int left = 0, top = 0, width = 0, height = 0;
    bool atOffsets = true;
    bool played = true;
    int X(const TPagePng& p) const { return atOffsets ? p.offsetX - left : 0; }
    int Y(const TPagePng& p) const { return atOffsets ? p.offsetY - top : 0; }
};
struct TSize {
    int width, height;
};
inline TBox BoxOf(const std::vector<TPagePng>& pngs, const std::vector<TSize>& sizes) {
    long long left = pngs[0].offsetX, top = pngs[0].offsetY;
    long long right = left + sizes[0].width, bottom = top + sizes[0].height;
    int widest = 0, highest = 0;
    long long largest = 0;
    for (std::size_t i = 0; i < pngs.size(); ++i) {
        largest = std::max(largest, static_cast<long long>(sizes[i].width) * sizes[i].height);
        left = std::min<long long>(left, pngs[i].offsetX);
        top = std::min<long long>(top, pngs[i].offsetY);
        right = std::max<long long>(right, pngs[i].offsetX + sizes[i].width);
        bottom = std::max<long long>(bottom, pngs[i].offsetY + sizes[i].height);
        widest = std::max(widest, sizes[i].width);
        highest = std::max(highest, sizes[i].height);
    }
    if ((right - left) * (bottom - top) > (1LL << 24))
        return {0, 0, widest, highest, false, static_cast<long long>(widest) * highest <= std::max(1LL << 24, largest)};
    return {int(left), int(top), int(right - left), int(bottom - top), true};
}

// Playback's pace: 15 frames a second.
inline constexpr int kFrameDelayMs = 1000 / 15;

}  // namespace pages
