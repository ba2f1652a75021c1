#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>

#include "energy/Energy.h"
#include "history/HistoryWindow.h"
#include "platform/Text.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedDocumentDialogs.h"
#include "support/ArchivedWeeks.h"
#include "support/TimeZone.h"
#include "voltage/VoltageWindow.h"

namespace tessaran::history {
namespace {

using testing::ArchivedWeeks;

const std::string kPound = "\xA3";

class HistoryWindowTest : public ::testing::Test {
  protected:
    HistoryWindowTest() {
        HistoryWindow::Host host;
        host.currencySymbol = [] { return kPound; };
        host.showInGraphs = [this](const StretchChoice& choice) { chosen.push_back(choice); };
        host.addFolder = [this] { return folder.path(); };
        window = std::make_unique<HistoryWindow>(dialogs, documents, host, location);
        window->show();
    }
    std::vector<std::string> cells(const QTreeWidgetItem* item) const {
        std::vector<std::string> texts;
        for (int c = 0; c < item->columnCount(); ++c) {
            texts.push_back(toCp1252(item->text(c)));
        }
        return texts;
    }
    QTreeWidgetItem* month(int m) const { return window->Days->topLevelItem(m); }
    void doubleClick(QTreeWidgetItem* item) {
        QTreeWidget* days = window->Days;
        days->scrollToItem(item);
        const QPoint at = days->visualItemRect(item).center();
        QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(days->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(days->viewport(), Qt::LeftButton, {}, at);
    }

    testing::LocalTimeZone zone{testing::kLondon};
    QTemporaryDir folder;
    QString location = folder.filePath("TessaranArchive.sqlite");
    testing::ScriptedDialogs dialogs;
    testing::ScriptedDocumentDialogs documents;
    std::vector<StretchChoice> chosen;
    std::unique_ptr<HistoryWindow> window;
};

TEST_F(HistoryWindowTest, TheArchiveLineNamesTheArchiveAndAServerWithoutItsPassword) {
    EXPECT_EQ(window->ArchiveLine->text(), "Archive: " + location);
    HistoryWindow onServer(dialogs, documents, {},
                           "postgresql://ann:s3cret@db.example:5432/tessaran?sslmode=require");
    EXPECT_EQ(onServer.ArchiveLine->text(),
              "Archive: postgresql://ann@db.example:5432/tessaran?sslmode=require");
}

// Two weeks of daily downloads from 20 October, over the night the clocks go back (25 October,
// a day of 25 hours) and into November.
TEST_F(HistoryWindowTest, TheTableIsEveryDayOfTheTruthNewestFirstUnderItsMonth) {
    const ArchivedWeeks weeks(folder.path(), location, 14);
    window->refresh();
    EXPECT_FALSE(window->NoArchive->isVisible());
    EXPECT_FALSE(window->Logger->isVisible());  // one logger: no chooser, its name in view
    EXPECT_EQ(window->LoggerLabel->text(), "Logger: Logger 1");

    const auto truth = weeks.byDate();
    ASSERT_EQ(window->Days->topLevelItemCount(), 2);
    EXPECT_EQ(cells(month(0))[0], "November 2026");
    EXPECT_EQ(cells(month(1))[0], "October 2026");
    auto expectedCells = [](const QDate& date, const std::vector<testing::TakenRecord>& records) {
        std::vector<std::string> row{toCp1252(date.toString("yyyy-MM-dd ddd")),
                                     std::to_string(records.size())};
        for (int c = 0; c < 2; ++c) {
            const long long wh = ArchivedWeeks::wattHours(records, c);
            row.push_back(energy::EnergyColumnText(wh));
            row.push_back(kPound +
                          energy::MoneyText(energy::ChannelCost(wh, ArchivedWeeks::kPrice)));
        }
        row.push_back("");
        return row;
    };
    // Every dated day once, newest first; each month's totals the sum of its days.
    auto day = truth.rbegin();
    for (int m = 0; m < 2; ++m) {
        std::size_t minutes = 0;
        long long wh1 = 0;
        for (int d = 0; d < month(m)->childCount(); ++d, ++day) {
            ASSERT_NE(day, truth.rend());
            EXPECT_EQ(cells(month(m)->child(d)), expectedCells(day->first, day->second));
            minutes += day->second.size();
            wh1 += ArchivedWeeks::wattHours(day->second, 0);
        }
        EXPECT_EQ(cells(month(m))[1], std::to_string(minutes));
        EXPECT_EQ(cells(month(m))[2], energy::EnergyColumnText(wh1));
    }
    EXPECT_EQ(day, truth.rend());
    EXPECT_EQ(truth.at(QDate(2026, 10, 25)).size(), 1500u);  // the day of 25 hours, whole
    EXPECT_TRUE(month(0)->isExpanded());
    EXPECT_FALSE(month(1)->isExpanded());
    EXPECT_EQ(window->Status->text().toStdString(),
              std::to_string(truth.size()) + " days in 2 months");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(HistoryWindowTest, EscapeAndCtrlWCloseItFromTheTableAsTheReportCloses) {
    const ArchivedWeeks weeks(folder.path(), location, 2);
    window->refresh();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    } keys[] = {
        {Qt::Key_Escape, Qt::NoModifier, true},
        {Qt::Key_W, Qt::ControlModifier, true},
        {Qt::Key_W, Qt::NoModifier, false},
        {Qt::Key_Escape, Qt::ShiftModifier, false},
    };
    for (const auto& k : keys) {
        window->show();
        window->Days->setFocus();
        QTest::keyClick(window->Days, k.key, k.modifiers);
        EXPECT_EQ(window->isVisible(), !k.closes) << k.key << " " << k.modifiers;
    }
}

TEST_F(HistoryWindowTest, TheChartFollowsTheSelectionAndAChoiceGoesToTheGraphs) {
    const ArchivedWeeks weeks(folder.path(), location, 14);
    window->refresh();
    const auto truth = weeks.byDate();
    auto bars = [&] {
        auto* series = static_cast<QBarSeries*>(window->Chart->chart()->series().at(0));
        return series->barSets().at(0)->count();
    };
    EXPECT_EQ(bars(), static_cast<int>(truth.size()));  // no selection: every day

    QTreeWidgetItem* october27 = window->dayItem(QDate(2026, 10, 27));
    QTreeWidgetItem* october29 = window->dayItem(QDate(2026, 10, 29));
    ASSERT_TRUE(october27 && october29);
    october27->setSelected(true);
    october29->setSelected(true);
    EXPECT_EQ(bars(), 2);
    auto* series = static_cast<QBarSeries*>(window->Chart->chart()->series().at(0));
    EXPECT_DOUBLE_EQ(series->barSets().at(0)->at(0),
                     ArchivedWeeks::wattHours(truth.at(QDate(2026, 10, 27)), 0) / 1000.0);

    QTest::mouseClick(window->ShowInGraphs, Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0],
              (StretchChoice{location, "Logger 1", QDate(2026, 10, 27), QDate(2026, 10, 29)}));
    doubleClick(window->dayItem(QDate(2026, 11, 2)));
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1].from, QDate(2026, 11, 2));
    EXPECT_EQ(chosen[1].to, QDate(2026, 11, 2));
    // A month is its first to its last day.
    window->Days->clearSelection();
    doubleClick(month(1));
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen[2].from, truth.begin()->first);
    EXPECT_EQ(chosen[2].to, QDate(2026, 10, 31));
    // Nothing selected: nothing to show.
    window->Days->clearSelection();
    QTest::mouseClick(window->ShowInGraphs, Qt::LeftButton);
    EXPECT_EQ(chosen.size(), 3u);
    EXPECT_EQ(dialogs.beeps, 1);
}

