/*
 * Starts the main window over a work folder holding chosen settings, history and marker files,
 * then checks the files left behind, the controls, the state and the error screen. The files have
 * to be in place before start(), which reads them and also creates or rewrites some. The cases pin
 * down the order of the steps: settings, then history, then the first-run test, so a bad slot or
 * drive in the settings leaves the later two undone. A missing ClearTessaran.txt is what makes a
 * run the first.
 */
#include <QApplication>
#include <QTest>

#include <sys/stat.h>

#include "app/AppFixture.h"
#include "persist/Settings.h"
#include "platform/Files.h"
#include "support/FaultHook.h"

namespace tessaran::testing {
namespace {

using StartUp = AppTest;

TEST_F(StartUp, FirstRunInAnEmptyFolderWritesTheThreeFiles) {
    Tessaran& w = start();
    EXPECT_EQ(work.read("TessaranHistory.txt"), "C:\\\r\n");
    EXPECT_EQ(work.read("TessaranSettings.txt"), kDefaultSettings);
    EXPECT_EQ(work.read("ClearTessaran.txt"), "Tessaran first loaded 05-21-2004 10:20:30\r\n");

    EXPECT_EQ(w.Label9->text(), "No File Selected Yet");
    EXPECT_TRUE(w.Option2[0]->isChecked());
    EXPECT_TRUE(w.Option1[0]->isChecked());
    EXPECT_EQ(toCp1252(w.Text1->text()), "\xA3");
    EXPECT_EQ(w.focusWidget(), w.Replot);
    EXPECT_EQ(w.state().OperationText, "");
    EXPECT_EQ(w.state().MainsNominal, 230);
    EXPECT_DOUBLE_EQ(w.state().AmpsGain, 0.1);
    // The month names count from 1, so index 6 is the sixth month.
    EXPECT_EQ(w.state().MonthNames[6], "Jun");
    EXPECT_EQ(errorNumberLine(), "");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartUp, RestartRestoresTheSavedChoicesAndLeavesTheFileAlone) {
    // Ten lines, of which the last four decide the checks below: slot 0, port 2 for the second
    // port button, False for 110 volts, and the currency symbol.
    const std::string settings =
        "C:\\\r\nC:\\\r\nNo File Selected Yet\r\nNo File Selected Yet\r\nNo File Selected Yet\r\n"
        "No File Selected Yet\r\n 0 \r\n2 OCX port value\r\nFalse\r\n$\r\n";
    work.write("TessaranSettings.txt", settings);
    work.write("TessaranHistory.txt", "C:\\\r\n");
    work.write("ClearTessaran.txt", "Tessaran first loaded 01-01-2004 00:00:00\r\n");

    Tessaran& w = start();
    EXPECT_TRUE(w.Option2[1]->isChecked());
    EXPECT_TRUE(w.Option1[1]->isChecked());
    EXPECT_EQ(w.state().MainsNominal, 110);
    EXPECT_EQ(w.Picture1[0]->scaleHeight(), 150);
    EXPECT_EQ(w.Picture1[1]->scaleHeight(), 150);
    // The volts range rescales the two mains panels to 150; the amps panel keeps its own height.
    EXPECT_EQ(w.Picture1[2]->scaleHeight(), 256);
    EXPECT_EQ(w.state().ComPort, 2);
    EXPECT_EQ(w.Text1->text(), "$");
    EXPECT_EQ(work.read("TessaranSettings.txt"), settings);
    EXPECT_EQ(errorNumberLine(), "");
}

TEST_F(StartUp, APortOfNoughtRewritesTheSettingsThenUsesPortOne) {
    work.write("TessaranSettings.txt",
               "C:\\\r\nC:\\\r\nA\r\nB\r\nC\r\nD\r\n 0 \r\n0 OCX port value\r\nTrue\r\n$\r\n");
    work.write("TessaranHistory.txt", "C:\\\r\n");
    work.write("ClearTessaran.txt", "x\r\n");

    Tessaran& w = start();
    // Rewritten while the currency box still held its default and the port read 0.
    EXPECT_EQ(work.read("TessaranSettings.txt"),
              "C:\\\r\nC:\\\r\nA\r\nB\r\nC\r\nD\r\n 0 \r\n0 OCX port value\r\nTrue\r\n\xA3\r\n");
    // The nought is replaced in memory after the file was written, so the file still says 0 while
    // this run uses port 1.
    EXPECT_EQ(w.state().ComPort, 1);
    EXPECT_TRUE(w.Option1[0]->isChecked());
    // The symbol read before the rewrite still reaches the box, so the window shows $ while the
    // file now holds the pound sign.
    EXPECT_EQ(w.Text1->text(), "$");
}

TEST_F(StartUp, AStoredSlotOfSevenStopsAtTheErrorScreen) {
    work.write("TessaranSettings.txt",
               "C:\\\r\nC:\\\r\nA\r\nB\r\nC\r\nD\r\n 7 \r\n1 OCX port value\r\nTrue\r\n\xA3\r\n");
    // Two folders, so a history loaded by mistake would show as a count of 2.
    work.write("TessaranHistory.txt", "C:\\\r\nC:\\DATA\r\n");

    Tessaran& w = start();
    EXPECT_EQ(errorNumberLine(), "Error number 9");
    // The file does exist here: this text also appears when a line in it is unusable, and the
    // error number tells the cases apart.
    EXPECT_EQ(errorOperation(), "Cannot find TessaranSettings.txt");
    EXPECT_EQ(w.state().HistoryCount, 0);            // the history was not loaded
    EXPECT_FALSE(work.exists("ClearTessaran.txt"));  // and the first-run test did not run
    // A start that runs to its end leaves the focus on Replot, as the first-run test shows.
    EXPECT_NE(w.focusWidget(), w.Replot);
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(StartUp, AStoredDriveThatDoesNotExistStopsAtTheErrorScreenAndLeavesTheWindowUsable) {
    work.write("TessaranSettings.txt",
               "Q:\\\r\nC:\\\r\nA\r\nB\r\nC\r\nD\r\n 0 \r\n1 OCX port value\r\nTrue\r\n$\r\n");
    work.write("TessaranHistory.txt", "C:\\\r\n");
    work.write("ClearTessaran.txt", "x\r\n");
    Tessaran& w = start();
    EXPECT_EQ(errorNumberLine(), "Error number 68");
    EXPECT_EQ(errorOperation(), "Cannot correctly access Directory Default Drive path  Q:\\");
    EXPECT_EQ(w.state().HistoryCount, 0);
    EXPECT_TRUE(w.isEnabled());
    QTest::mouseClick(w.Notes, Qt::LeftButton);
    EXPECT_EQ(dialogs.shown.back().style, 64);
}

TEST_F(StartUp, WithTheMarkerPresentAMissingHistoryIsCreatedAndNoFirstRunStepRuns) {
    work.write("TessaranSettings.txt", kDefaultSettings);
    // The text differs from what a first run writes, so finding it unchanged proves that the step
    // was skipped.
    work.write("ClearTessaran.txt", "marker\r\n");
    Tessaran& w = start();
    EXPECT_EQ(work.read("TessaranHistory.txt"), "C:\\\r\n");
    EXPECT_EQ(work.read("ClearTessaran.txt"), "marker\r\n");
    EXPECT_EQ(w.state().HistoryCount, 1);
    EXPECT_EQ(w.state().FolderHistory[1], "C:\\");
}

TEST_F(StartUp, AFirstRunKeepsTheFoldersItReadForThisRun) {
    work.write("TessaranHistory.txt", "C:\\A\r\nC:\\B\r\n");
    Tessaran& w = start();
    EXPECT_EQ(work.read("TessaranHistory.txt"), "C:\\\r\n");
    EXPECT_EQ(w.state().HistoryCount, 2);
    EXPECT_EQ(w.state().FolderHistory[2], "C:\\B");
}

TEST_F(StartUp, ASettingsFileOfFiveLinesIsCompletedWithTheDefaults) {
    // The file stops after the fifth line, so the name of slot 1 and all that follows must come
    // from the defaults. The stored C:\OLD is not kept either: the second line comes back as C:\.
    work.write("TessaranSettings.txt", "D:\\\r\nC:\\OLD\r\nP0\r\nN0\r\nP1\r\n");
    work.write("TessaranHistory.txt", "C:\\\r\n");
    work.write("ClearTessaran.txt", "x\r\n");
    // The stored drive has to exist, or the start would end at the error screen as it does for
    // Q:\.
    work.addDrive('D');

    Tessaran& w = start();
    EXPECT_EQ(work.read("TessaranSettings.txt"),
              "D:\\\r\nC:\\\r\nP0\r\nN0\r\nP1\r\nNo File Selected Yet\r\n 0 \r\n"
              "1 OCX port value\r\nTrue\r\n\xA3\r\n");
    EXPECT_EQ(w.state().SlotName[1], "No File Selected Yet");
    EXPECT_EQ(w.state().CurrentSlot, 0);
    EXPECT_EQ(w.state().ComPort, 1);
    EXPECT_TRUE(w.Option2[0]->isChecked());
    EXPECT_EQ(toCp1252(w.Text1->text()), "\xA3");
    EXPECT_EQ(w.state().DefaultDrive, "D:\\");
}

TEST_F(StartUp, AVoltsLineInSmallLettersSelectsTheOtherRange) {
    // The word is compared with its case: true does not match True and falls on the same side as
    // False.
    work.write("TessaranSettings.txt",
               "C:\\\r\nC:\\\r\nA\r\nB\r\nC\r\nD\r\n 0 \r\n1 OCX port value\r\ntrue\r\n$\r\n");
    work.write("ClearTessaran.txt", "x\r\n");
    Tessaran& w = start();
    EXPECT_TRUE(w.Option2[1]->isChecked());
    EXPECT_EQ(w.state().MainsNominal, 110);
}

TEST_F(StartUp, AWorkingFolderThatCannotBeWrittenIsReportedOnceAndTheProgramRuns) {
    {
        // The inner block ends the guard's life straight after the start, so the faults cover the
        // start alone.
        const FaultHookGuard faults([](files::Operation op, const QString&) {
            // A result of 0 lets the operation go ahead; anything but opening for reading fails
            // with error 70.
            return op == files::Operation::OpenRead ? 0 : err::PermissionDenied;
        });
        start();
    }
    Tessaran& w = *window;

    EXPECT_EQ(errorNumberLine(), "Error number 70");
    EXPECT_EQ(errorOperation(), "Cannot create TessaranHistory.txt in the working folder");
    EXPECT_EQ(toCp1252(w.errorScreen().Label1->text()),
              "Are you trying to write to a Read-Only disk, or to a file that is already open?");
    // An empty folder would have three files written, yet the refusal is reported a single time.
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(w.Label9->text(), "No File Selected Yet");
    EXPECT_EQ(w.state().ComPort, 1);
}

TEST_F(StartUp, AFifoAtOneOfItsFilesIsReportedByNameAndNeverWaitedFor) {
    for (const char* name : {"TessaranSettings.txt", "TessaranHistory.txt", "ClearTessaran.txt"}) {
        SCOPED_TRACE(name);
        // The window of the round before goes first, so that it is not alive while its files are
        // replaced.
        window.reset();
        for (const char* file :
             {"TessaranSettings.txt", "TessaranHistory.txt", "ClearTessaran.txt"}) {
            QFile::remove(work.pathOf(file));  // the FIFO of the round before among them
        }
        work.write("TessaranHistory.txt", "C:\\\r\n");
        work.write("ClearTessaran.txt", "x\r\n");
        work.write("TessaranSettings.txt", kDefaultSettings);
        // All three files are valid until this one is swapped, so the error can come from it
        // alone. It must be removed first because mkfifo fails on a path that exists.
        QFile::remove(work.pathOf(name));
        // A plain blocking open of a FIFO for reading waits until a writer comes, and none does
        // here, so a start that opened it that way would hang.
        ASSERT_EQ(::mkfifo(QFile::encodeName(work.pathOf(name)).constData(), 0600), 0);

        start();
        ASSERT_FALSE(errorNumberLine().empty());
        EXPECT_EQ(errorNumberLine(), "Error number 75");
        EXPECT_TRUE(toCp1252(window->errorScreen().Label2->text())
                        .starts_with((work.pathOf(name) + " is not a plain file").toStdString()))
            << toCp1252(window->errorScreen().Label2->text());
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(StartUp, ClosingTheMainWindowSavesNothing) {
    Tessaran& w = start();
    // Written after the start, so a save on closing would overwrite it; the changed currency
    // symbol gives such a save something to store.
    work.write("TessaranSettings.txt", "kept\r\n");
    w.Text1->setText("$");
    w.close();
    EXPECT_EQ(work.read("TessaranSettings.txt"), "kept\r\n");
}

}  // namespace
}  // namespace tessaran::testing
