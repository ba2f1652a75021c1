#pragma once
// The names the file subcommands derive from the data file they are given. The command line
// names files natively (bytes, see platform/LocalPath.h): a folder ends at the last '/', and a
// backslash is a character of a name like any other, never a folder's end.

#include <QString>
#include <string>

namespace tessaran::cli {

// The file name of a native path: what follows its last '/'.
QString fileNameOf(const QString& path);

// The CSV beside the data file: its extension replaced by ".csv" (see csvPath).
QString csvPathOf(const QString& dataPath);
// The spreadsheet copy beside the data file: "XCL" after the eighth character of its name.
QString exportPathOf(const QString& dataPath);

// The file name as the download-name reader takes it, in the code page: a name with a
// backslash, or with a character the code page lacks, is no download name.
std::string clockNameOf(const QString& dataPath);

}  // namespace tessaran::cli
