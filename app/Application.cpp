// Start-up: the four windows of the run, created in order and destroyed in
// the reverse order.
#include "app/Application.h"

#include "app/AboutFrm.h"
#include "app/InfoFrm.h"
#include "app/MainFrm.h"
#include "settings/PropFrm.h"

namespace {

TForms g_forms;
QStringList g_arguments;

}  // namespace

TForms& Forms() { return g_forms; }

void CreateForms() {
    // Each window is recorded as soon as it exists: the settings dialog's
    // creation colours the main window's picture area. The dialogs are
    // children of the main window, so they stay above it and open centred
    // over it (the main window itself opens centred on the screen).
    g_forms.MainForm = new TMainForm();
    g_forms.AboutForm = new TAboutForm(g_forms.MainForm);
    g_forms.InfoForm = new TInfoForm(g_forms.MainForm);
    g_forms.PropertiesForm = new TPropertiesForm(g_forms.MainForm);
}

void DestroyForms() {
    // The settings dialog first (it writes the remembered folder), the main
    // window last (it destroys the containers).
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
