// The GdkPixbuf loader's refusals, driven through its own module table as
// GdkPixbuf drives it: each says what is wrong with the file, "does not
// begin with STCI" only of a file that does not, and no refusal speaks of a
// PNG (the loader writes none).
#define GLIB_VERSION_MIN_REQUIRED GLIB_VERSION_2_56
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/Fixtures.h"
#include "core/sti_support.h"

// Declared by hand with C linkage; the name and signature must match the loader's definition, or
// the test does not link.
extern "C" void fill_vtable(GdkPixbufModule* module);

namespace {

using fx::Bytes;

// The loader's error for `bytes` fed in one increment; empty when it loads.
std::string Refusal(const Bytes& bytes) {
    // Zeroed first, so an entry that fill_vtable leaves alone stays null.
    GdkPixbufModule module{};
    fill_vtable(&module);
    GError* error = nullptr;
    // Only the prepared callback is given, and it does nothing; the size and updated callbacks are
    // null.
    gpointer context = module.begin_load(
        nullptr, [](GdkPixbuf*, GdkPixbufAnimation*, gpointer) {}, nullptr, nullptr, &error);
    EXPECT_NE(context, nullptr);
    // Empty input skips the increment, so its refusal has to come from stop_load.
    const bool fed = bytes.empty() || module.load_increment(context, bytes.data(), guint(bytes.size()), &error);
    // Runs even after a failed increment, to end the load begun above. It then gets a null error
    // pointer, because a GError already set must not be set again.
    const bool loaded = module.stop_load(context, fed ? &error : nullptr);
    std::string text;
    if (error) text = error->message;
    g_clear_error(&error);
    // Checks both directions: failing without a message is caught, and so is a message left behind
    // by a successful load.
    EXPECT_EQ(loaded && fed, text.empty()) << "a refusal has a reason, a load none";
    return text;
}

struct TCase {
    const char* name;
    // Called inside the test, so the bytes are not built during static initialization.
    std::function<Bytes()> build;
    const char* words;  // in the refusal
};

// Names become test name suffixes, so they must be unique and made of letters, digits or
// underscores.
const TCase kCases[] = {
    {"NotSti", [] { return Bytes(900, 'x'); }, "does not begin with STCI"},
    {"HeaderCut", [] { return Bytes{'S', 'T', 'C', 'I', 0, 0}; },
     "it holds 6 bytes, less than an STI image's header of 64 bytes"},
    {"ClaimsBeyondItsData",
     [] {
         fx::Sti sti;
         sti.pages = {fx::Page{32767, 32767, 0, 0, Bytes(10, 0x85)}};
         return sti.Build();
     },
     "page 0 claims 32767 x 32767 pixels, more than its 10 bytes of data can describe"},
    {"PageDataCut",
     [] {
         Bytes b = stitest::Build({fx::SolidPage(127, 127, 9)});
         // Keeps 848 bytes ahead of the page's data and 100 bytes of that data, the number the
         // refusal must name.
         b.resize(832 + 16 + 100);
         return b;
     },
     "page 0 claims 127 x 127 pixels, more than its 100 bytes"},
    {"NoPages", [] { return fx::Sti{}.Build(); }, "the image has no page"},
    {"OnlyPageHasNoPixels",
     [] {
         fx::Sti sti;
         sti.pages = {fx::Page{0, 5, 0, 0, {0x85}}};
         return sti.Build();
     },
     "page 0 has no pixels (0 x 5)"},
    {"PictureCut",
     [] {
         Bytes b = fx::TrueColorSti(10, 10, std::vector<std::uint16_t>(100, 0x1234));
         // 100 pixels of two bytes make 200, so one byte less leaves the 199 in the message.
         b.resize(b.size() - 1);
         return b;
     },
     "the 16-bit picture claims 10 x 10 pixels, more than its 199 bytes"},
    {"PictureWithoutPixels", [] { return fx::TrueColorSti(0, 10, {}); }, "the 16-bit picture has no pixels (0 x 10)"},
};

class LoaderRefusal : public ::testing::TestWithParam<TCase> {};

TEST_P(LoaderRefusal, SaysWhatIsWrongWithTheFile) {
    const TCase& c = GetParam();
    const std::string text = Refusal(c.build());
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    // Decided by the expected words, so a new case about the signature needs no flag here.
    if (std::string(c.words).find("STCI") == std::string::npos) {
        EXPECT_EQ(text.find("STCI"), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("PNG"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoaderRefusal, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards against a loader that refuses everything, which the cases above would not notice.
TEST(LoaderRefusal, SoundImageLoads) { EXPECT_EQ(Refusal(stitest::Build({fx::SolidPage(4, 3, 9)})), ""); }

}  // namespace
