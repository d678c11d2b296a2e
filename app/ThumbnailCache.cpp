// The desktop's thumbnail cache (see ThumbnailCache.h for its layout). PNG
// reading, with the text keys, is Qt's, writing platform/PngFast's; MD5 is
// Qt's QCryptographicHash.
#include "app/ThumbnailCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/PngFast.h"

#include "platform/PngChunks.h"

namespace {

const QString kUriKey = QStringLiteral("Thumb::URI");
const QString kMTimeKey = QStringLiteral("Thumb::MTime");
const QString kSizeKey = QStringLiteral("Thumb::Size");
const QString kWidthKey = QStringLiteral("Thumb::Image::Width");
const QString kHeightKey = QStringLiteral("Thumb::Image::Height");
const QString kPagesKey = QStringLiteral("Thumb::Document::Pages");
const QString kSoftwareKey = QStringLiteral("Thumb::Software");

// An entry larger than this is no thumbnail: it is not read.
constexpr qint64 kMaxEntryBytes = 4 << 20;

// The limit belongs to the smaller folder: 128 gives normal, 129 gives large.
QString SizeFolder(int size) {
    return size <= TThumbnailCache::kNormalSize ? QStringLiteral("normal") : QStringLiteral("large");
}

// Makes the folder (and those above it) with mode 0700 where missing.
bool MakeFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) return true;
    const QString parent = QFileInfo(folder).path();
    // Works upwards until a folder exists, then makes the missing ones on the way back, parents
    // first. The comparison ends the climb at the root, which is its own parent.
    if (parent != folder && !MakeFolder(parent)) return false;
    const QByteArray native = QFile::encodeName(folder);
    // EEXIST counts as success because another thread or process may have made the folder since
    // the test above.
    return ::mkdir(native.constData(), 0700) == 0 || errno == EEXIST;
}

// One write may take only part of the bytes: if 600 of 1000 go out, the next turn starts at byte
// 600 with 400 left. A call interrupted by a signal is tried again; a result of 0 counts as
// failure, so the loop cannot spin.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

}  // namespace

TThumbnailCache::TThumbnailCache(QString root) : root_(std::move(root)) {}

QString TThumbnailCache::DefaultRoot() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // Testing the first character turns down an empty value as well as a relative path.
    if (xdg && *xdg == '/') return QFile::decodeName(xdg) + QStringLiteral("/thumbnails");
    return QDir::homePath() + QStringLiteral("/.cache/thumbnails");
}

QString TThumbnailCache::Uri(const QString& path) {
    // The path is made absolute and cleaned first, so "x/../b.sti" and "b.sti" get one URI and
    // thus one entry. Symbolic links are not resolved. The encoded form is plain ASCII, so Latin-1
    // loses nothing.
    return QString::fromLatin1(QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toEncoded());
}

QString TThumbnailCache::EntryPath(const QString& path, int size) const {
    // The hash covers the URI alone, so a file's normal and large entries share a name and differ
    // only by folder.
    const QByteArray md5 = QCryptographicHash::hash(Uri(path).toUtf8(), QCryptographicHash::Md5).toHex();
    return root_ + QLatin1Char('/') + SizeFolder(size) + QLatin1Char('/') + QString::fromLatin1(md5) +
           QStringLiteral(".png");
}

bool TThumbnailCache::StampOf(const QString& path, TStamp& stamp) {
    struct stat st {};
    // stat follows symbolic links, so a link gets the stamp of its target; folders and devices are
    // refused.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp.mtime = qint64(st.st_mtim.tv_sec);
    stamp.size = qint64(st.st_size);
    return true;
}

