// The program's icon. Qt reads every file of an icon when the file is added,
// so the icon here is an engine that adds them on first use and answers for
// the sizes it will have until then.
#include "app/ProgramIcon.h"

#include <QList>

#include "app/LaterIconEngine.h"

namespace {

const QString kIconPath = QStringLiteral(":/icons/velmora-%1.png");
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

// Q_INIT_RESOURCE declares the resource's loader, which lives outside any
// namespace; the resource sits in a static library, so it is loaded by hand.
static QIcon ReadProgramIcon() {
    Q_INIT_RESOURCE(icons);
    QIcon icon;
    for (int size : kIconSizes) icon.addFile(kIconPath.arg(size), QSize(size, size));
    return icon;
}

namespace {

// Every answer is that of the icon of the eight files, read when first needed.
class TProgramIconEngine : public TLaterIconEngine {
public:
    TProgramIconEngine() = default;
    explicit TProgramIconEngine(const QIcon& icon) : icon_(icon) {}

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        if (!icon_.isNull()) return icon_.availableSizes(mode, state);
        // The files' sizes, as the icon of the files answers: only its
        // normal pictures are files.
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (int size : kIconSizes) sizes.append(QSize(size, size));
        return sizes;
    }
    QIconEngine* clone() const override { return new TProgramIconEngine(icon_); }
    QString key() const override { return QStringLiteral("TProgramIconEngine"); }
    bool isNull() override { return false; }

private:
    const QIcon& Icon() override {
        if (icon_.isNull()) icon_ = ReadProgramIcon();
        return icon_;
    }
    QIcon icon_;
};

}  // namespace

QIcon ProgramIcon() { return QIcon(new TProgramIconEngine()); }
