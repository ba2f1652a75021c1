// The downloads the archive keeps: taking one out, filing it under another logger and
// re-dating it each give the archive that the downloads would have made from the start; an
// archive of the earlier version is re-derived from its downloads when it is opened.

#include <gtest/gtest.h>
#include <QSqlQuery>
#include <QVariant>

#include "ArchiveFixture.h"
#include "ArchiveTruth.h"
#include "archive/ArchiveConnection.h"
#include "archive/Schema.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

using archive::Archive;
using archive::ArchiveError;

// Changes the downloads an archive keeps, by removing, moving or re-dating them, and checks the
// outcome against an independent answer. That answer is either a second archive made by importing
// just the downloads that should remain, or the simulated logger's own record of when it took each
// reading. Another test strips an archive's tables back to an earlier form in SQL and reopens it,
// expecting the same history and record positions as before. The remaining tests check which
// changes and imports are refused, and that a refusal leaves the loggers as they were.
constexpr std::size_t kDay = 1440;

class KeptDownloads : public ArchiveFixture {
  protected:
    // Held for the whole test, since the start times in the test bodies are built as local times.
    LocalTimeZone zone_{kLondon};

    // Imports the pairs in the order given, which lets a test compare different orders. The true
    // passed to import() allows a file under the named logger even when another logger already
    // holds its records; without it, a list with one download under both A and B could not be
    // built.
    std::unique_ptr<Archive> archiveOf(
        const std::vector<std::pair<std::string, RingDownload>>& in) {
        auto archive = freshArchive();
        for (const auto& [logger, download] : in) {
            archive->import(logger, contentOf(download), true);
        }
        return archive;
    }
};

// The restart comes before the second day's run, so the first day belongs to one session and the
// next two days to another. The returned downloads are in the order they were taken.
std::vector<RingDownload> threeDays(RingLogger& ring, const QString& folder) {
    std::vector<RingDownload> downloads;
    for (int day = 0; day < 3; ++day) {
        if (day == 1) {
            ring.restart();
        }
        ring.run(kDay);
        downloads.push_back(ring.download(folder, 10 + day));
    }
    return downloads;
}

