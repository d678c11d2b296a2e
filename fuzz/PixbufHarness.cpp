// The GdkPixbuf loader's fuzz target (see ReaderHarness.h). The loader's
// module table is filled by its own fill_vtable, as GdkPixbuf does.
#define GLIB_VERSION_MIN_REQUIRED GLIB_VERSION_2_56
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk-pixbuf/gdk-pixbuf-io.h>

#include <algorithm>
#include <cstdlib>

#include "fuzz/ReaderHarness.h"

extern "C" void fill_vtable(GdkPixbufModule* module);
extern "C" void fill_info(GdkPixbufFormat* info);

namespace fuzz {
namespace {

constexpr int kFrames = 64;
constexpr std::size_t kIncrement = 4096;
// Frames of larger animations are not drawn, and of the others no more than
// these pixels in all (at least two frames): 64 frames of a box of 4 M
// pixels, which pages sharing one block of data claim from a file of 40 KB,
// took 9 s a file under the sanitizers.
constexpr gint64 kDrawnPixels = gint64(1) << 20;

void Require(bool promise) {
    if (!promise) std::abort();
}

// Reached by the callbacks through the user pointer. The two objects are references this harness
// owns: Prepared takes them and the end of Pixbuf gives them back.
struct TResult {
    GdkPixbuf* picture = nullptr;
    GdkPixbufAnimation* animation = nullptr;
    int sizeCalls = 0;
    int width = 0, height = 0;
};

void Size(gint* width, gint* height, gpointer user) {
    auto* r = static_cast<TResult*>(user);
    ++r->sizeCalls;
    r->width = *width;
    r->height = *height;
}

// A second call for the same input aborts, as the picture is already set. The references keep both
// objects alive after stop_load has ended the loader's context.
void Prepared(GdkPixbuf* pixbuf, GdkPixbufAnimation* animation, gpointer user) {
    auto* r = static_cast<TResult*>(user);
    Require(pixbuf && animation && !r->picture);
    r->picture = GDK_PIXBUF(g_object_ref(pixbuf));
    r->animation = GDK_PIXBUF_ANIMATION(g_object_ref(animation));
}

void Updated(GdkPixbuf*, int, int, int, int, gpointer) {}

}  // namespace

void Pixbuf(TInput data) {
    GdkPixbufModule module{};
    fill_vtable(&module);
    GdkPixbufFormat info{};
    fill_info(&info);
    Require(module.begin_load && module.load_increment && module.stop_load);

    TResult result;
    GError* error = nullptr;
    gpointer context = module.begin_load(Size, Prepared, Updated, &result, &error);
    Require(context != nullptr);
    bool fed = true;
    for (std::size_t at = 0; at < data.size() && fed; at += kIncrement)
        fed = module.load_increment(context, data.data() + at, guint(std::min(kIncrement, data.size() - at)), &error);
    const bool loaded = module.stop_load(context, fed ? &error : nullptr);
    // A refusal says why; a success gives the picture.
    if (!fed || !loaded) {
        Require(error != nullptr && result.picture == nullptr);
        g_clear_error(&error);
        return;
    }
    Require(error == nullptr && result.picture && result.sizeCalls == 1);

    GdkPixbufAnimation* animation = result.animation;
    Require(gdk_pixbuf_get_has_alpha(result.picture));
    Require(gdk_pixbuf_animation_get_width(animation) == result.width &&
            gdk_pixbuf_animation_get_height(animation) == result.height);
    if (!gdk_pixbuf_animation_is_static_image(animation) && gint64(result.width) * result.height <= kDrawnPixels) {
        GTimeVal time{0, 0};
        GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &time);
        const gint64 box = std::max<gint64>(1, gint64(result.width) * result.height);
        const int frames = int(std::clamp<gint64>(kDrawnPixels / box, 2, kFrames));
        for (int i = 0; i < frames; ++i) {
            const GdkPixbuf* frame = gdk_pixbuf_animation_iter_get_pixbuf(iter);
            Require(gdk_pixbuf_get_width(frame) == result.width && gdk_pixbuf_get_height(frame) == result.height);
            const int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
            Require(delay > 0);
            g_time_val_add(&time, glong(delay) * 1000);
            gdk_pixbuf_animation_iter_advance(iter, &time);
        }
        g_object_unref(iter);
    }
    g_object_unref(animation);
    g_object_unref(result.picture);
}

}  // namespace fuzz
