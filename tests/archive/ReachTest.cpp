// An import reads only the part of the history its download can reach, and gives the archive
// that the merge into the whole history gives: the same chunks, byte for byte, the same
// downloads with their places, counts and datings, and the same day totals, whatever the
// sequence of imports.

#include <gtest/gtest.h>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <functional>

#include "ArchiveFixture.h"
#include "ArchiveTruth.h"
#include "archive/ArchiveConnection.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

using archive::Archive;
using archive::ArchiveError;

// Minutes in a day, and so the records of a day's running at one a minute.
constexpr std::size_t kDay = 1440;

// Every row of the archive's chunks and downloads, as text.
std::vector<std::string> tablesOf(const QString& location) {
    std::vector<std::string> lines;
    QSqlDatabase database = archive::openConnection(location, archive::Access::ReadOnly);
    {
        // The inner block destroys the query before the connection is closed; Qt warns of a
        // connection still in use otherwise.
        QSqlQuery query(database);
        const auto dump = [&](const QString& sql) {
            EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
            while (query.next()) {
                std::string line;
                for (int c = 0; c < query.record().count(); ++c) {
                    const QVariant value = query.value(c);
                    // Chunk bodies go out as hex, because reading arbitrary bytes as text could
                    // make different ones look alike. NULL gets a mark of its own, so it differs
                    // from an empty text.
                    line += value.isNull() ? std::string("-")
                            : value.typeId() == QMetaType::QByteArray
                                ? value.toByteArray().toHex().toStdString()
                                : value.toString().toStdString();
                    line += '|';
                }
                lines.push_back(line);
            }
        };
        // The fixed order matters, as the two archives are compared row by row.
        dump(QStringLiteral(
            "SELECT l.name, c.seq, c.island, c.first_session, c.last_session, c.record_count,"
            " c.dated_count, c.first_ms, c.last_ms, c.body FROM chunks c JOIN loggers l"
            " ON l.id = c.logger_id ORDER BY l.name, c.seq"));
        dump(QStringLiteral(
            "SELECT l.name, d.id, d.name, d.moment_ms, d.price, d.record_count, d.new_records,"
            " d.digest, d.chips, d.moment_kind, d.name_moment_ms, d.later_reading_ms,"
            " d.records_digest, d.island, d.first_record, d.dated_records FROM downloads d"
            " JOIN loggers l ON l.id = d.logger_id ORDER BY l.name, d.id"));
        // All columns are taken, so one added to this table later is compared without a change
        // here.
        dump(QStringLiteral("SELECT * FROM day_totals ORDER BY logger_id, first_record"));
    }
    archive::closeConnection(database);
    return lines;
}

// As text, a result can be compared with an error message: an import that succeeds in one archive
// and is refused in the other shows up as a difference.
std::string resultText(const archive::ImportResult& r) {
    return std::to_string(r.records) + " " + std::to_string(r.newRecords) + " " +
           std::to_string(r.already) + " " + std::to_string(r.newlyDated) + " " +
           std::to_string(r.assumed) + (r.repeated ? " repeated" : "") +
           (r.earlierHour ? " earlier hour" : "");
}

// A one-chip logger (2.8 days in its ring) downloaded over weeks: its history is many chunks
// more than one download reaches.
struct Sequence {
    const char* name;
    std::function<std::vector<RingDownload>(RingLogger&, const QString&)> downloads;
    // A lower bound, because falling back to the whole history gives the same archive and would
    // otherwise go unnoticed.
    std::size_t withinReach;  // imports that must have read only what they reach, at least
    bool truthful = true;     // every download's name tells when it was taken
};

// Runs the logger a day at a time with a download at the end of each. before is called ahead of
// the day's run, that is right after the previous download. The remainder keeps the seconds
// between 1 and 59 for any number of days.
std::vector<RingDownload> daily(RingLogger& ring, const QString& folder, int days,
                                const std::function<void(int)>& before = {}) {
    std::vector<RingDownload> downloads;
    for (int day = 0; day < days; ++day) {
        if (before) {
            before(day);
        }
        ring.run(kDay);
        downloads.push_back(ring.download(folder, 1 + (day * 7) % 59));
    }
    return downloads;
}

