/*
 * Opens the day-by-day report from the main window and holds its table against the totals the main
 * window shows for the same data. A test file is only written and put in slot 0; the click that
 * follows, on the report button or on Refresh, loads it. An open report is filled again by the
 * next load. The time zone is fixed because the days are dated from the clock time in the file's
 * name.
 */
#include <QTest>

#include "app/AppFixture.h"
#include "report/DayByDayReport.h"
#include "report/ReportFixtures.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

class DayByDay : public AppTest {
  protected:
    void SetUp() override { startAgain(); }
    void useFile(const std::string& name, const std::string& line) {
        work.write(QString::fromStdString(name),
                   "Rate = 1m   Chips = 1\r\n 1500 \r\n" + line + "\r\n");
        window->state().SlotPath[0] = window->state().SlotName[0] = name;
    }
    // Needs a report window that exists. A missing cell gives its own text, so it cannot pass for
    // an empty one.
    std::string cell(int row, int column) {
        const QTableWidgetItem* item = window->reportWindow()->Table->item(row, column);
        return item ? toCp1252(item->text()) : std::string("(no cell)");
    }

    // As a member it is in force before SetUp starts the window, so start-up already runs in this
    // zone.
    LocalTimeZone zone{kLondon};
};

TEST_F(DayByDay, WithNoFileItBeepsAndSaysSo) {
    Tessaran& w = *window;
    EXPECT_EQ(w.DayByDay->geometry(), QRect(680, 540, 97, 21));
    EXPECT_EQ(w.DayByDay->toolTip(), "Energy and cost of each day of the loaded file");
    QTest::mouseClick(w.DayByDay, Qt::LeftButton);
    EXPECT_EQ(dialogs.beeps, 1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "No File Selected Yet");
    EXPECT_EQ(dialogs.shown[0].style, 48);
    // With no file the report window is not even made.
    EXPECT_EQ(w.reportWindow(), nullptr);
}

TEST_F(DayByDay, ShowsTheLoadedFileWithTheMainWindowsTotalsAndFollowsTheNextLoad) {
    Tessaran& w = *window;
    w.show();
    useFile("Tessaran 09Jun04 00-30-00.txt", twoMidnightsLine());
    QTest::mouseClick(w.DayByDay, Qt::LeftButton);  // loads the file not yet drawn
    ASSERT_NE(w.reportWindow(), nullptr);
    EXPECT_TRUE(w.reportWindow()->isVisible());
    EXPECT_EQ(w.Label6->text(), "25h 0m");
    ASSERT_EQ(w.reportWindow()->Table->rowCount(), 5);
    EXPECT_EQ(cell(2, 0), "2004-06-08");
    // The total row is what the main window shows for the whole record.
    EXPECT_EQ(cell(4, 2) + "kWh = " + cell(4, 3), toCp1252(w.CostChan1->text()));
    // Columns 2 and 3 hold channel 1's energy and cost, 6 and 7 those of channel 2; joined, they
    // must read exactly as the main window's label.
    EXPECT_EQ(cell(4, 6) + "kWh = " + cell(4, 7), toCp1252(w.CostChan2->text()));

    w.Text1->setText("$");
    useFile("Other.txt", steadyLine(100));
    // The report button is not clicked again: Refresh alone has to refill the open report, with
    // the new currency symbol too.
    QTest::mouseClick(w.Replot, Qt::LeftButton);
    ASSERT_EQ(w.reportWindow()->Table->rowCount(), 2);
    // This file's name holds no date and time, so the days are numbered instead of dated.
    EXPECT_EQ(cell(0, 0), "Day 1 (partial)");
    EXPECT_EQ(cell(1, 2) + "kWh = " + cell(1, 3), toCp1252(w.CostChan1->text()));
    EXPECT_EQ(cell(1, 3).front(), '$');
    EXPECT_EQ(dialogs.beeps, 0);
}

TEST_F(DayByDay, AFileThatHoldsNoRecordsShowsAReportOfNoDays) {
    Tessaran& w = *window;
    w.show();
    for (const std::string line : {"", "   1,"}) {  // no data line; one too short to be one
        useFile("Tessaran 09Jun04 00-30-00.txt", line);
        QTest::mouseClick(w.Replot, Qt::LeftButton);
        QTest::mouseClick(w.DayByDay, Qt::LeftButton);
        ASSERT_NE(w.reportWindow(), nullptr) << line;
        EXPECT_TRUE(w.reportWindow()->isVisible()) << line;
        ASSERT_EQ(w.reportWindow()->Table->rowCount(), 1) << line;
        EXPECT_EQ(cell(0, 0), "Whole record") << line;
        EXPECT_EQ(cell(0, 1), "0h 0m") << line;
        EXPECT_EQ(cell(0, 2) + " " + cell(0, 3), "0.000 \xA3 00.00:00") << line;
        // Hidden so that the next round's visibility check shows that the click brings an existing
        // report back.
        w.reportWindow()->hide();
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace tessaran::testing
