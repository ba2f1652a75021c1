#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <algorithm>
#include <functional>

#include "platform/Text.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedDocumentDialogs.h"
#include "report/DayByDayReport.h"
#include "report/ReportFixtures.h"
#include "support/TimeZone.h"
#include "support/WorkFolder.h"
#include "voltage/VoltageWindow.h"

namespace tessaran::report {
namespace {

// What pdfinfo says of a file: its "Pages:" and "Page size:" lines.
struct PdfInfo {
    QString pages;
    QString pageSize;
};

// A program that cannot start or a file it cannot read leaves both strings empty, so the
// comparisons in the tests fail rather than pass by accident.
PdfInfo pdfInfo(const QString& path) {
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {path});
    pdfinfo.waitForFinished();
    PdfInfo info;
    for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split('\n')) {
        // Takes all that follows the first colon, so a value that has colons of its own stays
        // whole.
        const QString value = line.section(':', 1).trimmed();
        if (line.startsWith("Pages:")) {
            info.pages = value;
        } else if (line.startsWith("Page size:")) {
            info.pageSize = value;
        }
    }
    return info;
}

// Members are built in the order written: the window takes references to both scripted dialogs, so
// they have to stay above it, which also makes them outlive it.
class DayByDay : public ::testing::Test {
  protected:
    // The ReportCase is a temporary that owns the records, and they are freed once the refresh
    // statement ends. What a test reads later must come from what the window made during refresh.
    // No data file is written in the folder; its path is what the PDF's proposed name comes from.
    void show(const std::string& path, std::string_view line) {
        window.refresh(testing::reportInput(path, line), folder.filePath("Tessaran data.txt"));
        window.show();
    }

    testing::LocalTimeZone zone{testing::kLondon};
    testing::ScriptedDialogs dialogs;
    testing::ScriptedDocumentDialogs documents;
    DayByDayReport window{dialogs, documents};
    QTemporaryDir folder;
    const std::string line = testing::twoMidnightsLine();
};

TEST_F(DayByDay, ShowsTheHeaderTheTableAndTheBarsOfEachDay) {
    show(testing::kDownloadPath, line);
    const DayReport& r = window.report();
    EXPECT_TRUE(window.Header->text().contains("Downloaded: 2004-06-09 00:30:00"));
    // Four days and the whole-record row; the columns are day, hours, four for each of two
    // channels and four for the volts.
    ASSERT_EQ(window.Table->rowCount(), 5);
    ASSERT_EQ(window.Table->columnCount(), 14);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 14; ++column) {
            EXPECT_EQ(toCp1252(window.Table->item(row, column)->text()),
                      r.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
        }
    }
    EXPECT_TRUE(window.Table->item(4, 2)->font().bold());
    EXPECT_EQ(window.Table->horizontalHeaderItem(1)->text(), "Hours");

    QChart* chart = window.Chart->chart();
    auto* series = static_cast<QBarSeries*>(chart->series().at(0));
    ASSERT_EQ(series->count(), 2);
    EXPECT_EQ(series->barSets()[1]->label(), "Channel 2");
    // 8 June has 1439 minutes at 230 V x 6 A = 1380 W and one at 2300 W: 1988120 / 60 = 33135 Wh.
    EXPECT_DOUBLE_EQ(series->barSets()[0]->at(2), 33.135);
    QList<int> paler = series->barSets()[0]->selectedBars();
    std::sort(paler.begin(), paler.end());
    EXPECT_EQ(paler, (QList<int>{0, 1, 3}));  // the partial days
    auto* days = static_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).at(0));
    EXPECT_EQ(days->categories(), (QStringList{"Day 1", "07 Jun", "08 Jun", "09 Jun"}));
    EXPECT_EQ(chart->axes(Qt::Vertical).at(0)->titleText(), "kWh");
    // Emitting the signal spares the test from finding the bar on screen. Index 1 is 7 June, which
    // holds records 10 to 29, hence 20 minutes.
    emit series->hovered(true, 1, series->barSets()[0]);
    EXPECT_TRUE(QToolTip::text().contains("partial: 0h 20m of records"));

    // Another file replaces all of it.
    show("C:\\OTHER.TXT", testing::steadyLine(30));
    EXPECT_EQ(window.Table->rowCount(), 2);
    EXPECT_EQ(window.Table->item(0, 0)->text(), "Day 1 (partial)");
}