// "Voltage…" reports on the days the chart shows: those selected, else all.
TEST_F(HistoryWindowTest, VoltageReportsOnTheDaysShown) {
    const ArchivedWeeks weeks(folder.path(), location, 14);
    window->refresh();
    const auto truth = weeks.byDate();
    std::size_t all = 0;
    for (const auto& [date, records] : truth) {
        all += records.size();
    }
    QTest::mouseClick(window->Voltage, Qt::LeftButton);
    auto* voltage = window->findChild<voltage::VoltageWindow*>();
    ASSERT_NE(voltage, nullptr);
    EXPECT_EQ(voltage->report().readings, all);

    window->dayItem(QDate(2026, 10, 25))->setSelected(true);  // 25 hours: the clocks go back
    window->dayItem(QDate(2026, 10, 26))->setSelected(true);
    QTest::mouseClick(window->Voltage, Qt::LeftButton);
    EXPECT_EQ(voltage->report().readings, 1500u + 1440u);
    ASSERT_EQ(voltage->report().days.size(), 2u);
    EXPECT_EQ(voltage->report().days[0].label, "2026-10-25");
    EXPECT_EQ(voltage->windowTitle(), "Voltage - Logger 1, 2026-10-25 to 2026-10-26");
    voltage->SavePdf_Click();  // cancelled
    EXPECT_EQ(documents.offered.back(),
              folder.filePath("Tessaran archive 2026-10-25 to 2026-10-26 voltage.pdf"));
}

