// The day totals the archive keeps: the figures they give are those the records give, for the
// history window's table and `archive summary` in text and JSON, over histories with restarts,
// undated stretches, clock changes, several loggers, prices, and after downloads are taken out
// or re-dated; made for an archive of the earlier schema; checked where a file lies.

#include <gtest/gtest.h>

#include <QSqlQuery>

#include "archive/ArchiveConnection.h"
#include "archive/ArchiveFixture.h"
#include "archive/Copy.h"
#include "cli/SummaryOutput.h"
#include "history/ArchiveFigures.h"
#include "history/HistoryTable.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::history {
namespace {

using archive::Archive;
using archive::ArchiveError;
using testing::RingDownload;
using testing::RingLogger;

class DayTotals : public testing::ArchiveFixture {
  protected:
    DayTotals() : zone_(testing::kLondon) {}

    void import(Archive& archive, const std::string& logger, const RingDownload& d) {
        archive.import(logger, {d.name, d.price, d.dataLine}, true);
    }

  private:
    testing::LocalTimeZone zone_;
};

std::vector<std::vector<std::string>> tableOf(const std::vector<MonthRow>& months) {
    std::vector<std::vector<std::string>> rows;
    for (const MonthRow& month : months) {
        rows.push_back(monthCells(month, "\xA3"));
        for (const DayRow& day : month.days) {
            rows.push_back(dayCells(day, "\xA3"));
        }
    }
    return rows;
}

// Every figure of the logger from its totals is the one its records give: the window's table
// with its undated marks, the day index, and the summary's text and JSON over each range.
void expectTotalsAreTheRecordsFigures(Archive& archive, const std::string& logger,
                                      const std::vector<std::pair<QDate, QDate>>& ranges) {
    SCOPED_TRACE(logger);
    const std::optional<std::vector<archive::DayPiece>> totals = archive.dayTotals(logger);
    ASSERT_TRUE(totals.has_value());

    const archive::HistoryOverview overview = archive.overview(logger);
    std::vector<MonthRow> fromRecords = monthRows(summarizeStretch(overview.stretch));
    markUndated(fromRecords, overview.days);
    std::vector<MonthRow> fromTotals = monthRows(summarizeTotals(*totals));
    markUndated(fromTotals, archive::dayIndexOf(*totals));
    EXPECT_EQ(tableOf(fromTotals), tableOf(fromRecords));
    const std::vector<archive::DayIndex> index = archive::dayIndexOf(*totals);
    ASSERT_EQ(index.size(), overview.days.size());
    for (std::size_t d = 0; d < index.size(); ++d) {
        EXPECT_EQ(index[d].date, overview.days[d].date);
        EXPECT_EQ(index[d].minutes, overview.days[d].minutes);
        EXPECT_EQ(index[d].undatedBeside, overview.days[d].undatedBeside);
    }

    std::vector<std::pair<std::optional<QDate>, std::optional<QDate>>> all{{{}, {}}};
    for (const auto& [from, to] : ranges) {
        all.emplace_back(from, to);
    }
    const cli::SummaryLabels labels{logger, "\xC2\xA3", "undated"};
    for (const auto& [from, to] : all) {
        SCOPED_TRACE((from ? from->toString(Qt::ISODate) : QStringLiteral("-")).toStdString() +
                     " to " + (to ? to->toString(Qt::ISODate) : QStringLiteral("-")).toStdString());
        const display::Summary records = summarizeStretch(archive.stretch(logger, from, to));
        const display::Summary kept = summarizeTotals(*totals, from, to);
        EXPECT_EQ(cli::summaryText(kept, labels), cli::summaryText(records, labels));
        EXPECT_EQ(cli::summaryJson(kept, labels), cli::summaryJson(records, labels));
    }
}

// A logger downloaded twice a day, 07:30 and 18:30, for `days` days from `start`, switched off
// for 90 minutes at 12:00 on the days in `restarts` (the records from the morning's download
// to the restart are then in no download's last session: undated, inside the day), its price
// changed on the days in `newPrice`.
std::vector<RingDownload> twiceDaily(RingLogger& ring, const QString& folder, int days,
                                     const std::vector<int>& restarts,
                                     const std::vector<int>& newPrice) {
    std::vector<RingDownload> downloads;
    for (int day = 0; day < days; ++day) {
        ring.run(13 * 60);
        downloads.push_back(ring.download(folder, 20));
        if (std::find(restarts.begin(), restarts.end(), day) != restarts.end()) {
            ring.run(4 * 60 + 30);
            ring.switchOff(90);
            ring.run(5 * 60);
        } else {
            ring.run(11 * 60);
        }
        if (std::find(newPrice.begin(), newPrice.end(), day) != newPrice.end()) {
            ring.setPrice(900 + day);
        }
        downloads.push_back(ring.download(folder, 40));
    }
    return downloads;
}

TEST_F(DayTotals, GiveTheRecordsFiguresThroughRestartsUndatedStretchesAndClockChanges) {
    auto archive = freshArchive();
    // Across the clocks going forward (29 March 2026) and back (25 October 2026).
    struct Logger {
        std::string name;
        QDateTime start;
    };
    for (const Logger& logger : {Logger{"Shed", QDateTime(QDate(2026, 3, 24), QTime(18, 0))},
                                 Logger{"Garage", QDateTime(QDate(2026, 10, 21), QTime(18, 0))}}) {
        RingLogger ring(1, 7, logger.start);
        for (const RingDownload& d : twiceDaily(ring, folder(), 8, {1, 4, 5}, {2, 6})) {
            import(*archive, logger.name, d);
        }
        // Three days without a download, a restart inside them and one at their end: three
        // days of undated records, in blocks counted from their first, between dated ones.
        ring.run(1500);
        ring.switchOff(30);
        ring.run(2 * 1440);
        ring.switchOff(30);
        ring.run(600);
        import(*archive, logger.name, ring.download(folder(), 10));
    }
    // Files without a download name: a logger of undated records alone, a restart and a
    // change of price inside its blocks of 1440.
    RingLogger loose(1, 5, QDateTime(QDate(2026, 7, 1), QTime(9, 0)));
    loose.run(2000);
    loose.switchOff(30);
    loose.run(1000);
    import(*archive, "Loose", loose.download(folder(), 17, QStringLiteral("garage.txt")));
    loose.setPrice(900);
    loose.run(500);
    import(*archive, "Loose", loose.download(folder(), 17, QStringLiteral("garage 2.txt")));
    expectTotalsAreTheRecordsFigures(*archive, "Loose", {});
    expectTotalsAreTheRecordsFigures(*archive, "Shed",
                                     {{QDate(2026, 3, 26), QDate(2026, 3, 29)},
                                      {QDate(2026, 3, 29), QDate(2026, 3, 29)},
                                      {QDate(2026, 3, 30), QDate(2026, 4, 20)},
                                      {QDate(2026, 5, 1), QDate(2026, 5, 2)}});
    expectTotalsAreTheRecordsFigures(
        *archive, "Garage",
        {{QDate(2026, 10, 25), QDate(2026, 10, 25)}, {QDate(2026, 10, 20), QDate(2026, 10, 27)}});
}

TEST_F(DayTotals, FollowTheHistoryWhenDownloadsAreTakenOutMovedAndReDated) {
    auto archive = freshArchive();
    RingLogger ring(1, 9, QDateTime(QDate(2026, 6, 1), QTime(18, 0)));
    const std::vector<RingDownload> downloads = twiceDaily(ring, folder(), 6, {2}, {3});
    // Out of order: the later ones first, so an import lands before what is there.
    for (std::size_t i = downloads.size(); i-- > 0;) {
        if (i % 3 != 1) {
            import(*archive, "L", downloads[i]);
        }
    }
    for (std::size_t i = 1; i < downloads.size(); i += 3) {
        import(*archive, "L", downloads[i]);
    }
    expectTotalsAreTheRecordsFigures(*archive, "L", {{QDate(2026, 6, 3), QDate(2026, 6, 4)}});

    archive->removeDownloads({downloads[4].name, downloads[9].name}, std::nullopt);
    expectTotalsAreTheRecordsFigures(*archive, "L", {{QDate(2026, 6, 3), QDate(2026, 6, 4)}});

    const QDateTime later = QDateTime::fromMSecsSinceEpoch(*downloads[6].momentMs, Qt::LocalTime)
                                .addSecs(-60 + 3 * 3600);
    archive->redateDownload(downloads[6].name, later, std::nullopt);
    expectTotalsAreTheRecordsFigures(*archive, "L", {{QDate(2026, 6, 4), QDate(2026, 6, 5)}});

    archive->moveDownloads({downloads[10].name, downloads[11].name}, "Other", std::nullopt);
    expectTotalsAreTheRecordsFigures(*archive, "L", {});
    expectTotalsAreTheRecordsFigures(*archive, "Other", {});
    archive->renameLogger("Other", "Renamed");
    expectTotalsAreTheRecordsFigures(*archive, "Renamed", {});
}

// An archive with a few days of one logger.
void importDays(Archive& archive, const QString& folder) {
    RingLogger ring(1, 11, QDateTime(QDate(2026, 2, 1), QTime(18, 0)));
    for (const RingDownload& d : twiceDaily(ring, folder, 4, {1}, {2})) {
        archive.import("L", {d.name, d.price, d.dataLine});
    }
}

void runOn(const QString& location, const QStringList& statements) {
    QSqlDatabase database = archive::openConnection(location);
    for (const QString& statement : statements) {
        EXPECT_TRUE(QSqlQuery(database).exec(statement)) << statement.toStdString();
    }
    archive::closeConnection(database);
}

TEST_F(DayTotals, AreMadeForAnArchiveOfTheEarlierSchemaWhenItIsOpened) {
    const QString location = freshLocation();
    std::optional<std::vector<archive::DayPiece>> made;
    {
        Archive archive(location);
        importDays(archive, folder());
        made = archive.dayTotals("L");
    }
    // As the earlier version left it: no totals, and a program of that version may use it.
    runOn(location,
          testing::backToVersionThree() +
              QStringList{"UPDATE archive_info SET value = '3' WHERE name = 'schema_version'",
                          "UPDATE archive_info SET value = '2' WHERE name = 'oldest_compatible'"});
    Archive archive(location, archive::Access::ReadOnly);
    EXPECT_EQ(archive.dayTotals("L"), made);
    expectTotalsAreTheRecordsFigures(archive, "L", {});
    QSqlDatabase database = archive::openConnection(location);
    {
        QSqlQuery query(database);
        query.exec(
            QStringLiteral("SELECT value FROM archive_info WHERE name = 'oldest_compatible'"));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(),
                  QStringLiteral("4"));  // older programs cannot write it
    }
    archive::closeConnection(database);
}

