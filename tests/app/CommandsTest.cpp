/*
 * Clicks the main window's controls through QTest and checks what each click leaves behind: the
 * window's state, the settings file, boxes, beeps, opened files and the error screen. Before each
 * test the window is started in a folder as an earlier run leaves it, so a settings file that
 * still equals kDefaultSettings proves that nothing was saved. Slots are filled by writing the
 * state directly, without the file selection screen. Failures come from a fault hook or a planted
 * symbolic link, and are then read back from the error screen's labels.
 */
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QTest>
#include <functional>

#include "acquire/TessaranOCX.h"
#include "app/AppFixture.h"
#include "browse/TessaranDIR.h"
#include "platform/Files.h"
#include "support/FaultHook.h"

namespace tessaran::testing {
namespace {

class Commands : public AppTest {
  protected:
    void SetUp() override { startAgain(); }
    std::string settingsLine(int n) {
        return files::splitLines(work.read("TessaranSettings.txt")).at(n - 1);
    }
};

TEST_F(Commands, OptionClicksChangeTheStateAndSaveTheSettings) {
    Tessaran& w = *window;
    QTest::mouseClick(w.Option1[1], Qt::LeftButton);
    EXPECT_EQ(w.state().ComPort, 2);
    EXPECT_EQ(settingsLine(8), "2 OCX port value");

    // The second option is 110 V, saved as False, and the first 230 V, saved as True. The graph's
    // scale height must follow at once: 150 for 110 V, 100 for 230 V.
    QTest::mouseClick(w.Option2[1], Qt::LeftButton);
    EXPECT_EQ(w.state().MainsNominal, 110);
    EXPECT_EQ(w.Picture1[0]->scaleHeight(), 150);
    EXPECT_EQ(settingsLine(9), "False");

    QTest::mouseClick(w.Option2[0], Qt::LeftButton);
    EXPECT_EQ(w.state().MainsNominal, 230);
    EXPECT_EQ(w.Picture1[1]->scaleHeight(), 100);
    EXPECT_EQ(settingsLine(9), "True");
}

TEST_F(Commands, PortTipsNameTheDeviceOfTheMomentAfterTheirText) {
    Tessaran& w = *window;
    // Set after SetUp has made the window, so a tip put together at construction could not hold
    // these names; it has to be built when the mouse hovers.
    qputenv("TESSARAN_COM1", "/dev/ttyUSB3");
    qputenv("TESSARAN_COM2", "/dev/ttyACM0");
    for (QRadioButton* option : w.Option1) {
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), option->mapToGlobal(QPoint(2, 2)));
        // sendEvent delivers before it returns, so the tip is already written when the variables
        // are removed below.
        QApplication::sendEvent(option, &hover);
    }
    qunsetenv("TESSARAN_COM1");
    qunsetenv("TESSARAN_COM2");
    EXPECT_EQ(w.Option1[0]->toolTip(), "Selects port COM1  address (/dev/ttyUSB3)");
    EXPECT_EQ(w.Option1[1]->toolTip(), "Selects port COM2  address (/dev/ttyACM0)");
}

TEST_F(Commands, TheSaveButtonAppearsOnAClickAndSavesANonEmptySymbol) {
    Tessaran& w = *window;
    // A child of a hidden window is never visible, so without this the first two checks would pass
    // whatever the button did.
    w.show();
    EXPECT_FALSE(w.SaveIt->isVisible());
    QTest::keyClicks(w.Text1, "x");  // typing does not offer it
    EXPECT_FALSE(w.SaveIt->isVisible());
    QTest::mouseClick(w.Text1, Qt::LeftButton);
    EXPECT_TRUE(w.SaveIt->isVisible());

    // An empty symbol is not saved: the button stays up for another try and the file keeps every
    // byte.
    w.Text1->clear();
    QTest::mouseClick(w.SaveIt, Qt::LeftButton);
    EXPECT_TRUE(w.SaveIt->isVisible());
    EXPECT_EQ(work.read("TessaranSettings.txt"), kDefaultSettings);

    w.Text1->setText(QString::fromUtf8("\xE2\x82\xAC"));  // the euro sign
    QTest::mouseClick(w.SaveIt, Qt::LeftButton);
    EXPECT_FALSE(w.SaveIt->isVisible());
    // The settings are kept in code page 1252, where the euro sign is the single byte 0x80, not
    // the three UTF-8 bytes set above.
    EXPECT_EQ(settingsLine(10), "\x80");
    // focusWidget() also answers when the window is not the active one, as can happen on a test
    // display; hasFocus() would not.
    EXPECT_EQ(w.focusWidget(), w.Replot);
}

