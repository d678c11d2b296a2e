// Prints the MIME type that Qt's database (the system's shared-mime-info
// files under $XDG_DATA_DIRS) gives each file named, one line each:
// "FILE TYPE". Used by scripts/check-install on an installed tree.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList files = QCoreApplication::arguments();
    files.removeFirst();
    const QMimeDatabase db;
    QTextStream out(stdout);
    for (const QString& file : files) out << file << ' ' << db.mimeTypeForFile(file).name() << '\n';
    return files.isEmpty() ? 64 : 0;
}
