// Reads an STI image through GdkPixbuf, as any GTK program does (the loader
// found through GDK_PIXBUF_MODULE_FILE), and compares it with the PNG files
// that `velmora-cli extract --png` wrote for its pages (read through
// GdkPixbuf's own PNG loader): the picture from the file and from a loader
// fed in small increments is the first page pixel for pixel; the animation
// of an image of several pages is its box, each frame its page at its
// place and nothing but see-through around it, 15 frames a second.
//
// usage: velmora_pixbuf_read STI PNG_FOLDER NAME
//        velmora_pixbuf_read --refuses STI   (a damaged file: an error, no picture)
// Prints "N frames match" (or "refused: REASON") and exits 0, or says what
// differs and exits 1.
#define GLIB_VERSION_MIN_REQUIRED GLIB_VERSION_2_56
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "install/PagePngs.h"

namespace {

constexpr gsize kIncrement = 977;

int Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    return 1;
}

// RGBA of a pixel (opaque for a pixbuf without alpha).
guint32 Rgba(const GdkPixbuf* p, int x, int y) {
    const guchar* px = gdk_pixbuf_read_pixels(p) + std::size_t(y) * gdk_pixbuf_get_rowstride(p) +
                       std::size_t(x) * gdk_pixbuf_get_n_channels(p);
    const guint32 a = gdk_pixbuf_get_has_alpha(p) ? px[3] : 255;
    return guint32(px[0]) << 24 | guint32(px[1]) << 16 | guint32(px[2]) << 8 | a;
}

// The first pixel where `got` differs from the page `want` drawn at (x, y)
// on see-through, as text; empty when none does.
std::string Differs(const GdkPixbuf* got, const GdkPixbuf* want, int x, int y) {
    const int w = gdk_pixbuf_get_width(want), h = gdk_pixbuf_get_height(want);
    for (int row = 0; row < gdk_pixbuf_get_height(got); ++row)
        for (int col = 0; col < gdk_pixbuf_get_width(got); ++col) {
            const bool inside = col >= x && row >= y && col < x + w && row < y + h;
            const guint32 g = Rgba(got, col, row);
            if (inside ? g != Rgba(want, col - x, row - y) : (g & 0xff) != 0) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel (%d, %d): %08x, expected %08x", col, row, g,
                              inside ? Rgba(want, col - x, row - y) : 0u);
                return text;
            }
        }
    return {};
}

std::string Size(const GdkPixbuf* p) {
    return std::to_string(gdk_pixbuf_get_width(p)) + " x " + std::to_string(gdk_pixbuf_get_height(p));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--refuses") {
        GError* error = nullptr;
        GdkPixbuf* picture = gdk_pixbuf_new_from_file(argv[2], &error);
        if (picture) return Fail(std::string(argv[2]) + ": read as " + Size(picture));
        GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(argv[2], nullptr);
        if (animation) return Fail(std::string(argv[2]) + ": read as an animation");
        std::printf("refused: %s\n", error ? error->message : "(no reason given)");
        const bool said = error != nullptr;
        g_clear_error(&error);
        return said ? 0 : 1;
    }
    if (argc != 4) return Fail("usage: velmora_pixbuf_read STI PNG_FOLDER NAME");
    const std::string sti = argv[1];
    const std::vector<pages::TPagePng> pngs = pages::PagePngs(argv[2], argv[3]);
    if (pngs.empty()) return Fail(std::string("no page PNG files in ") + argv[2]);
    std::vector<GdkPixbuf*> want;
    std::vector<pages::TSize> sizes;
    for (const pages::TPagePng& p : pngs) {
        GError* error = nullptr;
        want.push_back(gdk_pixbuf_new_from_file(p.path.c_str(), &error));
        if (!want.back()) return Fail(p.path + ": " + error->message);
        sizes.push_back({gdk_pixbuf_get_width(want.back()), gdk_pixbuf_get_height(want.back())});
    }
    const int count = int(pngs.size());
    const pages::TBox box = pages::BoxOf(pngs, sizes);
    const bool animated = gdk_pixbuf_get_has_alpha(want[0]) && count >= 2 && box.played;

    // The picture, read from the file.
    GError* error = nullptr;
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(sti.c_str(), nullptr, nullptr);
    if (!format || std::string(gdk_pixbuf_format_get_name(format)) != "sti")
        return Fail(sti + ": not taken for an STI image");
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(sti.c_str(), &error);
    if (!picture) return Fail(sti + ": " + error->message);
    if (!gdk_pixbuf_get_has_alpha(picture)) return Fail(sti + ": the picture has no alpha");
    if (Size(picture) != Size(want[0])) return Fail(sti + ": picture " + Size(picture) + ", expected " + Size(want[0]));
    if (const std::string d = Differs(picture, want[0], 0, 0); !d.empty()) return Fail(sti + ": picture: " + d);

    // The same through a loader fed in increments.
    std::ifstream in(sti, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("sti", &error);
    if (!loader) return Fail(std::string("no loader \"sti\": ") + error->message);
    for (gsize at = 0; at < bytes.size(); at += kIncrement)
        if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()) + at,
                                     std::min(kIncrement, bytes.size() - at), &error))
            return Fail(sti + ": increment at " + std::to_string(at) + ": " + error->message);
    if (!gdk_pixbuf_loader_close(loader, &error)) return Fail(sti + ": loader: " + error->message);
    const GdkPixbuf* fed = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!fed || Size(fed) != Size(picture) || !Differs(fed, picture, 0, 0).empty())
        return Fail(sti + ": the picture fed in increments differs: " +
                    (fed ? Size(fed) + " " + Differs(fed, picture, 0, 0) : std::string("none")));

    // The animation.
    GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(sti.c_str(), &error);
    if (!animation) return Fail(sti + ": animation: " + error->message);
    if (bool(gdk_pixbuf_animation_is_static_image(animation)) == animated)
        return Fail(sti + ": animation not as expected");
    int frames = 1;
    if (animated) {
        if (gdk_pixbuf_animation_get_width(animation) != box.width ||
            gdk_pixbuf_animation_get_height(animation) != box.height)
            return Fail(sti + ": animation of " + std::to_string(gdk_pixbuf_animation_get_width(animation)) + " x " +
                        std::to_string(gdk_pixbuf_animation_get_height(animation)));
        GTimeVal start{1000, 0};
        GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &start);
        for (int i = 0; i < count; ++i) {
            const glong ms = glong(i) * pages::kFrameDelayMs + 1;
            GTimeVal now{start.tv_sec + ms / 1000, (ms % 1000) * 1000};
            gdk_pixbuf_animation_iter_advance(iter, &now);
            if (gdk_pixbuf_animation_iter_get_delay_time(iter) != pages::kFrameDelayMs)
                return Fail(sti + ": frame delay " + std::to_string(gdk_pixbuf_animation_iter_get_delay_time(iter)));
            const GdkPixbuf* frame = gdk_pixbuf_animation_iter_get_pixbuf(iter);
            const std::string where = sti + ": frame " + std::to_string(i) + ": ";
            if (gdk_pixbuf_get_width(frame) != box.width || gdk_pixbuf_get_height(frame) != box.height)
                return Fail(where + Size(frame));
            if (const std::string d = Differs(frame, want[i], box.X(pngs[i]), box.Y(pngs[i])); !d.empty())
                return Fail(where + d);
        }
        g_object_unref(iter);
        frames = count;
    }
    g_object_unref(animation);
    g_object_unref(loader);
    g_object_unref(picture);
    for (GdkPixbuf* p : want) g_object_unref(p);
    std::printf("%d frames match\n", frames);
    return 0;
}
