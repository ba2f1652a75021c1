// The Tessaran Mk2 companion: downloads the logger's memory and shows what it recorded, in its
// window or from the command line.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "app/DesktopIdentity.h"
#include "app/MainWindow.h"
#include "cli/DataInput.h"
#include "cli/LoadedCommands.h"
#include "cli/Run.h"
#include "platform/QtDialogs.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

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

// Qt ends the process with an abort when no display can be opened, after a few lines of its
// own. While the application connects, its messages are held back: a fatal one becomes the one
// line below and exit status 1; the others are passed on once it has connected.
constexpr const char* kNoDisplay =
    "tessaran: no display to open the window on; the subcommands work without one "
    "(tessaran --help)\n";

struct HeldMessage {
    QtMsgType type;
    const char* file;  // the context's texts are Qt's own, there for the process's life
    int line;
    const char* function;
    const char* category;
    QString text;
};
std::vector<HeldMessage> heldMessages;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplay, stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldMessages.push_back(
        {type, context.file, context.line, context.function, context.category, text});
}

std::unique_ptr<TessaranApplication> connectToDisplay(int& argc, char** argv) {
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    auto app = std::make_unique<TessaranApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage& message : heldMessages) {
        const QMessageLogContext context(message.file, message.line, message.function,
                                         message.category);
        qt_message_output(message.type, context, message.text);
    }
    heldMessages.clear();
    return app;
}

// A start from the menu has no terminal to read its failure on: it shows it in a box too.
// The line is UTF-8, as the terminal has it; the box takes the program's own text.
void showStartBox(const std::string& line) {
    tessaran::QtDialogs dialogs(tessaran::Tessaran::kCaption);
    dialogs.messageBox(
        "Tessaran Mk2 cannot start.\r\r" + tessaran::toCp1252(QString::fromUtf8(line)),
        tessaran::box::Critical, tessaran::Tessaran::kCaption);
}

void showStartFailure(int& argc, char** argv, const std::string& line) {
    const auto app = connectToDisplay(argc, argv);
    showStartBox(line);
}

}  // namespace

int main(int argc, char** argv) {
    // The help, the version and the subcommands run without a window (and without a display);
    // for the window it enters the working folder.
    tessaran::cli::WindowStart start;
    if (const std::optional<int> exitStatus =
            tessaran::cli::commandLineMain(argc, argv, start, tessaran::cli::runLoadedCommand)) {
        if (start.fromMenu && !start.failure.empty()) {
            showStartFailure(argc, argv, start.failure);
        }
        return *exitStatus;
    }
    std::optional<std::string> startFile;
    if (!start.file.isEmpty()) {
        startFile = tessaran::windowsPathOf(start.file);
        if (!startFile) {
            const std::string failure = tessaran::cli::fileMessage(
                start.file,
                "the window reaches files through its drives, and none holds this name (see "
                "TESSARAN_DRIVES in man tessaran)");
            tessaran::cli::printFailure(std::cerr, failure);
            if (start.fromMenu) {
                showStartFailure(argc, argv, failure);
            }
            return tessaran::cli::status::FileFailed;
        }
    }

    const auto application = connectToDisplay(argc, argv);
    if (const std::optional<int> failed = tessaran::cli::enterFolderToMake(start)) {
        if (start.fromMenu) {
            showStartBox(start.failure);
        }
        return *failed;
    }
    TessaranApplication& app = *application;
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
    if (startFile) {
        window.openStartFile(*startFile);
    }
    return QApplication::exec();
}
