// The report under a tariff: the core's rows, bars and comparison, and the window's chooser.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QtCharts/QStackedBarSeries>

#include "platform/Text.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedDocumentDialogs.h"
#include "report/DayByDayReport.h"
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
    addTariff(report, input, tariff::parseTariff(kDayAndNight), "dn.json");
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
    EXPECT_EQ(report.tariff->bands, (std::vector<std::string>{"night", "day"}));
    EXPECT_EQ(report.chart[0].bandKWh, (std::vector<double>{0, 0, 0.268}));
    EXPECT_EQ(report.chart[1].bandKWh, (std::vector<double>{0, 0.539, 0}));
    EXPECT_EQ(report.chart[2].bandKWh, (std::vector<double>{19.335, 19.32, 0}));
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
              QStringList({"Open a tariff file" + ellipsis, "The logger's price only *"}));
    const int columns = window.Table->columnCount();
    EXPECT_TRUE(window.TariffTable->isHidden());

    // The dialog opens in the working folder, then in the last tariff's.
    QDir(work.path()).mkdir("tariffs");
    work.write("tariffs/flat.json", R"({"name": "Flat", "periods": [{"from": "2004-01-01",
        "rates": [{"name": "any", "from": "00:00", "to": "00:00", "per_kwh": 1000}]}]})");
    documents.openAnswer = QStringList{work.pathOf("tariffs/flat.json")};
    trigger("Open a tariff file" + ellipsis);
    trigger("The logger's price only");
    documents.openAnswer = QStringList{work.pathOf("dn.json")};
    trigger("Open a tariff file" + ellipsis);
    ASSERT_EQ(documents.captions.size(), 2);
    EXPECT_EQ(documents.captions[0], "Tariff file | " + QDir::currentPath());
    EXPECT_EQ(documents.captions[1], "Tariff file | " + work.pathOf("tariffs"));
    EXPECT_EQ(window.TariffButton->file(), work.pathOf("dn.json"));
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
                           "Open a tariff file" + ellipsis, "The logger's price only"}));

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
    EXPECT_EQ(window.TariffButton->file(), "");
    EXPECT_EQ(dialogs.shown.size(), 0u);
}

TEST_F(TariffChooser, ARefusedFileIsExplainedAndChangesNothing) {
    window.TariffButton->choose(work.pathOf("dn.json"));
    window.TariffButton->choose(work.pathOf("broken.json"));
    EXPECT_EQ(dialogs.beeps, 1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, toCp1252(work.pathOf("broken.json")) + ": periods is missing");
    EXPECT_EQ(window.TariffButton->file(), work.pathOf("dn.json"));
    EXPECT_EQ(work.read("TessaranTariffs.txt"), toCp1252(work.pathOf("dn.json")) + "\r\n");
}

}  // namespace
}  // namespace tessaran::report
