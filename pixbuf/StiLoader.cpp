// The GdkPixbuf loader for STI images (libpixbufloader-sti.so): GTK
// programs that read pictures through GdkPixbuf (image viewers, the file
// chooser's previews, gdk-pixbuf-thumbnailer) open STI images with it.
//
// It loads through the incremental interface: the increments are gathered,
// and once the last has come the core reads the image (TStiFrames). The
// picture is the first page, or the 16-bit picture, as RGBA with palette
// entry 0 see-through. The image also comes as a GdkPixbufAnimation: an
// indexed image of two pages or more plays its pages at 15 frames a second,
// looping, each drawn at its offsets inside the box that holds them all;
// one frame is drawn at a time, when asked for. A damaged file gives
// GDK_PIXBUF_ERROR_CORRUPT_IMAGE and no picture.
// The animation interface a loader implements is made of GTimeVal, which
// GLib has deprecated since 2.62: the loader is written against 2.56.
#define GLIB_VERSION_MIN_REQUIRED GLIB_VERSION_2_56
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gmodule.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "formats/Results.h"
#include "formats/StiLayout.h"
#include "imagecore/StiFrames.h"
#include "imagecore/StiReasons.h"
#include "platform/PlatformError.h"

namespace {

constexpr int kRgbaBytes = 4;
constexpr int kStaticDelay = -1;

// --- pixbufs

// A new RGBA pixbuf, or null (the error set) when memory is refused.
GdkPixbuf* NewPixbuf(int width, int height, GError** error) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    if (!pixbuf)
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            "not enough memory for the STI image");
    return pixbuf;
}

// Palette indices (width x height) as RGBA, entry 0 see-through.
GdkPixbuf* IndexedPixbuf(const TStiFrames& frames, const std::vector<std::uint8_t>& indices, int width, int height,
                         GError** error) {
    GdkPixbuf* pixbuf = NewPixbuf(width, height, error);
    if (!pixbuf) return nullptr;
    const auto& palette = frames.Palette();
    std::uint8_t rgba[256 * kRgbaBytes];
    for (int i = 0; i < 256; ++i) {
        std::memcpy(rgba + i * kRgbaBytes, palette.data() + 3 * i, 3);
        rgba[i * kRgbaBytes + 3] = i == 0 ? 0 : 255;
    }
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = indices.data() + std::size_t(y) * std::size_t(width);
        guchar* q = pixels + std::size_t(y) * std::size_t(stride);
        for (int x = 0; x < width; ++x) std::memcpy(q + x * kRgbaBytes, rgba + p[x] * kRgbaBytes, kRgbaBytes);
    }
    return pixbuf;
}

void SetCorrupt(GError** error, const std::string& reason) {
    g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "not a readable STI image: %s",
                reason.c_str());
}

// Null, with the error naming what could not be decoded and why.
GdkPixbuf* Undecoded(GError** error, const char* what, rc result) {
    SetCorrupt(error, std::string(what) + " cannot be decoded: " + ResultMessage(result));
    return nullptr;
}

// The picture: the first page (the first frame, when that page has no
// pixels but the frames have), or the 16-bit picture. Null with the error
// set when there is none.
GdkPixbuf* Picture(const TStiFrames& frames, GError** error) {
    std::vector<std::uint8_t> bytes;
    if (frames.IsTrueColor()) {
        const TPageInfo& picture = frames.Page(0);
        if (const rc r = frames.TrueColorRgb(bytes); r != rc::kOk) return Undecoded(error, "the 16-bit picture", r);
        GdkPixbuf* pixbuf = NewPixbuf(picture.width, picture.height, error);
        if (!pixbuf) return nullptr;
        guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        for (int y = 0; y < picture.height; ++y) {
            const std::uint8_t* p = bytes.data() + std::size_t(y) * std::size_t(picture.width) * 3;
            guchar* q = pixels + std::size_t(y) * std::size_t(stride);
            for (int x = 0; x < picture.width; ++x, p += 3, q += kRgbaBytes) {
                std::memcpy(q, p, 3);
                q[3] = 255;
            }
        }
        return pixbuf;
    }
    const TPageInfo& first = frames.Page(0);
    if (first.width > 0 && first.height > 0) {
        if (const rc r = frames.PageIndices(0, bytes); r != rc::kOk) return Undecoded(error, "page 0", r);
        return IndexedPixbuf(frames, bytes, first.width, first.height, error);
    }
    if (!frames.Animated()) {
        SetCorrupt(error, reasons::NoPixels(0, first.width, first.height) + ", and there are no frames to play");
        return nullptr;
    }
    if (const rc r = frames.FrameIndices(0, bytes); r != rc::kOk) return Undecoded(error, "frame 0", r);
    return IndexedPixbuf(frames, bytes, frames.BoxWidth(), frames.BoxHeight(), error);
}

}  // namespace