TEST_F(HistoryWindowTest, ComingBackToTheWindowReadsWhatWasAddedMeanwhile) {
    ArchivedWeeks weeks(folder.path(), location, 2);
    window->refresh();
    const std::size_t before = window->months().at(0).minutes;
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    weeks.ring.run(600);
    weeks.downloadAndImport();  // a download while the window is in the background
    EXPECT_EQ(window->months().at(0).minutes, before);
    QApplication::setActiveWindow(window.get());
    EXPECT_EQ(window->months().at(0).minutes, before + 600);
}

TEST_F(HistoryWindowTest, TwoLoggersAreChosenAndRenamed) {
    const ArchivedWeeks kitchen(folder.path(), location, 3, "Kitchen",
                                QDateTime(QDate(2026, 3, 1), QTime(9, 0)), 5);
    const ArchivedWeeks first(folder.path(), location, 2);
    window->refresh();
    EXPECT_TRUE(window->Logger->isVisible());
    ASSERT_EQ(window->Logger->count(), 2);
    EXPECT_EQ(window->Logger->itemText(0), "Kitchen");
    EXPECT_EQ(window->Logger->itemText(1), "Logger 1");
    EXPECT_EQ(cells(month(0))[0], "March 2026");

    window->Logger_Click(1);
    EXPECT_EQ(window->logger(), "Logger 1");
    EXPECT_EQ(cells(month(0))[0], "October 2026");

    documents.textAnswer = QStringLiteral("Garage");
    QTest::mouseClick(window->Rename, Qt::LeftButton);
    EXPECT_EQ(documents.offered.back(), "Logger 1");
    EXPECT_EQ(window->logger(), "Garage");
    EXPECT_EQ(window->Logger->itemText(0), "Garage");
    EXPECT_EQ(window->Logger->currentText(), "Garage");
    EXPECT_EQ(cells(month(0))[0], "October 2026");

    // A name already taken is refused by the archive, which says so.
    documents.textAnswer = QStringLiteral("Kitchen");
    QTest::mouseClick(window->Rename, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("Kitchen"), std::string::npos);
    EXPECT_EQ(window->logger(), "Garage");
    // Cancelled: nothing happens.
    documents.textAnswer.reset();
    QTest::mouseClick(window->Rename, Qt::LeftButton);
    EXPECT_EQ(window->logger(), "Garage");
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(HistoryWindowTest, AnArchiveThatCannotBeReadIsSaidSoAndNotCalledMissing) {
    QFile file(location);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Rate = 1m   Chips = 1\r\n 750 \r\n");
    file.close();
    window->refresh();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].style, box::Exclamation);
    EXPECT_TRUE(window->NoArchive->isVisible());
    const std::string label = toCp1252(window->NoArchive->text());
    EXPECT_TRUE(label.starts_with("The archive cannot be read: " + location.toStdString() +
                                  ": not an archive"))
        << label;
}

TEST_F(HistoryWindowTest, AddingDataFilesMakesTheArchiveAndNamesEachFilesOutcome) {
    window->refresh();
    EXPECT_TRUE(window->NoArchive->isVisible());
    // The downloads of a logger that is not in this archive.
    QTemporaryDir elsewhere;
    const ArchivedWeeks weeks(folder.path(), elsewhere.filePath("other.sqlite"), 2);
    QFile binary(folder.filePath("picture.txt"));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write(QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
    binary.close();
    documents.openAnswer = {weeks.downloads[0].path, binary.fileName(), weeks.downloads[1].path};

    QTest::mouseClick(window->AddFiles, Qt::LeftButton);
    EXPECT_FALSE(window->NoArchive->isVisible());
    EXPECT_FALSE(window->Progress->isVisible());
    EXPECT_EQ(window->Progress->value(), 3);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].style, box::Information);
    const std::string second = weeks.downloads[1].name;
    EXPECT_EQ(dialogs.shown[0].text, weeks.downloads[0].name +
                                         ": 4095 new records, 0 already there, 0 newly dated\r\n" +
                                         "picture.txt: not a data file\r\n" + second +
                                         ": 1440 new records, 2655 already there, 0 newly dated");
    EXPECT_EQ(window->months().at(0).minutes, 4095u + 1440u);
    // Cancelled: nothing more.
    documents.openAnswer.clear();
    QTest::mouseClick(window->AddFiles, Qt::LeftButton);
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

}  // namespace
}  // namespace tessaran::history
