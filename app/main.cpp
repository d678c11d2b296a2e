// The viewer's entry: creates the four windows, runs the message loop and
// destroys the windows again. The exit status is 0 in every case.
#include <QApplication>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QMessageBox>
#include <exception>
#include <system_error>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "app/Application.h"
#include "app/MainFrm.h"
#include "app/Ui.h"
#include "platform/WorkPool.h"

namespace {

// Work the first paint waits for that needs no window: started on the
// pool's threads while the window is built, and waited for before the
// application object goes.
class TStartWork {
public:
    void Start(void (*work)()) {
        try {
            jobs_.push_back(TWorkPool::Shared().Start(work));
        } catch (const std::system_error&) {
            // No thread to be had: the work is done where it is first needed.
        }
    }
    ~TStartWork() {
        for (TWorkPool::TJob& job : jobs_) job.Wait();
    }

private:
    std::vector<TWorkPool::TJob> jobs_;
};

}  // namespace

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
        TStartWork early;
        // The first widget shown or disabled asks the accessibility bridge
        // whether a screen reader listens, and the bridge connects to the
        // session bus (where none runs: starts a helper to look for one) and
        // waits for the answer. The connection is the process's one, made
        // here and kept; the bridge finds it made. (A bridge given its own
        // bus's address does not ask the session bus.)
        if (qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS"))
            early.Start([] { (void)QDBusConnection::sessionBus(); });
        // The font database, which the menu bar's first text measure fills
        // from fontconfig's lists; the database is shared by the threads.
        early.Start([] { (void)QFontDatabase::families(); });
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