// --- the animation and its iterator (GObject types)

G_BEGIN_DECLS

struct VelmoraStiAnimation {
    GdkPixbufAnimation parent;
    TStiFrames* frames;
    GdkPixbuf* picture;
};
struct VelmoraStiAnimationClass {
    GdkPixbufAnimationClass parent_class;
};
struct VelmoraStiIter {
    GdkPixbufAnimationIter parent;
    VelmoraStiAnimation* animation;
    gint64 startMs;
    int frame;         // the frame shown
    GdkPixbuf* drawn;  // that frame, once asked for
};
struct VelmoraStiIterClass {
    GdkPixbufAnimationIterClass parent_class;
};

G_END_DECLS

G_DEFINE_TYPE(VelmoraStiAnimation, velmora_sti_animation, GDK_TYPE_PIXBUF_ANIMATION)
G_DEFINE_TYPE(VelmoraStiIter, velmora_sti_iter, GDK_TYPE_PIXBUF_ANIMATION_ITER)

namespace {

VelmoraStiAnimation* Animation(GdkPixbufAnimation* a) { return reinterpret_cast<VelmoraStiAnimation*>(a); }
VelmoraStiIter* Iter(GdkPixbufAnimationIter* i) { return reinterpret_cast<VelmoraStiIter*>(i); }

gint64 Milliseconds(const GTimeVal* time) {
    return time ? gint64(time->tv_sec) * 1000 + time->tv_usec / 1000 : g_get_real_time() / 1000;
}

// The frame shown at `ms`, counted from the start.
int FrameAt(const TStiFrames& frames, gint64 ms) {
    if (!frames.Animated() || ms < 0) return 0;
    return int((ms / frames::kFrameDelayMs) % frames.Count());
}

}  // namespace

static void velmora_sti_animation_finalize(GObject* object) {
    VelmoraStiAnimation* self = reinterpret_cast<VelmoraStiAnimation*>(object);
    delete self->frames;
    if (self->picture) g_object_unref(self->picture);
    G_OBJECT_CLASS(velmora_sti_animation_parent_class)->finalize(object);
}

static gboolean AnimationIsStatic(GdkPixbufAnimation* a) { return !Animation(a)->frames->Animated(); }

static GdkPixbuf* AnimationPicture(GdkPixbufAnimation* a) { return Animation(a)->picture; }

static void AnimationSize(GdkPixbufAnimation* a, int* width, int* height) {
    const TStiFrames& frames = *Animation(a)->frames;
    const bool animated = frames.Animated();
    if (width) *width = animated ? frames.BoxWidth() : gdk_pixbuf_get_width(Animation(a)->picture);
    if (height) *height = animated ? frames.BoxHeight() : gdk_pixbuf_get_height(Animation(a)->picture);
}

static GdkPixbufAnimationIter* AnimationIter(GdkPixbufAnimation* a, const GTimeVal* start) {
    VelmoraStiIter* iter = static_cast<VelmoraStiIter*>(g_object_new(velmora_sti_iter_get_type(), nullptr));
    iter->animation = Animation(a);
    g_object_ref(a);
    iter->startMs = Milliseconds(start);
    iter->frame = 0;
    return GDK_PIXBUF_ANIMATION_ITER(iter);
}

