// The desktop's thumbnail cache, as the freedesktop.org Thumbnail Managing
// Standard lays it out, so that file managers and the gallery each draw what
// the other made:
//   $XDG_CACHE_HOME/thumbnails/normal/MD5.png   no side above 128 pixels
//   $XDG_CACHE_HOME/thumbnails/large/MD5.png    no side above 256 pixels
// MD5 is the hexadecimal MD5 of the file's URI ("file:///a/b.sti", the path
// percent-encoded). Each PNG holds the text keys Thumb::URI, Thumb::MTime
// (the file's modification time in whole seconds) and Thumb::Size (its
// length in bytes); an entry whose MTime or Size is not the file's is stale
// and made again (an entry of another program without Thumb::Size is
// judged by its MTime alone). Velmora adds Thumb::Image::Width,
// Thumb::Image::Height (the picture's size) and Thumb::Document::Pages.
// Entries are written to a temporary file beside their place (mode 0600)
// and renamed over it, so a reader never sees half a PNG; the folders are
// made with mode 0700. Nothing is written for a file inside the cache
// folder, nor when the folder cannot be made or written. The PNGs are
// deflated at a fast level (platform/PngFast.h): a cache is written far
// more often than a file manager's, and read back by Qt like any PNG.
//
// Every member is const and keeps no state, so worker threads share one
// cache freely.
#pragma once

#include <QImage>
#include <QString>

class TThumbnailCache {
public:
    static constexpr int kNormalSize = 128;
    static constexpr int kLargeSize = 256;

    // root: the "thumbnails" folder.
    explicit TThumbnailCache(QString root);
    // $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails when it is not set
    // (or not an absolute path).
    static QString DefaultRoot();
    const QString& Root() const { return root_; }

    // The size of the entries that serve a cell of `cell` pixels: normal up
    // to 128, large above.
    static int SizeFor(int cell) { return cell <= kNormalSize ? kNormalSize : kLargeSize; }
    // The file's URI (of its absolute path) and the place of its entry of
    // that size.
    static QString Uri(const QString& path);
    QString EntryPath(const QString& path, int size) const;

    // What says that an entry belongs to the file as it is now.
    struct TStamp {
        qint64 mtime = 0;  // whole seconds
        qint64 size = 0;   // bytes
    };
    // The file's stamp; false when it is no plain file.
    static bool StampOf(const QString& path, TStamp& stamp);

    struct TEntry {
        QImage image;
        int width = 0;  // the picture's size; 0 when the entry does not say
        int height = 0;
        int pages = 0;  // the image's page count; 0 when the entry does not say
    };
    // The entry of `path` at `size` when it is there and fresh: its URI is
    // the file's, its MTime and Size are the stamp's.
    bool Find(const QString& path, const TStamp& stamp, int size, TEntry& entry) const;
    // Writes the entry of `path`; false when nothing was written (a file
    // inside the cache folder, a folder or file that cannot be made or
    // written, an image that cannot be encoded).
    bool Store(const QString& path, const TStamp& stamp, int size, const TEntry& entry) const;

private:
    QString root_;
};
