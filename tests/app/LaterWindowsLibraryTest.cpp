// The library of the later windows as the program loads it: the code it links is its own copy,
// reached only through its one entry function, and its windows and failures reach the program
// as they would linked in.

#include <gtest/gtest.h>

#include <QLibrary>
#include <QWidget>
#include <memory>
#include <stdexcept>

#include "app/LaterWindows.h"
#include "platform/testing/ScriptedDialogs.h"
#include "support/WorkFolder.h"

namespace tessaran::testing {
namespace {

TEST(LaterWindowsLibrary, ItsHistoryWindowBelongsToTheMainWindowAndItsFailuresReachIt) {
    WorkFolder work;
    qputenv("TESSARAN_ARCHIVE", work.pathOf("TessaranArchive.sqlite").toLocal8Bit());
    QLibrary library(QStringLiteral(TESSARAN_WINDOWS_LIBRARY));
    using Make = LaterWindows* (*)(LaterHost*);
    const auto make = reinterpret_cast<Make>(library.resolve("tessaran_make_later_windows"));
    ASSERT_NE(make, nullptr) << library.errorString().toStdString();

    QWidget owner;
    ScriptedDialogs dialogs;
    LaterHost host;
    host.owner = &owner;
    host.dialogs = &dialogs;
    host.currencySymbol = [] { return std::string("\xA3"); };
    host.showInGraphs = [](const history::StretchChoice&) {};
    host.addFolder = [&] { return work.path(); };
    const std::unique_ptr<LaterWindows> windows(make(&host));

    EXPECT_EQ(windows->historyWindow(), nullptr);
    windows->showHistory();
    QWidget* history = windows->historyWindow();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
    EXPECT_EQ(history->parentWidget(), &owner);
    EXPECT_TRUE(history->windowTitle().startsWith("History"));

    try {
        windows->addToArchive("C:\\NOT THERE.TXT", 0, {});
        ADD_FAILURE() << "a missing file was taken";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "NOT THERE.TXT: cannot be read");
    }
    windows->closeWindows();
    EXPECT_EQ(windows->historyWindow(), nullptr);
    qunsetenv("TESSARAN_ARCHIVE");
}

}  // namespace
}  // namespace tessaran::testing
