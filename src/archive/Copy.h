#pragma once
// A whole archive copied into another: a machine's SQLite file into a database on a server
// that several machines share, or back. Every logger, download and record, in one transaction.

#include <QString>
#include <cstddef>

namespace tessaran::archive {

struct CopyResult {
    std::size_t loggers = 0;
    std::size_t downloads = 0;
    std::size_t records = 0;
    bool alreadyThere = false;  // the target held exactly these records: nothing was written
};

// Copies the archive at `from` into the one at `to` (created when it does not exist). Throws
// ArchiveError: Refused when the target already holds other records (nothing is written),
// Open, Version or Database as opening and writing an archive do.
CopyResult copyArchive(const QString& from, const QString& to);

}  // namespace tessaran::archive
