#pragma once
// Adding data files the user already has to the archive, one file after the other. No widgets.

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "archive/Archive.h"

namespace tessaran::history {

// The price and the data line of the data file at native `path`, as the window's loader reads
// them: line 2 by its numeric value, then the first later line of at least 8 characters. A
// file that cannot be read, or is no text file, throws std::runtime_error with a line naming it.
archive::DataFileContent readDataFile(const QString& path);

// Imports `files` (native paths) into `logger` of the archive at `location`, each file in a
// transaction of its own, and calls `done(n)` after the n-th. Returns a line a file, in order:
// what it added, or why it was not added (the others are added all the same). A wait for
// another machine's import of the logger is told through `waiting` ("ARCHIVE: waiting for the
// import from HOST since 10:20:31") before it starts. Throws ArchiveError when the archive
// cannot be opened.
std::vector<std::string> importFiles(const QString& location, const std::string& logger,
                                     const QStringList& files, const std::function<void(int)>& done,
                                     const std::function<void(const std::string&)>& waiting = {});

}  // namespace tessaran::history
