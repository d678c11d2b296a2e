// PLACEHOLDER (to be replaced): reading and decoding of STI images.
#include "formats/Sti.h"

TSti::TSti() = default;
TSti::~TSti() { ClearPages(); }
int TSti::Open(std::string, std::int32_t) { return rc::kCannotOpenSti; }
void TSti::ClearPages() {
    for (int i = 0; i < Pages.Count(); ++i) delete Pages.Objects(i);
    Pages.Clear();
}
int TSti::LoadPages() { return -1; }
int TSti::RenderPage(int, TBitmap&, int, int) { return rc::kBadPageIndex; }
int TSti::RenderTrueColor(TBitmap&) { return 0; }
int TSti::RenderPageByName(const std::string&, TBitmap&, int, int) { return rc::kNoSuchPage; }
int TSti::RenderSheet(TBitmap&) { return 0; }
std::uint32_t TSti::DataSizeMirror() const { return 0; }
std::uint32_t TSti::DataSize() const { return 0; }
std::int16_t TSti::PictureHeight() const { return 0; }
std::int16_t TSti::PictureWidth() const { return 0; }
std::int16_t TSti::PageCount() const { return 0; }
