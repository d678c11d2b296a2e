// Export of STI pages to BMP files, and the table of pages.
#include <cstdio>
#include <string>

#include "formats/Sti.h"
#include "platform/Bmp.h"

namespace {

constexpr char kHeading[] = "Name                                    Size     Width Height DispX DispY\n";
constexpr std::size_t kRuleLength = 79;
constexpr std::uint32_t kBmpHeaderSize = 54;
constexpr std::uint32_t kBytesPerPixel = 3;

// Three bytes a pixel and the BMP header, without row padding, in unsigned
// 32-bit arithmetic: negative sizes wrap around as they always have.
std::uint32_t ListedSize(std::int32_t width, std::int32_t height) {
    return static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * kBytesPerPixel + kBmpHeaderSize;
}

void AppendRow(std::string& out, const std::string& name, std::uint32_t size, int width, int height, int dispX,
               int dispY) {
    constexpr char kRow[] = "%-40s%-10u%-6d%-6d%-6d%-6d\n";
    const int n = std::snprintf(nullptr, 0, kRow, name.c_str(), size, width, height, dispX, dispY);
    if (n <= 0) return;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::snprintf(out.data() + at, static_cast<std::size_t>(n) + 1, kRow, name.c_str(), size, width, height, dispX,
                  dispY);
    out.resize(at + static_cast<std::size_t>(n));
}

}  // namespace

int TSti::Extract(const TNameList& names) {
    TBitmap bitmap;
    // Each name is looked up as RenderPageByName would, through one index.
    const TNameIndex pages(Pages);
    int result = rc::kOk;
    for (int i = 0; i < names.Count(); ++i) {
        const std::string& name = names[i];
        const int index = pages.IndexOfText(name);
        result = index < 0 ? rc::kNoSuchPage : ExtractPageBmp(index, name, bitmap);
    }
    return result;
}

int TSti::ExtractPageBmp(int index, const std::string& file, TBitmap& bitmap) {
    const int result = RenderPage(index, bitmap, 0, 0);
    if (result == rc::kOk) SaveBmpFile(file, bitmap, TDurability::kRemadePage);
    return result;
}

int TSti::List() { return PrintListing(ListText()); }

std::string TSti::ListText() const {
    const std::string rule = std::string(kRuleLength, '-') + "\n";
    std::string out = kHeading + rule;
    for (int i = 0; i < Pages.Count(); ++i) {
        if (IsTrueColor()) {
            AppendRow(out, Pages[i], ListedSize(PictureWidth(), PictureHeight()), PictureWidth(), PictureHeight(), 0,
                      0);
        } else {
            const TStiRecord& page = *Page(i);
            AppendRow(out, Pages[i], ListedSize(page.Width, page.Height), page.Width, page.Height, page.OffsetX,
                      page.OffsetY);
        }
    }
    return out + rule;
}
