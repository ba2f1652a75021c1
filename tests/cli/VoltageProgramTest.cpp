// tessaran voltage and tessaran archive voltage run as a user runs them: the JSON's fields, the
// text's events cut at twenty, the archive's report per logger, and the failures.

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Program.h"
#include "support/TimeZone.h"
#include "support/WorkFolder.h"
#include "voltage/VoltageFixtures.h"

namespace tessaran {
namespace {

using testing::ProgramRun;

// Downloaded at 12:00 on 20 November 2026: 60 records from 11:00.
constexpr const char* kDownload = "Tessaran 20Nov26 12-00-00.txt";

// Gives each test its own work folder and environment. write puts a file into the folder whose
// path run hands to the program, so a test can name it without a path, and an archive filled by
// one run is there for the next.
class VoltageProgram : public ::testing::Test {
  protected:
    VoltageProgram() {
        // The expected times carry London's offset, +00:00 in November, so the zone is fixed
        // whatever the machine's own is.
        environment_.insert("TZ", testing::kLondon);
        // Removed so that a value set on the machine running the tests can't reach the program.
        environment_.remove("TESSARAN_ARCHIVE");
    }
    ProgramRun run(const QStringList& arguments) {
        return testing::runProgram(arguments, work.path(), environment_);
    }
    void write(const QString& name, const std::vector<double>& volts) {
        work.write(name, "Rate = 1m   Chips = 1\r\n 750 \r\n" + testing::voltsLine(volts) + "\r\n");
    }
    // Text that isn't one JSON object, an array included, gives an empty object, so the
    // comparisons of fields fail instead of the test crashing.
    static QJsonObject object(const ProgramRun& run) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    }