TEST_F(Commands, ACurrencySymbolTheSettingsCannotHoldIsRefusedWithABeep) {
    Tessaran& w = *window;
    // Emptied first, so that whatever the field holds afterwards can only have come from the key.
    w.Text1->clear();
    // The rupee sign, as a keyboard layout that has it sends it.
    QTest::sendKeyEvent(QTest::Click, w.Text1, Qt::Key_unknown, QString::fromUtf8("\xE2\x82\xB9"),
                        Qt::NoModifier);
    EXPECT_EQ(w.Text1->text(), "");
    EXPECT_EQ(dialogs.beeps, 1);

    QTest::keyClicks(w.Text1, "$");
    EXPECT_EQ(w.Text1->text(), "$");
    // Still the one beep of the refused key: a symbol that is accepted makes no sound.
    EXPECT_EQ(dialogs.beeps, 1);
}

TEST_F(Commands, ViewDataWithNoFileBeepsAndWithADeletedFileReports53) {
    Tessaran& w = *window;
    QTest::mouseClick(w.ViewData, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "No File Selected Yet");
    EXPECT_EQ(dialogs.shown[0].style, 48);
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_TRUE(viewer.opened.isEmpty());

    w.state().SlotPath[0] = "C:\\DATA\\GONE.TXT";
    // The folder exists and only the file is missing, so the error must be 53 for the file and not
    // one about the path.
    work.makeFolder("../drives/C/DATA");
    QTest::mouseClick(w.ViewData, Qt::LeftButton);
    EXPECT_EQ(errorNumberLine(), "Error number 53");
    EXPECT_EQ(errorOperation(), "C:\\DATA\\GONE.TXT");
    EXPECT_EQ(toCp1252(w.errorScreen().Label1->text()), "File not found at stated location");
    EXPECT_TRUE(viewer.opened.isEmpty());

    // The name on disk differs in case from the slot's path. The lookup must ignore case, and the
    // viewer must get the spelling on disk, since a native path may be case-sensitive.
    writeNative(work.driveRoot('C') + "/DATA/Here.txt", "data\r\n");
    w.state().SlotPath[0] = "C:\\DATA\\HERE.TXT";
    QTest::mouseClick(w.ViewData, Qt::LeftButton);
    EXPECT_EQ(viewer.opened, QStringList{work.driveRoot('C') + "/DATA/Here.txt"});
    // The operation's name is cleared again after a success, so a later error cannot show this
    // path.
    EXPECT_EQ(w.state().OperationText, "");
}

TEST_F(Commands, NotesShowTheirEightLinesWithTheirOwnSeparators) {
    QTest::mouseClick(window->Notes, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].style, 64);
    EXPECT_EQ(dialogs.beeps, 0);
    // Compared byte for byte: the separators are LF CR, with a second CR after the first, fourth
    // and seventh lines, and not the CR LF used in files.
    EXPECT_EQ(dialogs.shown[0].text,
              "Vertical lines in graph area =\n\r\r"
              "White - Points at which PIC recording session started\n\r"
              "Red   - Timing point selected by left mouse click\n\r"
              "Blue  - Timing point selected by right mouse click\n\r\r"
              "Amps & volts values are at the respective points at red & blue lines\n\r"
              "Costs & kW hours are taken for period between red and blue lines\n\r"
              "Cost per kWh is set from within PIC unit\n\r\r"
              "Hover mouse over buttons & labels for info on their function");
}

TEST_F(Commands, AFailedSaveIsReportedAndTheOldSettingsStayWhole) {
    {
        // Fails every write with the disk-full number and lets the other operations through. The
        // block ends the faults before the results are read.
        const FaultHookGuard faults([](files::Operation op, const QString&) {
            return op == files::Operation::Write ? err::DiskFull : 0;
        });
        QTest::mouseClick(window->Option1[1], Qt::LeftButton);
    }
    EXPECT_EQ(errorNumberLine(), "Error number 61");
    EXPECT_EQ(errorOperation(), "TessaranSettings.txt");
    // The whole old text is still there, so a save must not empty or overwrite the settings before
    // the new text is completely written.
    EXPECT_EQ(work.read("TessaranSettings.txt"), kDefaultSettings);
}

