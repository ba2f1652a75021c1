/*
 * Opens the history window from the main window and follows an archived day through the graphs,
 * the report, Excel Format and View Data. Every expected time and reading comes from the simulated
 * logger's own record of what it took, not from the archive. Double-clicking a day makes that
 * stretch the shown data in place of a file; Refresh then reloads the stretch until a file is
 * loaded again.
 */
#include <QTest>

#include "app/AppFixture.h"
#include "datafile/ClockTime.h"
#include "display/Plot.h"
#include "history/HistoryWindow.h"
#include "report/DayByDayReport.h"
#include "support/ArchivedWeeks.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

class History : public AppTest {
  protected:
    void SetUp() override {
        // Points the window at an archive in the test's own folder. The variable belongs to the
        // whole process, so TearDown removes it before another test can pick it up.
        qputenv("TESSARAN_ARCHIVE", work.pathOf("TessaranArchive.sqlite").toLocal8Bit());
        startAgain();
    }
    void TearDown() override { qunsetenv("TESSARAN_ARCHIVE"); }

    // The click makes the window if there is none, so the pointer is valid from here on.
    history::HistoryWindow& openHistory() {
        QTest::mouseClick(window->History, Qt::LeftButton);
        return *window->historyWindow();
    }
    void doubleClick(QTreeWidget* tree, QTreeWidgetItem* item) {
        // visualItemRect gives viewport coordinates, and an item scrolled out of view would lie
        // outside it, so the tree is scrolled first and the events go to the viewport.
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
    }
    std::string tip(QWidget* widget) { return toCp1252(widget->toolTip()); }

    LocalTimeZone zone{kLondon};
};

TEST_F(History, WithNoArchiveTheWindowSaysHowOneComesToBeAndMakesNone) {
    Tessaran& w = *window;
    w.show();
    EXPECT_EQ(w.History->geometry(), QRect(578, 540, 97, 21));
    EXPECT_EQ(w.History->text(), "History");
    EXPECT_EQ(w.History->palette().color(QPalette::Button), QColor(0, 255, 255));
    EXPECT_EQ(w.History->toolTip(),
              "The archive of every download: days, months, and any stretch in the graphs");
    QTest::mouseClick(w.History, Qt::LeftButton);
    history::HistoryWindow* h = w.historyWindow();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->isVisible());
    EXPECT_EQ(h->parentWidget(), &w);
    EXPECT_TRUE(h->windowTitle().startsWith("History"));
    EXPECT_TRUE(h->NoArchive->isVisible());
    EXPECT_TRUE(h->NoArchive->text().contains("tessaran archive add"));
    EXPECT_TRUE(h->AddFiles->isVisible());
    // What needs an archive is hidden, while adding files stays on offer because that is how one
    // comes to be.
    EXPECT_FALSE(h->Days->isVisible());
    EXPECT_FALSE(h->ShowInGraphs->isVisible());
    // Opening the window only looks for the archive; it must not leave an empty one behind.
    EXPECT_FALSE(QFileInfo::exists(work.pathOf("TessaranArchive.sqlite")));
    // A second click raises the same window.
    QTest::mouseClick(w.History, Qt::LeftButton);
    EXPECT_EQ(w.historyWindow(), h);
    EXPECT_TRUE(dialogs.shown.empty());
}

