#pragma once
// The program's own read-only files, such as the help text of the file selection screen. In a
// build tree they lie beside the program; installed, in the program's data folder
// (share/tessaran beside the folder of the program).

#include <QString>
#include <QtGlobal>

namespace tessaran::files {

// The native path of the program's file `name` for a program in `programFolder`: beside it, else
// in its data folder; empty when neither holds a readable file of that name.
QString programDataFile(const QString& name, const QString& programFolder);

// The same for the running program.
QString programDataFile(const QString& name);

// The native path of the library `name` that the running program loads at its first use:
// beside the program, as in a build tree, else in its library folder (lib/<triplet>/tessaran
// beside the program's folder once installed); empty when neither holds it.
QString programLibrary(const QString& name);

// The function `symbol` of the program's library `name`, which this loads at its first use and
// keeps loaded. Throws the RunTimeError that names the library and the loader's reason when it
// is missing (53) or cannot be loaded (75).
QFunctionPointer programLibraryFunction(const QString& name, const char* symbol);

}  // namespace tessaran::files
