#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <stdexcept>

#include "datafile/DataFile.h"
#include "export/CsvExport.h"
#include "platform/Files.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"
#include "support/Errors.h"
#include "support/FaultHook.h"
#include "support/TimeZone.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using datafile::ClockTime;
using files::splitLines;
using testing::kLondon;
using testing::LocalTimeZone;

std::string csvOf(std::string_view line, const ClockTime& clock) {
    std::string csv;
    writeCsv(line, clock, [&](std::string_view piece) { csv += piece; });
    return csv;
}

// 130 records downloaded at 01:30 GMT on the night the clocks went back (02:00 BST became
// 01:00 GMT), restarted at record 3: records 3 to 129 run from 00:23 BST to 01:29 GMT.
std::string twoSessions() {
    std::string line;
    for (long long k = 0; k < 130; ++k) {
        line += datafile::recordText({k == 0 || k == 3 ? 1 : 0, 230 + k % 5, 435 + k, 5});
    }
    return line;
}

TEST(Csv, RowsOfTheLastSessionCarryTheirLocalTime) {
    const LocalTimeZone zone(kLondon);
    const std::string line = twoSessions();
    // The download moment is read in the repeated hour's later, GMT, half.
    const std::vector<std::string> rows =
        splitLines(csvOf(line, ClockTime::of("C:\\LOGS\\TESSARAN 31OCT04 01-30-00.TXT", line)));

    ASSERT_EQ(rows.size(), 131u);
    EXPECT_EQ(rows[0], "time,minute,session,volts,amps_c1,amps_c2");
    EXPECT_EQ(rows[1], ",0,1,230,4.35,0.05");  // before the restart: no clock time
    EXPECT_EQ(rows[3], ",2,1,232,4.37,0.05");
    EXPECT_EQ(rows[4], "2004-10-31T00:23:00+01:00,3,2,233,4.38,0.05");
    EXPECT_EQ(rows[40], "2004-10-31T00:59:00+01:00,39,2,234,4.74,0.05");
    EXPECT_EQ(rows[41], "2004-10-31T01:00:00+01:00,40,2,230,4.75,0.05");
    EXPECT_EQ(rows[100], "2004-10-31T01:59:00+01:00,99,2,234,5.34,0.05");
    EXPECT_EQ(rows[101], "2004-10-31T01:00:00+00:00,100,2,230,5.35,0.05");
    EXPECT_EQ(rows[130], "2004-10-31T01:29:00+00:00,129,2,234,5.64,0.05");
}

TEST(Csv, AFileNamedOtherwiseHasNoTimes) {
    const std::string line = twoSessions();
    const std::string csv = csvOf(line, ClockTime::of("/home/ann/survey.txt", line));
    const std::vector<std::string> rows = splitLines(csv);
    ASSERT_EQ(rows.size(), 131u);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].front(), ',') << rows[r];
    }
    EXPECT_EQ(rows[130], ",129,2,234,5.64,0.05");
    // Every row, the header's too, ends in CR LF and nothing else.
    EXPECT_EQ(csv.substr(0, 42), "time,minute,session,volts,amps_c1,amps_c2\r");
    EXPECT_EQ(csv.substr(csv.size() - 4), "05\r\n");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 131);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\r'), 131);
}

TEST(Csv, FieldsAsTheFileHoldsThem) {
    // Nothing, blanks, a current of 99.99 A, one below a tenth, a broken last record.
    const struct {
        std::string line;
        std::vector<std::string> rows;
    } cases[] = {
        {"", {}},
        {datafile::recordText({0, 0, 0, 0}), {",0,1,0,0.00,0.00"}},
        {datafile::recordText({7, 240, 9999, 9}), {",0,1,240,99.99,0.09"}},
        {"   0, 231,37.7,-435", {",0,1,231,0.38,-4.35"}},  // hand-edited, no final comma
        {datafile::recordText({0, 229, 56, 120}) + "   1, 230", {",0,1,229,0.56,1.20"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> rows = splitLines(csvOf(c.line, ClockTime()));
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), kCsvHeader);
        rows.erase(rows.begin());
        EXPECT_EQ(rows, c.rows) << c.line;
    }
}

TEST(Csv, ALargeFileGoesOutInBoundedPieces) {
    std::string line;
    for (int k = 0; k < 40000; ++k) {
        line += datafile::recordText({k % 5000 == 0 ? 1 : 0, 230, 435, 0});
    }
    std::size_t pieces = 0, largest = 0, rows = 0;
    std::string last;
    writeCsv(line, ClockTime(), [&](std::string_view piece) {
        ++pieces;
        largest = std::max(largest, piece.size());
        rows += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
        last = std::string(piece);
    });
    EXPECT_GT(pieces, 10u);
    EXPECT_LT(largest, 66u * 1024);
    EXPECT_EQ(rows, 40001u);
    EXPECT_EQ(splitLines(last).back(), ",39999,8,230,4.35,0.00");

    // A sink that fails stops the writing there.
    int calls = 0;
    EXPECT_THROW(writeCsv(line, ClockTime(),
                          [&](std::string_view) {
                              if (++calls == 2) {
                                  throw std::runtime_error("disk full");
                              }
                          }),
                 std::runtime_error);
    EXPECT_EQ(calls, 2);
}

TEST(Csv, AFileIsReplacedWholeOrNotAtAll) {
    testing::WorkFolder work;
    work.write("log.csv", "earlier\r\n");
    std::string line;
    for (int k = 0; k < 20000; ++k) {  // about seven pieces
        line += datafile::recordText({k == 0 ? 1 : 0, 230, 435, 0});
    }
    // The disk fills at the third piece: the earlier CSV stays, and no temporary file is left.
    int writes = 0;
    {
        const testing::FaultHookGuard guard([&](files::Operation op, const QString&) {
            return op == files::Operation::Write && ++writes == 3 ? err::DiskFull : 0;
        });
        EXPECT_EQ(testing::errorNumberOf([&] { writeCsvFile("LOG.CSV", line, ClockTime()); }),
                  err::DiskFull);
    }
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(work.read("log.csv"), "earlier\r\n");
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    writeCsvFile("log.csv", line, ClockTime());
    EXPECT_TRUE(work.read("log.csv") == csvOf(line, ClockTime()));
}

TEST(Csv, PathBesideTheDataFileWithItsExtensionReplaced) {
    const struct {
        const char* data;
        const char* csv;
    } cases[] = {
        {"Tessaran 07Jun04 09-05-03.txt", "Tessaran 07Jun04 09-05-03.csv"},
        {"/home/ann/logs/Tessaran 07Jun04 09-05-03.TXT",
         "/home/ann/logs/Tessaran 07Jun04 09-05-03.csv"},
        {"C:\\DATA\\LOG", "C:\\DATA\\LOG.csv"},
        {"/data.d/log", "/data.d/log.csv"},  // a dot in a folder is no extension
        {".hidden", ".hidden.csv"},
        {"records.CSV", "records.CSV.csv"},  // never the data file itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csvPath(c.data), c.csv);
    }
}

}  // namespace
}  // namespace tessaran