TEST_F(Commands, ALinkPlantedAtAFileTheProgramWritesIsRefusedAndNamed) {
    // The Excel case needs a readable data file; without one it would fail on reading and never
    // reach the link.
    work.write("Tessaran 21May04 10-20-30.txt",
               "Rate = 1m   Chips = 1\r\n 750 \r\n   1, 231, 987,   5,\r\n");
    window->state().SlotPath[0] = "Tessaran 21May04 10-20-30.txt";
    work.write("victim.txt", "keep\r\n");
    // Each row pairs a file with a user action that writes it: choosing a port saves the settings,
    // Excel Format writes the copy, and leaving the file browser writes the history.
    const struct {
        const char* file;
        std::function<void()> write;
    } cases[] = {
        {"TessaranSettings.txt", [&] { QTest::mouseClick(window->Option1[1], Qt::LeftButton); }},
        {"TessaranXCL 21May04 10-20-30.txt",
         [&] { QTest::mouseClick(window->ExcelIt, Qt::LeftButton); }},
        {"TessaranHistory.txt",
         [&] {
             window->Directory_Click();
             QTest::mouseClick(window->browser().Quit, Qt::LeftButton);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString link = work.pathOf(c.file);
        // QFile::link fails when the name is taken, and the settings and history exist from the
        // start-up. For the copy there is nothing to remove, so the result is not checked.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(work.pathOf("victim.txt"), link));

        c.write();

        EXPECT_EQ(errorNumberLine(), "Error number 75");
        EXPECT_EQ(
            toCp1252(window->errorScreen().Label2->text()),
            link.toStdString() + " is a symbolic link; the program does not write through links");
        // Both checks are needed: an unchanged target shows that the link was not followed, and
        // the link still being one shows that it was not replaced by a plain file.
        EXPECT_EQ(work.read("victim.txt"), "keep\r\n");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // Dismisses the error screen, because errorNumberLine reads whichever error is still up
        // and would let the next row pass on this one's.
        QTest::mouseClick(window->errorScreen().Exit, Qt::LeftButton);
    }
}

TEST_F(Commands, ExcelFormatWritesTheCopyBesideTheDataFile) {
    work.write("Tessaran 21May04 10-20-30.txt",
               "Rate = 1m   Chips = 1\r\n 750 \r\n   1, 231, 987,   5,\r\n");
    window->state().SlotPath[0] = "Tessaran 21May04 10-20-30.txt";
    QTest::mouseClick(window->ExcelIt, Qt::LeftButton);
    // Currents are held in hundredths of an ampere, so 987 becomes 9.87 and 5 becomes 0.05, while
    // the flag and the volts are copied unchanged.
    EXPECT_EQ(work.read("TessaranXCL 21May04 10-20-30.txt"),
              "Start Flag,Volts AC,Amps C1,Amps C2\r\n   1, 231, 9.87, 0.05\r\n");
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().text, "Finished creating\r\r\nTessaranXCL 21May04 10-20-30.txt");
}

// A one-hour file: every record 240 V, channel 1 at 2.50 A, channel 2 idle.
std::string oneHourFile() {
    std::string data;
    // Sixty records at one a minute make the hour. Only the first carries the start flag, so the
    // file holds a single recording session.
    for (int i = 0; i < 60; ++i) {
        data += i == 0 ? "   1, 240, 250,   0," : "   0, 240, 250,   0,";
    }
    return "Rate = 1m   Chips = 1\r\n 750 \r\n" + data + "\r\n";
}

TEST_F(Commands, RefreshLoadsTheSlotAndTheSliderRedrawsAndResetsTheCursors) {
    Tessaran& w = *window;
    work.write("Tessaran 21May04 10-20-30.txt", oneHourFile());
    w.state().SlotPath[0] = w.state().SlotName[0] = "Tessaran 21May04 10-20-30.txt";
    QTest::mouseClick(w.Replot, Qt::LeftButton);
    EXPECT_EQ(w.Label9->text(), "Tessaran 21May04 10-20-30.txt");
    EXPECT_EQ(w.Label6->text(), "1h 0m");
    // The price line's 750 means 0.0750 a unit, shown as 0.07:50. The literal is split after \xA3
    // because a hex escape would otherwise swallow the digits that follow.
    EXPECT_EQ(toCp1252(w.UnitCost->text()),
              "Cost per kWh \xA3"
              "0.07:50");
    // 240 V at 2.50 A is 600 W, which over one hour is 0.6 kWh; at 0.075 each that costs 0.045,
    // shown as 0.04:50.
    EXPECT_EQ(toCp1252(w.CostChan1->text()),
              "0.6kWh = \xA3"
              "0.04:50");

    // A right press through the window's own panel places the blue cursor.
    GraphPanel* panel = w.Picture1[2];
    QTest::mousePress(panel, Qt::RightButton, {}, QPoint(2 + 10, 20));
    EXPECT_EQ(w.Value[3]->text(), "2.5A");
    EXPECT_EQ(w.Timing[1]->text(), "0h 29m");  // column 10 starts at record 29

    // Moving the slider is enough to redraw. The blue cursor placed above at 29 minutes must go
    // back to the start, not stay at its old column.
    w.Slider1->setValue(2);
    EXPECT_DOUBLE_EQ(w.state().AmpsGain, 10.0);
    EXPECT_EQ(w.Timing[1]->text(), "0h 0m");
    EXPECT_EQ(w.state().CursorX[1], 0.0f);
}

TEST_F(Commands, DownloadDataOpensTheDownloadScreenWithItsProgressAtNought) {
    Tessaran& w = *window;
    // Leaves the bar at 7 of 10, as if an earlier download had stopped there, so the 0 below can
    // only come from opening the screen.
    w.downloader().ProgressBar1->setRange(0, 10);
    w.downloader().ProgressBar1->setValue(7);
    QTest::mouseClick(w.SerialInput, Qt::LeftButton);
    EXPECT_TRUE(w.downloader().isVisible());
    EXPECT_EQ(w.downloader().ProgressBar1->value(), 0);
}

}  // namespace
}  // namespace tessaran::testing
