/*
 * Copies the rows of four archive tables from one database into another, keeping their ids. Both
 * ends are first opened as Archive objects, which also decides what happens to a target that
 * already has loggers. They are then reopened as plain connections, and the tables are copied one
 * after another. The source is read inside one transaction and the target written inside another,
 * which is committed only after the rows have been counted.
 */
#include "archive/Copy.h"

#include <QFileInfo>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <tuple>

#include "archive/Archive.h"
#include "archive/ArchiveAddress.h"
#include "archive/ArchiveConnection.h"
#include "archive/Sql.h"

namespace tessaran::archive {

namespace {

// The tables of an archive, each after those it refers to. archive_info is the target's own.
const QStringList kTables = {QStringLiteral("loggers"), QStringLiteral("downloads"),
                             QStringLiteral("chunks"), QStringLiteral("day_totals")};

// Compares field by field through a tuple of seven values. The form of std::equal with four
// iterators also compares the lengths, so a history that is only the beginning of the other is not
// the same.
bool sameHistory(const std::vector<ArchivedRecord>& a, const std::vector<ArchivedRecord>& b) {
    const auto key = [](const ArchivedRecord& r) {
        return std::make_tuple(r.fields.startFlag, r.fields.volts, r.fields.ampsC1, r.fields.ampsC2,
                               r.timeMs, r.session, r.price);
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](const auto& x, const auto& y) { return key(x) == key(y); });
}

// The same loggers, each with the same records: what a repeated copy finds.
bool sameRecords(Archive& source, Archive& target) {
    const std::vector<LoggerInfo> loggers = source.loggers();
    const std::vector<LoggerInfo> there = target.loggers();
    if (loggers.size() != there.size()) {
        return false;
    }
    // Loggers are paired by position, so both lists must come in the same order. Only names and
    // histories are compared, and the first difference ends the work.
    for (std::size_t i = 0; i < loggers.size(); ++i) {
        if (loggers[i].name != there[i].name ||
            !sameHistory(source.history(loggers[i].name), target.history(there[i].name))) {
            return false;
        }
    }
    return true;
}

std::size_t count(QSqlDatabase& database, const QString& sql) {
    Statement query(database, sql);
    query.run();
    return query.next() ? static_cast<std::size_t>(query.value(0).toLongLong()) : 0;
}

// A consistent view of the source while it is read (another program may import into it).
class ReadSnapshot {
  public:
    // Under PostgreSQL's default isolation each statement sees its own state of the data, so
    // chunks could be read that refer to a logger missing from the earlier SELECT. REPEATABLE READ
    // gives the SELECTs one common state. In SQLite a plain BEGIN does this from the first read
    // on.
    explicit ReadSnapshot(QSqlDatabase& database) : database_(database) {
        execute(database_, database_.driverName() == QLatin1String("QPSQL")
                               ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")
                               : QStringLiteral("BEGIN"));
    }
    // Nothing is written through this connection, so a rollback is enough to end the transaction.
    ~ReadSnapshot() {
        if (database_.isOpen()) {
            database_.rollback();
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  private:
    QSqlDatabase& database_;
};

void copyTable(QSqlDatabase& source, QSqlDatabase& target, const QString& table) {
    QStringList columns;
    // The column names come from the target and are used on both sides, so values are matched by
    // name even where the two tables order their columns differently. Three columns a, b, c give
    // "(a, b, c) VALUES (?, ?, ?)".
    const QSqlRecord record = target.record(table);
    for (int i = 0; i < record.count(); ++i) {
        columns << record.fieldName(i);
    }
    const QString list = columns.join(QStringLiteral(", "));
    Statement rows(source, QStringLiteral("SELECT %1 FROM %2").arg(list, table));
    rows.run();
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    const QString insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(table, list, marks.join(QStringLiteral(", ")));
    while (rows.next()) {
        Statement insert(target, insertSql);
        for (int i = 0; i < columns.size(); ++i) {
            insert.bind(rows.value(i));
        }
        insert.run();
    }
}

// Always throws, so nothing after a call to it runs.
void refuse(const QString& to) {
    throw ArchiveError(ArchiveError::Kind::Refused,
                       displayLocation(to).toStdString() +
                           ": already holds other records; nothing was copied (copy into an"
                           " empty archive)");
}

}  // namespace

CopyResult copyArchive(const QString& from, const QString& to) {
    CopyResult result;
    // Copying from a file that is not there would only make an empty one.
    if (!ArchiveAddress::isServerAddress(from) && !QFileInfo::exists(from)) {
        throw ArchiveError(ArchiveError::Kind::Open,
                           displayLocation(from).toStdString() + ": there is no archive here");
    }
    {
        // Opening each as an archive checks both schemas and creates the target's.
        Archive source(from, Access::ReadOnly);  // a backup on a read-only disk is copied
        Archive target(to);
        if (!target.loggers().empty()) {
            if (!sameRecords(source, target)) {
                refuse(to);
            }
            // The three counts stay 0 in this result, as no row was copied.
            result.alreadyThere = true;
            return result;
        }
    }
    QSqlDatabase source = openConnection(from, Access::ReadOnly);
    QSqlDatabase target = openConnection(to);
    try {
        {
            ReadSnapshot snapshot(source);
            Transaction transaction(target);
            // The emptiness test above ran on a connection that is closed by now. The lock is
            // taken before counting again, so that the answer still holds while the rows go in.
            lockTable(target, QStringLiteral("loggers"));
            if (count(target, QStringLiteral("SELECT COUNT(*) FROM loggers")) != 0) {
                refuse(to);  // another program wrote into it a moment ago
            }
            for (const QString& table : kTables) {
                copyTable(source, target, table);
            }
            // Counted in the target inside its open transaction, which sees its own uncommitted
            // rows.
            result.loggers = count(target, QStringLiteral("SELECT COUNT(*) FROM loggers"));
            result.downloads = count(target, QStringLiteral("SELECT COUNT(*) FROM downloads"));
            // Records are summed from the chunk rows without unpacking: chunks of 1440, 1440 and
            // 100 records give 2980. COALESCE turns the null sum of an empty table into 0.
            result.records =
                count(target, QStringLiteral("SELECT COALESCE(SUM(record_count), 0) FROM chunks"));
            transaction.commit();
        }
    } catch (...) {
        // By now unwinding has destroyed the snapshot and the transaction, which work on these
        // connections and so must go first. The inner block gives the same order on success.
        closeConnection(source);
        closeConnection(target);
        throw;
    }
    closeConnection(source);
    closeConnection(target);
    return result;
}

}  // namespace tessaran::archive
