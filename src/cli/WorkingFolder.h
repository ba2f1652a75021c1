#pragma once
// Where the program works: the folder that keeps its settings, its history, the working files
// of a download and the data files it writes.

#include <QString>

#include "cli/CommandLine.h"

namespace tessaran::cli {

// What the choice depends on, taken from the process by startPlaceOfProcess().
struct StartPlace {
    QString startFolder;   // the folder the program was started in
    QString home;          // the user's home folder
    QString tessaranHome;  // TESSARAN_HOME, empty when unset
};
StartPlace startPlaceOfProcess();

struct WorkingFolder {
    QString path;          // absolute
    bool createIfMissing;  // only the menu's own folder comes into being by itself
};

// --working-folder DIR (relative to the start folder), else TESSARAN_HOME, else ~/Tessaran for
// a start from the menu, else the start folder. A menu start never works loose in the home
// folder itself.
WorkingFolder chooseWorkingFolder(const Command& command, const StartPlace& place);

// Makes the folder the process's working folder, creating it when it may be. Throws
// RunTimeError (76 for a missing folder, 75 when it cannot be made or entered).
void enterWorkingFolder(const WorkingFolder& folder);

}  // namespace tessaran::cli
