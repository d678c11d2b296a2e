// Qt's file dialog with its columns uncut (FileDialogFit.h).
#include "app/FileDialogFit.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>

namespace {

// The widths of the columns of what is listed, and the dialog widened by
// what they lack.
void FitColumns(QFileDialog& dialog, QTreeView& tree) {
    QHeaderView* header = tree.header();
    for (int column = 0; column < header->count(); ++column)
        if (!tree.isColumnHidden(column)) tree.resizeColumnToContents(column);
    const int scrollBar = tree.verticalScrollBar()->isVisible() ? 0 : tree.verticalScrollBar()->sizeHint().width();
    const int lacking = header->length() + scrollBar - tree.viewport()->width();
    if (lacking <= 0) return;
    int width = dialog.width() + lacking;
    const int frame = dialog.frameGeometry().width() - dialog.width();
    if (const QScreen* screen = dialog.screen()) width = std::min(width, screen->availableGeometry().width() - frame);
    dialog.resize(std::max(width, dialog.width()), dialog.height());
}

}  // namespace

void FitFileDialogColumns(QFileDialog& dialog) {
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = tree ? qobject_cast<QFileSystemModel*>(tree->model()) : nullptr;
    if (!model) return;
    // The last column keeps its own width; the dialog's width decides.
    tree->header()->setStretchLastSection(false);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
                     [&dialog, tree](const QString&) { FitColumns(dialog, *tree); });
}
