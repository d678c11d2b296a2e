// The thumbnail cache's fuzz target (see ReaderHarness.h): the gallery's
// reading of a cached PNG's keys. The document is one fixed name that
// need not exist (the cache reads only its entry): file:///fuzz/picture.sti,
// modified at 1700000000, as the seeds' keys say.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/ThumbnailCache.h"
#include "fuzz/ReaderHarness.h"

namespace fuzz {
namespace {

constexpr qint64 kModified = 1700000000;
// The document's stamp: its time and its size in bytes.
const TThumbnailCache::TStamp kStamp{kModified, 4096};

void Require(bool promise) {
    if (!promise) std::abort();
}

const QString& Document() {
    static const QString document = QStringLiteral("/fuzz/picture.sti");
    return document;
}

}  // namespace

void ThumbnailCache(TInput data) {
    static QTemporaryDir root;
    Require(root.isValid());
    const TThumbnailCache cache(root.path());
    const QByteArray bytes(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    for (const int size : {TThumbnailCache::kNormalSize, TThumbnailCache::kLargeSize}) {
        const QString place = cache.EntryPath(Document(), size);
        Require(QDir().mkpath(QFileInfo(place).path()));
        {
            QFile file(place);
            Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            Require(file.write(bytes) == bytes.size());
        }
        TThumbnailCache::TEntry entry;
        if (!cache.Find(Document(), kStamp, size, entry)) continue;
        // Found: the document's entry, of no side above the large size.
        Require(!entry.image.isNull());
        Require(entry.image.width() <= TThumbnailCache::kLargeSize &&
                entry.image.height() <= TThumbnailCache::kLargeSize);
        QImageReader reader(place, "PNG");
        const QImage read = reader.read();
        Require(read.text(QStringLiteral("Thumb::URI")) == TThumbnailCache::Uri(Document()));
        Require(read.text(QStringLiteral("Thumb::MTime")) == QString::number(kModified));
        // Stored again, it is found again, the same.
        QFile::remove(place);
        Require(cache.Store(Document(), kStamp, size, entry));
        TThumbnailCache::TEntry again;
        Require(cache.Find(Document(), kStamp, size, again));
        Require(again.image.size() == entry.image.size());
        Require(again.width == std::max(entry.width, 0) && again.height == std::max(entry.height, 0) &&
                again.pages == std::max(entry.pages, 0));
    }
}

}  // namespace fuzz
