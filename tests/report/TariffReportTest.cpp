// The report under a tariff: the core's rows, bars and comparison, and the window's chooser.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QToolTip>
#include <QtCharts/QBarSet>
#include <QtCharts/QStackedBarSeries>

#include "cli/Program.h"
#include "platform/Text.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedDocumentDialogs.h"
#include "report/DayByDayReport.h"
#include "report/HalfHourTariff.h"
#include "report/ReportFixtures.h"
#include "report/TariffReport.h"
#include "support/WorkFolder.h"

namespace tessaran::report {
namespace {

// No tax, no standing charge: night 10.00p a kWh until noon, day 20.00p after.
constexpr const char* kDayAndNight = R"({"name": "Day and night", "periods": [{"from": "2004-01-01",
    "rates": [{"name": "night", "from": "00:00", "to": "12:00", "per_kwh": 1000},
              {"name": "day", "from": "12:00", "to": "00:00", "per_kwh": 2000}]}]})";

// The two-midnights record (230 V, 6 A and 1 A: 1380 W and 230 W) at 15.00p a kWh, by hand:
// - day 1, records 0-9, no clock time: 230 Wh and 38 Wh, 345 + 57 at the logger's price;
// - 7 June, 23:40-23:59, all "day": 462 Wh and 77 Wh (250 V at 23:45), 1078 under the
//   tariff, 693 + 115 at the logger's price;
// - 8 June: night 16575 + 2760 Wh (10 A at 01:10) = 19335, day 16560 + 2760 Wh = 38640;
// - 9 June, 00:00-00:29, night: 688 + 122 Wh = 810.
// Under the tariff 402 + 1078 + 57975 + 810 = 60265; the whole record at the logger's price
// 34515 Wh and 5757 Wh: 51772 + 8635 = 60407.
TEST(TariffReport, AddsEachDaysCostTheBandsAndTheComparison) {
    const testing::LocalTimeZone zone(testing::kLondon);
    const std::string line = testing::twoMidnightsLine();
    const testing::ReportCase input = testing::reportInput(testing::kDownloadPath, line);
    DayReport report = buildReport(input);
    const std::vector<std::string> columns = report.columns;
    addTariffs(report, input, {{{tariff::parseTariff(kDayAndNight), "dn.json"}}, std::nullopt});
    EXPECT_EQ(report.columns, columns);  // the day table stays as it is

    ASSERT_TRUE(report.tariff);
    EXPECT_EQ(report.tariff->columns,
              (std::vector<std::string>{"Day", "night kWh", "day kWh", "Logger's price",
                                        "Day and night"}));
    // Each day's kWh by band, its cost at the logger's price and under the tariff.
    const std::vector<std::vector<std::string>> rows{
        {"Day 1 (partial)", "-", "-", "0.04:02", "0.04:02"},  // no clock time: logger's price
        {"2004-06-07 (partial)", "0.000", "0.539", "0.08:08", "0.10:78"},
        {"2004-06-08", "19.335", "19.320", "5.79:82", "5.79:75"},
        {"2004-06-09 (partial)", "0.810", "0.000", "0.12:15", "0.08:10"},
        {"Whole record", "20.145", "19.859", "6.04:07", "6.02:65"},
    };
    ASSERT_EQ(report.tariff->rows.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::string> want = rows[r];
        want[3] = testing::kPound + want[3];
        want[4] = testing::kPound + want[4];
        EXPECT_EQ(report.tariff->rows[r], want) << r;
    }
    ASSERT_EQ(report.tariff->tariffs.size(), 1u);
    EXPECT_EQ(report.tariff->tariffs[0].bands, (std::vector<std::string>{"night", "day"}));
    const struct {
        std::vector<double> bands;
        double undated;
    } bars[] = {{{0, 0}, 0.268}, {{0, 0.539}, 0}, {{19.335, 19.32}, 0}};
    for (std::size_t d = 0; d < std::size(bars); ++d) {
        EXPECT_EQ(report.chart[d].tariffKWh, std::vector<std::vector<double>>{bars[d].bands}) << d;
        EXPECT_EQ(report.chart[d].undatedKWh, bars[d].undated) << d;
    }
    const std::string comparison =
        "Day and night would have cost \xA3"
        "6.02:65, the logger's price \xA3"
        "6.04:07: Day "
        "and night is \xA3"
        "0.01:42 cheaper over these 3 days, and 10 minutes without clock time, at the logger's "
        "price in both";
    EXPECT_EQ(report.tariff->comparison, comparison);
    EXPECT_EQ(report.header.back().value, comparison);
    EXPECT_EQ(report.header[report.header.size() - 2].value,
              "Day and night (dn.json), prices of 2004-01-01 used for every later day");
}

