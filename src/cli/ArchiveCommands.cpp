// tessaran archive add|list|csv|summary: the history of every download, over archive_core.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <tuple>

#include "archive/Archive.h"
#include "archive/Copy.h"
#include "cli/DataInput.h"
#include "cli/OutputPaths.h"
#include "cli/Subcommands.h"
#include "cli/SummaryOutput.h"
#include "cli/VoltageOutput.h"
#include "cli/WorkingFolder.h"
#include "datafile/ClockTime.h"
#include "history/ArchiveFigures.h"
#include "history/HistoryStretch.h"
#include "persist/Settings.h"
#include "platform/Files.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

namespace tessaran::cli {

namespace {

// appendRow writes its fields in exactly this order, so a change to either has to be made in both.
constexpr std::string_view kArchiveCsvHeader = "time,logger,session,volts,amps_c1,amps_c2";
constexpr std::size_t kPieceSize = 64 * 1024;

// An ArchiveError while opening becomes FileFailed whatever its kind; the kinds are told apart
// only for errors that come later, in archiveQuery and runArchiveAdd. The location is worked out
// before the try block, so a failure there passes on unchanged.
std::unique_ptr<archive::Archive> openArchive(const Command& command,
                                              archive::Access access = archive::Access::ReadWrite) {
    const QString location = archiveLocation(command);
    try {
        return std::make_unique<archive::Archive>(location, access);
    } catch (const archive::ArchiveError& error) {
        throw Failure(status::FileFailed, error.what());
    }
}

// Used where records are added, which needs a target. Queries and changes do not fall back on the
// default name: there, no logger given means no restriction to one.
std::string loggerOf(const Command& command) {
    return command.logger ? command.logger->toStdString() : archive::kDefaultLoggerName;
}

// The loggers a query covers: the one named, or every one.
std::vector<std::string> loggersOf(archive::Archive& archive, const Command& command) {
    std::vector<std::string> names;
    for (const archive::LoggerInfo& logger : archive.loggers()) {
        if (!command.logger || logger.name == command.logger->toStdString()) {
            names.push_back(logger.name);
        }
    }
    // Only a name that was asked for and not found is an error. An archive without loggers gives
    // an empty list, and the callers have to cope with it: the CSV is then just its header and the
    // JSON summary an empty array.
    if (command.logger && names.empty()) {
        throw Failure(status::Usage,
                      "the archive has no logger named \"" + command.logger->toStdString() + "\"");
    }
    return names;
}

// Gives a line such as "a.txt: 100 records, 60 new, 40 already there, 0 newly dated". A repeated
// import returns before the counts, and the two notes after them appear only when they apply.
std::string importLine(const std::string& file, const archive::ImportResult& result) {
    if (result.repeated) {
        return file + ": imported before, nothing new";
    }
    std::string line = file + ": " + std::to_string(result.records) + " records, " +
                       std::to_string(result.newRecords) + " new, " +
                       std::to_string(result.already) + " already there, " +
                       std::to_string(result.newlyDated) + " newly dated";
    if (result.assumed > 0) {
        line += "; " + std::to_string(result.assumed) +
                " records placed by assumption: their values repeat";
    }
    if (result.earlierHour) {
        line +=
            "; its name lies in the hour the clocks go back and no other download says"
            " which: read as the earlier";
    }
    return line;
}

// The order a batch is merged in (archive::batchOrder): the same files give the same history
// however they are listed.
std::vector<std::size_t> batchOrder(const QStringList& files) {
    // The names are collected in the order of files, because the result is a list of positions
    // that runArchiveAdd uses to index that same list. The lambda reads a file's data line when it
    // is asked for and keeps nothing, so a file may be read here and once more for its import.
    std::vector<std::string> names;
    for (const QString& file : files) {
        names.push_back(fileNameOf(file).toStdString());
    }
    return archive::batchOrder(names, [&](std::size_t f) {
        try {
            return loadDataFile(files[static_cast<qsizetype>(f)]).dataLine;
        } catch (const Failure&) {
            return std::string();  // its failure is reported in its turn
        }
    });
}

// The file as the archive takes it. The command line names files natively, so only what follows
// the last '/' is the file's name; a backslash in it is a character of the name (shown as "?"),
// never a folder's end, so "a\Tessaran 07Jun04 09-05-03.txt" is no download name. The data line
// is moved, never copied: a file of hundreds of megabytes is held once.
archive::DataFileContent contentOf(const QString& path, LoadedFile&& loaded) {
    std::string name = fileNameOf(path).toStdString();
    std::replace(name.begin(), name.end(), '\\', '?');
    return {name, loaded.price, std::move(loaded.dataLine)};
}

// A text field of the CSV: control characters shown as "?", a leading = + - or @ kept from a
// spreadsheet's formulas by an apostrophe before it, and quoted where RFC 4180 needs it (a
// logger's name may hold anything).
std::string csvField(const std::string& name) {
    // The order of the steps matters. Control characters go first, so no line break can split a
    // row; the apostrophe comes next, so that it ends up inside the quotes. The name =A,"B"
    // becomes '=A,"B" and then "'=A,""B""".
    std::string text = oneLine(name);
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) {
        text.insert(text.begin(), '\'');
    }
    // Line breaks would call for quotes as well, but oneLine has already replaced them, so the
    // comma and the quote are the only characters left to look for.
    if (text.find_first_of(",\"") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

// Adds one row to the buffer. The logger must already have gone through csvField, since it is
// copied as it stands. A record without a time, or a null offsets pointer, leaves the first field
// empty, but its comma is still written so that the columns stay in place.
void appendRow(std::string& out, const archive::ArchivedRecord& record, const std::string& logger,
               const datafile::ZoneOffsets* offsets) {
    if (record.timeMs && offsets != nullptr) {
        out += datafile::isoLocalText(
            datafile::LocalMoment{*record.timeMs, offsets->at(*record.timeMs)});
    }
    out += ',';
    out += logger;
    out += ',';
    out += std::to_string(record.session);
    out += ',';
    out += std::to_string(record.fields.volts);
    out += ',';
    out += datafile::amperesText(static_cast<double>(record.fields.ampsC1));
    out += ',';
    out += datafile::amperesText(static_cast<double>(record.fields.ampsC2));
    out += "\r\n";
}

// Where the CSV goes: standard output, a device or FIFO written in place, or a file replaced
// whole when it is done.
class CsvOutput {
  public:
    // Picks one of three routes, which write and finish then follow: file_ set, direct_ set, or
    // neither for standard output. Whatever cannot be opened fails here, before any row is
    // written.
    CsvOutput(const Command& command, Streams& streams) : streams_(streams) {
        if (command.output.isEmpty() || command.output == QLatin1String("-")) {
            return;
        }
        const QFileInfo info(command.output);
        // Set before anything is opened, because fail puts the path into its message.
        path_ = command.output;
        // Something that exists but is not a regular file is opened in place; replacing it whole
        // would put an ordinary file where the device or FIFO was. A name that does not exist yet
        // goes to the other branch and is created there.
        if (info.exists() && !info.isFile()) {
            direct_ = std::make_unique<QFile>(command.output);
            if (!direct_->open(QIODevice::WriteOnly)) {
                fail(errorDescription(err::PathFileAccess));
            }
        } else {
            try {
                file_ = std::make_unique<files::AtomicWriter>(
                    files::AtomicWriter::Native{command.output});
            } catch (const RunTimeError& error) {
                fail(error.description());
            }
        }
    }
    void write(std::string_view bytes) {
        try {
            if (file_) {
                file_->write(bytes);
            } else if (direct_) {
                // QFile reports how much it accepted, and -1 on an error, so a short write is
                // treated as a failure just like a refused one.
                if (direct_->write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                    static_cast<qint64>(bytes.size())) {
                    fail(errorDescription(err::DeviceIo));
                }
            } else {
                streams_.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
        } catch (const RunTimeError& error) {
            fail(error.description());
        }
    }
    // Has to be called once after the last write: it is the step that commits a file. If an
    // exception comes first, the commit is never reached.
    void finish() {
        try {
            if (file_) {
                file_->commit();
                // The path is announced only when a file was written. On the standard output route
                // the same stream carries the CSV, and an extra line would end up among its rows.
                streams_.out << path_.toStdString() << '\n';
            } else if (direct_) {
                direct_->close();
            } else {
                streams_.out.flush();
            }
        } catch (const RunTimeError& error) {
            fail(error.description());
        }
    }

  private:
    [[noreturn]] void fail(const std::string& description) {
        throw Failure(status::FileFailed, fileMessage(path_, description));
    }
    Streams& streams_;
    // Stays empty for standard output.
    QString path_;
    std::unique_ptr<files::AtomicWriter> file_;
    std::unique_ptr<QFile> direct_;
};

// A missing time is the bare word null, without quotes, so a reader of the JSON can tell it from a
// text.
std::string jsonTime(const std::optional<QDateTime>& time) {
    return time ? jsonString(datafile::isoLocalText(*time)) : "null";
}

std::string timeText(const std::optional<QDateTime>& time) {
    return time ? datafile::isoLocalText(*time) : "-";
}

// Builds the whole text before anything is printed, one block per logger: its counts, its dated
// span and a table of its downloads.
std::string listText(archive::Archive& archive) {
    std::string text = "Archive: " + oneLine(archive.description().toStdString()) + "\n";
    const auto loggers = archive.loggers();
    if (loggers.empty()) {
        return text +
               "No loggers yet: tessaran archive add FILE... or tessaran download adds one.\n";
    }
    // The labels bring their own space and comma, so counted(1, " record, ", " records, ") gives
    // "1 record, ", and 0 takes the plural.
    const auto counted = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + (n == 1 ? one : many);
    };
    for (const archive::LoggerInfo& logger : loggers) {
        text += "\n" + oneLine(logger.name) + ": " +
                counted(logger.records, " record, ", " records, ") +
                counted(logger.sessions, " session, ", " sessions, ") +
                std::to_string(logger.undated) + " undated\n";
        text +=
            "  dated " +
            (logger.firstDated ? timeText(logger.firstDated) + " to " + timeText(logger.lastDated)
                               : std::string("nowhere")) +
            "\n";
        // The first row is the heading. The indent is part of the first cell, in the heading and
        // in the rows alike, so the column's width takes it in.
        std::vector<std::vector<std::string>> rows{{"  download", "moment", "records", "new"}};
        for (const archive::DownloadInfo& download : archive.downloads(logger.name)) {
            rows.push_back({"  " + oneLine(download.name), timeText(download.moment),
                            std::to_string(download.records), std::to_string(download.newRecords)});
        }
        // One flag per column, set for the two columns of counts; a column added to the rows needs
        // its flag here.
        text += alignedTable(rows, {false, false, true, true});
    }
    return text;
}

// The JSON counterpart of listText, with the loggers and, nested in each, their downloads. An
// archive without loggers gives an empty array rather than the hint the text prints.
std::string listJson(archive::Archive& archive) {
    std::string json =
        "{\"archive\": " + jsonString(archive.description().toStdString()) + ", \"loggers\": [";
    bool firstLogger = true;
    for (const archive::LoggerInfo& logger : archive.loggers()) {
        // The separator is written before each element and not after it, so the last one is not
        // followed by a comma, which JSON does not allow.
        json += firstLogger ? "\n  " : ",\n  ";
        firstLogger = false;
        json += "{\"name\": " + jsonString(logger.name) +
                ", \"records\": " + std::to_string(logger.records) +
                ", \"undated\": " + std::to_string(logger.undated) +
                ", \"sessions\": " + std::to_string(logger.sessions) +
                ", \"first_dated\": " + jsonTime(logger.firstDated) +
                ", \"last_dated\": " + jsonTime(logger.lastDated) + ", \"downloads\": [";
        // Declared inside the loop so that it starts afresh for each logger; otherwise the second
        // logger's list would begin with a comma.
        bool firstDownload = true;
        for (const archive::DownloadInfo& download : archive.downloads(logger.name)) {
            json += firstDownload ? "\n    " : ",\n    ";
            firstDownload = false;
            json += "{\"name\": " + jsonString(download.name) +
                    ", \"moment\": " + jsonTime(download.moment) +
                    ", \"price\": " + std::to_string(download.price) +
                    ", \"records\": " + std::to_string(download.records) +
                    ", \"new\": " + std::to_string(download.newRecords) + "}";
        }
        json += "]}";
    }
    return json + "]}\n";
}

// Every kept download of every logger.
std::vector<archive::DownloadInfo> allDownloads(archive::Archive& archive) {
    // The loggers' lists are joined in the order the archive gives them, so the downloads of one
    // logger stay together.
    std::vector<archive::DownloadInfo> all;
    for (const archive::LoggerInfo& logger : archive.loggers()) {
        for (archive::DownloadInfo& download : archive.downloads(logger.name)) {
            all.push_back(std::move(download));
        }
    }
    return all;
}

// Shared by the table and the JSON so that both describe a download in the same words, including
// the note for one that is listed although its records were not kept.
std::string datingOf(const archive::DownloadInfo& download) {
    return download.kept ? archive::datingText(download.dating)
                         : archive::datingText(download.dating) + " (records not kept)";
}

// One flat table over the whole archive, with the logger as a column, where listText makes a table
// for each logger.
std::string downloadsText(archive::Archive& archive) {
    std::string text = "Archive: " + archive.description().toStdString() + "\n";
    const auto downloads = allDownloads(archive);
    if (downloads.empty()) {
        return text +
               "No downloads yet: tessaran archive add FILE... or tessaran download adds"
               " one.\n";
    }
    std::vector<std::vector<std::string>> rows{
        {"download", "moment", "logger", "records", "new", "dated", "dated by"}};
    for (const archive::DownloadInfo& download : downloads) {
        rows.push_back({oneLine(download.name), timeText(download.moment), oneLine(download.logger),
                        std::to_string(download.records), std::to_string(download.newRecords),
                        std::to_string(download.datedRecords), datingOf(download)});
    }
    // Seven flags for the seven columns of the heading, set for records, new and dated.
    return text + alignedTable(rows, {false, false, false, true, true, true, false});
}

// A flat array in which each download names its logger, so the entries can be used without the
// nesting of listJson.
std::string downloadsJson(archive::Archive& archive) {
    std::string json =
        "{\"archive\": " + jsonString(archive.description().toStdString()) + ", \"downloads\": [";
    bool first = true;
    for (const archive::DownloadInfo& download : allDownloads(archive)) {
        json += first ? "\n  " : ",\n  ";
        first = false;
        json += "{\"name\": " + jsonString(download.name) +
                ", \"logger\": " + jsonString(download.logger) +
                ", \"moment\": " + jsonTime(download.moment) +
                ", \"price\": " + std::to_string(download.price) +
                ", \"records\": " + std::to_string(download.records) +
                ", \"new\": " + std::to_string(download.newRecords) +
                ", \"dated\": " + std::to_string(download.datedRecords) +
                ", \"dated_by\": " + jsonString(datingOf(download)) + "}";
    }
    return json + "]}\n";
}

// Runs an archive query (or, with ReadWrite, a change), turning the archive's failures into the
// command line's.
template <typename Query>
int archiveQuery(const Command& command, Query query,
                 archive::Access access = archive::Access::ReadOnly) {
    // Opened outside the try block because openArchive already turns its own errors into a
    // Failure. The archive lives until this function returns, so a query must not hand out
    // references into it.
    auto archive = openArchive(command, access);
    try {
        return query(*archive);
    } catch (const archive::ArchiveError& error) {
        // Usage and Refused keep their own exit status; the remaining kinds, a lost connection
        // among them, end as FileFailed.
        throw Failure(error.kind() == archive::ArchiveError::Kind::Usage     ? status::Usage
                      : error.kind() == archive::ArchiveError::Kind::Refused ? status::Refused
                                                                             : status::FileFailed,
                      error.what());
    }
}

}  // namespace

// The first of three sources wins: the command line's archive, the environment variable, then the
// default name inside the working folder. A variable that is set but empty counts as not set, and
// the folder is chosen only when the first two give nothing.
QString archiveLocation(const Command& command) {
    if (!command.archive.isEmpty()) {
        return command.archive;
    }
    const QString fromEnvironment = qEnvironmentVariable("TESSARAN_ARCHIVE");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    const WorkingFolder folder = chooseWorkingFolder(command, startPlaceOfProcess());
    return QDir(folder.path).filePath(QLatin1String(archive::kDefaultArchiveName));
}

// "; 12 files were kept, the other 48 were not tried": after the connection to the server is
// lost, what stayed in the archive and what was never tried.
static std::string afterLostConnection(std::size_t kept, std::size_t notTried) {
    // Starts with a semicolon because runArchiveAdd hangs it on the end of an error line. Each
    // count picks its own verb: 1 and 1 give "; 1 file was kept, the other 1 was not tried".
    std::string text =
        "; " + std::to_string(kept) + (kept == 1 ? " file was" : " files were") + " kept";
    if (notTried > 0) {
        text += ", the other " + std::to_string(notTried) + (notTried == 1 ? " was" : " were") +
                " not tried";
    }
    return text;
}

// Imports the files one by one into a single open archive. A file that fails is reported and the
// next one is tried; only a lost connection ends the run early. The output follows the merge
// order, which may differ from the order on the command line.
int runArchiveAdd(const Command& command, Streams& streams) {
    auto archive = openArchive(command);
    archive->setLockNotice([&](const std::string& line) {
        streams.err << "tessaran: " << oneLine(line) << '\n';
        // Flushed at once so that the notice can be seen when it is given and does not sit in a
        // buffer.
        streams.err.flush();
    });
    const std::string logger = loggerOf(command);
    int exitStatus = status::Success;
    std::size_t kept = 0;
    std::size_t tried = 0;
    for (const std::size_t f : batchOrder(command.files)) {
        const QString& file = command.files[static_cast<qsizetype>(f)];
        // Counted before the attempt, so the file on which the connection breaks is not among
        // those not tried. With 10 files and a break on the fourth, tried is 4 and 6 are reported
        // as not tried.
        ++tried;
        const std::string shown = oneLine(file.toStdString());
        try {
            // Loading is part of this expression, so an unreadable file is caught below like a
            // failed import and does not end the batch.
            streams.out << importLine(shown,
                                      archive->import(logger, contentOf(file, loadDataFile(file)),
                                                      command.loggerNamed))
                        << '\n';
            // Reached whenever import returns normally, so a file that was imported before counts
            // as kept too.
            ++kept;
        } catch (const Failure& failure) {
            // A Failure's text is printed as it comes, while the archive's errors below get the
            // file's name put in front.
            streams.err << "tessaran: " << oneLine(failure.what()) << '\n';
            exitStatus = status::FileFailed;
        } catch (const archive::ArchiveError& error) {
            if (error.kind() == archive::ArchiveError::Kind::Connection) {
                // Nothing more can be done on that connection: one line, not one a file.
                const auto notTried = static_cast<std::size_t>(command.files.size()) - tried;
                std::string line = oneLine(shown + ": " + error.what());
                // The full stop is dropped because the sentence goes on with the counts after a
                // semicolon.
                if (line.ends_with('.')) {
                    line.pop_back();
                }
                streams.err << "tessaran: " << line << afterLostConnection(kept, notTried) << '\n';
                return status::FileFailed;
            }
            streams.err << "tessaran: " << oneLine(shown + ": " + error.what()) << '\n';
            const bool refused = error.kind() == archive::ArchiveError::Kind::Refused;
            // FileFailed outranks Refused: a refusal sets the status only while it is still
            // Success, and any other error overwrites it. A refused file followed by an unreadable
            // one, or the two the other way round, both end in FileFailed.
            if (!refused || exitStatus == status::Success) {
                exitStatus = refused ? status::Refused : status::FileFailed;
            }
        }
        // Flushed after each file so that the results show as they come, and in step with the
        // messages on the error stream.
        streams.out.flush();
    }
    return exitStatus;
}

// The chosen text is complete before it is streamed, so an archive error halfway through prints no
// partial list.
int runArchiveList(const Command& command, Streams& streams) {
    return archiveQuery(command, [&](archive::Archive& archive) {
        if (command.downloads) {
            streams.out << (command.json ? downloadsJson(archive) : downloadsText(archive));
            return status::Success;
        }
        streams.out << (command.json ? listJson(archive) : listText(archive));
        return status::Success;
    });
}

// Reads each logger's stretch into memory, works out the time zone offsets, then merges the
// stretches by time into a buffer that goes out in pieces. The vectors loggers, stretches, next
// and fields run in parallel: index s means the same logger in each.
int runArchiveCsv(const Command& command, Streams& streams) {
    return archiveQuery(command, [&](archive::Archive& archive) {
        const std::vector<std::string> loggers = loggersOf(archive, command);
        std::vector<archive::Stretch> stretches;
        for (const std::string& logger : loggers) {
            stretches.push_back(archive.stretch(logger, command.from, command.to));
        }
        // Created only after the stretches have been read, so an unknown logger or a failed read
        // leaves the target untouched.
        CsvOutput output(command, streams);
        std::string piece(kArchiveCsvHeader);
        piece += "\r\n";
        const auto flush = [&](bool always) {
            // The buffer may run over the limit by part of a row, since it is checked only after a
            // whole one. The unconditional call at the end sends what is left, which for an empty
            // result is the header alone.
            if (always || piece.size() >= kPieceSize) {
                output.write(piece);
                piece.clear();
            }
        };
        // The zone's offsets over the dated span, worked out once for every row.
        std::optional<std::int64_t> firstMs;
        std::optional<std::int64_t> lastMs;
        for (const archive::Stretch& stretch : stretches) {
            for (const archive::ArchivedRecord& record : stretch.records) {
                if (record.timeMs) {
                    // With no bound yet, value_or supplies the record's own time, so the first
                    // dated record becomes both the lower and the upper bound.
                    firstMs = std::min(firstMs.value_or(*record.timeMs), *record.timeMs);
                    lastMs = std::max(lastMs.value_or(*record.timeMs), *record.timeMs);
                }
            }
        }
        std::optional<datafile::ZoneOffsets> offsets;
        // Without any dated record there is no span to build offsets for; zone is then null.
        if (firstMs) {
            offsets.emplace(*firstMs, *lastMs);
        }
        // Points into the optional above, so offsets must neither be replaced nor go out of scope
        // while rows are being written.
        const datafile::ZoneOffsets* zone = offsets ? &*offsets : nullptr;
        // The dated records of every logger in time order (a tie goes to the logger first by
        // name), each logger's already in order.
        std::vector<std::size_t> next(stretches.size(), 0);
        // Each name is escaped once here rather than again for every row.
        std::vector<std::string> fields;
        for (const std::string& logger : loggers) {
            fields.push_back(csvField(logger));
        }
        // Each round looks at the next dated record of every logger and writes the earliest. The
        // work per row grows with the number of loggers, not with the number of records.
        for (;;) {
            std::optional<std::size_t> earliest;
            for (std::size_t s = 0; s < stretches.size(); ++s) {
                auto& records = stretches[s].records;
                // Undated records are stepped over because the comparison below reads their time,
                // which they do not have. They are written at the end, if asked for.
                while (next[s] < records.size() && !records[next[s]].dated()) {
                    ++next[s];
                }
                // The strict comparison is what settles a tie. With both loggers at 1000, the
                // first is chosen and the second does not replace it; in the next round the
                // second's 1000 comes before the first's 1060.
                if (next[s] < records.size() &&
                    (!earliest || *records[next[s]].timeMs <
                                      *stretches[*earliest].records[next[*earliest]].timeMs)) {
                    earliest = s;
                }
            }
            if (!earliest) {
                break;
            }
            // The increment uses the record up; without it the loop would pick the same one
            // forever.
            appendRow(piece, stretches[*earliest].records[next[*earliest]++], fields[*earliest],
                      zone);
            flush(false);
        }
        // These rows follow the dated ones, logger by logger, with an empty time field. They are
        // fetched without --from and --to, so a date range does not narrow them.
        if (command.undated) {
            for (std::size_t s = 0; s < loggers.size(); ++s) {
                for (const archive::ArchivedRecord& record : archive.undated(loggers[s])) {
                    appendRow(piece, record, fields[s], nullptr);
                    flush(false);
                }
            }
        }
        flush(true);
        output.finish();
        return status::Success;
    });
}

// Prints one summary per logger, from day totals where possible and otherwise from the records.
// The tariff files are read before the archive is opened, so a fault in one of them is reported
// without touching the archive.
int runArchiveSummary(const Command& command, Streams& streams) {
    const std::vector<tariff::Tariff> tariffs = readTariffFiles(command.tariffs);
    const std::optional<tariff::Tariff> channel2 = readChannel2Tariff(command.tariffC2);
    return archiveQuery(command, [&](archive::Archive& archive) {
        const std::vector<std::string> loggers = loggersOf(archive, command);
        const std::string currency = utf8(persist::kDefaultCurrencySymbol);
        std::string text;
        std::string json = "[";
        for (const std::string& logger : loggers) {
            // The day totals give the figures; the records are read only where a tariff prices
            // each minute, or this time zone cuts the days otherwise than the totals.
            const auto totals = tariffs.empty() ? archive.dayTotals(logger) : std::nullopt;
            // Exactly one of totals and stretch is set for each logger. Any tariff leaves totals
            // empty and so forces the stretch to be read, which is why the cost calculation below
            // may use it without a test.
            std::optional<archive::Stretch> stretch;
            if (!totals) {
                stretch = archive.stretch(logger, command.from, command.to);
            }
            const display::Summary summary =
                totals ? history::summarizeTotals(*totals, command.from, command.to)
                       : history::summarizeStretch(*stretch);
            // Undated minutes at each record's own price, as the stretch's summary costs them.
            const std::vector<tariff::TariffCost> costs =
                tariffs.empty() ? std::vector<tariff::TariffCost>{}
                                : costsUnder(tariffs, stretch->fieldRecords(), stretch->clock(),
                                             history::recordPrices(*stretch), channel2);
            const SummaryLabels labels{
                oneLine(logger + " (archive " + archive.description().toStdString() + ")"),
                currency, "undated"};
            if (command.json) {
                std::string one = summaryJson(summary, labels, costs);
                // The line breaks at the end are taken off so that the comma or the closing
                // bracket follows the object directly.
                while (!one.empty() && one.back() == '\n') {
                    one.pop_back();
                }
                // The text starts as the single character "[", so a size above 1 means that an
                // object is already there and a comma is due.
                json += (json.size() > 1 ? ",\n" : "\n") + one;
            } else {
                // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) of
                // "literal" + temporary.
                if (!text.empty()) {
                    text += '\n';
                }
                text += summaryText(summary, labels);
                text += tariffsText(labels, costs);
            }
        }
        // The JSON is an array even for a single logger, unlike the voltage report, and "[]" when
        // there is none. The text form prints nothing in that case.
        streams.out << (command.json ? json + "]\n" : text);
        return status::Success;
    });
}

// Collects one report per logger and decides on the frame around them only when their number is
// known. It works on the records themselves, so each logger's stretch is always read.
int runArchiveVoltage(const Command& command, Streams& streams) {
    return archiveQuery(command, [&](archive::Archive& archive) {
        const std::vector<std::string> loggers = loggersOf(archive, command);
        std::vector<std::string> reports;
        for (const std::string& logger : loggers) {
            const archive::Stretch stretch = archive.stretch(logger, command.from, command.to);
            const datafile::Records records = stretch.fieldRecords();
            const voltage::VoltageReport report =
                voltage::analyse(records, stretch.clock(), command.limits);
            const std::string source =
                logger + " (archive " + archive.description().toStdString() + ")";
            // The JSON form names the logger alone; the text form also says which archive it came
            // from.
            reports.push_back(command.json ? voltageJson(report, "logger", logger)
                                           : voltageText(report, "Logger", source));
        }
        // One logger's report alone; several as a JSON array, or texts a blank line apart.
        std::string out;
        for (std::size_t r = 0; r < reports.size(); ++r) {
            out += r == 0 ? "" : (command.json ? ",\n" : "\n");
            out += reports[r];
            // Assumes that each report ends in a line break. Two reports {A} and {B} become
            // "{A},", a new line and "{B}", and the brackets added below stand on lines of their
            // own.
            if (command.json && reports.size() > 1) {
                out.pop_back();  // the line break goes after the comma
            }
        }
        // A single report stays a bare object, so a script that names its logger need not unpack
        // an array. None at all gives an empty array.
        if (command.json && reports.size() != 1) {
            out = reports.empty() ? "[]\n" : "[\n" + out + "\n]\n";
        } else if (reports.empty()) {
            // Only an archive without loggers gets here, since loggersOf has already refused a
            // name it does not know.
            out = "The archive holds no logger yet.\n";
        }
        streams.out << out;
        return status::Success;
    });
}

namespace {

// Adds a plain s for any count but 1, so it suits only nouns that form their plural that way: "1
// record", "0 records".
std::string counted(std::size_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

// Does not go through archiveQuery, because copyArchive takes the two locations and not an open
// archive. It therefore maps errors itself: Refused keeps its status and every other kind becomes
// FileFailed.
int runArchiveCopy(const Command& command, Streams& streams) {
    const QString from = archiveLocation(command);
    try {
        const archive::CopyResult copied = archive::copyArchive(from, command.copyTo);
        const std::string target = archive::Archive::describe(command.copyTo).toStdString();
        // A target that already holds the same records is a success, so a copy can be run again
        // without its exit status changing.
        if (copied.alreadyThere) {
            streams.out << target << " already holds the same records; nothing was copied\n";
        } else {
            streams.out << "copied " << counted(copied.loggers, "logger") << ", "
                        << counted(copied.downloads, "download") << " and "
                        << counted(copied.records, "record") << " from "
                        << archive::Archive::describe(from).toStdString() << " to " << target
                        << '\n';
        }
        return status::Success;
    } catch (const archive::ArchiveError& error) {
        throw Failure(error.kind() == archive::ArchiveError::Kind::Refused ? status::Refused
                                                                           : status::FileFailed,
                      error.what());
    }
}

namespace {

// Puts the names on the first line and then a line for each logger affected, as in "Main: 500
// records, 480 dated before; 300 records, 290 dated now". Names go through oneLine here but what
// is printed as given, so a caller that puts a name into it has to clean it first.
std::string changeLine(const archive::ChangeResult& change, const std::string& what) {
    std::string names;
    for (const std::string& name : change.downloads) {
        names += (names.empty() ? "" : ", ") + oneLine(name);
    }
    std::string line = what + " " + names;
    for (const archive::LoggerChange& logger : change.loggers) {
        line += "\n  " + oneLine(logger.logger) + ": " + std::to_string(logger.recordsBefore) +
                " records, " + std::to_string(logger.datedBefore) + " dated before; " +
                std::to_string(logger.recordsAfter) + " records, " +
                std::to_string(logger.datedAfter) + " dated now";
    }
    return line + "\n";
}

}  // namespace

// Serves remove, move and redate, and asks for write access, which archiveQuery does not do by
// default.
int runArchiveChange(const Command& command, Streams& streams) {
    return archiveQuery(
        command,
        [&](archive::Archive& archive) {
            std::vector<std::string> names;
            for (const QString& name : command.files) {
                names.push_back(name.toStdString());
            }
            // Left empty when no logger was given, and passed on like that; the default logger's
            // name is not put in its place.
            std::optional<std::string> logger;
            if (command.logger) {
                logger = command.logger->toStdString();
            }
            if (command.action == Action::ArchiveRemove) {
                streams.out << changeLine(archive.removeDownloads(names, logger), "removed");
            } else if (command.action == Action::ArchiveMove) {
                const std::string to = command.toLogger.toStdString();
                streams.out << changeLine(archive.moveDownloads(names, to, logger),
                                          "moved to logger \"" + oneLine(to) + "\":");
            } else {
                // The last branch takes whatever is neither remove nor move. It needs at least one
                // name and a lastRecord, both of which parseArchive has checked for redate; called
                // without them, it would read values that are not there.
                const auto change =
                    archive.redateDownload(names.front(), *command.lastRecord, logger);
                streams.out << changeLine(change, "redated") << "  " << change.movedRecords
                            << " records moved\n";
            }
            return status::Success;
        },
        archive::Access::ReadWrite);
}

// Files a fresh download into the archive and returns a sentence to show, for success and failure
// alike. Standard exceptions are caught and put into that sentence, so trouble with the archive
// does not look to the caller like a failed download.
std::string addDownloadToArchive(const Command& command, const QString& dataFile,
                                 std::int64_t momentMs) {
    try {
        // Loaded before the archive is opened, so a file that cannot be read does not cause the
        // archive to be opened at all.
        LoadedFile loaded = loadDataFile(dataFile);
        archive::Archive archive(archiveLocation(command));
        archive::DataFileContent content = contentOf(dataFile, std::move(loaded));
        // contentOf fills in only the name, the price and the data line; the moment comes from the
        // caller and has to be set before the import.
        content.recordedMomentMs = momentMs;
        const auto result = archive.import(loggerOf(command), content, command.loggerNamed);
        return "Archive " + archive.description().toStdString() + ": " +
               importLine(QFileInfo(dataFile).fileName().toStdString(), result);
    } catch (const std::exception& failure) {
        return "The archive did not take the data file: " + std::string(failure.what());
    }
}

}  // namespace tessaran::cli