const std::vector<Sequence>& sequences() {
    static const std::vector<Sequence> table = {
        {"in order", [](RingLogger& ring, const QString& f) { return daily(ring, f, 12); }, 11},
        {"out of order",
         [](RingLogger& ring, const QString& f) {
             auto d = daily(ring, f, 10);
             // The two swaps give the order 5, 1, 2, 7, 4, 0, 6, 3, 8, 9, so files arrive both
             // ahead of their neighbours and into the middle of what is held.
             std::swap(d[3], d[7]);
             std::swap(d[0], d[5]);
             return d;
         },
         3},
        {"a repeated file",
         [](RingLogger& ring, const QString& f) {
             auto d = daily(ring, f, 8);
             // One copy follows right after its original, and the other below comes last, when the
             // history has moved days beyond it.
             d.insert(d.begin() + 5, d[4]);
             d.push_back(d[2]);
             return d;
         },
         6},
        {"restarts, one right after a download, one at a chunk's first record",
         [](RingLogger& ring, const QString& f) {
             return daily(ring, f, 10, [&](int day) {
                 // Days 1, 4 and 7. The restart comes before any new record, so each of these
                 // sessions ends exactly at a download.
                 if (day % 3 == 1) {
                     ring.restart();
                 }
                 if (day == 5) {
                     ring.run(225);  // the next session begins a chunk (4095 + 5 x 1440 + 225)
                     ring.restart();
                 }
             });
         },
         5},
        {"a gap longer than the ring, bridged later by two downloads taken in it",
         [](RingLogger& ring, const QString& f) {
             auto d = daily(ring, f, 6);
             // From the sixth download to the next daily one is 2880 + 2160 + 720 + 1440 = 7200
             // minutes, far more than the ring's 4095. The first of the two extra files shares
             // 1215 records with the sixth, and the second shares 1935 with the first and 1935
             // with the next daily one, so together they close the gap.
             ring.run(2 * kDay);
             const RingDownload first = ring.download(f, 20);
             ring.run(kDay + kDay / 2);
             const RingDownload second = ring.download(f, 30);
             ring.run(kDay / 2);
             auto later = daily(ring, f, 5);
             d.insert(d.end(), later.begin(), later.end());
             d.push_back(first);
             d.push_back(second);
             return d;
         },
         9},
        {"switched off for longer than a download reaches, and a price change",
         [](RingLogger& ring, const QString& f) {
             return daily(ring, f, 10, [&](int day) {
                 if (day == 4) {
                     // 4320 minutes off against the 4095 that a full ring spans, so clock time
                     // alone would put the older records out of the next download's reach, though
                     // it still holds many of them.
                     ring.switchOff(3 * kDay);
                     ring.setPrice(1210);
                 }
             });
         },
         6},
        {"an old download's records under the name of a later one",
         [](RingLogger& ring, const QString& f) {
             auto d = daily(ring, f, 9);
             // The records are those of the third day, but the new name claims a moment five days
             // past the last download. Content and time point to different parts of the history.
             RingDownload copy = d[2];
             const QDateTime later =
                 QDateTime::fromMSecsSinceEpoch(ring.nowMs() + 5 * kDay * 60'000);
             copy.name = datafile::fileName(later, datafile::monthNameTable());
             copy.path = QDir(f).filePath(QString::fromStdString(copy.name));
             d.push_back(copy);
             return d;
         },
         8, false},
        {"undated files between",
         [](RingLogger& ring, const QString& f) {
             auto d = daily(ring, f, 5);
             ring.run(kDay);
             // Without a time in its name, the file can be placed only by the 2655 records it
             // shares with the download before it.
             d.push_back(ring.download(f, 5, QStringLiteral("copy-a.txt")));
             auto later = daily(ring, f, 4);
             d.insert(d.end(), later.begin(), later.end());
             return d;
         },
         4},
    };
    return table;
}

class Reach : public ArchiveFixture {
  protected:
    // Both tests give the logger's start in local time, and the first one's runs pass the change
    // of the clocks on 29 March.
    LocalTimeZone zone_{kLondon};
};

TEST_F(Reach, EverySequenceGivesTheArchiveTheWholeHistoryGives) {
    for (const Sequence& sequence : sequences()) {
        SCOPED_TRACE(sequence.name);
        RingLogger ring(1, 41, QDateTime(QDate(2026, 3, 20), QTime(8, 0)));
        const std::vector<RingDownload> downloads = sequence.downloads(ring, folder());
        const QString reaching = freshLocation();
        const QString whole = freshLocation();
        {
            Archive a(reaching);
            Archive b(whole);
            // The second archive is the reference: it merges each download into everything it
            // holds.
            b.setWholeHistoryImports(true);
            for (const RingDownload& d : downloads) {
                SCOPED_TRACE(d.name);
                std::string ra;
                std::string rb;
                try {
                    ra = resultText(a.import("L", contentOf(d)));
                } catch (const ArchiveError& error) {
                    // A refusal counts as an outcome too, and both archives have to give it in the
                    // same words.
                    ra = error.what();
                }
                try {
                    rb = resultText(b.import("L", contentOf(d)));
                } catch (const ArchiveError& error) {
                    rb = error.what();
                }
                EXPECT_EQ(ra, rb);
            }
            // Read before the block ends, as each Archive counts its own imports. The block then
            // closes both archives, and their tables are read from what was stored.
            EXPECT_GE(a.importsWithinReach(), sequence.withinReach);
            EXPECT_EQ(b.importsWithinReach(), 0u);
        }
        const auto got = tablesOf(reaching);
        const auto wanted = tablesOf(whole);
        EXPECT_EQ(got.size(), wanted.size());
        // Stops at the shorter of the two, whose sizes were compared above, and reports just the
        // first differing row, cut to 200 characters since a chunk in hex is long.
        for (std::size_t i = 0; i < got.size() && i < wanted.size(); ++i) {
            if (got[i] != wanted[i]) {
                ADD_FAILURE() << "row " << i << " differs:\n"
                              << got[i].substr(0, 200) << "\n"
                              << wanted[i].substr(0, 200);
                break;
            }
        }
        if (sequence.truthful) {
            // Agreement between the two archives wouldn't show a mistake they share, so the stored
            // history is also held against the logger's truth. A file with a false name rules that
            // check out.
            Archive a(reaching);
            expectHistoryIsTheTruth(a, "L", ring, downloads);
        }
    }
}

// What the download cannot reach is not even read: a damaged chunk at the history's start
// stops an import into the whole history, not one into what a new download reaches.
TEST_F(Reach, AnImportReadsNoChunkItCannotReach) {
    RingLogger ring(1, 43, QDateTime(QDate(2026, 4, 2), QTime(6, 0)));
    const auto downloads = daily(ring, folder(), 8);
    const QString location = freshLocation();
    {
        Archive archive(location);
        // Leaves the last download for later. The archive then holds 4095 + 6 x 1440 = 12735
        // records, and the last file reaches back over only 2655 of them, far from the first
        // chunk.
        for (std::size_t i = 0; i + 1 < downloads.size(); ++i) {
            archive.import("L", contentOf(downloads[i]));
        }
    }
    {
        QSqlDatabase database = archive::openConnection(location);
        {
            QSqlQuery query(database);
            // The archive has one logger, so this replaces a single chunk, the one with the oldest
            // records.
            query.prepare(QStringLiteral("UPDATE chunks SET body = ? WHERE seq = 0"));
            query.addBindValue(QByteArray("not a chunk"));
            ASSERT_TRUE(query.exec());
        }
        archive::closeConnection(database);
    }
    Archive whole(location);
    whole.setWholeHistoryImports(true);
    // Shows that the damage is real and is noticed when read. This failed import must also leave
    // the archive unchanged, or the next one would not find a whole day of new records.
    EXPECT_THROW(whole.import("L", contentOf(downloads.back())), ArchiveError);
    Archive archive(location);
    const auto result = archive.import("L", contentOf(downloads.back()));
    EXPECT_EQ(result.newRecords, kDay);
    EXPECT_EQ(archive.importsWithinReach(), 1u);
}

}  // namespace
}  // namespace tessaran::testing