bool TThumbnailCache::Find(const QString& path, const TStamp& stamp, int size, TEntry& entry) const {
    const QString place = EntryPath(path, size);
    const QFileInfo info(place);
    if (!info.isFile() || info.size() > kMaxEntryBytes) return false;
    // Qt's PNG reader allocates what a chunk's length claims.
    if (!PngFileChunksFit(QFile::encodeName(place).toStdString(), kMaxEntryBytes)) return false;
    QImageReader reader(place, "PNG");
    // The size comes from the header, before pixels are decoded, so an image claiming huge sides
    // is refused without allocating it. The limit is 256 for either folder.
    const QSize claimed = reader.size();
    if (!claimed.isValid() || claimed.width() > kLargeSize || claimed.height() > kLargeSize) return false;
    // Qt gives the text keys with the image (they may follow its pixels).
    const QImage image = reader.read();
    if (image.isNull() || image.text(kUriKey) != Uri(path)) return false;
    bool ok = false;
    // toLongLong gives 0 for a missing or malformed number, so ok must be tested too, or such an
    // entry would pass for a file whose time is 0.
    if (image.text(kMTimeKey).toLongLong(&ok) != stamp.mtime || !ok) return false;
    const QString bytes = image.text(kSizeKey);
    if (!bytes.isEmpty() && (bytes.toLongLong(&ok) != stamp.size || !ok)) return false;
    entry.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // toInt gives 0 for a missing key, which is how TEntry says "not known".
    entry.width = image.text(kWidthKey).toInt();
    entry.height = image.text(kHeightKey).toInt();
    entry.pages = image.text(kPagesKey).toInt();
    return !entry.image.isNull();
}

bool TThumbnailCache::Store(const QString& path, const TStamp& stamp, int size, const TEntry& entry) const {
    if (entry.image.isNull()) return false;
    // The cache's own files get no entries (they are thumbnails already).
    const QString canonicalRoot = QFileInfo(root_).canonicalFilePath();
    // Canonical paths see through symbolic links, so a link elsewhere that leads into the cache is
    // caught too. They are empty for a path that does not exist, such as a root not made yet; the
    // cleaned absolute path then stands in.
    const QString canonicalFile = QFileInfo(path).canonicalFilePath();
    const QString rootSeen =
        canonicalRoot.isEmpty() ? QDir::cleanPath(QFileInfo(root_).absoluteFilePath()) : canonicalRoot;
    const QString fileSeen =
        canonicalFile.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonicalFile;
    // The added slash keeps a sibling folder apart: with root "/c/thumbnails",
    // "/c/thumbnails-old/a.png" is not inside.
    if (fileSeen.startsWith(rootSeen + QLatin1Char('/'))) return false;

    const QString place = EntryPath(path, size);
    if (!MakeFolder(QFileInfo(place).path())) return false;

    // PNG stores alpha unpremultiplied, so the premultiplied images that Find hands out must be
    // converted before encoding.
    const QImage image = entry.image.convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull()) return false;
    std::vector<std::pair<std::string, std::string>> texts{{kUriKey.toStdString(), Uri(path).toStdString()},
                                                           {kMTimeKey.toStdString(), std::to_string(stamp.mtime)},
                                                           {kSizeKey.toStdString(), std::to_string(stamp.size)},
                                                           {kSoftwareKey.toStdString(), "Velmora"}};
    // Unknown values are left out rather than written as 0; Find reads both the same way.
    if (entry.width > 0) texts.push_back({kWidthKey.toStdString(), std::to_string(entry.width)});
    if (entry.height > 0) texts.push_back({kHeightKey.toStdString(), std::to_string(entry.height)});
    if (entry.pages > 0) texts.push_back({kPagesKey.toStdString(), std::to_string(entry.pages)});
    const std::vector<std::uint8_t> bytes =
        EncodeRgbaPngFast(image.width(), image.height(), image.constBits(), std::size_t(image.bytesPerLine()), texts);
    if (bytes.empty()) return false;

    // A name of this process and call of its own, beside the entry.
    static std::atomic<unsigned> counter{0};
    const QString temporary = place + QStringLiteral(".velmora-%1-%2").arg(::getpid()).arg(counter.fetch_add(1));
    const QByteArray tempName = QFile::encodeName(temporary);
    // O_EXCL fails on a name already there instead of writing into another's file.
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, bytes);
    // Closed even after a failed write, so the descriptor does not leak; close can itself report a
    // write error, which must stop the rename.
    const bool closed = ::close(fd) == 0;
    // The rename comes last and only after a complete write. Being in the same folder, it replaces
    // an old entry in one step; on failure the old entry stays and the temporary file is removed.
    if (!written || !closed || ::rename(tempName.constData(), QFile::encodeName(place).constData()) != 0) {
        ::unlink(tempName.constData());
        return false;
    }
    return true;
}