// "Voltage…" reports on the records shown, and follows them while it is open.
TEST_F(DayByDay, VoltageReportsOnTheRecordsShown) {
    show(testing::kDownloadPath, line);
    QTest::mouseClick(window.Voltage, Qt::LeftButton);
    auto* voltage = window.findChild<voltage::VoltageWindow*>();
    ASSERT_NE(voltage, nullptr);
    EXPECT_TRUE(voltage->isVisible());
    EXPECT_EQ(voltage->report().readings, 1500u);
    EXPECT_EQ(voltage->report().within(), 1500u);  // 210 V and 250 V are within EN 50160's
    // Dated as the report dates them: ten records before the restart, then three days.
    ASSERT_EQ(voltage->report().days.size(), 4u);
    EXPECT_EQ(voltage->report().days[1].label, "2004-06-07");
    EXPECT_EQ(voltage->report().days[3].lowest, 210);
    EXPECT_EQ(voltage->windowTitle(), "Voltage - TESSARAN 09JUN04 00-30-00.TXT");
    voltage->SavePdf_Click();  // cancelled
    EXPECT_EQ(documents.offered, QStringList{folder.filePath("Tessaran data voltage.pdf")});
    show("C:\\OTHER.TXT", testing::steadyLine(30));
    EXPECT_EQ(voltage->report().readings, 30u);
}

// A refresh after a reload of the unchanged file keeps what the window shows, without making
// it again; any change of what the figures come from shows anew.
// On a laptop's 1366 x 768 screen the report opens with every column of its table in view, the
// widest being the whole-record row's dates and times of a long download.
TEST_F(DayByDay, EveryColumnShowsAtItsDefaultSizeOnALaptopScreen) {
    show(testing::kDownloadPath, testing::steadyLine(36855));
    const QSize size = window.preferredSize();
    EXPECT_LE(size.width(), 1366 - 16);  // room for a window's frame
    window.resize(size.width(), 700);
    window.grab();  // lays the window out at that size
    EXPECT_LE(window.Table->horizontalHeader()->length(), window.Table->viewport()->width());
    EXPECT_EQ(window.Table->horizontalHeaderItem(5)->text(), "Ch 1\npeak at");

    // Under a tariff its table goes below the day table where both do not fit side by side.
    const testing::WorkFolder work;  // where the chosen tariff is remembered
    QFile tariff(folder.filePath("dn.json"));
    ASSERT_TRUE(tariff.open(QIODevice::WriteOnly));
    tariff.write(R"({"name": "Day and night", "periods": [{"from": "2004-01-01", "rates": [
        {"name": "night", "from": "00:00", "to": "12:00", "per_kwh": 1000},
        {"name": "day", "from": "12:00", "to": "00:00", "per_kwh": 2000}]}]})");
    tariff.close();
    const std::string longLine = testing::steadyLine(36855);
    const testing::ReportCase input = testing::reportInput(testing::kDownloadPath, longLine);
    window.refresh(input, folder.filePath("Tessaran data.txt"));  // records that stay
    window.TariffButton->add(tariff.fileName());
    window.resize(size.width(), 700);
    window.grab();
    for (const QTableWidget* table : {window.Table, window.TariffTable}) {
        EXPECT_LE(table->horizontalHeader()->length(), table->viewport()->width());
    }
}

TEST_F(DayByDay, ARefreshRebuildsOnlyWhatChanged) {
    show(testing::kDownloadPath, line);
    const QChart* shown = window.Chart->chart();
    // The copy puts equal text at another address, so a comparison by address alone would rebuild
    // the chart and fail the next check.
    show(testing::kDownloadPath, std::string(line));  // records read afresh, the same values
    EXPECT_EQ(window.Chart->chart(), shown);

    std::string edited = line;
    // The field offset counts from 1, hence the - 1. This overwrites the four digits of channel
    // 1's current in the record at index 3, which raises the whole-record kWh.
    edited.replace(3 * datafile::kRecordLength + datafile::kAmpsC1Offset - 1, 4, "9999");
    const struct {
        const char* change;
        std::function<void(ReportInput&)> apply;
        std::string_view data;
    } changes[] = {
        {"a record", [](ReportInput&) {}, edited},
        {"the price", [](ReportInput& input) { input.price = 1600; }, line},
        {"the symbol", [](ReportInput& input) { input.symbol = "$"; }, line},
        {"the name", [](ReportInput& input) { input.path = "C:\\OTHER.TXT"; }, line},
    };
    for (const auto& c : changes) {
        // Goes back to the unchanged report, so each case differs from it in one thing only.
        show(testing::kDownloadPath, line);
        // The total kWh catches the edited record; the header text catches the price, the symbol
        // and the name.
        const QString before =
            window.Table->item(window.Table->rowCount() - 1, 2)->text() + window.Header->text();
        shown = window.Chart->chart();
        testing::ReportCase changed = testing::reportInput(testing::kDownloadPath, c.data);
        c.apply(changed.input);
        window.refresh(changed.input, folder.filePath("Tessaran data.txt"));
        EXPECT_NE(window.Chart->chart(), shown) << c.change;
        EXPECT_NE(
            window.Table->item(window.Table->rowCount() - 1, 2)->text() + window.Header->text(),
            before)
            << c.change;
    }
}