// 60p a day and 10.00p a kWh.
constexpr const char* kFlat = R"({"name": "Flat", "periods": [{"from": "2004-01-01",
    "standing_charge_per_day": 6000,
    "rates": [{"name": "any", "from": "00:00", "to": "00:00", "per_kwh": 1000}]}]})";

class TariffChooser : public ::testing::Test {
  protected:
    TariffChooser() {
        work.write("dn.json", kDayAndNight);
        work.write("broken.json", R"({"name": "B"})");
        window.refresh(input, work.pathOf("Tessaran data.txt"));
        window.show();
    }
    QStringList menuTexts() {
        emit window.TariffButton->Menu->aboutToShow();
        QStringList texts;
        for (QAction* action : window.TariffButton->Menu->actions()) {
            texts << (action->isSeparator() ? "-" : action->text()) +
                         (action->isChecked() ? " *" : "");
        }
        return texts;
    }
    void trigger(const QString& text) {
        for (QAction* action : window.TariffButton->Menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << text.toStdString();
    }

    testing::WorkFolder work;
    testing::LocalTimeZone zone{testing::kLondon};
    const std::string line = testing::twoMidnightsLine();
    const testing::ReportCase input = testing::reportInput(testing::kDownloadPath, line);
    testing::ScriptedDialogs dialogs;
    testing::ScriptedDocumentDialogs documents;
    DayByDayReport window{dialogs, documents};
};

TEST_F(TariffChooser, AChosenFileIsRememberedAndPutsTheReportUnderItsTariff) {
    const QString ellipsis = QString::fromUtf8("\xE2\x80\xA6");
    EXPECT_EQ(window.TariffButton->text(), "Tariff" + ellipsis);
    EXPECT_EQ(menuTexts(),
              QStringList({"Open tariff files" + ellipsis, "Channel 2 on its own tariff", "-",
                           "The logger's price only *"}));
    const int columns = window.Table->columnCount();
    EXPECT_TRUE(window.TariffTable->isHidden());

    // The dialog opens in the working folder, then in the last tariff's.
    QDir(work.path()).mkdir("tariffs");
    work.write("tariffs/flat.json", R"({"name": "Flat", "periods": [{"from": "2004-01-01",
        "rates": [{"name": "any", "from": "00:00", "to": "00:00", "per_kwh": 1000}]}]})");
    documents.openAnswer = QStringList{work.pathOf("tariffs/flat.json")};
    trigger("Open tariff files" + ellipsis);
    trigger("The logger's price only");
    documents.openAnswer = QStringList{work.pathOf("dn.json")};
    trigger("Open tariff files" + ellipsis);
    ASSERT_EQ(documents.captions.size(), 2);
    EXPECT_EQ(documents.captions[0], "Tariff file | " + QDir::currentPath());
    EXPECT_EQ(documents.captions[1], "Tariff file | " + work.pathOf("tariffs"));
    ASSERT_EQ(window.TariffButton->chosen().size(), 1u);
    EXPECT_EQ(window.TariffButton->chosen()[0].file, work.pathOf("dn.json"));
    EXPECT_EQ(window.Table->columnCount(), columns);
    EXPECT_FALSE(window.TariffTable->isHidden());
    EXPECT_EQ(window.TariffTable->columnCount(), 5);
    EXPECT_EQ(window.TariffTable->item(4, 4)->text(), QString::fromUtf8("£6.02:65"));
    EXPECT_TRUE(window.TariffTable->item(4, 4)->font().bold());
    EXPECT_TRUE(window.Header->text().contains("Comparison: Day and night would have cost"));
    auto* bands = qobject_cast<QStackedBarSeries*>(window.Chart->chart()->series().at(0));
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(bands->count(), 3);  // night, day and the energy of no clock time
    EXPECT_EQ(work.read("TessaranTariffs.txt"), toCp1252(work.pathOf("dn.json")) + "\r\n" +
                                                    toCp1252(work.pathOf("tariffs/flat.json")) +
                                                    "\r\n");
    EXPECT_EQ(menuTexts(),
              QStringList({work.pathOf("dn.json") + " *", work.pathOf("tariffs/flat.json"), "-",
                           "Open tariff files" + ellipsis, "Channel 2 on its own tariff", "-",
                           "The logger's price only"}));

    // The PDF carries the comparison and the tariff's column.
    documents.saveAnswer = work.pathOf("under.pdf");
    window.SavePdf_Click();
    QProcess text;
    text.start("pdftotext", {"-layout", work.pathOf("under.pdf"), "-"});
    text.waitForFinished();
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(pdf.contains("Day and night is £0.01:42 cheaper")) << pdf.toStdString();
    EXPECT_TRUE(
        pdf.contains(QRegularExpression("Whole record +20.145 +19.859 +£6.04:07 +£6.02:65\n")))
        << pdf.toStdString();

    // A new file loaded keeps the tariff; none goes back to the logger's price alone.
    window.refresh(input, work.pathOf("Tessaran data.txt"));
    EXPECT_FALSE(window.TariffTable->isHidden());
    trigger("The logger's price only");
    EXPECT_TRUE(window.TariffTable->isHidden());
    EXPECT_TRUE(window.TariffButton->chosen().empty());
    EXPECT_EQ(dialogs.shown.size(), 0u);
}