static void velmora_sti_animation_class_init(VelmoraStiAnimationClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = velmora_sti_animation_finalize;
    GdkPixbufAnimationClass* anim = GDK_PIXBUF_ANIMATION_CLASS(klass);
    anim->is_static_image = AnimationIsStatic;
    anim->get_static_image = AnimationPicture;
    anim->get_size = AnimationSize;
    anim->get_iter = AnimationIter;
}

static void velmora_sti_animation_init(VelmoraStiAnimation* self) {
    self->frames = nullptr;
    self->picture = nullptr;
}

static void velmora_sti_iter_finalize(GObject* object) {
    VelmoraStiIter* self = reinterpret_cast<VelmoraStiIter*>(object);
    if (self->drawn) g_object_unref(self->drawn);
    if (self->animation) g_object_unref(self->animation);
    G_OBJECT_CLASS(velmora_sti_iter_parent_class)->finalize(object);
}

static int IterDelay(GdkPixbufAnimationIter* i) {
    return Iter(i)->animation->frames->Animated() ? frames::kFrameDelayMs : kStaticDelay;
}

// The frame shown, drawn when first asked for; a frame that cannot be drawn
// (memory refused) shows the picture instead.
static GdkPixbuf* IterPixbuf(GdkPixbufAnimationIter* i) {
    VelmoraStiIter* self = Iter(i);
    const TStiFrames& frames = *self->animation->frames;
    if (!frames.Animated()) return self->animation->picture;
    if (!self->drawn) {
        try {
            std::vector<std::uint8_t> indices;
            if (frames.FrameIndices(self->frame, indices) == rc::kOk)
                self->drawn = IndexedPixbuf(frames, indices, frames.BoxWidth(), frames.BoxHeight(), nullptr);
        } catch (const EPlatformError&) {
        } catch (const std::bad_alloc&) {}
    }
    return self->drawn ? self->drawn : self->animation->picture;
}

static gboolean IterLoading(GdkPixbufAnimationIter*) { return FALSE; }

static gboolean IterAdvance(GdkPixbufAnimationIter* i, const GTimeVal* now) {
    VelmoraStiIter* self = Iter(i);
    const int frame = FrameAt(*self->animation->frames, Milliseconds(now) - self->startMs);
    if (frame == self->frame) return FALSE;
    self->frame = frame;
    if (self->drawn) g_object_unref(self->drawn);
    self->drawn = nullptr;
    return TRUE;
}

static void velmora_sti_iter_class_init(VelmoraStiIterClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = velmora_sti_iter_finalize;
    GdkPixbufAnimationIterClass* iter = GDK_PIXBUF_ANIMATION_ITER_CLASS(klass);
    iter->get_delay_time = IterDelay;
    iter->get_pixbuf = IterPixbuf;
    iter->on_currently_loading_frame = IterLoading;
    iter->advance = IterAdvance;
}

static void velmora_sti_iter_init(VelmoraStiIter* self) {
    self->animation = nullptr;
    self->startMs = 0;
    self->frame = 0;
    self->drawn = nullptr;
}

// --- the incremental loader

