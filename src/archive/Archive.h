#pragma once
// The archive: every download of a logger, and any data file the user adds, merged into one
// history per logger, kept in a database (an SQLite file by default).
//
// A logger's history is its records in the order the logger took them, each stored once. Two
// downloads that share records are aligned by their content, so a clock time that one download
// knows (the records of its last recording session, dated by its name) dates the same records
// wherever else they appear. Records that no download dates stay undated, in their place.
// Importing the same files in any order, or twice, gives the same history.
//
// Names (of loggers, of files) are UTF-8. Times are local (Qt's local time, the TZ variable).
// Every call may throw ArchiveError.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/DayTotals.h"
#include "archive/Merge.h"
#include "datafile/ClockTime.h"
#include "datafile/DataFile.h"
#include "datafile/Records.h"

namespace tessaran::archive {

// The archive's file in the working folder, unless --archive or TESSARAN_ARCHIVE names another.
inline constexpr const char* kDefaultArchiveName = "TessaranArchive.sqlite";
// The logger a download goes to unless the user names one.
inline constexpr const char* kDefaultLoggerName = "Logger 1";
// The longest names the archive takes, in characters, the same on every engine (checked before
// any engine sees them): a logger's, and a file's name without its folder.
inline constexpr std::size_t kLoggerNameMax = 100;
inline constexpr std::size_t kFileNameMax = 255;

class ArchiveError : public std::runtime_error {
  public:
    enum class Kind {
        Open,        // the archive cannot be opened or created (missing folder, not a database)
        Version,     // written by a newer program
        Database,    // a statement failed (full disk, read-only file, a server gone)
        Refused,     // the merge refused a download; nothing of it was imported
        Usage,       // no such logger, a name already taken, a name too long
        Connection,  // the connection to the server is lost: nothing more can be done on it
    };
    ArchiveError(Kind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// How an archive is opened: for reading and writing (created when missing, an older schema
// brought up to date), or for reading only (what lists, exports and shows: an archive on a
// read-only disk opens, and looking never creates one nor leaves files beside it).
enum class Access { ReadWrite, ReadOnly };

// One record of a history. Fields are whole numbers 0 to 9999, as a download writes them.
struct ArchivedRecord {
    datafile::SampleRecord fields;
    std::optional<std::int64_t> timeMs;  // clock time (ms since the epoch, UTC), where known
    int session = 0;                     // 1, 2, ... by place in the logger's history
    long long price = 0;                 // per kWh: the price of the earliest download holding it

    bool dated() const { return timeMs.has_value(); }
    // The clock time as local time; none where undated.
    std::optional<QDateTime> time() const;
};

struct LoggerInfo {
    std::string name;
    std::size_t records = 0;  // unique records, dated or not
    std::size_t undated = 0;
    std::size_t sessions = 0;
    std::size_t downloads = 0;
    std::optional<QDateTime> firstDated;  // the dated range, local time
    std::optional<QDateTime> lastDated;
};

// "name", "recorded", "corrected", "repeated hour", "earlier hour", "none".
std::string datingText(Dating dating);

// A kept download: what the archive knows of it and where its records lie in the history.
struct DownloadInfo {
    std::string name;  // the file's name, without its folder
    std::string logger;
    std::optional<QDateTime> moment;  // what dates its last session
    Dating dating = Dating::None;
    long long price = 0;
    std::optional<int> chips;      // memory chips, where its length shows them
    std::size_t records = 0;       // records of the file
    std::size_t newRecords = 0;    // records it added to the history when it was imported
    std::size_t datedRecords = 0;  // records of its last session, which its moment dates
    bool kept = true;  // false: imported by an earlier version that did not keep its records
};

// What one import did.
struct ImportResult {
    std::size_t records = 0;     // records of the file
    std::size_t newRecords = 0;  // added to the history
    std::size_t already = 0;     // already there (records - newRecords)
    std::size_t newlyDated = 0;  // records of the history that gained a clock time
    bool repeated = false;       // the same file (same name and records) was imported before
    // Records placed on records of the history only because their values repeat.
    std::size_t assumed = 0;
    // Its name lies in the repeated hour and no other download says which reading: the earlier.
    bool earlierHour = false;
};

// What taking out, moving or re-dating downloads changed in each logger it touched.
struct LoggerChange {
    std::string logger;
    std::size_t recordsBefore = 0;
    std::size_t recordsAfter = 0;
    std::size_t datedBefore = 0;
    std::size_t datedAfter = 0;
};
struct ChangeResult {
    std::vector<std::string> downloads;  // the downloads changed, as named
    std::vector<LoggerChange> loggers;
    std::size_t movedRecords = 0;  // redate: records whose clock time changed
};

// A file to import: its name (a download name carries its moment) and what the loader reads.
struct DataFileContent {
    std::string name;  // path or bare name, UTF-8; only the part after the last '/' or '\' is used
    long long price = 0;
    std::string dataLine;
    // The program's own download: the moment (UTC ms) it recorded, which no name can blur.
    std::optional<std::int64_t> recordedMomentMs{};
};

// The moment a download name says (UTC ms); inside the repeated hour, the earlier reading. None
// for a name that is no download name.
std::optional<std::int64_t> nameMomentMs(const std::string& name);

// The order a batch of files is merged in, as indices of `names` (file names without folders):
// by the moment each download name says, then the files without one by their records
// (`dataLineOf(i)` reads file i's data line, empty when it cannot), then by name. So the same
// files give the same history however they are listed.
std::vector<std::size_t> batchOrder(const std::vector<std::string>& names,
                                    const std::function<std::string(std::size_t)>& dataLineOf);

// A stretch of one logger's history, in history order.
struct Stretch {
    std::string logger;
    std::vector<ArchivedRecord> records;

    // The records as a data line (the data file's third line), for a file that is written.
    std::string dataLine() const;
    // The records as the loader, the figures and the reports read them, straight from these.
    datafile::Records fieldRecords() const;
    // The clock time of the records: their dated runs, for the loader and the figures.
    datafile::ClockTime clock() const;
};

// A dated day of a logger. Its energy and cost, at each record's own price, are the figures of
// its stretch (history/ArchiveFigures.h), by the rules of every other figure of the program.
struct DayIndex {
    QDate date;
    std::size_t minutes = 0;        // dated records of the day
    std::size_t undatedBeside = 0;  // undated records between the day's records or after its last
};

// A logger's whole dated stretch and its days, read together.
struct HistoryOverview {
    Stretch stretch;
    std::vector<DayIndex> days;
};

class Archive {
  public:
    // Opens the archive at `location` (an SQLite file's path; see ArchiveConnection.h),
    // creating it when it does not exist and migrating an older schema; for reading only, an
    // archive that does not exist is "no archive at PATH". Throws ArchiveError.
    explicit Archive(const QString& location, Access access = Access::ReadWrite);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Where a wait for another program's import is told ("...: waiting for the import from
    // HOST since 10:20:31"); by default nowhere.
    void setLockNotice(std::function<void(const std::string&)> notice);

    const QString& location() const;
    // The location as messages and printed lines show it (a server without its password).
    QString description() const;
    static QString describe(const QString& location);

    // Loggers by name.
    std::vector<LoggerInfo> loggers();
    // Renames a logger; Usage when `from` is missing, `to` is taken or too long.
    void renameLogger(const std::string& from, const std::string& to);
    // The downloads kept for a logger, by moment (files without one last, by name).
    std::vector<DownloadInfo> downloads(const std::string& logger);

    // Imports one data file into `logger` (created on first use) in one transaction: all of it
    // or nothing. Refused (with a message naming the logger) when its records overlap the
    // logger's history in time but differ in content, when the logger's ring shows it is
    // another logger's, or when another logger holds its records (unless `loggerNamed`: the
    // user named the logger). Usage for a name longer than the archive takes.
    ImportResult import(const std::string& logger, const DataFileContent& file,
                        bool loggerNamed = false);

    // Every import merges into the logger's whole history, not only into what the download
    // can reach: the two give the same archive, which is what this is for (tests, fuzzing).
    void setWholeHistoryImports(bool whole);
    // How many imports so far merged into only what their download could reach.
    std::size_t importsWithinReach() const;

    // Takes the downloads of these names out (of `logger` only, when given): the history is
    // then what the other downloads make. Usage for a name not found, or found under two
    // loggers without `logger`; Refused when the rest cannot make one history.
    ChangeResult removeDownloads(const std::vector<std::string>& names,
                                 const std::optional<std::string>& logger);
    // Files the downloads under logger `to` (made when new).
    ChangeResult moveDownloads(const std::vector<std::string>& names, const std::string& to,
                               const std::optional<std::string>& logger);
    // Says that the download's last record was taken at `lastRecord`: its session is dated from
    // that.
    ChangeResult redateDownload(const std::string& name, const QDateTime& lastRecord,
                                const std::optional<std::string>& logger);

    // The dated records from the first whose local date is `from` or later to the last whose
    // date is `to` or earlier (both included; none: no bound), with every undated record
    // between them in its place. Empty when no dated record is in range.
    Stretch stretch(const std::string& logger, std::optional<QDate> from, std::optional<QDate> to);
    // Every undated record of the logger, in history order.
    std::vector<ArchivedRecord> undated(const std::string& logger);
    // Every record of the logger, in history order.
    std::vector<ArchivedRecord> history(const std::string& logger);
    // The dated days of the logger, oldest first.
    std::vector<DayIndex> days(const std::string& logger);
    // stretch(logger, none, none) and days(logger) from one reading of the logger's chunks.
    HistoryOverview overview(const std::string& logger);
    // The logger's day totals, its whole history in history order (DayTotals.h); none where
    // this process's time zone cuts days otherwise than they were made in, where only the
    // records (stretch) give the days.
    std::optional<std::vector<DayPiece>> dayTotals(const std::string& logger);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessaran::archive
