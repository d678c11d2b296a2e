// Start-up: the four windows of the run, created in order and destroyed in
// the reverse order.
#include "app/Application.h"

#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWindow>

#include "app/AboutFrm.h"
#include "app/InfoFrm.h"
#include "app/MainFrm.h"
#include "app/ProgramStyle.h"
#include "app/Ui.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

namespace {

TForms g_forms;
QStringList g_arguments;

// Between StartForms and the dialogs' creation: the main window's icon,
// held back from its first showing.
bool g_dialogsPending = false;
QIcon g_pendingIcon;

void CreateDialogs() {
    // The dialogs are children of the main window, so they stay above it and
    // open centred over it (the main window itself opens centred on the
    // screen).
    g_forms.AboutForm = new TAboutForm(g_forms.MainForm);
    g_forms.InfoForm = new TInfoForm(g_forms.MainForm);
    g_forms.PropertiesForm = new TPropertiesForm(g_forms.MainForm);
}

void CreatePendingDialogs() {
    if (!g_dialogsPending) return;
    g_dialogsPending = false;
    CreateDialogs();
    // The icon in all its sizes: every size is read and handed to the
    // window system when it is set, which the first paint need not wait for.
    g_forms.MainForm->setWindowIcon(g_pendingIcon);
    g_pendingIcon = QIcon();
}

// Watches the main window's surface: once it has been exposed (Qt paints it
// and hands the picture over while handling that event), the waiting work
// runs from the event loop.
class TFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [] { CreatePendingDialogs(); });
            deleteLater();
        }
        return false;
    }
};

}  // namespace

TForms& Forms() {
    CreatePendingDialogs();
    return g_forms;
}

void CreateForms() {
    // The settings are read once, before any window is made.
    LoadSettings();
    g_forms.MainForm = new TMainForm();
    CreateDialogs();
}

void StartForms() {
    InstallProgramStyle();
    LoadSettings();
    g_forms.MainForm = new TMainForm();
    g_pendingIcon = g_forms.MainForm->windowIcon();
    g_forms.MainForm->setWindowIcon(QIcon());
    g_forms.MainForm->show();
    g_dialogsPending = true;
    if (QWindow* window = g_forms.MainForm->windowHandle())
        window->installEventFilter(new TFirstPaint());
    else
        CreatePendingDialogs();
}

void WriteSettingsAtExit() { ReportSettingsFailure(nullptr, WriteRememberedFolder()); }

void DestroyForms() {
    // The remembered folder is written first, the main window destroyed
    // last (it destroys the containers).
    // (An end before the first paint has no dialogs yet, and writes it too.)
    if (g_forms.PropertiesForm || g_dialogsPending) WriteSettingsAtExit();
    g_dialogsPending = false;
    g_pendingIcon = QIcon();
    delete g_forms.PropertiesForm;
    g_forms.PropertiesForm = nullptr;
    delete g_forms.InfoForm;
    g_forms.InfoForm = nullptr;
    delete g_forms.AboutForm;
    g_forms.AboutForm = nullptr;
    delete g_forms.MainForm;
    g_forms.MainForm = nullptr;
}

const QStringList& CommandLineArguments() { return g_arguments; }

void SetCommandLineArguments(const QStringList& arguments) { g_arguments = arguments; }
