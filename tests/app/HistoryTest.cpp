#include <QProcess>
#include <QTest>
#include <sstream>

#include "app/AppFixture.h"
#include "archive/Archive.h"
#include "cli/Run.h"
#include "datafile/ClockTime.h"
#include "display/Plot.h"
#include "energy/Energy.h"
#include "history/HistoryWindow.h"
#include "report/DayByDayReport.h"
#include "report/ReportDocument.h"
#include "support/ArchivedWeeks.h"
#include "support/TimeZone.h"
#include "tariff/TariffChooser.h"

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

// Three downloads at two prices. The first, at 9.00p, holds two hours of 30 September; the
// second, also at 9.00p, those, an hour more that no download dates (the logger restarted
// after it) and an hour from 01:00 on 1 October; the third, at 13.50p, all of that and two
// hours more.
class HistoryAtTwoPrices : public History {
  protected:
    void SetUp() override {
        History::SetUp();
        const auto load = [](int k, bool start) {
            return datafile::recordText(
                {start, 240 + k % 5, 300 + k * 37 % 200, 100 + k * 11 % 100});
        };
        std::string first, undated, restarted, more;
        for (int k = 0; k < 120; ++k) {
            first += load(k, k == 0);
            // 250 V, 4.00 A and 4.01 A by turns, 2.00 A: 1001 Wh and 500 Wh in the hour.
            undated += k < 60 ? datafile::recordText({0, 250, 400 + k % 2, 200}) : "";
            restarted += k < 60 ? load(200 + k, k == 0) : "";
            more += load(260 + k, false);
        }
        archive::Archive archive(work.pathOf("TessaranArchive.sqlite"));
        archive.import("Logger 1", {"Tessaran 01Oct26 00-00-00.txt", 900, first});
        archive.import("Logger 1",
                       {"Tessaran 01Oct26 02-00-00.txt", 900, first + undated + restarted});
        archive.import("Logger 1",
                       {"Tessaran 01Oct26 04-00-00.txt", 1350, first + undated + restarted + more});
        work.write("flat.json", R"({"name": "Flat", "periods": [{"from": "2026-01-01",
            "standing_charge_per_day": 6000,
            "rates": [{"name": "any", "from": "00:00", "to": "00:00", "per_kwh": 1000}]}]})");
    }
    // tessaran archive ARGUMENTS, run as the command line runs it.
    std::string archiveCommand(const QStringList& arguments) {
        const cli::Parsed parsed =
            cli::parseCommandLine(QStringList{"archive"} + arguments +
                                  QStringList{"--archive", work.pathOf("TessaranArchive.sqlite")});
        std::ostringstream out;
        std::ostringstream err;
        cli::Streams streams{out, err};
        EXPECT_EQ(cli::runCommand(std::get<cli::Command>(parsed), streams), 0) << err.str();
        return out.str();
    }
    // The line of `text` that starts with `start`.
    static std::string lineOf(const std::string& text, const std::string& start) {
        const std::size_t at = text.find("\n" + start);
        return at == std::string::npos ? std::string()
                                       : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    }
};

