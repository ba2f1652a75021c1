// The archive as a file holds it, whoever wrote the file: the input fills the chunks and
// downloads tables of one archive with arbitrary values in every column and arbitrary chunk
// bodies (raw, or a packed form of arbitrary bytes compressed as the program compresses), and
// its day totals as the program makes them of those chunks or with arbitrary values, then
// every query reads it and one download is imported. Each must end in one line of ArchiveError
// or in a sound result: fields 0 to 9999, times the program can show, prices in range, session
// numbers from 1, the counts of the list equal to the records the queries give, and totals
// that give the figures of the records. libFuzzer's time-out and memory limit bound what any
// input may take.

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdint>
#include <cstring>
#include <string>

#include "Property.h"
#include "archive/Archive.h"
#include "archive/ArchiveConnection.h"
#include "archive/Chunk.h"
#include "archive/Merge.h"
#include "datafile/DataFile.h"
#include "history/ArchiveFigures.h"

namespace {

using namespace tessaran;

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    unsigned byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A value that is often near the edges of a column's range.
    QVariant value() {
        switch (byte() % 8) {
            case 0:
                return QVariant(QMetaType::fromType<qlonglong>());  // null
            case 1:
                return QVariant::fromValue(static_cast<qlonglong>(byte()) - 2);
            case 2:
                return QVariant::fromValue(static_cast<qlonglong>(wide()));
            case 3:
                return QStringLiteral("x");
            case 4:
                return QVariant::fromValue(1'780'000'000'000LL +
                                           static_cast<qlonglong>(wide() % 100'000'000));
            default:
                return QVariant::fromValue(static_cast<qlonglong>(byte() * 8));
        }
    }
    std::int64_t wide() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            v = (v << 8) | byte();
        }
        return static_cast<std::int64_t>(v);
    }
    QByteArray bytes(std::size_t most) {
        const std::size_t n = std::min<std::size_t>(byte() * 4, most);
        QByteArray out;
        for (std::size_t i = 0; i < n; ++i) {
            out.append(static_cast<char>(byte()));
        }
        return out;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

QTemporaryDir* folder = nullptr;
QString location;

// Records of arbitrary values, times and prices often sane, so that the body parses and
// every check of its values is met.
std::vector<archive::HistoryRecord> recordsOf(Input& in) {
    std::vector<archive::HistoryRecord> records(1 + in.byte() % 40);
    const bool saneTimes = in.byte() % 4 != 0;
    const std::int64_t start = 1'780'000'000'000 + static_cast<std::int64_t>(in.byte()) * 3'600'000;
    for (std::size_t i = 0; i < records.size(); ++i) {
        archive::HistoryRecord& r = records[i];
        for (auto& field : r.fields.values) {
            field = static_cast<std::uint16_t>(in.byte() % 3 == 0 ? in.wide() : in.byte() % 12);
        }
        r.dated = in.byte() % 3 != 0;
        r.timeMs =
            saneTimes ? start + static_cast<std::int64_t>(i) * archive::kMinuteMs : in.wide();
        r.timeSource = saneTimes ? start + 3'600'000 : in.wide();
        r.price = saneTimes ? 750 : in.wide();
        r.priceSource = in.byte() % 2 == 0 ? archive::kNoMoment : r.timeSource;
    }
    return records;
}

// The columns the program writes for a chunk of these records: count, dated count, sessions
// and the dated range.
QVariantList columnsOf(const std::vector<archive::HistoryRecord>& records, std::int64_t session) {
    std::int64_t last = session;
    qlonglong dated = 0;
    QVariant firstMs(QMetaType::fromType<qlonglong>());
    QVariant lastMs(QMetaType::fromType<qlonglong>());
    for (std::size_t i = 0; i < records.size(); ++i) {
        last += i > 0 && records[i].fields.startsSession() ? 1 : 0;
        if (records[i].dated) {
            ++dated;
            if (firstMs.isNull()) {
                firstMs = QVariant::fromValue(static_cast<qlonglong>(records[i].timeMs));
            }
            lastMs = QVariant::fromValue(static_cast<qlonglong>(records[i].timeMs));
        }
    }
    return {0,
            static_cast<qlonglong>(session),
            static_cast<qlonglong>(last),
            static_cast<qlonglong>(records.size()),
            dated,
            firstMs,
            lastMs};
}

// The day totals: none, those the program makes of the chunks, or rows of arbitrary values.
void fillTotals(Input& in, QSqlDatabase& database) {
    QSqlQuery(database).exec(QStringLiteral("DELETE FROM day_totals"));
    const unsigned form = in.byte() % 4;
    if (form == 1) {
        return;
    }
    if (form != 3) {
        try {
            archive::refreshDayTotals(database, 1, 0);
        } catch (const archive::ArchiveError&) {
            // Damaged chunks: no totals, as after a failed import.
        }
        return;
    }
    const int rows = static_cast<int>(in.byte() % 4);
    for (int r = 0; r < rows && in.more(); ++r) {
        QSqlQuery insert(database);
        insert.prepare(QStringLiteral(
            "INSERT INTO day_totals (logger_id, first_record, record_count, day, block_first,"
            " first_ms, price, starts_session, c1_hundredths, c2_hundredths, peak_c1, peak_c1_at,"
            " peak_c2, peak_c2_at, low_volts, low_volts_at, high_volts, high_volts_at)"
            " VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int v = 0; v < 17; ++v) {
            insert.addBindValue(in.value());
        }
        insert.exec();
    }
}

void fill(Input& in) {
    QSqlDatabase database = archive::openConnection(location);
    {
        QSqlQuery query(database);
        query.exec(QStringLiteral("DELETE FROM chunks"));
        query.exec(QStringLiteral("DELETE FROM downloads"));
        const int chunks = static_cast<int>(in.byte() % 6);
        std::int64_t session = 1;
        for (int c = 0; c < chunks && in.more(); ++c) {
            QSqlQuery insert(database);
            insert.prepare(QStringLiteral(
                "INSERT INTO chunks (logger_id, seq, island, first_session, last_session,"
                " record_count, dated_count, first_ms, last_ms, body)"
                " VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            insert.addBindValue(c);
            const unsigned form = in.byte() % 4;
            QByteArray body;
            QVariantList columns;
            if (form < 2) {
                // A packed form of arbitrary records, its columns as the program writes them
                // or each arbitrary.
                const auto records = recordsOf(in);
                body = archive::compressChunk(archive::packChunk(records.data(), records.size()));
                columns = columnsOf(records, session);
                session = columns[2].toLongLong() + 1;
            } else {
                body = in.bytes(4096);
                if (form == 2) {
                    body = qCompress(body);  // arbitrary bytes in the program's compression
                }
            }
            for (int v = 0; v < 7; ++v) {
                insert.addBindValue(form == 0 ? columns[v] : in.value());
            }
            insert.addBindValue(body);
            insert.exec();
        }
        const int downloads = static_cast<int>(in.byte() % 3);
        for (int d = 0; d < downloads; ++d) {
            QSqlQuery insert(database);
            insert.prepare(QStringLiteral(
                "INSERT INTO downloads (id, logger_id, name, moment_ms, price, record_count,"
                " new_records, digest) VALUES (?, 1, 'd', ?, ?, ?, ?, ?)"));
            insert.addBindValue(d + 1);
            for (int v = 0; v < 4; ++v) {
                insert.addBindValue(in.value());
            }
            insert.addBindValue(QStringLiteral("digest-%1").arg(d));
            insert.exec();
        }
        fillTotals(in, database);
    }
    archive::closeConnection(database);
}

void checkRecords(const std::vector<archive::ArchivedRecord>& records) {
    for (const archive::ArchivedRecord& r : records) {
        for (const long long field :
             {r.fields.startFlag, r.fields.volts, r.fields.ampsC1, r.fields.ampsC2}) {
            fuzz::require(field >= 0 && field <= datafile::kFieldMax, "fields 0 to 9999");
        }
        fuzz::require(!r.timeMs || archive::showableTime(*r.timeMs), "times the program can show",
                      std::to_string(r.timeMs.value_or(0)));
        fuzz::require(r.price >= 0 && r.price <= datafile::kPriceMax, "prices in range");
        fuzz::require(r.session >= 1, "session numbers from 1");
    }
}

// Totals that pass their checks hold the records and give the figures the records give.
void checkTotals(archive::Archive& archive, const archive::LoggerInfo& logger) {
    const auto totals = archive.dayTotals(archive::kDefaultLoggerName);
    if (!totals) {
        return;
    }
    std::size_t records = 0;
    for (const archive::DayPiece& piece : *totals) {
        records += piece.count;
    }
    fuzz::require(records == logger.records, "the totals hold the records the list counts");
    const auto stretch = archive.stretch(archive::kDefaultLoggerName, std::nullopt, std::nullopt);
    const display::Summary kept = history::summarizeTotals(*totals);
    const display::Summary made = history::summarizeStretch(stretch);
    fuzz::require(kept.records == made.records && kept.sessions.size() == made.sessions.size() &&
                      kept.days.size() == made.days.size(),
                  "the totals give the stretch, its sessions and its days");
    for (std::size_t c = 0; c < 2; ++c) {
        fuzz::require(kept.whole.channels[c].wattHours == made.whole.channels[c].wattHours &&
                          kept.whole.channels[c].cost == made.whole.channels[c].cost,
                      "the totals give the energy and cost of the records");
    }
    for (std::size_t d = 0; d < kept.days.size(); ++d) {
        fuzz::require(
            kept.days[d].date == made.days[d].date && kept.days[d].count == made.days[d].count &&
                kept.days[d].first == made.days[d].first &&
                kept.days[d].channels[0].wattHours == made.days[d].channels[0].wattHours &&
                kept.days[d].channels[1].cost == made.days[d].channels[1].cost,
            "the totals give each day of the records");
    }
}

void query(archive::Access access) {
    try {
        archive::Archive archive(location, access);
        const auto loggers = archive.loggers();
        for (const archive::DownloadInfo& d : archive.downloads(archive::kDefaultLoggerName)) {
            fuzz::require(d.newRecords <= d.records,
                          "new records of a download within its records");
        }
        const auto history = archive.history(archive::kDefaultLoggerName);
        checkRecords(history);
        fuzz::require(!loggers.empty() && loggers.front().records == history.size(),
                      "the list counts the records the history holds");
        const auto stretch =
            archive.stretch(archive::kDefaultLoggerName, std::nullopt, std::nullopt);
        checkRecords(stretch.records);
        checkRecords(archive.undated(archive::kDefaultLoggerName));
        std::size_t minutes = 0;
        for (const archive::DayIndex& day : archive.days(archive::kDefaultLoggerName)) {
            minutes += day.minutes;
        }
        fuzz::require(minutes == loggers.front().records - loggers.front().undated,
                      "the days hold the dated records");
        checkTotals(archive, loggers.front());
    } catch (const archive::ArchiveError& error) {
        fuzz::require(std::string(error.what()).find('\n') == std::string::npos,
                      "a failure is one line", error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    // On a disk in memory where there is one: every input writes and syncs the archive.
    folder = QDir(QStringLiteral("/dev/shm")).exists()
                 ? new QTemporaryDir(QStringLiteral("/dev/shm/fuzz_stored-XXXXXX"))
                 : new QTemporaryDir;
    location = folder->filePath(QStringLiteral("archive.sqlite"));
    archive::Archive made(location);
    std::string line;
    for (int i = 0; i < 10; ++i) {
        line += datafile::recordText({i == 0 ? 1 : 0, 240, 100 + i, 0});
    }
    made.import(archive::kDefaultLoggerName, {"Tessaran 07Jun26 09-05-03.txt", 750, line});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    fill(in);
    query(archive::Access::ReadOnly);
    query(archive::Access::ReadWrite);
    try {
        archive::Archive archive(location);
        std::string line;
        for (int i = 0; i < 30; ++i) {
            line += datafile::recordText({0, 230, 7 * i, 1});
        }
        archive.import(archive::kDefaultLoggerName, {"Tessaran 08Jun26 10-00-00.txt", 800, line});
    } catch (const archive::ArchiveError& error) {
        fuzz::require(std::string(error.what()).find('\n') == std::string::npos,
                      "a failure is one line", error.what());
    }
    query(archive::Access::ReadOnly);
    return 0;
}
