// Closing the main window from the window manager, whichever screen is active.

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "acquire/TessaranOCX.h"
#include "app/AppFixture.h"
#include "browse/TessaranDIR.h"
#include "platform/RunTimeError.h"

namespace tessaran::testing {
namespace {

using Shutdown = AppTest;

// What the window manager's close button does: a close event to the main window's platform
// window, delivered by the running event loop. Returns the loop's exit status.
int closeFromWindowManager(Tessaran& w) {
    QTimer::singleShot(0, &w,
                       [&w] { QCoreApplication::postEvent(w.windowHandle(), new QCloseEvent); });
    // A close that is refused would leave the loop running: it ends with another status.
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    hang.start(10000);
    return QApplication::exec();
}

void activate(QWidget* screen, QWidget* focus) {
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([screen] { return QApplication::activeWindow() == screen; }));
    focus->setFocus();
    ASSERT_TRUE(focus->hasFocus());
}

TEST_F(Shutdown, TheWindowManagersCloseEndsTheProgramAndSavesNothingOnAnyScreen) {
    const struct {
        const char* screen;
        std::function<void(Tessaran&)> open;
    } cases[] = {
        {"file selection, in the history box",
         [](Tessaran& w) {
             w.Directory_Click();
             // The box's text names one of its entries: the focus leaving the box as the
             // screen went once chose that entry on a screen half destroyed.
             ASSERT_GE(w.browser().Combo1->findText("C:\\"), 0);
             activate(&w.browser(), w.browser().Combo1);
         }},
        {"file selection, in the file list",
         [](Tessaran& w) {
             w.Directory_Click();
             activate(&w.browser(), w.browser().File1);
         }},
        {"download",
         [](Tessaran& w) {
             w.SerialInput_Click();
             activate(&w.downloader(), w.downloader().CmdStart);
         }},
        {"error",
         [](Tessaran& w) {
             w.reportError(RunTimeError(err::FileNotFound));
             activate(&w.errorScreen(), w.errorScreen().Exit);
         }},
        {"main", [](Tessaran& w) { activate(&w, w.Text1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        Tessaran& w = start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_NO_FATAL_FAILURE(c.open(w));
        const QStringList files = QDir(work.path()).entryList(QDir::Files);
        const std::string settings = work.read("TessaranSettings.txt");
        const std::string history = work.read("TessaranHistory.txt");

        EXPECT_EQ(closeFromWindowManager(w), 0);

        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), files);
        EXPECT_EQ(work.read("TessaranSettings.txt"), settings);
        EXPECT_EQ(work.read("TessaranHistory.txt"), history);
        window.reset();
    }
}

}  // namespace
}  // namespace tessaran::testing
