// tessaran archive run as a user runs it, over the downloads of a simulated logger: the lines of
// add and their exit statuses, the CSV, the list, and the summary against tessaran summary.

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "Program.h"
#include "datafile/ClockTime.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using testing::ProgramRun;
using testing::RingDownload;
using testing::RingLogger;

// Runs the program as a child process in a work folder and checks its exit status, its two output
// streams and the files it leaves. The simulated logger writes downloads into that folder, and the
// tests pass them by bare name. GoogleTest builds a new fixture for each test, so the logger's
// history starts afresh; within a test the archive stays on disk from one run to the next, and
// later commands see what earlier ones stored.
class ArchiveProgram : public ::testing::Test {
  protected:
    ArchiveProgram() {
        // The child takes its time zone from here, while `zone_` sets it for the test process.
        // Both must be London, or the local times a test works out would differ from those
        // printed.
        environment_.insert("TZ", testing::kLondon);
        // A value inherited from the machine running the tests would send commands to an archive
        // outside the work folder.
        environment_.remove("TESSARAN_ARCHIVE");
    }
    ProgramRun run(const QStringList& arguments) {
        // The environment is read at each call, so a test may change `environment_` between two
        // runs.
        return testing::runProgram(arguments, work.path(), environment_);
    }
    static QString name(const RingDownload& d) { return QString::fromStdString(d.name); }

    // Members are initialised in the order of declaration: the zone has to be set before `ring`,
    // whose start is a local time.
    testing::LocalTimeZone zone_{testing::kLondon};
    testing::WorkFolder work;
    QProcessEnvironment environment_ = testing::noDisplayEnvironment();
    RingLogger ring{1, 4, QDateTime(QDate(2026, 10, 20), QTime(12, 0))};
};

TEST_F(ArchiveProgram, AddSaysWhatEachFileBroughtAndGoesOnPastARefusal) {
    const RingDownload first = ring.download(work.path(), 10);
    // 1440 minutes are a day of new records. A download holds 4095, so the second shares 4095 -
    // 1440 = 2655 with the first.
    ring.run(1440);
    const RingDownload second = ring.download(work.path(), 20);
    // The same logger number and start as `ring`, but another history: its dated download claims
    // minutes that the first one already fills.
    RingLogger other(1, 99, QDateTime(QDate(2026, 10, 20), QTime(12, 0)));
    other.run(1440);
    const RingDownload foreign = other.download(work.path(), 30, "other logger.txt");
    const RingDownload foreignDated = other.download(work.path(), 31);

    // The foreign file stands between the two good ones, so the second download's line shows that
    // the batch went on after the refusal.
    const ProgramRun added = run({"archive", "add", name(first), name(foreignDated), name(second)});
    EXPECT_EQ(added.exitStatus, 6) << added.err;
    EXPECT_EQ(added.out, first.name + ": 4095 records, 4095 new, 0 already there, 0 newly dated\n" +
                             second.name +
                             ": 4095 records, 1440 new, 2655 already there, 0 newly dated\n");
    EXPECT_NE(added.err.find(foreignDated.name + ": refused:"), std::string::npos) << added.err;
    EXPECT_NE(added.err.find("--logger"), std::string::npos) << added.err;

    // A file named otherwise has no clock time to clash with: it goes in undated.
    const ProgramRun undated = run({"archive", "add", "--logger", "Garage", name(foreign)});
    EXPECT_EQ(undated.exitStatus, 0) << undated.err;
    // A repeated import is no error; the status 5 comes from the missing file, named after it in
    // the same batch.
    const ProgramRun again = run({"archive", "add", name(second), "missing.txt"});
    EXPECT_EQ(again.exitStatus, 5);
    EXPECT_EQ(again.out, second.name + ": imported before, nothing new\n");
    EXPECT_NE(again.err.find("missing.txt: File not found"), std::string::npos) << again.err;

    const ProgramRun listed = run({"archive", "list", "--json"});
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    const QJsonObject list =
        QJsonDocument::fromJson(QByteArray::fromStdString(listed.out)).object();
    const QJsonArray loggers = list["loggers"].toArray();
    // Two loggers only: the file refused earlier left no third one behind.
    ASSERT_EQ(loggers.size(), 2) << listed.out;
    EXPECT_EQ(loggers[0]["name"].toString(), "Garage");
    EXPECT_EQ(loggers[0]["undated"].toInt(), 4095);
    EXPECT_EQ(loggers[1]["name"].toString(), "Logger 1");
    // The overlap is stored once: 4095 from the first download and 1440 from the second make 5535,
    // not 8190.
    EXPECT_EQ(loggers[1]["records"].toInt(), 4095 + 1440);
    EXPECT_EQ(loggers[1]["downloads"].toArray().size(), 2);
    EXPECT_EQ(loggers[1]["downloads"][1]["new"].toInt(), 1440);
    // The oldest dated record is record 0 of the first download, timed by that file's own name and
    // data line.
    EXPECT_EQ(loggers[1]["first_dated"].toString().toStdString(),
              datafile::isoLocalText(*datafile::ClockTime::of(first.name, first.dataLine).at(0)));
}