// A week of daily downloads; then the logger restarts and is downloaded five hours later. The
// newest file holds the days before the restart in an earlier session, without clock time; the
// archive knows their times from the earlier downloads.
TEST_F(History, ADayTheNewestFileLostTheTimeOfReadsItsClockTimeAtTheCursors) {
    ArchivedWeeks weeks(work.path(), work.pathOf("TessaranArchive.sqlite"), 7);
    weeks.ring.restart();
    weeks.ring.run(300);
    const RingDownload& newest = weeks.downloadAndImport();
    // taken gives, for each record of the file, its place in the logger's full record, so this is
    // the true time of the file's record 1500.
    const TakenRecord& lost = weeks.ring.truth()[newest.taken[1500]];
    // Conditions for the test to mean anything: record 1500 lies before the last session, and the
    // file alone gives it no clock time. Without them the archive would have nothing to add.
    ASSERT_LT(1500u, newest.lastSessionFirst);
    ASSERT_FALSE(datafile::ClockTime::of(newest.name, newest.dataLine).at(1500));
    const QDate day = QDateTime::fromMSecsSinceEpoch(ArchivedWeeks::datedMs(lost)).date();
    const std::vector<TakenRecord> records = weeks.byDate().at(day);
    // One record a minute for 24 hours, so the day is complete and its first and last records are
    // its first and last minutes.
    ASSERT_EQ(records.size(), 1440u);
    auto clockOf = [](const TakenRecord& r) {
        return display::clockText(QDateTime::fromMSecsSinceEpoch(ArchivedWeeks::datedMs(r)));
    };

    Tessaran& w = *window;
    w.show();
    history::HistoryWindow& h = openHistory();
    doubleClick(h.Days, h.dayItem(day));
    const std::string iso = day.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(w.Label5->text(), "Archive: Logger 1");
    EXPECT_EQ(toCp1252(w.Label9->text()), iso + " to " + iso);
    EXPECT_EQ(w.Label6->text(), "24h 0m");
    EXPECT_EQ(tip(w.Label6), "From " + clockOf(records.front()) + " to " + clockOf(records.back()));
    // The first and the last minute of the day under the red and the blue cursor.
    QTest::mousePress(w.Picture1[0], Qt::LeftButton, {}, QPoint(GraphPanel::kBorder, 20));
    // The last column inside the border. It must read the day's last record, although 1440 records
    // share the columns.
    QTest::mousePress(w.Picture1[1], Qt::RightButton, {},
                      QPoint(GraphPanel::kBorder + GraphPanel::kAreaWidth - 1, 20));
    EXPECT_EQ(tip(w.Timing[0]), "Timing at red vertical line when mouse left button clicked\n" +
                                    clockOf(records.front()));
    EXPECT_EQ(tip(w.Timing[1]), "Timing at blue vertical line when mouse right button clicked\n" +
                                    clockOf(records.back()));
    EXPECT_EQ(w.Value[0]->text().toStdString(),
              std::to_string(records.front().fields.volts) + "Vac");
    EXPECT_TRUE(dialogs.shown.empty());

    // Refresh reloads the stretch; the report shows its one day.
    QTest::mouseClick(w.Replot, Qt::LeftButton);
    EXPECT_EQ(w.Label5->text(), "Archive: Logger 1");
    // Loading the stretch again also puts the red cursor back to the start.
    EXPECT_EQ(w.Timing[0]->text(), "0h 0m");
    QTest::mouseClick(w.DayByDay, Qt::LeftButton);
    ASSERT_NE(w.reportWindow(), nullptr);
    // One row for the day and one for the whole record.
    ASSERT_EQ(w.reportWindow()->Table->rowCount(), 2);
    EXPECT_EQ(w.reportWindow()->Table->item(0, 0)->text().toStdString(), iso);

    // Excel Format and View Data as Text take the stretch as a data file in the working folder.
    const QString name = QString::fromStdString("Tessaran archive " + iso + " to " + iso + ".txt");
    QTest::mouseClick(w.ExcelIt, Qt::LeftButton);
    // A stretch has no file of its own, so the command first writes one, in the logger's format
    // with a rate of 1 and the archived price, and then makes the copy from it.
    EXPECT_EQ(work.read(name), datafile::fileText(1, ArchivedWeeks::kPrice, w.state().LoadedData));
    EXPECT_EQ(w.state().LoadedData.size(), 1440u * datafile::kRecordLength);
    EXPECT_TRUE(QFileInfo::exists(work.pathOf("TessaranXCL archive " + QString::fromStdString(iso) +
                                              " to " + QString::fromStdString(iso) + ".txt")));
    QTest::mouseClick(w.ViewData, Qt::LeftButton);
    ASSERT_EQ(viewer.opened.size(), 1);
    EXPECT_TRUE(viewer.opened[0].endsWith(name));

    // A file chosen afterwards (what the file selection screen and a download do) is a file again.
    w.state().SlotPath[0] = w.state().SlotName[0] = newest.name;
    // Called directly, as the label's text must change with the load itself and not with the
    // Refresh click that comes later.
    w.inputSamples();
    EXPECT_EQ(w.Label5->text(), "Loaded Disk File");
    EXPECT_EQ(toCp1252(w.Label9->text()), newest.name);
    EXPECT_FALSE(w.shownStretch());
    QTest::mouseClick(w.Replot, Qt::LeftButton);
    EXPECT_EQ(w.Label5->text(), "Loaded Disk File");
    // Refresh now reloads the file and not the stretch shown before, so the data is the download's
    // own line again.
    EXPECT_EQ(w.state().LoadedData, newest.dataLine);
}

}  // namespace
}  // namespace tessaran::testing