TEST_F(TariffChooser, ARefusedFileIsExplainedAndChangesNothing) {
    window.TariffButton->add(work.pathOf("dn.json"));
    window.TariffButton->add(work.pathOf("broken.json"));
    window.TariffButton->chooseChannel2(work.pathOf("broken.json"));
    EXPECT_EQ(dialogs.beeps, 2);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, toCp1252(work.pathOf("broken.json")) + ": periods is missing");
    ASSERT_EQ(window.TariffButton->chosen().size(), 1u);
    EXPECT_EQ(window.TariffButton->chosen()[0].file, work.pathOf("dn.json"));
    EXPECT_FALSE(window.TariffButton->channel2());
    EXPECT_EQ(work.read("TessaranTariffs.txt"), toCp1252(work.pathOf("dn.json")) + "\r\n");
}

// Each remembered file in the menu adds its tariff, or takes it out again; channel 2's own
// tariff goes with the tariffs, never alone.
TEST_F(TariffChooser, TheMenuAddsAndTakesOutTariffsAndChannel2GoesWithThem) {
    work.write("flat.json", kFlat);
    window.TariffButton->add(work.pathOf("flat.json"));
    window.TariffButton->add(work.pathOf("dn.json"));
    window.TariffButton->add(work.pathOf("dn.json"));  // once only
    EXPECT_EQ(menuTexts().mid(0, 2),
              QStringList({work.pathOf("dn.json") + " *", work.pathOf("flat.json") + " *"}));
    ASSERT_EQ(window.TariffButton->chosen().size(), 2u);
    EXPECT_EQ(window.TariffButton->chosen()[0].tariff.name, "Flat");  // in the order chosen
    ASSERT_TRUE(window.report().tariff);
    EXPECT_EQ(window.report().tariff->columns.size(), 1u + 3 + 1 + 2);

    documents.openAnswer = QStringList{work.pathOf("flat.json")};
    window.TariffButton->openChannel2File();
    ASSERT_TRUE(window.TariffButton->channel2());
    EXPECT_TRUE(window.Header->text().contains("Channel 2: Flat (flat.json)"));
    EXPECT_EQ(window.report().tariff->columns.back(), "Day and night + Flat (C2)");
    window.TariffButton->channel2AsChannel1();
    EXPECT_EQ(window.report().tariff->columns.back(), "Day and night");

    trigger(work.pathOf("flat.json"));
    ASSERT_EQ(window.TariffButton->chosen().size(), 1u);
    EXPECT_EQ(window.TariffButton->chosen()[0].tariff.name, "Day and night");
    window.TariffButton->chooseChannel2(work.pathOf("flat.json"));
    trigger(work.pathOf("dn.json"));
    EXPECT_TRUE(window.TariffButton->chosen().empty());
    EXPECT_FALSE(window.TariffButton->channel2());
    EXPECT_TRUE(window.TariffTable->isHidden());
    window.TariffButton->chooseChannel2(work.pathOf("flat.json"));  // no tariff to go beside
    EXPECT_FALSE(window.TariffButton->channel2());
    EXPECT_TRUE(dialogs.shown.empty());
}