// The command line's names are Linux names: a backslash is a character of the file's name, so a
// download name after one is no download name; a control character shows as "?".
TEST_F(ArchiveProgram, AFileNameIsTheWholeNameAfterTheLastSlash) {
    const RingDownload download = ring.download(work.path(), 10);
    const QString slashed = "a\\" + name(download);
    ASSERT_TRUE(QFile::rename(work.path() + "/" + name(download), work.path() + "/" + slashed));
    const ProgramRun added = run({"archive", "add", slashed});
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    EXPECT_EQ(added.out,
              "a\\" + download.name + ": 4095 records, 4095 new, 0 already there, 0 newly dated\n");
    const ProgramRun listed = run({"archive", "list", "--json"});
    const QJsonObject list =
        QJsonDocument::fromJson(QByteArray::fromStdString(listed.out)).object();
    // The same content under its plain name would have been dated; with the prefix in front, all
    // 4095 records stay without a time.
    EXPECT_EQ(list["loggers"][0]["undated"].toInt(), 4095) << listed.out;
    const ProgramRun text = run({"archive", "list"});
    EXPECT_NE(text.out.find(": 4095 records, 1 session, 4095 undated\n"), std::string::npos)
        << text.out;  // one session, not "1 sessions"

    // The hexadecimal escape ends at the dot, which is no hexadecimal digit, so the name holds the
    // single character 1 before ".txt".
    const QString control = QStringLiteral("log\x01.txt");
    ASSERT_TRUE(QFile::rename(work.path() + "/" + slashed, work.path() + "/" + control));
    const ProgramRun again = run({"archive", "add", control});
    // The records are known but the file name is new, so the counts are printed rather than
    // "imported before", which a repeat under the same name gets.
    EXPECT_EQ(again.out, "log?.txt: 4095 records, 0 new, 4095 already there, 0 newly dated\n")
        << again.err;
}

TEST_F(ArchiveProgram, CsvHasTheDatedRecordsInTimeOrderThenTheUndatedOnes) {
    const RingDownload first = ring.download(work.path(), 10);
    ring.run(30);
    // The restart begins session 2. The 30 records before it fall after the first download and in
    // the older session of the second, so neither file can date them.
    ring.restart();
    ring.run(90);
    const RingDownload second = ring.download(work.path(), 20);
    ASSERT_EQ(run({"archive", "add", name(second)}).exitStatus, 0);

    // Only the newest session is dated so far: 90 records.
    const ProgramRun dated = run({"archive", "csv"});
    ASSERT_EQ(dated.exitStatus, 0) << dated.err;
    const datafile::ClockTime clock = datafile::ClockTime::of(second.name, second.dataLine);
    const auto& newest = ring.truth().back().fields;
    // Index 4094 is the last of the download's 4095 records, counted from 0, so its time belongs
    // with the newest record the simulated logger knows.
    const std::string lastRow = datafile::isoLocalText(*clock.at(4094)) + ",Logger 1,2," +
                                std::to_string(newest.volts) + "," +
                                datafile::amperesText(static_cast<double>(newest.ampsC1)) + "," +
                                datafile::amperesText(static_cast<double>(newest.ampsC2)) + "\r\n";
    // The header is 41 characters and its line end 2, which makes 43.
    EXPECT_EQ(dated.out.substr(0, 43), "time,logger,session,volts,amps_c1,amps_c2\r\n");
    EXPECT_EQ(std::count(dated.out.begin(), dated.out.end(), '\n'), 1 + 90);
    EXPECT_TRUE(dated.out.ends_with(lastRow)) << dated.out.substr(dated.out.size() - 200);

    // The older download dates the earlier session where it held it; the 30 records taken
    // after it stay undated and come last with --undated, each once.
    ASSERT_EQ(run({"archive", "add", name(first)}).exitStatus, 0);
    const ProgramRun all = run({"archive", "csv", "--undated", "-o", "all.csv"});
    ASSERT_EQ(all.exitStatus, 0) << all.err;
    EXPECT_EQ(all.out, "all.csv\n");
    const std::string csv = work.read("all.csv");
    // A header, the 4095 records of the first download and the 30 + 90 taken since; what both
    // files hold isn't repeated.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 4095 + 120);
    // An undated row has an empty time field, so it begins with a comma straight after the
    // previous line end.
    const std::size_t firstUndated = csv.find("\r\n,Logger 1,1,");
    ASSERT_NE(firstUndated, std::string::npos);
    // Adding 2 steps over the line end that was matched before the row; otherwise the count would
    // be 31. A dated row after the undated ones would raise it too, so 30 also proves the order.
    EXPECT_EQ(std::count(csv.begin() + static_cast<long>(firstUndated + 2), csv.end(), '\n'), 30);

    // A day's range: the records of 22 October only, local time.
    const ProgramRun day = run({"archive", "csv", "--from", "2026-10-22", "--to", "2026-10-22"});
    ASSERT_EQ(day.exitStatus, 0) << day.err;
    EXPECT_EQ(std::count(day.out.begin(), day.out.end(), '\n'), 1 + 1440);
    EXPECT_NE(day.out.find("\r\n2026-10-22T00:00:"), std::string::npos);
    EXPECT_NE(day.out.find("\r\n2026-10-22T23:59:"), std::string::npos);
}

