#pragma once
// A main window started in a fresh working folder, with scripted dialogs, a fixed clock and a
// recording viewer; the fault tests start it on a disk of their own.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "app/MainWindow.h"
#include "errors/TessaranShowError.h"
#include "platform/Text.h"
#include "platform/testing/FixedClock.h"
#include "platform/testing/RecordingViewer.h"
#include "platform/testing/ScriptedDialogs.h"
#include "support/WorkFolder.h"

namespace tessaran::testing {

inline const std::string kDefaultSettings =
    "C:\\\r\nC:\\\r\nNo File Selected Yet\r\nNo File Selected Yet\r\nNo File Selected Yet\r\n"
    "No File Selected Yet\r\n 0 \r\n1 OCX port value\r\nTrue\r\n\xA3\r\n";

// A main window over scripted dialogs, a fixed clock and a recording viewer, working in a
// folder of type Work (a plain one, or one on a disk that can be made full or read-only). The
// folder comes first, so the window goes before it.
template <class Work>
struct MainWindowSession {
    template <class... WorkArguments>
    explicit MainWindowSession(WorkArguments&&... arguments)
        : work(std::forward<WorkArguments>(arguments)...) {}

    // Makes the window and runs its start-up.
    Tessaran& start() {
        window = std::make_unique<Tessaran>(Services{dialogs, clock, viewer});
        started = window->startUp();
        return *window;
    }
    // The error screen's texts, or empty when it never came up.
    std::string errorNumberLine() const {
        return window->errorScreenExists() && window->errorScreen().isVisible()
                   ? toCp1252(window->errorScreen().Label3->text())
                   : std::string();
    }
    std::string errorOperation() const { return toCp1252(window->errorScreen().Label7->text()); }

    Work work;
    ScriptedDialogs dialogs;
    FixedClock clock;
    RecordingViewer viewer;
    std::unique_ptr<Tessaran> window;
    bool started = false;
};

class AppTest : public ::testing::Test, public MainWindowSession<WorkFolder> {
  protected:
    // The window started in a working folder as an earlier run leaves it: the history, the
    // first-run marker and the default settings.
    Tessaran& startAgain() {
        work.write("TessaranHistory.txt", "C:\\\r\n");
        work.write("ClearTessaran.txt", "x\r\n");
        work.write("TessaranSettings.txt", kDefaultSettings);
        return start();
    }
};

}  // namespace tessaran::testing
