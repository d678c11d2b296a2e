// The main window's ways through what is open: file and page steps from the
// buttons, the menu and the keys, and files dropped on the window.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include "app/HostNames.h"
#include "app/MainFrm.h"
#include "app/Ui.h"
#include "formats/Sti.h"
#include "settings/Settings.h"

void TMainForm::NextBtnClick(QObject* sender) {
    Guarded(this, [&] {
        StopAnimation();
        const int count = Items->Count();
        if (count < 2) return;
        if (sender == NextBtn || sender == NextFile) {
            if (++ItemIndex >= count) ItemIndex = 0;
        } else if (sender == PrevBtn || sender == PrevFile) {
            if (--ItemIndex < 0) ItemIndex = count - 1;
        }
        ShowItem();
    });
}

void TMainForm::NextPageBtnClick(QObject* sender) {
    Guarded(this, [&] {
        StopAnimation();
        const int count = StiImage->Pages.Count();
        if (Mode == mode::kPictureFolder || Settings().AllPagesinOne || count < 2) return;
        if (sender == NextPageBtn || sender == NextPage) {
            if (++PageIndex >= count) PageIndex = 0;
        } else if (sender == PrevPageBtn || sender == PrevPage) {
            if (--PageIndex < 0) PageIndex = count - 1;
        }
        ShowPage();
    });
}

void TMainForm::CountShowerKeyDown(int key, Qt::KeyboardModifiers shift) {
    Guarded(this, [&] {
        const bool modified = (shift & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
        switch (key) {
            case vk::kReturn:
                if ((windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0)
                    showMaximized();
                else
                    showNormal();
                break;
            case vk::kEscape:
                close();
                break;
            case vk::kBack:
            case vk::kLeft:
                if (modified)
                    NextPageBtnClick(PrevPageBtn);
                else
                    NextBtnClick(PrevBtn);
                break;
            case vk::kSpace:
            case vk::kRight:
                if (modified)
                    NextPageBtnClick(NextPageBtn);
                else
                    NextBtnClick(NextBtn);
                break;
            default:
                break;
        }
    });
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    int key = 0;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            key = vk::kReturn;
            break;
        case Qt::Key_Escape:
            key = vk::kEscape;
            break;
        case Qt::Key_Backspace:
            key = vk::kBack;
            break;
        case Qt::Key_Left:
            key = vk::kLeft;
            break;
        case Qt::Key_Space:
            key = vk::kSpace;
            break;
        case Qt::Key_Right:
            key = vk::kRight;
            break;
        default:
            break;
    }
    if (key != 0)
        CountShowerKeyDown(key, event->modifiers());
    else
        Guarded(this, [&] { ExtraKeyDown(event->key(), event->modifiers()); });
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
        int r = rc::kOk;
        for (const QString& path : paths) {
            r = OpenPath(ToHost(path));
            if (r == rc::kOk) break;
        }
        if (r != rc::kOk) ReportResult(r);
    });
}
