#pragma once
// Reading the data file a subcommand is given. Every failure is a Failure with exit status 5
// and one line naming the file: missing, unreadable, binary, or too short for its reader.

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "datafile/DataFile.h"

namespace tessaran::cli {

// Calls `each` with the file's lines in order (CR LF, LF or CR end a line), one held at a
// time. A file holding bytes that no text file holds (NUL and the other control characters
// but tab, CR and LF) is not a data file.
void forEachTextLine(const QString& path, const std::function<void(std::string&& line)>& each);

// The price and the records of a data file, as the window's loader takes them: line 2 by its
// numeric value, then the first later line of at least 8 characters as the data line, which
// must have the form `form` (datafile::isDataLine): a spreadsheet copy, a CSV or a text is
// "not a data file". What goes into the archive has the form a download writes; a reader that
// only shows the file takes one edited by hand too.
struct LoadedFile {
    long long price = 0;
    std::string dataLine;
};
LoadedFile loadDataFile(const QString& path, datafile::LineForm form = datafile::LineForm::Written);

// "PATH: DESCRIPTION", the one line of a file's or a folder's failure; the path as a terminal
// shows it (platform/LocalPath.h).
std::string fileMessage(const QString& path, const std::string& description);

}  // namespace tessaran::cli
