// The Tessaran Mk2 companion: downloads the logger's memory and shows what it recorded, in its
// window or from the command line.

#include <QApplication>

#include "app/DesktopIdentity.h"
#include "app/MainWindow.h"
#include "cli/Run.h"
#include "platform/QtDialogs.h"
#include "platform/RunTimeError.h"

namespace {

// Reports what an event handler let escape on the error screen instead of ending the program.
class TessaranApplication final : public QApplication {
  public:
    using QApplication::QApplication;
    tessaran::Tessaran* mainWindow = nullptr;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& failure) {
            report(tessaran::asRunTimeError(failure));
        }
        return false;
    }

  private:
    void report(const tessaran::RunTimeError& error) {
        if (mainWindow != nullptr) {
            mainWindow->reportError(error);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The help, the version and the subcommands run without a window (and without a display);
    // for the window it enters the working folder.
    if (const std::optional<int> exitStatus = tessaran::cli::commandLineMain(argc, argv)) {
        return *exitStatus;
    }

    TessaranApplication app(argc, argv);
    QApplication::setApplicationName("Tessaran Mk2");
    QApplication::setQuitOnLastWindowClosed(false);
    tessaran::presentAsDesktopProgram();

    tessaran::QtDialogs dialogs(tessaran::Tessaran::kCaption);
    tessaran::SystemClock clock;
    tessaran::DesktopTextViewer viewer;
    tessaran::Tessaran window({dialogs, clock, viewer});
    app.mainWindow = &window;
    if (!window.startUp()) {
        return 1;
    }
    return QApplication::exec();
}