namespace {

struct TLoad {
    GdkPixbufModuleSizeFunc size;
    GdkPixbufModulePreparedFunc prepared;
    GdkPixbufModuleUpdatedFunc updated;
    gpointer user;
    std::vector<std::uint8_t> bytes;
};

// The image of the gathered bytes, handed to the loader's callbacks.
gboolean Finish(TLoad& load, GError** error) {
    auto frames = std::make_unique<TStiFrames>();
    if (frames->Open(load.bytes) != rc::kOk) {
        SetCorrupt(error, frames->Reason());
        return FALSE;
    }
    load.bytes = {};
    // A single indexed page is asked its size first (GdkPixbuf's
    // size-prepared signal), so that a page larger than wanted is reduced as
    // it is decoded instead of being made whole (a thumbnail of a huge page).
    const TPageInfo& first = frames->Page(0);
    const bool reducible = !frames->IsTrueColor() && !frames->Animated() && first.width > 0 && first.height > 0;
    GdkPixbuf* picture = nullptr;
    int width = 0, height = 0;
    if (reducible && load.size) {
        width = first.width;
        height = first.height;
        load.size(&width, &height, load.user);
        if (width == 0 || height == 0) return TRUE;  // asked for its size only
        if (width < first.width || height < first.height) {
            picture = NewPixbuf(std::clamp(width, 1, first.width), std::clamp(height, 1, first.height), error);
            if (!picture) return FALSE;
            frames->PageReducedRgba(0, gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture),
                                    gdk_pixbuf_get_pixels(picture), std::size_t(gdk_pixbuf_get_rowstride(picture)));
        }
    }
    if (!picture) picture = Picture(*frames, error);
    if (!picture) {
        if (error && !*error) SetCorrupt(error, frames->Reason());
        return FALSE;
    }
    if (!reducible || !load.size) {
        // The size asked about is the animation's (its box), as GdkPixbuf's
        // loader compares it with the animation's.
        width = frames->Animated() ? frames->BoxWidth() : gdk_pixbuf_get_width(picture);
        height = frames->Animated() ? frames->BoxHeight() : gdk_pixbuf_get_height(picture);
        if (load.size) {
            load.size(&width, &height, load.user);
            // Asked for its size only.
            if (width == 0 || height == 0) {
                g_object_unref(picture);
                return TRUE;
            }
        }
    }
    auto* animation = static_cast<VelmoraStiAnimation*>(g_object_new(velmora_sti_animation_get_type(), nullptr));
    animation->frames = frames.release();
    animation->picture = picture;
    if (load.prepared) load.prepared(picture, GDK_PIXBUF_ANIMATION(animation), load.user);
    if (load.updated)
        load.updated(picture, 0, 0, gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture), load.user);
    g_object_unref(animation);
    return TRUE;
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc size, GdkPixbufModulePreparedFunc prepared,
                   GdkPixbufModuleUpdatedFunc updated, gpointer user, GError** error) {
    try {
        return new TLoad{size, prepared, updated, user, {}};
    } catch (const std::bad_alloc&) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            "not enough memory for the STI image");
        return nullptr;
    }
}

gboolean LoadIncrement(gpointer context, const guchar* buf, guint size, GError** error) {
    TLoad& load = *static_cast<TLoad*>(context);
    try {
        load.bytes.insert(load.bytes.end(), buf, buf + size);
    } catch (const std::bad_alloc&) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            "not enough memory for the STI image");
        return FALSE;
    }
    // What does not begin as an STI image is refused at once.
    const std::size_t have = std::min(load.bytes.size(), sti::kMagicSize);
    if (std::memcmp(load.bytes.data(), sti::kMagic, have) != 0) {
        SetCorrupt(error, ResultMessage(rc::kNotSti));
        return FALSE;
    }
    return TRUE;
}

gboolean StopLoad(gpointer context, GError** error) {
    std::unique_ptr<TLoad> load(static_cast<TLoad*>(context));
    try {
        return Finish(*load, error);
    } catch (const EPlatformError& e) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "not a readable STI image: %s", e.what());
    } catch (const std::bad_alloc&) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            "not enough memory for the STI image");
    }
    return FALSE;
}

GdkPixbufModulePattern kSignature[] = {{const_cast<char*>("STCI"), nullptr, 100}, {nullptr, nullptr, 0}};
const gchar* kMimeTypes[] = {"image/x-ja2-sti", nullptr};
const gchar* kExtensions[] = {"sti", nullptr};

}  // namespace

// The module's entry points, as GdkPixbuf looks them up.
extern "C" {

G_MODULE_EXPORT const gchar* g_module_check_init(GModule* module) {
    // The module registers GObject types: it must stay loaded.
    g_module_make_resident(module);
    return nullptr;
}

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
    module->begin_load = BeginLoad;
    module->stop_load = StopLoad;
    module->load_increment = LoadIncrement;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
    info->name = const_cast<gchar*>("sti");
    info->signature = kSignature;
    info->description = const_cast<gchar*>("STI image (JA2 sprites)");
    info->mime_types = const_cast<gchar**>(kMimeTypes);
    info->extensions = const_cast<gchar**>(kExtensions);
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = const_cast<gchar*>("other");
}

}  // extern "C"