// The last line of the summary that starts with `start`, or empty.
std::string lastLineStarting(const std::string& text, const std::string& start) {
    std::string found;
    for (const QString& line : QString::fromStdString(text).split('\n')) {
        if (line.startsWith(QString::fromStdString(start))) {
            found = line.toStdString();
        }
    }
    return found;
}

// Several tariffs in the window cost what the command line's summary says of the same file,
// with channel 2 on its own tariff and without: each total and the comparison line, which
// counts the undated minutes apart. Each day has a bar a tariff, stacked by its bands.
TEST_F(TariffChooser, SeveralTariffsCostWhatTheCommandLineSays) {
    const std::string name = "Tessaran 09Jun04 00-30-00.txt";
    work.write(QString::fromStdString(name), "Rate = 1m   Chips = 1\r\n 1500 \r\n" + line + "\r\n");
    work.write("flat.json", kFlat);
    const testing::ReportCase file = testing::reportInput(name, line);
    window.refresh(file, work.pathOf(QString::fromStdString(name)));
    window.TariffButton->add(work.pathOf("dn.json"));
    window.TariffButton->add(work.pathOf("flat.json"));

    for (const bool ownMeter : {false, true}) {
        SCOPED_TRACE(ownMeter);
        QStringList options{"summary",  QString::fromStdString(name),
                            "--tariff", "dn.json",
                            "--tariff", "flat.json"};
        if (ownMeter) {
            options << "--tariff-c2"
                    << "flat.json";
            window.TariffButton->chooseChannel2(work.pathOf("flat.json"));
        }
        QProcessEnvironment environment = testing::noDisplayEnvironment();
        environment.insert("TZ", testing::kLondon);
        const testing::ProgramRun cli = testing::runProgram(options, work.path(), environment);
        ASSERT_EQ(cli.exitStatus, 0) << cli.err;
        const std::string comparison = lastLineStarting(cli.out, "Day and night");
        EXPECT_NE(comparison.find(", and 10 minutes without clock time"), std::string::npos)
            << cli.out;
        EXPECT_TRUE(window.Header->text().contains(QStringLiteral("\nComparison: ") +
                                                   QString::fromStdString(comparison)))
            << window.Header->text().toStdString() << "\n"
            << cli.out;
        // The command line's total rows end in each tariff's total; the window's total row has
        // them last, in the same order.
        std::vector<QString> totals;
        for (const QString& row : QString::fromStdString(cli.out).split('\n')) {
            if (row.startsWith("Total ")) {
                totals.push_back(row.section(' ', -1));
            }
        }
        const int last = window.TariffTable->rowCount() - 1;
        const int columns = window.TariffTable->columnCount();
        ASSERT_EQ(totals.size(), 2u) << cli.out;
        EXPECT_EQ(window.TariffTable->item(last, columns - 2)->text(), totals[0]);
        EXPECT_EQ(window.TariffTable->item(last, columns - 1)->text(), totals[1]);
    }

    // Day d, tariff t is bar 3d + t (the third place is the gap before the next day), and its
    // stack is the tariff's bands' kWh in that day's row.
    const TariffLines& lines = *window.report().tariff;
    ASSERT_EQ(lines.tariffs.size(), 2u);
    auto* bars = qobject_cast<QStackedBarSeries*>(window.Chart->chart()->series().at(0));
    ASSERT_NE(bars, nullptr);
    const auto stack = [&](int bar) {
        double sum = 0.0;
        for (const QBarSet* set : bars->barSets()) {
            sum += set->at(bar);
        }
        return sum;
    };
    for (std::size_t d = 1; d < 4; ++d) {  // the dated days
        std::size_t column = 1;
        for (std::size_t t = 0; t < 2; ++t) {
            double kWh = 0.0;
            for (std::size_t b = 0; b < lines.tariffs[t].bands.size(); ++b, ++column) {
                kWh += QString::fromStdString(lines.rows[d][column]).toDouble();
            }
            EXPECT_NEAR(stack(static_cast<int>(3 * d + t)), kWh, 1e-9) << d << " " << t;
        }
        EXPECT_EQ(stack(static_cast<int>(3 * d + 2)), 0.0);
    }
    EXPECT_NEAR(stack(0), 0.268, 1e-9);  // the undated day, in grey, in both tariffs' bars
    EXPECT_NEAR(stack(1), 0.268, 1e-9);
    emit bars->hovered(true, 7, bars->barSets()[0]);  // day 2, the second tariff
    EXPECT_TRUE(QToolTip::text().contains("Tue 08 Jun 2004")) << QToolTip::text().toStdString();
}