// The same records show the same cost in the history window's table, archive summary's text
// and JSON and the main window's readouts, each record at its own download's price.
TEST_F(HistoryAtTwoPrices, EveryViewCostsTheSameRecordsAtTheirOwnPrices) {
    Tessaran& w = *window;
    w.show();
    history::HistoryWindow& h = openHistory();
    const QString location = work.pathOf("TessaranArchive.sqlite");
    // "£1.23:45" in a cell, the caption's "1.23:45" and the JSON's 12345 are one amount.
    const auto amount = [](const std::string& money) {
        std::string digits;
        for (const char c : money) {
            digits += std::isdigit(static_cast<unsigned char>(c)) ? std::string(1, c) : "";
        }
        return std::stoll(digits);
    };
    for (const QDate day : {QDate(2026, 9, 30), QDate(2026, 10, 1)}) {
        const std::string iso = day.toString(Qt::ISODate).toStdString();
        SCOPED_TRACE(iso);
        const QTreeWidgetItem* row = h.dayItem(day);
        ASSERT_NE(row, nullptr);
        const std::array<std::string, 2> kWh{toCp1252(row->text(2)), toCp1252(row->text(4))};
        const std::array<std::string, 2> cost{toCp1252(row->text(3)), toCp1252(row->text(5))};

        w.showStretch({location, "Logger 1", day, day});
        const std::array<std::string, 2> shown{toCp1252(w.CostChan1->text()),
                                               toCp1252(w.CostChan2->text())};
        const std::string summary =
            archiveCommand({"summary", "--from", QString::fromStdString(iso), "--to",
                            QString::fromStdString(iso)});
        const std::string json =
            archiveCommand({"summary", "--json", "--from", QString::fromStdString(iso), "--to",
                            QString::fromStdString(iso)});
        const std::string dayRow = lineOf(summary, iso);
        for (std::size_t c = 0; c < 2; ++c) {
            EXPECT_EQ(amount(shown[c].substr(shown[c].find('='))), amount(cost[c]));
            EXPECT_EQ(shown[c].substr(0, shown[c].find("kWh")), energy::EnergyText(amount(kWh[c])));
            EXPECT_NE(dayRow.find(kWh[c] + " kWh  " + cli::utf8(cost[c])), std::string::npos)
                << dayRow;
            const std::string field =
                "\"cost_c" + std::to_string(c + 1) + "\": " + std::to_string(amount(cost[c]));
            EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
        }
    }

    // The whole stretch: the main window and archive summary at each record's own price, and the
    // price line giving both.
    w.showStretch({location, "Logger 1", QDate(2026, 9, 30), QDate(2026, 10, 1)});
    const std::string both = archiveCommand({"summary", "--from", "2026-09-30"});
    EXPECT_EQ(toCp1252(w.UnitCost->text()),
              "Per kWh \xA3"
              "0.09:00 to \xA3"
              "0.13:50");
    EXPECT_EQ(lineOf(both, "Price"),
              "Price       \u00A3"
              "0.09:00 to \u00A3"
              "0.13:50 per kWh, each record at the price of "
              "its download");
    const std::string channels = both.substr(both.find("\nChannel"));
    // Day by Day of the stretch: its whole-record row and each day's as the others give them.
    QTest::mouseClick(w.DayByDay, Qt::LeftButton);
    ASSERT_NE(w.reportWindow(), nullptr);
    const QTableWidget& report = *w.reportWindow()->Table;
    for (std::size_t c = 0; c < 2; ++c) {
        const std::string shown = toCp1252((c == 0 ? w.CostChan1 : w.CostChan2)->text());
        const std::string row = lineOf(channels, "      " + std::to_string(c + 1) + "  ");
        EXPECT_NE(row.find(cli::utf8(shown.substr(shown.find('=') + 2))), std::string::npos)
            << shown << " beside " << row;
        const int costColumn = static_cast<int>(report::kCostColumns[c]);
        EXPECT_EQ(amount(toCp1252(report.item(report.rowCount() - 1, costColumn)->text())),
                  amount(shown.substr(shown.find('='))));
        for (int r = 0; r + 1 < report.rowCount(); ++r) {
            const std::string day = report.item(r, 0)->text().toStdString().substr(0, 10);
            const QTreeWidgetItem* historyRow =
                h.dayItem(QDate::fromString(QString::fromStdString(day), Qt::ISODate));
            if (historyRow != nullptr) {  // the undated hour is in no day of the history
                EXPECT_EQ(report.item(r, costColumn)->text(), historyRow->text(c == 0 ? 3 : 5))
                    << day;
            }
        }
    }
    EXPECT_NE(toCp1252(w.reportWindow()->Header->text())
                  .find("Price: \xA3"
                        "0.09:00 to \xA3"
                        "0.13:50 per kWh, each record at the price of its download"),
              std::string::npos)
        << w.reportWindow()->Header->text().toStdString();
    // Each day's energy is the history's; the hour without clock time, which the history
    // leaves out, costs its own 9.00p in the report too: 1001 Wh is 900, 500 Wh 450.
    int undatedRow = -1;
    for (int r = 0; r + 1 < report.rowCount(); ++r) {
        const QString label = report.item(r, 0)->text();
        const QTreeWidgetItem* historyRow =
            h.dayItem(QDate::fromString(label.left(10), Qt::ISODate));
        undatedRow = historyRow == nullptr ? r : undatedRow;
        for (std::size_t c = 0; c < 2 && historyRow != nullptr; ++c) {
            const int kWhColumn = static_cast<int>(report::kCostColumns[c]) - 1;
            EXPECT_EQ(report.item(r, kWhColumn)->text(), historyRow->text(c == 0 ? 2 : 4))
                << label.toStdString();
        }
    }
    ASSERT_NE(undatedRow, -1);
    EXPECT_EQ(toCp1252(report.item(undatedRow, static_cast<int>(report::kCostColumns[0]))->text()),
              "\xA3"
              "0.09:00");
    EXPECT_EQ(toCp1252(report.item(undatedRow, static_cast<int>(report::kCostColumns[1]))->text()),
              "\xA3"
              "0.04:50");
    // The PDF is the window's report: the same price line and costs.
    ASSERT_TRUE(report::writePdf(work.pathOf("stretch.pdf"), w.reportWindow()->report()));
    QProcess pdfText;
    pdfText.start("pdftotext", {"-layout", work.pathOf("stretch.pdf"), "-"});
    pdfText.waitForFinished();
    const QString pdf = QString::fromUtf8(pdfText.readAllStandardOutput()).simplified();
    EXPECT_TRUE(
        pdf.contains(QString::fromUtf8("Price: £0.09:00 to £0.13:50 per kWh, each record "
                                       "at the price of its download")))
        << pdf.toStdString();
    for (int r = 0; r < report.rowCount(); ++r) {
        EXPECT_TRUE(
            pdf.contains(report.item(r, static_cast<int>(report::kCostColumns[0]))->text() + " "))
            << r;
    }

    // Under a tariff each day costs the same in the window and on the command line; the hour
    // without clock time at its own 9.00p: 1001 Wh is 900, 500 Wh 450 (at the newest 13.50p
    // they would be 1351 and 675).
    h.TariffButton->add(work.pathOf("flat.json"));
    const std::string priced = archiveCommand({"summary", "--tariff", "flat.json"});
    const std::string pricedJson = archiveCommand({"summary", "--json", "--tariff", "flat.json"});
    const auto column = static_cast<int>(history::columnTitles().size());
    for (const QDate day : {QDate(2026, 9, 30), QDate(2026, 10, 1)}) {
        const std::string iso = day.toString(Qt::ISODate).toStdString();
        const std::string underFlat = toCp1252(h.dayItem(day)->text(column));
        const std::string row = lineOf(priced.substr(priced.find("Tariff  Flat")), iso);
        EXPECT_TRUE(row.ends_with(cli::utf8(underFlat))) << row << " beside " << underFlat;
        const std::size_t at = pricedJson.find("{\"day\": \"" + iso + "\", \"cost_c1\"");
        ASSERT_NE(at, std::string::npos) << pricedJson;
        long long c1 = 0, c2 = 0, standing = 0;
        ASSERT_EQ(std::sscanf(pricedJson.c_str() + at,
                              "{\"day\": \"%*10s\", \"cost_c1\": %lld, \"cost_c2\": %lld, "
                              "\"standing_charge\": %lld",
                              &c1, &c2, &standing),
                  3);
        EXPECT_EQ(c1 + c2 + standing, amount(underFlat)) << iso;
    }
    EXPECT_NE(lineOf(priced, "Undated, 60 min at the logger's price")
                  .find("\u00A30.09:00  \u00A30.04:50         \u00A30.00:00  \u00A30.13:50"),
              std::string::npos)
        << priced;

    // Day by Day under the same tariff: each day's cost under it is the history's, the hour
    // without clock time at the logger's price (its own 9.00p), the whole the command line's.
    w.reportWindow()->TariffButton->add(work.pathOf("flat.json"));
    const QTableWidget& tariffTable = *w.reportWindow()->TariffTable;
    const int flat = tariffTable.columnCount() - 1;
    const int loggers = flat - 1;
    ASSERT_EQ(tariffTable.horizontalHeaderItem(flat)->text(), "Flat");
    ASSERT_EQ(tariffTable.rowCount(), report.rowCount());
    for (int r = 0; r + 1 < tariffTable.rowCount(); ++r) {
        const QString label = tariffTable.item(r, 0)->text();
        const QTreeWidgetItem* historyRow =
            h.dayItem(QDate::fromString(label.left(10), Qt::ISODate));
        const std::string expected = historyRow != nullptr ? toCp1252(historyRow->text(column))
                                                           : "\xA3"
                                                             "0.13:50";
        EXPECT_EQ(toCp1252(tariffTable.item(r, flat)->text()), expected) << label.toStdString();
        EXPECT_EQ(
            amount(toCp1252(tariffTable.item(r, loggers)->text())),
            amount(toCp1252(report.item(r, static_cast<int>(report::kCostColumns[0]))->text())) +
                amount(toCp1252(report.item(r, static_cast<int>(report::kCostColumns[1]))->text())))
            << label.toStdString();
    }
    const std::string total = lineOf(priced.substr(priced.find("Tariff  Flat")), "Total");
    EXPECT_TRUE(total.ends_with(
        cli::utf8(toCp1252(tariffTable.item(tariffTable.rowCount() - 1, flat)->text()))))
        << total;
}

}  // namespace
}  // namespace tessaran::testing
