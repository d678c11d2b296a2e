// The desktop's modal pieces: Qt's file dialogs, message boxes and clipboard.
#include "app/Ui.h"

#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QStringList>

#include "app/FileDialogFit.h"
#include "settings/PropFrm.h"

namespace {

TUi g_desktop;
TUi* g_ui = nullptr;
QString g_title = QStringLiteral("Velmora");

// Our filters are written as "title|patterns|title|patterns..." with the
// patterns of one entry separated by ";". Qt wants one "title (patterns)" per
// entry with the patterns separated by blanks. "*.*" names every file, also
// those without a dot, so it becomes "*".
QStringList QtNameFilters(const QString& filter) {
    QStringList entries;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& raw : parts[i + 1].split(QLatin1Char(';'))) {
            const QString pattern = raw.trimmed();
            if (pattern.isEmpty()) continue;
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty()) continue;
        entries << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries;
}

// The extension of a Qt name filter's first pattern ("*.png (*.png)" gives
// "png"); empty for "*" and "*.*".
QString FilterSuffix(const QString& filter) {
    const qsizetype open = filter.indexOf(QLatin1Char('('));
    const QString patterns = open < 0 ? filter : filter.mid(open + 1).chopped(1);
    const QString first = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    if (!first.startsWith(QLatin1String("*.")) || first == QLatin1String("*.*")) return {};
    return first.mid(2);
}

// The settings store's failures are shown as the platform's errors are.
const bool g_settingsReport = [] {
    SetSettingsReport([](QWidget* parent, const QString& message) {
        Ui().Message(parent, TMessageKind::Error, ApplicationTitle(), message);
    });
    return true;
}();

}  // namespace

bool TUi::OpenFile(QWidget* parent, const QString& initialDir, const QString& filter, QString& chosen) {
    QFileDialog dialog(parent, QString(), initialDir);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = QtNameFilters(filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    FitFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    chosen = files.first();
    return true;
}

bool TUi::SaveFile(QWidget* parent, const QString& initialDir, const QString& proposedName, const QString& filter,
                   const QString& defaultExt, QString& chosen) {
    QFileDialog dialog(parent, QString(), initialDir);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Saving over a file replaces it without a question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = QtNameFilters(filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!defaultExt.isEmpty()) dialog.setDefaultSuffix(defaultExt);
    // A name typed without an extension takes that of the filter chosen
    // (a PNG under the PNG filter), the default extension under the others.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, defaultExt](const QString& chosenFilter) {
                         const QString suffix = FilterSuffix(chosenFilter);
                         dialog.setDefaultSuffix(suffix.isEmpty() ? defaultExt : suffix);
                     });
    if (!proposedName.isEmpty()) dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    chosen = files.first();
    return true;
}

void TUi::Message(QWidget* parent, TMessageKind kind, const QString& title, const QString& text) {
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == TMessageKind::Error) icon = QMessageBox::Critical;
    if (kind == TMessageKind::Warning) icon = QMessageBox::Warning;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

int TUi::ShowModal(QDialog* dialog) { return dialog ? dialog->exec() : 0; }

bool TUi::ClipboardHasImage() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

QImage TUi::ClipboardImage() { return QGuiApplication::clipboard()->image(); }

void TUi::SetClipboardImage(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }

TUi& Ui() { return g_ui ? *g_ui : g_desktop; }

void SetUi(TUi* ui) { g_ui = ui; }

QString ApplicationTitle() { return g_title; }

void SetApplicationTitle(const QString& title) { g_title = title; }

void ShowPlatformError(QWidget* parent, const std::exception& error) {
    Ui().Message(parent, TMessageKind::Error, ApplicationTitle(), QString::fromStdString(error.what()));
}