// The height in points of the first word `word` of a PDF, as pdftotext sees it; 0 if none.
double wordHeight(const QString& path, const QString& word) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    text.waitForFinished();
    const QRegularExpression box(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" "
                                                "yMax=\"([0-9.]+)\">") +
                                 QRegularExpression::escape(word) + QStringLiteral("<"));
    const QRegularExpressionMatch found =
        box.match(QString::fromUtf8(text.readAllStandardOutput()));
    return found.hasMatch() ? found.captured(2).toDouble() - found.captured(1).toDouble() : 0.0;
}

// A nine-chip download at a laptop's 1366 x 768: no table scrolls sideways under no tariff,
// one, two and a 48-band one, which gives each band a row under its day, and the PDF gives
// the bands down the page at 8 points at least. With TESSARAN_SHOTS naming a folder, it saves
// what the window shows there.
TEST_F(TariffChooser, ReadsAtALaptopsSizeUnderOneTwoAndManyBands) {
    work.write("flat.json", kFlat);
    work.write("half.json", testing::halfHourTariff("2004-01-01"));
    const std::string nineChips = testing::steadyLine(9 * 4095);
    const testing::ReportCase file = testing::reportInput(testing::kDownloadPath, nineChips);
    window.refresh(file, work.pathOf("Tessaran data.txt"));
    window.resize(1366 - 16, 768 - 40);  // the frame and a panel
    const QString shots = qEnvironmentVariable("TESSARAN_SHOTS");
    const struct {
        const char* name;
        QStringList files;
        bool bandRows;
    } cases[] = {{"none", {}, false},
                 {"one", {"dn.json"}, false},
                 {"two", {"dn.json", "flat.json"}, false},
                 {"many", {"half.json"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.TariffButton->chooseNone();
        for (const QString& tariff : c.files) {
            window.TariffButton->add(work.pathOf(tariff));
        }
        QApplication::processEvents();
        const QPixmap shown = window.grab();
        if (!shots.isEmpty()) {
            shown.save(shots + "/day-by-day-" + c.name + ".png");
        }
        EXPECT_EQ(window.bandRows(), c.bandRows);
        for (const QTableWidget* table : {window.Table, window.TariffTable}) {
            if (table->isVisible()) {
                EXPECT_LE(table->horizontalHeader()->length(), table->viewport()->width());
            }
        }
    }
    // Each day's row, then a row a band: 48 bands a day, and the whole record's.
    ASSERT_EQ(window.TariffTable->columnCount(), 5);
    EXPECT_EQ(window.TariffTable->horizontalHeaderItem(1)->text(), "Band");
    EXPECT_EQ(window.TariffTable->rowCount(), 27 * 49 + 49);  // 14 May to 9 June
    const QStringList first{window.TariffTable->item(1, 0)->text(),
                            window.TariffTable->item(1, 1)->text(),
                            window.TariffTable->item(1, 2)->text()};
    EXPECT_EQ(first[0], window.TariffTable->item(0, 0)->text());
    EXPECT_EQ(first[1], "00:00");
    EXPECT_EQ(first[2], "0.000");  // the record starts at 10:15
    // 230 V at 4.35 A is 1000.5 W: 500 Wh a half-hour of a whole day.
    EXPECT_EQ(window.TariffTable->item(49 + 1, 1)->text(), "00:00");
    EXPECT_EQ(window.TariffTable->item(49 + 1, 2)->text(), "0.500");

    documents.saveAnswer = work.pathOf("bands.pdf");
    window.SavePdf_Click();
    QProcess text;
    text.start("pdftotext", {"-layout", work.pathOf("bands.pdf"), "-"});
    text.waitForFinished();
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    // The days go across, in parts; the bands down, each with its kWh on each day.
    EXPECT_TRUE(pdf.contains(QRegularExpression("\n *23:30 kWh( +0\\.500)+ *\n")))
        << pdf.toStdString();
    EXPECT_GE(wordHeight(work.pathOf("bands.pdf"), "23:30"), 8.0);
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace tessaran::report