    testing::WorkFolder work;
    QProcessEnvironment environment_ = testing::noDisplayEnvironment();
};

// 11:00 to 11:59: 230 V but 200 V at 11:20 to 11:24, no supply at 11:40, 9999 at 11:50.
std::vector<double> hourOfReadings() {
    std::vector<double> volts = testing::steady(60, 230);
    for (std::size_t k = 20; k < 25; ++k) {
        volts[k] = 200;
    }
    // A reading of 0 is no supply, not a low voltage: it is counted apart, which is why the report
    // has five readings below and not six.
    volts[40] = 0;
    volts[50] = 9999;
    return volts;
}

TEST_F(VoltageProgram, JsonHasEveryFieldByItsName) {
    write(kDownload, hourOfReadings());
    const ProgramRun ran = run({"voltage", kDownload, "--json", "--limits", "uk"});
    ASSERT_EQ(ran.exitStatus, 0) << ran.err;
    const QJsonObject report = object(ran);
    // QJsonObject sorts its keys, so the list is alphabetical whatever order the program writes; a
    // field added, dropped or renamed fails here.
    EXPECT_EQ(report.keys(),
              (QStringList{"above", "below", "events", "file", "highest", "histogram", "limits",
                           "lowest", "no_supply", "readings", "weeks", "within_percent"}));
    EXPECT_EQ(report["limits"].toObject(),
              (QJsonObject{{"name", "uk"}, {"low", 216.2}, {"high", 253.0}}));
    EXPECT_EQ(report["readings"].toInt(), 60);
    EXPECT_EQ(report["below"].toInt(), 5);
    EXPECT_EQ(report["above"].toInt(), 1);
    EXPECT_EQ(report["no_supply"].toInt(), 1);
    EXPECT_EQ(report["within_percent"].toDouble(), 89.83);  // 53 of the 59 with supply, cut
    // The 0 of 11:40 is left out, or it would be the lowest. Of the five readings at 200 V the
    // first gives the time, 20 minutes after the first record.
    EXPECT_EQ(report["lowest"].toObject(),
              (QJsonObject{
                  {"volts", 200}, {"time", "2026-11-20T11:20:00+00:00"}, {"elapsed_minutes", 20}}));
    EXPECT_EQ(report["highest"]["volts"].toInt(), 9999);

    const QJsonArray events = report["events"].toArray();
    ASSERT_EQ(events.size(), 3);
    // Both ends count: 11:20 to 11:24 is five minutes, as "to" is the last reading outside the
    // limits, not the first one back inside.
    EXPECT_EQ(events[0].toObject(), (QJsonObject{{"kind", "below"},
                                                 {"from", "2026-11-20T11:20:00+00:00"},
                                                 {"to", "2026-11-20T11:24:00+00:00"},
                                                 {"elapsed_minutes", 20},
                                                 {"minutes", 5},
                                                 {"extreme", 200}}));
    EXPECT_EQ(events[1]["kind"].toString(), "no supply");
    EXPECT_EQ(events[2]["kind"].toString(), "above");

    // Of six ten minutes, 11:40's holds no supply and gives no mean; 11:20's means 215 V, under
    // the UK's 216.2, and 11:50's holds 9999: three of five within, 60 %, misses the week.
    EXPECT_EQ(report["weeks"].toArray(), (QJsonArray{QJsonObject{{"week", "2026-W47"},
                                                                 {"ten_minute_means", 5},
                                                                 {"within_percent", 60},
                                                                 {"meets", false}}}));
    // The reading without supply has no entry, so the counts add up to 59 and not 60.
    EXPECT_EQ(report["histogram"].toArray(),
              (QJsonArray{QJsonObject{{"volts", 200}, {"readings", 5}},
                          QJsonObject{{"volts", 230}, {"readings", 53}},
                          QJsonObject{{"volts", 9999}, {"readings", 1}}}));
}

TEST_F(VoltageProgram, TextListsTwentyEventsAndCountsTheRest) {
    // Undated: 25 short dips, each its own event.
    std::vector<double> volts = testing::steady(100, 230);
    // k takes the odd minutes 1 to 49, and the 230 V reading between two dips keeps them from
    // merging into one event. No limits are given, so the default ones must put 205 V outside.
    for (std::size_t k = 1; k < 50; k += 2) {
        volts[k] = 205;
    }
    write("dips.txt", volts);
    const ProgramRun ran = run({"voltage", "dips.txt"});
    ASSERT_EQ(ran.exitStatus, 0) << ran.err;
    EXPECT_NE(ran.out.find("Events (runs of readings outside the limits): 25\n"), std::string::npos)
        << ran.out;
    // The twentieth event is the dip at minute 39; the five after it are counted.
    EXPECT_NE(ran.out.find("205 V\nand 5 more\n"), std::string::npos) << ran.out;
    // Dip n falls at minute 2n - 1, so 39 is the twentieth and 41 the first one left out.
    EXPECT_NE(ran.out.find("minute 39"), std::string::npos);
    EXPECT_EQ(ran.out.find("minute 41"), std::string::npos);
    EXPECT_NE(ran.out.find("Week 1 (partial)"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("EN 50160"), std::string::npos);
    const QJsonObject report = object(run({"voltage", "dips.txt", "--json"}));
    // isNull is false for a key that is absent, so the field must be there and hold null.
    EXPECT_TRUE(report["lowest"]["time"].isNull());
    EXPECT_EQ(report["events"].toArray().size(), 25);
}

TEST_F(VoltageProgram, FailuresEndWithTheirStatusAndOneLine) {
    const ProgramRun missing = run({"voltage", "missing.txt"});
    EXPECT_EQ(missing.exitStatus, 5);
    EXPECT_EQ(missing.err, "tessaran: missing.txt: File not found\n");
    // The file is missing here too, yet the status is 2 and not 5: bad limits are reported ahead
    // of a missing file.
    const ProgramRun limits = run({"voltage", "missing.txt", "--limits", "253-207"});
    EXPECT_EQ(limits.exitStatus, 2);
    EXPECT_EQ(limits.err.substr(0, limits.err.find('\n')),
              "tessaran: --limits '253-207': the low limit must be below the high one");
}

TEST_F(VoltageProgram, ArchiveGivesOneReportPerLogger) {
    write(kDownload, hourOfReadings());
    write("Tessaran 21Nov26 12-00-00.txt", testing::steady(60, 240));
    ASSERT_EQ(run({"archive", "add", kDownload}).exitStatus, 0);
    ASSERT_EQ(
        run({"archive", "add", "--logger", "Garage", "Tessaran 21Nov26 12-00-00.txt"}).exitStatus,
        0);

    const ProgramRun both = run({"archive", "voltage", "--json"});
    ASSERT_EQ(both.exitStatus, 0) << both.err;
    const QJsonArray reports = QJsonDocument::fromJson(QByteArray::fromStdString(both.out)).array();
    ASSERT_EQ(reports.size(), 2) << both.out;
    EXPECT_EQ(reports[0]["logger"].toString(), "Garage");
    EXPECT_EQ(reports[0]["below"].toInt(), 0);
    EXPECT_EQ(reports[1]["logger"].toString(), "Logger 1");
    EXPECT_EQ(reports[1]["below"].toInt(), 5);  // as tessaran voltage counts the file

    // With one logger named the output is a single object; an array of one would read as empty and
    // give 0 events.
    const ProgramRun one = run({"archive", "voltage", "--logger", "Logger 1", "--json"});
    EXPECT_EQ(object(one)["events"].toArray().size(), 3) << one.out;
    // Logger 1 holds only 20 November, so nothing is left from the 21st on. An empty period is
    // still a success with 0 readings, while an unknown logger, below, ends with status 2.
    const ProgramRun none =
        run({"archive", "voltage", "--from", "2026-11-21", "--logger", "Logger 1"});
    EXPECT_EQ(none.exitStatus, 0) << none.err;
    EXPECT_NE(none.out.find("Readings              0, one a minute"), std::string::npos)
        << none.out;
    EXPECT_EQ(run({"archive", "voltage", "--logger", "Nobody"}).exitStatus, 2);
}

}  // namespace
}  // namespace tessaran
