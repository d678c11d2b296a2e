// Prints the MIME type that Qt's database (the system's shared-mime-info
// files under $XDG_DATA_DIRS) gives each file named, one line each:
// "FILE TYPE"; with --preferred-suffix TYPE..., each type's preferred suffix
// instead ("TYPE SUFFIX"). Used by scripts/check-install on an installed tree.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList files = QCoreApplication::arguments();
    files.removeFirst();
    const QMimeDatabase db;
    QTextStream out(stdout);
    if (!files.isEmpty() && files.first() == QLatin1String("--preferred-suffix")) {
        files.removeFirst();
        for (const QString& type : files) out << type << ' ' << db.mimeTypeForName(type).preferredSuffix() << '\n';
        return files.isEmpty() ? 64 : 0;
    }
    for (const QString& file : files) out << file << ' ' << db.mimeTypeForFile(file).name() << '\n';
    return files.isEmpty() ? 64 : 0;
}
