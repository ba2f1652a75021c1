// The import into what a download reaches against the import into the whole history. The input
// plays a logger with a ring of 1,500 records, so its history soon spans several chunks: it
// samples, restarts, is switched off, holds its values steady, changes its price and is
// downloaded at chosen moments, some downloads renamed (no clock time), some imported twice,
// some out of the order they were taken in. Every download goes into two archives, one taking
// the reach wherever it can, one always the whole history; each import must end alike in both
// (its counts, or its refusal), and the archives after must be the same: chunks byte for byte,
// the downloads with their places and counts, the day totals.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Property.h"
#include "archive/Archive.h"
#include "archive/ArchiveConnection.h"
#include "datafile/DataFile.h"

namespace {

using namespace tessaran;

constexpr std::size_t kRing = 1500;
constexpr std::size_t kMostDownloads = 12;
constexpr std::int64_t kMinute = 60'000;

// Reads the input a byte at a time without owning it. Past the end next() gives 0 and stays put,
// so an operation that needs a second byte still gets one, and loops must ask more() to stop.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    unsigned next() { return at_ < size_ ? data_[at_++] : 0; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Simulated logger: a clock, the newest kRing records (oldest first) and the settings that apply
// to records still to come. Changing steady or startNext leaves records already in the ring as
// they are.
struct Logger {
    std::int64_t nowMs = QDateTime(QDate(2026, 3, 20), QTime(8, 0)).toMSecsSinceEpoch();
    std::vector<datafile::SampleRecord> ring;
    std::size_t serial = 0;
    // Holds until run() makes a record, which takes the flag and clears it, so several restarts
    // with no sampling between them mark one record.
    bool startNext = true;
    bool steady = false;
    long long price = 750;

    void run(std::size_t minutes) {
        for (std::size_t m = 0; m < minutes; ++m) {
            nowMs += kMinute;
            ++serial;
            datafile::SampleRecord record;
            record.startFlag = startNext ? 1 : 0;
            startNext = false;
            // Unless steady, volts and ampsC1 together spell the serial number, so no two such
            // records are alike: serial 8999 gives 9000 and 0, serial 9000 gives 1 and 1. Steady
            // records differ in nothing but the start flag, so their values can't tell where one
            // download overlaps another.
            record.volts = steady ? 240 : static_cast<long long>(1 + serial % 9000);
            record.ampsC1 = steady ? 100 : static_cast<long long>(serial / 9000);
            record.ampsC2 = steady ? 0 : static_cast<long long>((serial * 7) % 1500);
            ring.push_back(record);
            // Dropping the oldest record may drop a start flag with it, so a download can begin in
            // the middle of a session.
            if (ring.size() > kRing) {
                ring.erase(ring.begin());
            }
        }
    }