TEST_F(KeptDownloads, RemoveAndMoveGiveWhatTheOtherDownloadsMake) {
    RingLogger ring(1, 12, QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    const auto d = threeDays(ring, folder());
    // Starts three months after the first ring and with another second argument, so that its
    // download is separate data which can be filed beside the others or moved away from them.
    RingLogger other(1, 13, QDateTime(QDate(2026, 8, 1), QTime(9, 0)));
    const RingDownload spare = other.download(folder(), 5);

    {
        SCOPED_TRACE("remove the middle one");
        auto archive = archiveOf({{"L", d[0]}, {"L", d[1]}, {"L", d[2]}});
        // No logger is given, which is enough here because only L holds a file of this name.
        const auto change = archive->removeDownloads({d[1].name}, std::nullopt);
        ASSERT_EQ(change.loggers.size(), 1u);
        // The count reported by the change has to agree with what the archive lists afterwards.
        EXPECT_EQ(change.loggers[0].recordsAfter, archive->loggers()[0].records);
        // Imported newest first, so equal histories also show that the order of imports does not
        // matter.
        const auto without = archiveOf({{"L", d[2]}, {"L", d[0]}});
        EXPECT_EQ(historyText(archive->history("L")), historyText(without->history("L")));
        EXPECT_EQ(archive->downloads("L").size(), 2u);
    }
    {
        SCOPED_TRACE("remove the last of a logger: the logger goes too");
        auto archive = archiveOf({{"L", d[0]}, {"Spare", spare}});
        // Spare's only download goes, and the logger must go with it instead of staying in the
        // list with no records.
        archive->removeDownloads({spare.name}, std::string("Spare"));
        ASSERT_EQ(archive->loggers().size(), 1u);
        EXPECT_EQ(archive->loggers()[0].name, "L");
    }
    {
        SCOPED_TRACE("move one to another logger, new and then existing");
        auto archive = archiveOf({{"L", d[0]}, {"L", d[1]}, {"L", d[2]}, {"L", spare}});
        // Three moves: the spare file creates Spare, d[2] creates Other, and d[2] then goes on
        // into Spare, which already has a download. L ends with d[0] and d[1], Spare with the
        // spare file and d[2], and Other with nothing.
        archive->moveDownloads({spare.name}, "Spare", std::nullopt);
        archive->moveDownloads({d[2].name}, "Other", std::string("L"));
        archive->moveDownloads({d[2].name}, "Spare", std::string("Other"));
        // The same final filing made by imports alone, with the two loggers' files interleaved.
        const auto rebuilt =
            archiveOf({{"L", d[1]}, {"Spare", d[2]}, {"L", d[0]}, {"Spare", spare}});
        for (const char* logger : {"L", "Spare"}) {
            EXPECT_EQ(historyText(archive->history(logger)), historyText(rebuilt->history(logger)))
                << logger;
        }
        EXPECT_EQ(archive->loggers().size(), 2u) << "Other, emptied, is gone";
    }
}

TEST_F(KeptDownloads, NamesThatDoNotSayOneDownloadAreUsageErrors) {
    RingLogger ring(1, 12, QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    const RingDownload d = ring.download(folder(), 10);
    auto archive = archiveOf({{"A", d}, {"B", d}});
    const auto kindOf = [](const std::function<void()>& change) {
        try {
            change();
        } catch (const ArchiveError& error) {
            return error.kind();
        }
        // Reached only when the change did not throw. Open is a kind that no check below expects,
        // so a change that wrongly succeeds fails its check.
        return ArchiveError::Kind::Open;
    };
    EXPECT_EQ(kindOf([&] { archive->removeDownloads({"nothing.txt"}, std::nullopt); }),
              ArchiveError::Kind::Usage);
    EXPECT_EQ(kindOf([&] { archive->removeDownloads({d.name}, std::nullopt); }),
              ArchiveError::Kind::Usage)
        << "held by two loggers";
    // Naming A settles which download is meant, so this is no usage error; the move is refused
    // because B already has the file.
    EXPECT_EQ(kindOf([&] { archive->moveDownloads({d.name}, "B", std::string("A")); }),
              ArchiveError::Kind::Refused)
        << "B holds it already";
    // The refused move must not have taken the file out of A.
    EXPECT_EQ(archive->downloads("A").size(), 1u);
    // The call that was ambiguous above works once the logger is named. It empties A, which
    // disappears, and B remains.
    archive->removeDownloads({d.name}, std::string("A"));
    EXPECT_EQ(archive->loggers().size(), 1u);
}

// A user unplugs the logger, carries it to the computer, downloads and plugs it back: each such
// download dates its session by the minutes it was unplugged. Told when the last record was
// taken, the archive dates it right.
TEST_F(KeptDownloads, RedatingAnUnpluggedLoggersDownloadsPutsTheirSessionsRight) {
    RingLogger ring(1, 31, QDateTime(QDate(2026, 6, 1), QTime(7, 0)));
    std::vector<RingDownload> downloads{ring.download(folder(), 12)};
    std::vector<std::size_t> unplugged;
    for (const std::size_t minutes : {90u, 40u, 181u}) {
        ring.restart();
        ring.run(900);
        ring.switchOff(minutes);  // taken off the mains: the records stop, the clock runs on
        // Taken before the push_back, so it is the index the next download will get. The list ends
        // as 1, 2, 3, because index 0 is the download made before the loop.
        unplugged.push_back(downloads.size());
        downloads.push_back(ring.download(folder(), 20));
        ring.run(1);  // plugged back in: a new session
    }
    auto archive = freshArchive();
    for (const RingDownload& d : downloads) {
        archive->import("L", contentOf(d));
    }
    for (const std::size_t u : unplugged) {
        const RingDownload& d = downloads[u];
        // The length of the newest session in this download: with 1000 records taken and the last
        // session starting at position 100, it is 900.
        const std::size_t sessionLength = d.taken.size() - d.lastSessionFirst;
        // The entries of taken are indexes into truth(), so this is the real time of the newest
        // record in the download, the fact a user would supply.
        const QDateTime last =
            QDateTime::fromMSecsSinceEpoch(ring.truth()[d.taken.back()].takenMs, Qt::LocalTime);
        const auto change = archive->redateDownload(d.name, last, std::nullopt);
        // Only the last session moves. Earlier sessions in the same download were not dated by
        // this unplugging and must keep their times.
        EXPECT_EQ(change.movedRecords, sessionLength);
        EXPECT_EQ(archive->downloads("L")[u].dating, archive::Dating::Corrected);
    }
    // Checked after the last correction, so it also shows that re-dating one download did not
    // disturb the sessions put right before it.
    expectHistoryIsTheTruth(*archive, "L", ring, downloads);
    // A second redate to the same time moves nothing.
    const RingDownload& first = downloads[unplugged[0]];
    const QDateTime last =
        QDateTime::fromMSecsSinceEpoch(ring.truth()[first.taken.back()].takenMs, Qt::LocalTime);
    // The time is the one already given in the loop, so the offset is zero and no record may be
    // counted as moved.
    EXPECT_EQ(archive->redateDownload(first.name, last, std::nullopt).movedRecords, 0u);
}

// An archive as the earlier version wrote it: downloads without the columns that say where
// their records lie.
void makeEarlierVersion(const QString& location) {
    QSqlDatabase database = archive::openConnection(location);
    {
        QSqlQuery query(database);
        // These statements run first, on the current tables; the columns below are dropped
        // afterwards.
        for (const QString& statement : backToVersionThree()) {
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
        }
        for (const char* column : {"chips", "moment_kind", "name_moment_ms", "later_reading_ms",
                                   "records_digest", "island", "first_record", "dated_records"}) {
            // SQLite refuses to drop a column that an index still uses, so the index on
            // records_digest has to go first.
            if (QLatin1String(column) == QLatin1String("records_digest")) {
                query.exec(QStringLiteral("DROP INDEX downloads_by_records"));
            }
            ASSERT_TRUE(query.exec(
                QStringLiteral("ALTER TABLE downloads DROP COLUMN %1").arg(QLatin1String(column))))
                << column;
        }
        // Together with the deleted row below, this makes the archive declare itself old, so that
        // the next opening converts it.
        ASSERT_TRUE(query.exec(
            QStringLiteral("UPDATE archive_info SET value = '1' WHERE name = 'schema_version'")));
        ASSERT_TRUE(query.exec(
            QStringLiteral("DELETE FROM archive_info WHERE name = 'oldest_compatible'")));
    }
    archive::closeConnection(database);
}

// Where each download's records lie, by its name.
std::vector<std::string> placementsIn(const QString& location) {
    // Read with plain SQL, since these columns are how the archive stores its records. Ordering by
    // name makes two readings comparable as whole lists, even if the rows were rewritten in
    // between.
    QSqlDatabase database = archive::openConnection(location, archive::Access::ReadOnly);
    std::vector<std::string> placements;
    {
        QSqlQuery query(database);
        query.exec(
            QStringLiteral("SELECT name, island, first_record, records_digest FROM downloads"
                           " ORDER BY name"));
        while (query.next()) {
            placements.push_back(query.value(0).toString().toStdString() + " " +
                                 query.value(1).toString().toStdString() + " " +
                                 query.value(2).toString().toStdString() + " " +
                                 query.value(3).toString().toStdString());
        }
    }
    archive::closeConnection(database);
    return placements;
}

TEST_F(KeptDownloads, AnEarlierVersionsArchiveIsReDerivedFromItsDownloads) {
    RingLogger ring(1, 12, QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    const auto d = threeDays(ring, folder());
    const QString location = freshLocation();
    std::vector<std::string> before;
    {
        Archive archive(location);
        for (const RingDownload& download : d) {
            archive.import("L", contentOf(download));
        }
        before = historyText(archive.history("L"));
    }
    // Has to be read before makeEarlierVersion(), which drops the very columns it selects.
    const std::vector<std::string> placed = placementsIn(location);
    makeEarlierVersion(location);
    // Opening is the step that converts the archive; the checks below read what it derived from
    // the stored downloads.
    auto archive = reopen(location);
    EXPECT_EQ(historyText(archive->history("L")), before);
    EXPECT_EQ(placementsIn(location), placed) << "each download found where it was";
    for (const archive::DownloadInfo& download : archive->downloads("L")) {
        EXPECT_TRUE(download.kept) << download.name;
        EXPECT_EQ(download.dating, archive::Dating::Name);
    }
    // Removal depends on the derived positions, so it shows that the converted archive can be
    // changed as well as read. The result must equal an archive that never had the second day.
    archive->removeDownloads({d[1].name}, std::nullopt);
    auto without = freshArchive();
    without->import("L", contentOf(d[0]));
    without->import("L", contentOf(d[2]));
    EXPECT_EQ(historyText(archive->history("L")), historyText(without->history("L")));
}

TEST_F(KeptDownloads, AFileAnotherLoggerHoldsIsRefusedUnlessTheLoggerIsNamed) {
    RingLogger ring(1, 12, QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    const RingDownload d = ring.download(folder(), 10);
    // Nothing is recorded between the two downloads, so this file carries the same records as d
    // under another name. The refusal below therefore rests on the content and not on the file
    // name.
    const RingDownload copy = ring.download(folder(), 10, QStringLiteral("copy.txt"));
    auto archive = freshArchive();
    archive->import("Kitchen", contentOf(d));
    try {
        archive->import(archive::kDefaultLoggerName, contentOf(copy));
        ADD_FAILURE() << "kept twice";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.kind(), ArchiveError::Kind::Refused);
        // The message has to name the logger that already holds the file, so the user can tell
        // where it is.
        EXPECT_NE(std::string(error.what()).find("\"Kitchen\""), std::string::npos) << error.what();
    }
    // The refused import must not leave the default logger behind as an empty entry.
    EXPECT_EQ(archive->loggers().size(), 1u);
    // The same file is taken when the third argument is true, and a second logger appears with it.
    archive->import("Shed", contentOf(copy), true);
    EXPECT_EQ(archive->loggers().size(), 2u);
}

}  // namespace
}  // namespace tessaran::testing