TEST_F(ArchiveProgram, ReadingWhereThereIsNoArchiveMakesNone) {
    for (const char* command : {"list", "csv", "summary"}) {
        const ProgramRun missing = run({"archive", command});
        EXPECT_EQ(missing.exitStatus, 5) << command;
        EXPECT_EQ(missing.err, "tessaran: no archive at " + work.path().toStdString() +
                                   "/TessaranArchive.sqlite\n")
            << command;
    }
    // Checked after all three commands, so none of them may have created the file while looking
    // for it.
    EXPECT_FALSE(work.exists(QStringLiteral("TessaranArchive.sqlite")));
}

TEST_F(ArchiveProgram, ALoggersNameIsShownWithoutControlCharactersAndNeverAsAFormula) {
    const RingDownload only = ring.download(work.path(), 45);
    const struct {
        std::string name;
        std::string listed;  // in archive list and summary
        std::string csvField;
    } names[] = {
        {"\x1b]0;owned\x07Lab\r\nforged", "?]0;owned?Lab??forged", "?]0;owned?Lab??forged"},
        {"=HYPERLINK(\"x\")", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "+1", "'+1"},
        {"-2", "-2", "'-2"},
        {"@SUM(A1)", "@SUM(A1)", "'@SUM(A1)"},
    };
    for (const auto& logger : names) {
        SCOPED_TRACE(logger.listed);
        const QString archive = work.path() + "/named.sqlite";
        // Every name starts with a new archive; otherwise the same download would meet the logger
        // stored in the round before.
        QFile::remove(archive);
        const QString loggerName = QString::fromStdString(logger.name);
        ASSERT_EQ(run({"archive", "add", "--archive", archive, "--logger", loggerName, name(only)})
                      .exitStatus,
                  0);
        const ProgramRun list = run({"archive", "list", "--archive", archive});
        // The leading line feed ties the name to the start of a line, so a longer name ending the
        // same way wouldn't match.
        EXPECT_NE(list.out.find("\n" + logger.listed + ": 4095 records"), std::string::npos)
            << list.out;
        const ProgramRun summary = run({"archive", "summary", "--archive", archive});
        EXPECT_NE(summary.out.find(logger.listed + " (archive"), std::string::npos) << summary.out;
        for (const std::string& output : {list.out, summary.out}) {
            // The line feed isn't searched for, as the output's own lines end with it.
            EXPECT_EQ(output.find_first_of("\x1b\x07\r"), std::string::npos);
        }
        const ProgramRun csv = run({"archive", "csv", "--archive", archive});
        // With a comma on either side, the match covers the whole field, followed by session 1.
        EXPECT_NE(csv.out.find("," + logger.csvField + ",1,"), std::string::npos)
            << csv.out.substr(0, 200);
    }
}

