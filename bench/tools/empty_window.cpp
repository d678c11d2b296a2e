// The first-paint rows' floor: an empty Qt 6 window, built with the Qt the
// viewer is built with, of the viewer's first size (given as WIDTH HEIGHT),
// shown at once.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("empty"));
    if (argc >= 3) window.resize(QString::fromLocal8Bit(argv[1]).toInt(), QString::fromLocal8Bit(argv[2]).toInt());
    window.show();
    return QApplication::exec();
}
