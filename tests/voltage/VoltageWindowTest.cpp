/*
 * These tests drive a real window, fed with a made-up recording, through the handlers and keys a
 * user would reach. The fixture builds one reading a minute, shows the window and refreshes it, so
 * a test starts from the same two weeks and two events. Dialogs are replaced by scripted ones: a
 * test sets the answer first, triggers the action, then reads what was offered or shown. Expected
 * figures follow from the fixture's three voltage levels, so a change there changes numbers in
 * several tests. The PDF check also needs the command line tools pdfinfo and pdftotext.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "platform/Text.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedDocumentDialogs.h"
#include "support/TimeZone.h"
#include "voltage/VoltageFixtures.h"
#include "voltage/VoltageWindow.h"

namespace tessaran::voltage {
namespace {

using testing::local;
using testing::steady;

// What a command line tool prints for a file, or empty when it cannot run.
std::string toolOutput(const QString& tool, const QStringList& arguments) {
    QProcess process;
    // If the tool cannot start, the wait returns at once and the output stays empty, so the
    // caller's text search fails rather than this helper. The wait has Qt's default limit of 30
    // seconds, and error output is not returned.
    process.start(tool, arguments);
    process.waitForFinished();
    return process.readAllStandardOutput().toStdString();
}

std::vector<std::string> rowOf(const QTableView* table, int row) {
    std::vector<std::string> cells;
    const QAbstractItemModel* model = table->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        // Reads the display text through the model, so one helper serves both tables whatever kind
        // of view they are. The cells come back as Windows-1252 bytes, which equal the plain
        // literals as long as those are ASCII.
        cells.push_back(toCp1252(model->index(row, c).data().toString()));
    }
    return cells;
}

// Monday 16 November 2026 00:00 to Tuesday 24 November 00:09: week 47 whole, week 48 cut short.
// 228 V; 205 V for the first 100 minutes of Wednesday (ten means under 207 V of 1008), and no
// supply for three minutes on Monday the 23rd at noon.
class VoltageWindowTest : public ::testing::Test {
  protected:
    VoltageWindowTest() {
        std::vector<double> volts = steady(kRecords, 228);
        // Minute 2880 is Wednesday 00:00, and the last low reading is 99 minutes later, at 01:39.
        // The run starts on a ten-minute boundary, so it fills exactly ten means and leaves no
        // mixed one.
        for (std::size_t k = 2 * 1440; k < 2 * 1440 + 100; ++k) {
            volts[k] = 205;
        }
        for (std::size_t k = 7 * 1440 + 720; k < 7 * 1440 + 723; ++k) {
            volts[k] = 0;
        }
        input.source = {"File", "Tessaran 24Nov26 00-10-00.txt"};
        input.records = datafile::Records(testing::voltsLine(volts));
        input.clock = testing::datedFrom(local(2026, 11, 16, 0, 0), kRecords);
        input.pdfSuggestion = folder.filePath("Tessaran 24Nov26 00-10-00 voltage.pdf");
        // The window must be visible from the start, or the closing check that Escape hides it
        // would pass without proving anything.
        window.show();
        window.refresh(input);
    }
    // Eight days and ten minutes make 11530 readings, the last at 00:09 on the 24th. The ten extra
    // minutes complete one more mean.
    static constexpr std::size_t kRecords = 8 * 1440 + 10;

    // Members are built in this order, so the zone comes before everything that works with local
    // times. The window comes last because it uses the two scripted dialogs, and so it is also
    // destroyed before them.
    testing::LocalTimeZone zone{testing::kLondon};
    QTemporaryDir folder;
    testing::ScriptedDialogs dialogs;
    testing::ScriptedDocumentDialogs documents;
    VoltageInput input;
    VoltageWindow window{dialogs, documents};
};

TEST_F(VoltageWindowTest, TablesGiveEachWeeksVerdictInWordsAndTheEvents) {
    ASSERT_EQ(window.Weeks->rowCount(), 2);
    // A week has 7 × 144 = 1008 means, and ten are low: 998 / 1008 is 99.0079 %, shown as 99.00 %,
    // cut rather than rounded. 205 V still lies in the wider range, hence 100.00 %.
    EXPECT_EQ(rowOf(window.Weeks, 0),
              (std::vector<std::string>{"2026-W47", "2026-11-16", "1008", "99.00 %", "100.00 %",
                                        "meets the limits"}));
    EXPECT_EQ(rowOf(window.Weeks, 1)[0], "2026-W48 (partial)");
    // Monday gives 144 means and Tuesday's ten minutes one more; without the noon mean 144 remain.
    EXPECT_EQ(rowOf(window.Weeks, 1)[2], "144");  // the 23rd's noon mean is gone
    ASSERT_EQ(window.Events->model()->rowCount(), 2);
    EXPECT_EQ(rowOf(window.Events, 0),
              (std::vector<std::string>{"below", "2026-11-18 00:00", "2026-11-18 01:39", "100",
                                        "205 V"}));
    EXPECT_EQ(rowOf(window.Events, 1)[0], "no supply");
    EXPECT_EQ(window.Tabs->tabText(1), "&Events (2)");
    EXPECT_TRUE(window.Header->text().contains("EN 50160"));
    EXPECT_TRUE(window.Header->text().contains("Period: 2026-11-16 to 2026-11-24"));

    // Under the UK's limits 228 V is still within, 205 V below, and there is no wider range.
    window.LimitsChooser->setCurrentIndex(1);
    // The test moves the chooser and then calls the handler itself with the same index, as a
    // user's pick would do both.
    window.LimitsChooser_Click(1);
    EXPECT_EQ(window.report().limits, ukLimits());
    EXPECT_EQ(window.Weeks->columnCount(), 5);
    EXPECT_TRUE(window.Header->text().contains("216.2-253.0 V"));
}

TEST_F(VoltageWindowTest, OwnLimitsAreAskedForAndARefusalKeepsThoseInForce) {
    documents.textAnswer = "229-240";
    window.LimitsChooser_Click(2);
    EXPECT_EQ(window.report().limits.name, "229.0-240.0");
    EXPECT_EQ(window.LimitsChooser->itemText(2).toStdString(), "Your own: 229.0-240.0 V\u2026");
    EXPECT_EQ(rowOf(window.Weeks, 0).back(), "does not meet them");  // 228 V is below now

    documents.textAnswer = "240-229";
    // Moving the chooser away first gives the later check its meaning: after the refusal the
    // handler must bring it back to 2, the limits still in force.
    window.LimitsChooser->setCurrentIndex(0);
    window.LimitsChooser_Click(2);
    EXPECT_EQ(window.report().limits.name, "229.0-240.0");
    EXPECT_EQ(window.LimitsChooser->currentIndex(), 2);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              "The limits are not changed: the low limit must be below the high one");

    documents.textAnswer.reset();  // cancelled
    // Only the handler is called here, not setCurrentIndex, so the final index of 0 shows that the
    // handler keeps the chooser in step with the limits.
    window.LimitsChooser_Click(0);
    window.LimitsChooser_Click(2);
    EXPECT_EQ(window.report().limits, euLimits());
    EXPECT_EQ(window.LimitsChooser->currentIndex(), 0);
}

TEST_F(VoltageWindowTest, SavesAnA4PdfAUserCanSend) {
    window.SavePdf_Click();  // cancelled: nothing written
    ASSERT_EQ(documents.offered, QStringList{input.pdfSuggestion});
    EXPECT_FALSE(QFile::exists(input.pdfSuggestion));

    // The answer has no extension, yet the file is looked for as report.pdf: the window must add
    // it.
    documents.saveAnswer = folder.filePath("report");
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    const QString pdf = folder.filePath("report.pdf");
    const std::string info = toolOutput("pdfinfo", {pdf});
    EXPECT_NE(info.find("A4"), std::string::npos) << info;
    // The final "-" sends the text to standard output, where toolOutput reads it; -layout keeps
    // the words of a table row on one line.
    const std::string text = toolOutput("pdftotext", {"-layout", pdf, "-"});
    for (const char* shown :
         {"Supply voltage report: Tessaran 24Nov26 00-10-00.txt", "2026-11-16 to 2026-11-24",
          "EN 50160 (Europe)", "once a minute", "2026-W47", "meets the limits",
          "2026-W48 (partial)", "2026-11-18 00:00", "no supply", "Events: 2",
          "The supply met the limits in every week with a verdict (2).",
          "Each day's lowest, mean and highest reading"}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << text;
    }

    documents.saveAnswer = folder.filePath("no such folder/report.pdf");
    window.SavePdf_Click();
    // Exactly one message also proves that the cancelled save and the successful one showed none.
    // The text is compared only at its start, since the path follows.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text.rfind("The report could not be written to ", 0), 0u);
    EXPECT_EQ(dialogs.beeps, 1);
}

TEST_F(VoltageWindowTest, CopyTableCopiesTheTableShown) {
    window.CopyTable_Click();
    const QString weeks = QApplication::clipboard()->text();
    EXPECT_TRUE(weeks.startsWith("Week\tFrom\t10-minute means\tWithin the limits\t"));
    EXPECT_TRUE(
        weeks.contains("2026-W47\t2026-11-16\t1008\t99.00 %\t100.00 %\tmeets the limits\n"));
    window.Tabs->setCurrentIndex(1);
    window.CopyTable_Click();
    // The last row ends in a line break too, so three lines give three breaks.
    EXPECT_EQ(QApplication::clipboard()->text().count('\n'), 3);  // titles and two events
    window.Tabs->setCurrentIndex(2);
    window.CopyTable_Click();
    // The three readings of 0 V are left out: 11530 - 100 - 3 = 11427.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Volts\tReadings\n205\t100\n228\t11427\n");
}

TEST_F(VoltageWindowTest, EveryControlHasANameForScreenReadersAndKeysWork) {
    const auto name = [](QWidget* control) {
        // Asks the accessibility interface, which is what a screen reader hears; it can differ
        // from the accessibleName property, as the chooser shows below.
        return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
    };
    EXPECT_TRUE(name(window.Header).contains("Below: 100 (0.86 %)"));  // the summary itself
    EXPECT_EQ(window.LimitsChooser->accessibleName(), "Limits");
    EXPECT_TRUE(name(window.LimitsChooser).contains("207.0-253.0 V"));  // the choice read out
    EXPECT_EQ(name(window.Weeks), "Weeks and their verdicts");
    EXPECT_EQ(name(window.Events), "Events outside the limits");
    // The list type is spelled out because the controls are pointers to different classes, from
    // which no common type would be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{window.Chart, window.Histogram,
                                                            window.SavePdf, window.CopyTable}) {
        EXPECT_FALSE(name(control).isEmpty()) << control->metaObject()->className();
    }
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace tessaran::voltage