TEST_F(ArchiveProgram, SummaryOfOneDownloadIsTessaranSummaryOfItsFile) {
    const RingDownload only = ring.download(work.path(), 45);
    ASSERT_EQ(run({"archive", "add", name(only)}).exitStatus, 0);
    const ProgramRun ofFile = run({"summary", name(only), "--json"});
    const ProgramRun ofArchive = run({"archive", "summary", "--json"});
    ASSERT_EQ(ofFile.exitStatus, 0) << ofFile.err;
    ASSERT_EQ(ofArchive.exitStatus, 0) << ofArchive.err;
    const QJsonObject file =
        QJsonDocument::fromJson(QByteArray::fromStdString(ofFile.out)).object();
    const QJsonArray loggers =
        QJsonDocument::fromJson(QByteArray::fromStdString(ofArchive.out)).array();
    ASSERT_EQ(loggers.size(), 1) << ofArchive.out;
    // The archive's summary is an array with an entry for each logger, the file's a single object;
    // one download makes one entry to compare.
    const QJsonObject archived = loggers[0].toObject();
    for (const char* key : {"minutes", "channels", "volts", "days", "price"}) {
        EXPECT_EQ(archived[key], file[key]) << key;
    }
}

TEST_F(ArchiveProgram, WhatIsNotADataFileIsRefusedInOneLineAndTheOthersAreImported) {
    const RingDownload only = ring.download(work.path(), 45);
    // The name export gives its copy has to be worked out here, since the command isn't told one:
    // the first eight characters, the length of "Tessaran", give way to "TessaranXCL".
    const std::string copy = "TessaranXCL" + only.name.substr(8);
    ASSERT_EQ(run({"export", name(only)}).exitStatus, 0);
    ASSERT_EQ(run({"csv", name(only), "-o", "rows.csv"}).exitStatus, 0);
    work.write("notes.txt",
               "Logger in the garage\r\nmoved on Tuesday\r\nthe fridge is on channel 2\r\n");

    const ProgramRun added =
        run({"archive", "add", QString::fromStdString(copy), name(only), "rows.csv", "notes.txt"});
    // Status 5 stands for files that can't be read as data, unlike the 6 that a refused download
    // of another logger gives.
    EXPECT_EQ(added.exitStatus, 5);
    EXPECT_EQ(added.out, only.name + ": 4095 records, 4095 new, 0 already there, 0 newly dated\n");
    // One line each, in the batch's own order.
    for (const std::string& refused : {copy, std::string("rows.csv"), std::string("notes.txt")}) {
        EXPECT_NE(added.err.find("tessaran: " + refused + ": not a data file\n"), std::string::npos)
            << added.err;
    }
    // Three line ends for three refused files: no file gets a second line, and the good one adds
    // none.
    EXPECT_EQ(std::count(added.err.begin(), added.err.end(), '\n'), 3) << added.err;
    const ProgramRun listed = run({"archive", "list"});
    EXPECT_NE(listed.out.find("4095 records"), std::string::npos) << listed.out;

    // The readers of one file say the same of a spreadsheet copy.
    for (const char* subcommand : {"csv", "summary"}) {
        const ProgramRun read = run({subcommand, QString::fromStdString(copy)});
        EXPECT_EQ(read.exitStatus, 5) << subcommand;
        EXPECT_EQ(read.err, "tessaran: " + copy + ": not a data file\n") << subcommand;
        EXPECT_EQ(read.out, "") << subcommand;
    }
}

TEST_F(ArchiveProgram, TheArchiveIsTheOneNamedByOptionElseEnvironmentElseTheFolders) {
    const RingDownload only = ring.download(work.path(), 45);
    // The folder must exist beforehand; the last run of this test shows that a path through a
    // missing folder fails.
    work.makeFolder("elsewhere");
    environment_.insert("TESSARAN_ARCHIVE", work.pathOf("elsewhere/env.sqlite"));
    ASSERT_EQ(run({"archive", "add", name(only)}).exitStatus, 0);
    // The variable is still set here, so option.sqlite can only come to exist if the option wins
    // over it.
    ASSERT_EQ(run({"archive", "add", "--archive", "option.sqlite", name(only)}).exitStatus, 0);
    environment_.remove("TESSARAN_ARCHIVE");
    // With neither option nor variable, the archive is made in the folder the program runs in.
    ASSERT_EQ(run({"archive", "add", name(only)}).exitStatus, 0);
    EXPECT_TRUE(work.exists("elsewhere/env.sqlite"));
    EXPECT_TRUE(work.exists("option.sqlite"));
    EXPECT_TRUE(work.exists("TessaranArchive.sqlite"));

    const ProgramRun missing = run({"archive", "list", "--archive", "no/such/folder/a.sqlite"});
    EXPECT_EQ(missing.exitStatus, 5);
    EXPECT_NE(missing.err.find("no/such/folder/a.sqlite"), std::string::npos) << missing.err;
}

