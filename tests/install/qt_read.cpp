// Reads an STI image through Qt's QImageReader, as any Qt program does (the
// plugin found through QT_PLUGIN_PATH), and compares every image with the
// PNG files that `velmora-cli extract --png` wrote for its pages: one page
// pixel for pixel; the frames of an image of several pages each with its
// page at its place in the box and nothing but see-through around it; the
// offsets texts, the image count, the frame delay and a jump to the last
// image. Built for Qt 6 and for Qt 5 from this one source.
//
// usage: velmora_qtN_read --plugin-dir   (Qt's plugin folder, from its prefix)
//        velmora_qtN_read STI PNG_FOLDER NAME
//        velmora_qtN_read --refuses STI   (a damaged file: no image comes out)
// Prints "N images match" (or "refused: REASON") and exits 0, or says what
// differs and exits 1.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>
#include <cstdio>

#include "install/PagePngs.h"

namespace {

int Fail(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    return 1;
}

// The first pixel where `got` differs from the page `want` drawn at (x, y)
// on see-through, as text; empty when none does.
QString Differs(const QImage& got, const QImage& want, int x, int y) {
    for (int row = 0; row < got.height(); ++row)
        for (int col = 0; col < got.width(); ++col) {
            const bool inside = col >= x && row >= y && col < x + want.width() && row < y + want.height();
            const QRgb g = got.pixel(col, row);
            if (inside ? g != want.pixel(col - x, row - y) : qAlpha(g) != 0)
                return QStringLiteral("pixel (%1, %2): %3, expected %4")
                    .arg(col)
                    .arg(row)
                    .arg(g, 8, 16, QLatin1Char('0'))
                    .arg(inside ? want.pixel(col - x, row - y) : 0, 8, 16, QLatin1Char('0'));
        }
    return QString();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2 && args[1] == QLatin1String("--plugin-dir")) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        const QString prefix = QLibraryInfo::path(QLibraryInfo::PrefixPath);
        const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
        const QString prefix = QLibraryInfo::location(QLibraryInfo::PrefixPath);
        const QString plugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
        std::printf("%s\n", qPrintable(QDir(prefix).relativeFilePath(plugins)));
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("--refuses")) {
        QImageReader reader(args[2]);
        reader.setDecideFormatFromContent(true);
        const QImage image = reader.read();
        if (!image.isNull())
            return Fail(args[2] + QStringLiteral(": read as %1 x %2").arg(image.width()).arg(image.height()));
        std::printf("refused: %s\n", qPrintable(reader.errorString()));
        return 0;
    }
    if (args.size() != 4) return Fail(QStringLiteral("usage: velmora_qt_read STI PNG_FOLDER NAME"));
    const QString sti = args[1];
    const std::vector<pages::TPagePng> pngs = pages::PagePngs(args[2].toStdString(), args[3].toStdString());
    if (pngs.empty()) return Fail(QStringLiteral("no page PNG files in ") + args[2]);
    std::vector<QImage> want;
    std::vector<pages::TSize> sizes;
    for (const pages::TPagePng& p : pngs) {
        want.emplace_back(QString::fromStdString(p.path), "png");
        if (want.back().isNull()) return Fail(QStringLiteral("cannot read ") + QString::fromStdString(p.path));
        sizes.push_back({want.back().width(), want.back().height()});
    }
    const int count = int(pngs.size());
    const bool indexed = want[0].format() == QImage::Format_Indexed8;
    const pages::TBox box = pages::BoxOf(pngs, sizes);
    const bool animated = indexed && count >= 2 && box.played;

    if (!QImageReader::supportedImageFormats().contains("sti")) return Fail(QStringLiteral("no plugin reads \"sti\""));
    QImageReader reader(sti);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return Fail(sti + QStringLiteral(": cannot be read: ") + reader.errorString());
    if (reader.format() != "sti") return Fail(sti + QStringLiteral(": read as ") + QString(reader.format()));
    if (reader.imageCount() != count)
        return Fail(QStringLiteral("%1: %2 images, expected %3").arg(sti).arg(reader.imageCount()).arg(count));
    if (reader.supportsAnimation() != animated) return Fail(sti + QStringLiteral(": animation not as expected"));

    QImage last;
    for (int i = 0; i < count; ++i) {
        const QImage got = reader.read();
        if (got.isNull()) return Fail(QStringLiteral("%1: image %2: %3").arg(sti).arg(i).arg(reader.errorString()));
        const QString where = QStringLiteral("%1: image %2: ").arg(sti).arg(i);
        if (got.format() != (indexed ? QImage::Format_Indexed8 : QImage::Format_RGB32))
            return Fail(where + QStringLiteral("format %1").arg(int(got.format())));
        if (indexed && qAlpha(got.color(0)) != 0) return Fail(where + QStringLiteral("entry 0 not see-through"));
        if (got.text(QStringLiteral("OffsetX")) != QString::number(pngs[i].offsetX) ||
            got.text(QStringLiteral("OffsetY")) != QString::number(pngs[i].offsetY))
            return Fail(where + QStringLiteral("offsets %1, %2").arg(got.text("OffsetX"), got.text("OffsetY")));
        const QSize size = animated ? QSize(box.width, box.height) : want[i].size();
        if (got.size() != size)
            return Fail(where + QStringLiteral("%1 x %2, expected %3 x %4")
                                    .arg(got.width())
                                    .arg(got.height())
                                    .arg(size.width())
                                    .arg(size.height()));
        const QString d = Differs(got, want[i], animated ? box.X(pngs[i]) : 0, animated ? box.Y(pngs[i]) : 0);
        if (!d.isEmpty()) return Fail(where + d);
        if (animated && reader.nextImageDelay() != pages::kFrameDelayMs)
            return Fail(where + QStringLiteral("delay %1 ms").arg(reader.nextImageDelay()));
        last = got;
    }
    if (reader.canRead()) return Fail(sti + QStringLiteral(": more images than pages"));

    QImageReader jumper(sti);
    if (!jumper.jumpToImage(count - 1) || jumper.read() != last)
        return Fail(sti + QStringLiteral(": the last image, jumped to, differs"));
    std::printf("%d images match\n", count);
    return 0;
}
