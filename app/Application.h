// Start-up: the four windows, created in order and destroyed in reverse.
#pragma once

#include <QStringList>

class TMainForm;
class TAboutForm;
class TInfoForm;
class TPropertiesForm;

struct TForms {
    TMainForm* MainForm = nullptr;
    TAboutForm* AboutForm = nullptr;
    TInfoForm* InfoForm = nullptr;
    TPropertiesForm* PropertiesForm = nullptr;
};

// The windows of the run (all null before CreateForms and after DestroyForms).
// While the dialogs wait for the main window's first paint (StartForms),
// the first call makes them.
TForms& Forms();
// Creates the main window, the About dialog, the information dialog and the
// settings dialog, in this order.
void CreateForms();
// The program's start: puts the program's style in place (ProgramStyle.h),
// creates the main window and shows it; the three
// dialogs (in the same order) and the window's icon follow once the window
// has been painted for the first time, or at the first use of Forms(),
// whichever comes first. What the user sees is the same as after
// CreateForms and show; the first picture is simply on screen sooner.
void StartForms();
// Writes the remembered folder (a failure is shown, and the end goes on),
// then destroys the windows in the reverse order: the settings dialog first.
void DestroyForms();
// What the program writes at its end: the remembered folder.
void WriteSettingsAtExit();

// The command-line arguments after the program's name; FormShow reads the first.
const QStringList& CommandLineArguments();
void SetCommandLineArguments(const QStringList& arguments);
