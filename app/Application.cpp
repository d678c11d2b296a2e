// Start-up: the four windows of the run, created in order and destroyed in
// the reverse order.
#include "app/Application.h"

#include "app/AboutFrm.h"
#include "app/InfoFrm.h"
#include "app/MainFrm.h"
#include "app/Ui.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

namespace {

TForms g_forms;
QStringList g_arguments;

}  // namespace

TForms& Forms() { return g_forms; }

void CreateForms() {
    // The settings are read once, before any window is made. The dialogs are
    // children of the main window, so they stay above it and open centred
    // over it (the main window itself opens centred on the screen).
    LoadSettings();
    g_forms.MainForm = new TMainForm();
    g_forms.AboutForm = new TAboutForm(g_forms.MainForm);
    g_forms.InfoForm = new TInfoForm(g_forms.MainForm);
    g_forms.PropertiesForm = new TPropertiesForm(g_forms.MainForm);
}

void WriteSettingsAtExit() { ReportSettingsFailure(nullptr, WriteRememberedFolder()); }

void DestroyForms() {
    // The remembered folder is written first, the main window destroyed
    // last (it destroys the containers).
    if (g_forms.PropertiesForm) WriteSettingsAtExit();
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
