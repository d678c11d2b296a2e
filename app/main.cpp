// The viewer's entry: creates the four windows, runs the message loop and
// destroys the windows again. The exit status is 0 in every case.
#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <system_error>

#include <fontconfig/fontconfig.h>

#include "app/Application.h"
#include "app/MainFrm.h"
#include "app/Ui.h"
#include "platform/WorkPool.h"

int main(int argc, char** argv) {
    try {
        // The first text the window measures (its menu bar's) has fontconfig
        // read its configuration and its fonts' lists first. That reading
        // runs here, beside QApplication's start, and is done before the
        // first window is made.
        TWorkPool::TJob fonts;
        try {
            fonts = TWorkPool::Shared().Start([] { FcInit(); });
        } catch (const std::system_error&) {
            FcInit();  // no thread to be had: here
        }
        // The menu bar stays in the window, as the window is laid out: asking
        // the desktop for a global menu bar (over D-Bus) would cost the first
        // paint several milliseconds, and the window's height would change.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
        QApplication app(argc, argv);
        QStringList arguments = QApplication::arguments();
        if (!arguments.isEmpty()) arguments.removeFirst();  // the program's own name
        SetCommandLineArguments(arguments);
        fonts.Wait();
        try {
            StartForms();
            QApplication::exec();
        } catch (const std::exception& e) {
            ShowPlatformError(nullptr, e);
        }
        try {
            DestroyForms();
        } catch (const std::exception& e) {
            ShowPlatformError(nullptr, e);
        }
    } catch (const std::exception&) {
        // Nothing to show it with: the application object itself failed.
    }
    return 0;
}
