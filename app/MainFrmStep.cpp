// The main window's ways through what is open: the one step through files
// and pages (keys, buttons, menus and playback) handed to the browse model,
// the keys' dispatch, and files dropped on the window.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include "app/HostNames.h"
#include "app/MainFrm.h"
#include "app/Ui.h"
#include "app/Playback.h"

void TMainForm::Step(TStepUnit unit, TStepTo to) {
    Guarded(this, [&] {
        // Playing an animation by its directions, the page steps pick the
        // direction and playback goes on.
        if (unit == TStepUnit::kPage && playback_->ByDirections()) {
            playback_->PickDirection(to);
            return;
        }
        StopAnimation();
        browser_->Step(unit, to);
    });
}

rc TMainForm::ShowAt(TStepUnit unit, int index) {
    rc r = rc::kNoItem;
    Guarded(this, [&] {
        r = browser_->ShowAt(unit, index);
        // The model's result is the read's; what was shown may still fail
        // to draw.
        if (r == rc::kOk) r = unit == TStepUnit::kFile ? itemShown_ : pageResult_;
    });
    return r;
}

void TMainForm::MaximizeOrRestore() {
    Guarded(this, [&] {
        // Restoring from full screen is leaving it, back at the place kept.
        if (QAction* fullScreen = Action("FullScreen"); fullScreen->isChecked()) {
            fullScreen->trigger();
            return;
        }
        if ((windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0)
            showMaximized();
        else
            showNormal();
    });
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // The one dispatch of keys: the action of the table that serves the key.
    if (QAction* action = actions_.Keys().Find(*event)) action->trigger();
    // The key is not marked as consumed.
    QMainWindow::keyPressEvent(event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls()) return;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void TMainForm::dropEvent(QDropEvent* event) {
    QStringList paths;
    if (const QMimeData* data = event->mimeData()) {
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    // The drop is answered first and the files are opened afterwards, from
    // the event loop: the file manager that started the drag waits for the
    // answer, and opening a file may show a message box and wait for the user.
    QMetaObject::invokeMethod(
        this, [this, paths] { DropFiles(paths); }, Qt::QueuedConnection);
}

void TMainForm::DropFiles(const QStringList& paths) {
    Guarded(this, [&] {
        if (paths.isEmpty()) return;
        // Each path is opened whole, however long it is.
        rc r = rc::kOk;
        for (const QString& path : paths) {
            r = OpenPath(ToHost(path));
            if (r == rc::kOk) break;
        }
        if (r != rc::kOk) ReportResult(r);
    });
}
