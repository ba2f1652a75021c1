#pragma once
// The program's own read-only files, such as the help text of the file selection screen. In a
// build tree they lie beside the program; installed, in the program's data folder
// (share/tessaran beside the folder of the program).

#include <QString>

namespace tessaran::files {

// The native path of the program's file `name` for a program in `programFolder`: beside it, else
// in its data folder; empty when neither holds a readable file of that name.
QString programDataFile(const QString& name, const QString& programFolder);

// The same for the running program.
QString programDataFile(const QString& name);

}  // namespace tessaran::files