TEST_F(DayTotals, ThatDisagreeWithTheirRangesOrTheChunksAreDamage) {
    const QString location = freshLocation();
    {
        Archive archive(location);
        importDays(archive, folder());
    }
    const QString last = QStringLiteral("(SELECT MAX(first_record) FROM day_totals)");
    const QStringList lies = {
        "UPDATE day_totals SET record_count = record_count + 1 WHERE first_record = 0",
        "DELETE FROM day_totals WHERE first_record = " + last,
        "UPDATE day_totals SET first_record = first_record + 1 WHERE first_record = " + last,
        "UPDATE day_totals SET c1_hundredths = -5",
        "UPDATE day_totals SET peak_c2_at = record_count",
        "UPDATE day_totals SET high_volts = 10000",
        "UPDATE day_totals SET day = NULL WHERE day IS NOT NULL",
        "UPDATE day_totals SET block_first = first_record WHERE day IS NOT NULL",
        "UPDATE day_totals SET first_ms = -1 WHERE day IS NOT NULL",
        "UPDATE day_totals SET price = 1000000000",
        "UPDATE day_totals SET starts_session = 2",
        "UPDATE day_totals SET day = 99999999 WHERE day IS NOT NULL",
        "UPDATE day_totals SET block_first = first_record - 1440 WHERE day IS NULL",
        "UPDATE chunks SET dated_count = 0, first_ms = NULL, last_ms = NULL WHERE seq = 0",
    };
    for (const QString& lie : lies) {
        SCOPED_TRACE(lie.toStdString());
        const QString copy = freshLocation();
        archive::copyArchive(location, copy);
        runOn(copy, {lie});
        Archive archive(copy, archive::Access::ReadOnly);
        try {
            archive.dayTotals("L");
            ADD_FAILURE() << "no error";
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.kind(), ArchiveError::Kind::Database);
            EXPECT_NE(std::string(error.what()).find("damaged"), std::string::npos) << error.what();
        }
    }
}

TEST_F(DayTotals, MadeInAnotherTimeZoneGiveWayToTheRecords) {
    const QString location = freshLocation();
    {
        Archive archive(location);
        importDays(archive, folder());
    }
    const testing::LocalTimeZone newYork("EST5EDT,M3.2.0,M11.1.0");
    Archive archive(location, archive::Access::ReadOnly);
    EXPECT_EQ(archive.dayTotals("L"), std::nullopt);
}

}  // namespace
}  // namespace tessaran::history