    archive::DataFileContent download(int seconds, bool renamed, std::size_t index) const {
        archive::DataFileContent file;
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(nowMs + seconds * 1000LL);
        // The clock time is carried by the name alone. A renamed file loses it, and the index
        // keeps its name apart from the other renamed ones.
        file.name = renamed ? "copy-" + std::to_string(index) + ".txt"
                            : datafile::fileName(moment, datafile::monthNameTable());
        file.price = price;
        for (const datafile::SampleRecord& record : ring) {
            file.dataLine += datafile::recordText(record);
        }
        return file;
    }
};

// Turns the bytes into downloads. The low three bits of an operation choose the action and the
// high five an amount from 1 to 32: byte 12 is action 4 with amount 2, a pause of 180 minutes and
// then one record that starts a session.
std::vector<archive::DataFileContent> play(Input& in) {
    Logger logger;
    // The ring is filled first, so every download holds kRing records.
    logger.run(kRing);
    std::vector<archive::DataFileContent> files;
    while (in.more() && files.size() < kMostDownloads) {
        const unsigned op = in.next();
        const std::size_t amount = (op / 8) % 32 + 1;
        switch (op % 8) {
            case 0:
            case 1:
            case 2:
                // From 45 to 1440 records, fewer than the ring holds: downloads one such step
                // apart share at least 60 records, while several steps between them can leave a
                // gap.
                logger.run(amount * 45);
                break;
            case 3:
                logger.startNext = true;
                break;
            case 4:
                logger.nowMs += static_cast<std::int64_t>(amount) * 90 * kMinute;
                logger.startNext = true;
                logger.run(1);
                break;
            case 5:
                logger.price = 500 + op;
                break;
            case 6: {
                const unsigned how = in.next();
                // Repeats the last download whole, name included. With no download yet to repeat,
                // the same byte takes a new one.
                if (how % 8 == 1 && !files.empty()) {
                    files.push_back(files.back());
                } else {
                    // The moment is 1 to 59 seconds after the newest record, so it falls before
                    // the next sample is due.
                    files.push_back(logger.download(static_cast<int>(how % 59) + 1, how % 8 == 0,
                                                    files.size()));
                }
                break;
            }
            default:
                logger.steady = !logger.steady;
                break;
        }
    }
    // Some imported out of the order they were taken in.
    for (std::size_t i = 0; i + 1 < files.size() && in.more(); ++i) {
        const unsigned swap = in.next();
        if (swap % 4 == 0) {
            // The partner is always a later file, and the loop's bound keeps the divisor at 1 or
            // more. With 12 files, i = 0 and byte 52: 52 / 4 = 13, 13 % 11 = 2, so files 0 and 3
            // change places. Bytes are left for this only when the twelfth download ended the loop
            // above.
            std::swap(files[i], files[i + 1 + swap / 4 % (files.size() - i - 1)]);
        }
    }
    return files;
}

// Puts counts, flags or the refusal's message into one string, so a refusal is compared like a
// success. Exceptions other than ArchiveError pass through and end the run.
std::string outcome(archive::Archive& archive, const archive::DataFileContent& file) {
    try {
        const archive::ImportResult r = archive.import("L", file);
        return std::to_string(r.records) + " " + std::to_string(r.newRecords) + " " +
               std::to_string(r.already) + " " + std::to_string(r.newlyDated) + " " +
               std::to_string(r.assumed) + (r.repeated ? " repeated" : "") +
               (r.earlierHour ? " earlier hour" : "");
    } catch (const archive::ArchiveError& error) {
        return error.what();
    }
}

// Gives each row as one line of text, in a fixed order, so two archives can be compared line by
// line. The inner block destroys the query before its connection is closed, as Qt requires.
std::vector<std::string> tablesOf(const QString& location) {
    std::vector<std::string> lines;
    QSqlDatabase database = archive::openConnection(location, archive::Access::ReadOnly);
    {
        QSqlQuery query(database);
        for (const char* sql :
             {"SELECT seq, island, first_session, last_session, record_count, dated_count,"
              " first_ms, last_ms, body FROM chunks ORDER BY logger_id, seq",
              "SELECT id, name, moment_ms, price, record_count, new_records, moment_kind,"
              " later_reading_ms, island, first_record, dated_records FROM downloads ORDER BY id",
              "SELECT * FROM day_totals ORDER BY logger_id, first_record"}) {
            query.exec(QString::fromLatin1(sql));
            while (query.next()) {
                std::string line;
                for (int c = 0; c < query.record().count(); ++c) {
                    const QVariant value = query.value(c);
                    // NULL becomes "-", which keeps it apart from an empty string, and a blob
                    // becomes hex, so that each of its bytes counts in the comparison.
                    line += value.isNull() ? std::string("-")
                            : value.typeId() == QMetaType::QByteArray
                                ? value.toByteArray().toHex().toStdString()
                                : value.toString().toStdString();
                    line += '|';
                }
                lines.push_back(line);
            }
        }
    }
    archive::closeConnection(database);
    return lines;
}

QTemporaryDir* folder = nullptr;

// SQLite keeps a write-ahead log and its index beside the database. They are removed too, since a
// log left by an earlier input could otherwise be taken up by the new file.
QString freshFile(const QString& name) {
    const QString path = folder->filePath(name);
    for (const char* end : {"", "-wal", "-shm"}) {
        QFile::remove(path + QLatin1String(end));
    }
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Static, so that the application object outlives this call and is there for Qt's SQL drivers
    // during every run.
    static QCoreApplication app(*argc, *argv);
    folder = QDir(QStringLiteral("/dev/shm")).exists()
                 ? new QTemporaryDir(QStringLiteral("/dev/shm/fuzz_reach-XXXXXX"))
                 : new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::vector<archive::DataFileContent> files = play(in);
    const QString reaching = freshFile(QStringLiteral("reaching.sqlite"));
    const QString whole = freshFile(QStringLiteral("whole.sqlite"));
    {
        // Both archives live in this block, so they are closed before their tables are read back
        // through new connections.
        archive::Archive a(reaching);
        archive::Archive b(whole);
        // Set before the first import, so that b takes the whole history for every file.
        b.setWholeHistoryImports(true);
        for (const archive::DataFileContent& file : files) {
            const std::string ra = outcome(a, file);
            const std::string rb = outcome(b, file);
            // Compared after each import, so a failure names the first download on which the two
            // differ.
            fuzz::require(ra == rb, "an import ends alike on both paths",
                          file.name + ": " + ra + " / " + rb);
        }
        if (qEnvironmentVariableIsSet("FUZZ_REACH_SAY")) {
            std::fprintf(stderr, "%zu files, %zu imports within reach\n", files.size(),
                         a.importsWithinReach());
        }
    }
    const auto got = tablesOf(reaching);
    const auto wanted = tablesOf(whole);
    // Must come before the loop, which indexes both lists by the length of the first.
    fuzz::require(got.size() == wanted.size(), "the same rows on both paths");
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Whole rows are compared; the cut to 160 characters only shortens the message.
        fuzz::require(got[i] == wanted[i], "the same archive on both paths",
                      "row " + std::to_string(i) + ": " + got[i].substr(0, 160) + " / " +
                          wanted[i].substr(0, 160));
    }
    return 0;
}
