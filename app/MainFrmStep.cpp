// The main window's ways through what is open: the one step through files
// and pages (keys, buttons, menus and playback), the keys' dispatch, and
// files dropped on the window.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include "app/HostNames.h"
#include "app/MainFrm.h"
#include "app/Ui.h"
#include "formats/Sti.h"
#include "settings/Settings.h"

namespace {

// The index a step goes to from `at` in a list of `count`.
int StepTarget(TStepTo to, int at, int count) {
    switch (to) {
        case TStepTo::kNext:
            return at + 1 >= count ? 0 : at + 1;
        case TStepTo::kPrevious:
            return at - 1 < 0 ? count - 1 : at - 1;
        case TStepTo::kFirst:
            return 0;
        case TStepTo::kLast:
            return count - 1;
    }
    return at;
}

}  // namespace

void TMainForm::Step(TStepUnit unit, TStepTo to) {
    Guarded(this, [&] {
        // Playing an animation by its directions, the page steps pick the
        // direction and playback goes on.
        if (unit == TStepUnit::kPage && Playing() && !directions_.empty()) {
            PickDirection(to);
            return;
        }
        StopAnimation();
        // First and Last do not load again what is on screen.
        const bool toEnd = to == TStepTo::kFirst || to == TStepTo::kLast;
        if (unit == TStepUnit::kFile) {
            const int count = Items->Count();
            if (count < 2) return;
            const int target = StepTarget(to, ItemIndex, count);
            if (toEnd && target == ItemIndex) return;
            ShowAt(TStepUnit::kFile, target);
            return;
        }
        const int count = StiImage->Pages().Count();
        if (count < 2) return;
        const int target = StepTarget(to, PageIndex, count);
        if (toEnd && target == PageIndex) return;
        ShowAt(TStepUnit::kPage, target);
    });
}

rc TMainForm::ShowAt(TStepUnit unit, int index) {
    rc r = rc::kNoItem;
    Guarded(this, [&] {
        if (unit == TStepUnit::kFile) {
            if (index < 0 || index >= Items->Count()) return;
            StopAnimation();
            ItemIndex = index;
            r = ShowItem();
            return;
        }
        // Pages are not for a BMP or the sheet of all pages.
        if (Mode == mode::kPictureFolder || Settings().AllPagesinOne || index < 0 || index >= StiImage->Pages().Count())
            return;
        StopAnimation();
        PageIndex = index;
        r = ShowPage();
    });
    return r;
}

void TMainForm::MaximizeOrRestore() {
    Guarded(this, [&] {
        if ((windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0)
            showMaximized();
        else
            showNormal();
    });
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // The one dispatch of keys: the action of the table that serves the key.
    if (QAction* action = keys_.Find(*event)) action->trigger();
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