// Two loggers' files in one batch, listed in any order: merged by their moments, the earliest
// logger's files make "Logger 1" and the other's are refused, the same whatever the order.
TEST_F(ArchiveProgram, ABatchOfTwoLoggersFilesGivesOneResultInAnyOrder) {
    // Starts half an hour after `ring`, so `ring` has the earliest download although both simulate
    // a logger numbered 1.
    RingLogger other(1, 77, QDateTime(QDate(2026, 10, 20), QTime(12, 30)));
    QStringList mine;
    QStringList theirs;
    for (int day = 0; day < 3; ++day) {
        mine << name(ring.download(work.path(), 10 + day));
        theirs << name(other.download(work.path(), 20 + day));
        ring.run(1440);
        other.run(1440);
    }
    std::optional<std::string> first;
    for (const QStringList& files :
         {QStringList{theirs[2], mine[1], theirs[0], mine[2], mine[0], theirs[1]},
          QStringList{mine[0], mine[1], mine[2], theirs[0], theirs[1], theirs[2]}}) {
        // Each order is imported into an empty archive, or the second would only find what the
        // first had stored.
        QFile::remove(work.pathOf("TessaranArchive.sqlite"));
        const ProgramRun added = run(QStringList{"archive", "add"} + files);
        EXPECT_EQ(added.exitStatus, 6) << added.err;
        for (const QString& file : theirs) {
            EXPECT_NE(added.err.find(file.toStdString() + ": refused:"), std::string::npos)
                << added.err;
        }
        const ProgramRun listed = run({"archive", "list", "--downloads"});
        ASSERT_EQ(listed.exitStatus, 0) << listed.err;
        // The first order's listing becomes the reference, and the second has to equal it
        // character for character.
        if (!first) {
            first = listed.out;
        }
        EXPECT_EQ(listed.out, *first);
    }
    for (const QString& file : mine) {
        EXPECT_NE(first->find(file.toStdString()), std::string::npos) << *first;
    }
    EXPECT_NE(first->find("dated by"), std::string::npos) << *first;
}

TEST_F(ArchiveProgram, RemoveMoveAndRedateSayWhatTheyChanged) {
    const RingDownload first = ring.download(work.path(), 10);
    ring.run(1440);
    const RingDownload second = ring.download(work.path(), 20);
    ASSERT_EQ(run({"archive", "add", name(first), name(second)}).exitStatus, 0);

    const ProgramRun redated =
        run({"archive", "redate", name(second), "--last-record", "2026-10-23 14:00"});
    EXPECT_EQ(redated.exitStatus, 0) << redated.err;
    EXPECT_NE(redated.out.find("records moved"), std::string::npos) << redated.out;
    // The same day written with slashes is refused as a usage error, status 2, rather than guessed
    // at.
    const ProgramRun badTime =
        run({"archive", "redate", name(second), "--last-record", "23/10/2026 14:00"});
    EXPECT_EQ(badTime.exitStatus, 2) << badTime.err;

    const ProgramRun moved = run({"archive", "move", name(second), "--to-logger", "Shed"});
    EXPECT_EQ(moved.exitStatus, 0) << moved.err;
    EXPECT_EQ(moved.out.rfind("moved to logger \"Shed\": " + second.name + "\n", 0), 0u)
        << moved.out;
    const ProgramRun removed = run({"archive", "remove", name(first)});
    EXPECT_EQ(removed.exitStatus, 0) << removed.err;
    // The move before this took the second download's 1440 new records along, so "Logger 1" is
    // down to the 4095 of the first, and removing that leaves nothing.
    EXPECT_NE(removed.out.find("Logger 1: 4095 records, 4095 dated before; 0 records, 0 dated"),
              std::string::npos)
        << removed.out;
    // A download no longer in the archive is a wrong argument, status 2, and not the 5 of a
    // missing file.
    const ProgramRun missing = run({"archive", "remove", name(first)});
    EXPECT_EQ(missing.exitStatus, 2) << missing.err;
    const ProgramRun listed = run({"archive", "list", "--downloads", "--json"});
    const QJsonArray downloads = QJsonDocument::fromJson(QByteArray::fromStdString(listed.out))
                                     .object()["downloads"]
                                     .toArray();
    ASSERT_EQ(downloads.size(), 1) << listed.out;
    EXPECT_EQ(downloads[0]["logger"].toString(), "Shed");
    // The redating came before the move, so this also shows that a corrected time stays with the
    // download when it changes logger.
    EXPECT_EQ(downloads[0]["dated_by"].toString(), "corrected");
}

}  // namespace
}  // namespace tessaran