// Lets the tooltip's own timers run for `ms` milliseconds.
void runEventsFor(int ms) {
    // Sleeping instead would stop the timers, which fire only while events are processed.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

TEST_F(DayByDay, APointerRestingOnABarShowsItsToolTip) {
    show(testing::kDownloadPath, line);
    auto* series = static_cast<QBarSeries*>(window.Chart->chart()->series().at(0));
    emit series->hovered(true, 1, series->barSets()[0]);
    // The tooltip the hover showed goes (here with the window's activation); the pointer rests.
    QToolTip::hideText();
    runEventsFor(600);
    ASSERT_FALSE(QToolTip::isVisible());
    QWidget* viewport = window.Chart->viewport();
    const QPoint at = viewport->rect().center();
    // The event names no bar. The expected text belongs to the bar of the earlier hovered signal,
    // which no hovered(false) has ended.
    QHelpEvent rest(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &rest);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains("partial: 0h 20m of records"));
}

// The height in points of the box of the first word `word` of a PDF, as pdftotext sees it.
double wordHeight(const QString& path, const QString& word) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    text.waitForFinished();
    const QRegularExpression box(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" "
                                                "yMax=\"([0-9.]+)\">") +
                                 word + QStringLiteral("<"));
    const QRegularExpressionMatch found =
        box.match(QString::fromUtf8(text.readAllStandardOutput()));
    return found.hasMatch() ? found.captured(2).toDouble() - found.captured(1).toDouble() : 0.0;
}

TEST_F(DayByDay, SavesAnA4PdfBesideTheDataFile) {
    // A nine-chip file's 26 days: the day table at 8 points at least, in parts that fit the
    // page's width, each with the day column.
    const std::string long_ = testing::steadyLine(9 * 4095);
    show(testing::kDownloadPath, long_);
    EXPECT_EQ(window.Table->rowCount(), 28);

    window.SavePdf_Click();  // cancelled: nothing written
    ASSERT_EQ(documents.offered, QStringList{folder.filePath("Tessaran data.pdf")});
    EXPECT_FALSE(QFile::exists(folder.filePath("Tessaran data.pdf")));

    documents.saveAnswer = folder.filePath("week");
    window.SavePdf_Click();
    const PdfInfo info = pdfInfo(folder.filePath("week.pdf"));
    EXPECT_EQ(info.pages, "3");
    EXPECT_TRUE(info.pageSize.contains("(A4)")) << info.pageSize.toStdString();
    EXPECT_GE(wordHeight(folder.filePath("week.pdf"), QStringLiteral("Whole")), 8.0);
    EXPECT_EQ(dialogs.shown.size(), 0u);

    // A longer record than the logger holds goes on over further pages.
    const std::string longer = testing::steadyLine(120 * 1440);
    show("C:\\LONG.TXT", longer);
    documents.saveAnswer = folder.filePath("long.pdf");
    window.SavePdf_Click();
    EXPECT_EQ(pdfInfo(*documents.saveAnswer).pages, "6");

    documents.saveAnswer = folder.filePath("no such folder/week.pdf");
    window.SavePdf_Click();
    EXPECT_EQ(dialogs.beeps, 1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              "The report could not be written to " + toCp1252(*documents.saveAnswer));
}

TEST_F(DayByDay, PrintsThroughThePrintDialogOnlyWhenAccepted) {
    show(testing::kDownloadPath, line);
    window.Print_Click();
    EXPECT_EQ(documents.printDialogs, 1);

    // A PDF path stands for the printer, so the printed pages can be counted.
    documents.printAnswer = folder.filePath("printed.pdf");
    window.Print_Click();
    EXPECT_EQ(pdfInfo(*documents.printAnswer).pages, "1");
    EXPECT_EQ(dialogs.shown.size(), 0u);
}

TEST_F(DayByDay, CopiesTheTableAsTabSeparatedText) {
    show(testing::kDownloadPath, line);
    window.CopyTable_Click();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied, toQString(tabSeparated(window.report())));
    const QStringList rows = copied.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 6);
    // Row 5 is the total, after the titles and four days: 0.230 + 0.462 + 33.135 + 0.688 = 34.515
    // kWh.
    EXPECT_EQ(rows[5].split('\t').value(2), "34.515");
}

TEST_F(DayByDay, TheKeysSavePrintCopyAndClose) {
    show(testing::kDownloadPath, line);
    documents.saveAnswer = folder.filePath("keys.pdf");
    // The keys go to the table and the chart, not to the window, since either may have the focus
    // when a shortcut is pressed.
    QTest::keyClick(window.Table, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(pdfInfo(*documents.saveAnswer).pages, "1");
    QTest::keyClick(window.Chart, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(documents.printDialogs, 1);
    // Enter presses the button that has the focus.
    QApplication::clipboard()->clear();
    QTest::keyClick(window.CopyTable, Qt::Key_Return);
    EXPECT_EQ(QApplication::clipboard()->text(), toQString(tabSeparated(window.report())));
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_W, Qt::ControlModifier}}) {
        // The previous key closed the window, so it is shown again before the next.
        window.show();
        QTest::keyClick(window.Table, key, modifiers);
        EXPECT_FALSE(window.isVisible()) << key;
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace tessaran::report
