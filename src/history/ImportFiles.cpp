/*
 * Reads data files, checks that they look right and merges them into a logger of the archive,
 * giving back lines of text for the user. importFiles() first reads each file for its data line,
 * from which the order of merging is found, then reads it again to import it. A bad file costs
 * only its own line and the rest go on; a lost connection ends the batch.
 */
#include "history/ImportFiles.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include "datafile/DataFile.h"
#include "platform/Files.h"

namespace tessaran::history {

namespace {

// Bytes no text file holds: NUL and the other control characters but tab, CR and LF.
bool looksBinary(const QByteArray& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        // Where char is signed, a byte such as 0xE9 would be negative and pass for a control
        // character; unsigned it is 233.
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 && b != '\t' && b != '\r' && b != '\n';
    });
}

std::string nameOf(const QString& path) {
    return QFileInfo(path).fileName().toStdString();
}

}  // namespace

archive::DataFileContent readDataFile(const QString& path) {
    QFile file(path);
    // A folder is turned away here as well, by isFile().
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(nameOf(path) + ": cannot be read");
    }
    const QByteArray bytes = file.readAll();
    if (looksBinary(bytes)) {
        throw std::runtime_error(nameOf(path) + ": not a data file");
    }
    const std::vector<std::string> lines = files::splitLines(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (lines.size() < 2) {
        throw std::runtime_error(nameOf(path) + ": not a data file (no price line)");
    }
    archive::DataFileContent content;
    content.name = nameOf(path);
    try {
        content.price = datafile::priceValue(lines[1]);
    } catch (const std::exception&) {
        throw std::runtime_error(nameOf(path) + ": its price line is out of range");
    }
    for (std::size_t l = 2; l < lines.size(); ++l) {
        // The first line from the third on that is long enough is taken; shorter ones are passed
        // over. If there is none, the data line stays empty and the file is still accepted.
        if (lines[l].size() >= datafile::kShortestDataLine) {
            content.dataLine = lines[l];
            break;
        }
    }
    if (!content.dataLine.empty() && !datafile::isDataLine(content.dataLine)) {
        throw std::runtime_error(nameOf(path) + ": not a data file");
    }
    return content;
}

std::vector<std::string> importFiles(const QString& location, const std::string& logger,
                                     const QStringList& files, const std::function<void(int)>& done,
                                     const std::function<void(const std::string&)>& waiting) {
    // A place for each file, so the report follows the order given, whatever the order of merging.
    std::vector<std::string> lines(static_cast<std::size_t>(files.size()));
    // Outside any try block: an archive that cannot be opened fails the whole call.
    archive::Archive archive(location);
    if (waiting) {
        archive.setLockNotice(waiting);
    }
    std::vector<std::string> names;
    for (const QString& file : files) {
        names.push_back(nameOf(file));
    }
    // Merged in the order of their moments; each file's line stays in its place.
    const std::vector<std::size_t> order = archive::batchOrder(names, [&](std::size_t f) {
        try {
            return readDataFile(files[static_cast<qsizetype>(f)]).dataLine;
        } catch (const std::exception&) {
            // Swallowed here, because the second reading below meets the failure again and reports
            // it.
            return std::string();
        }
    });
    int imported = 0;
    for (const std::size_t f : order) {
        const QString& file = files[static_cast<qsizetype>(f)];
        try {
            const archive::ImportResult result = archive.import(logger, readDataFile(file));
            lines[f] = nameOf(file) + ": " + std::to_string(result.newRecords) + " new records, " +
                       std::to_string(result.already) + " already there, " +
                       std::to_string(result.newlyDated) + " newly dated";
            if (result.assumed > 0) {
                lines[f] += ", " + std::to_string(result.assumed) +
                            " placed by assumption (their values repeat)";
            }
        } catch (const std::exception& failure) {
            const std::string what = failure.what();
            // The messages of readDataFile() already begin with the file's name: "a.txt: cannot be
            // read" stays, while "disk full" becomes "a.txt: disk full".
            lines[f] = what.rfind(nameOf(file), 0) == 0 ? what : nameOf(file) + ": " + what;
            const auto* archiveFailure = dynamic_cast<const archive::ArchiveError*>(&failure);
            if (archiveFailure != nullptr &&
                archiveFailure->kind() == archive::ArchiveError::Kind::Connection) {
                // Nothing more can be done on that connection.
                const int notTried = static_cast<int>(files.size()) - imported - 1;
                // Places still empty belong to files not reached; they are removed, and one line
                // at the end stands for them.
                std::erase(lines, std::string());
                if (notTried > 0) {
                    lines.push_back(std::to_string(notTried) +
                                    (notTried == 1 ? " more file was" : " more files were") +
                                    " not tried: the connection to the archive's server is lost");
                }
                if (done) {
                    // Reports the full number, so that the progress runs to its end although files
                    // were left out.
                    done(static_cast<int>(files.size()));
                }
                return lines;
            }
        }
        if (done) {
            done(++imported);
        }
    }
    return lines;
}

}  // namespace tessaran::history
