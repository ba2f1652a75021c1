/*
 * Settles on one folder from the command line, the environment and the start place, then moves the
 * process into it. Choosing changes nothing; entering may create the folder and alters the current
 * folder for the whole process, so the StartPlace must be taken beforehand.
 */
#include "cli/WorkingFolder.h"

#include <QDir>
#include <QFileInfo>

#include "platform/RunTimeError.h"

namespace tessaran::cli {

StartPlace startPlaceOfProcess() {
    return {QDir::currentPath(), QDir::homePath(), qEnvironmentVariable("TESSARAN_HOME")};
}

WorkingFolder chooseWorkingFolder(const Command& command, const StartPlace& place) {
    const QDir start(place.startFolder);
    if (!command.workingFolder.isEmpty()) {
        // absoluteFilePath leaves an absolute argument as it is: from /data, "logs/../a" becomes
        // /data/a, while /srv/x stays /srv/x.
        return {QDir::cleanPath(start.absoluteFilePath(command.workingFolder)), false};
    }
    if (!place.tessaranHome.isEmpty()) {
        return {QDir::cleanPath(start.absoluteFilePath(place.tessaranHome)), false};
    }
    if (command.fromMenu) {
        return {QDir::cleanPath(place.home + QStringLiteral("/Tessaran")), true};
    }
    return {QDir::cleanPath(start.absolutePath()), false};
}

void enterWorkingFolder(const WorkingFolder& folder) {
    const QFileInfo info(folder.path);
    if (!info.exists()) {
        if (!folder.createIfMissing) {
            throw RunTimeError(err::PathNotFound);
        }
        if (!QDir().mkpath(folder.path)) {
            throw RunTimeError(err::PathFileAccess);
        }
    } else if (!info.isDir()) {
        throw RunTimeError(err::PathNotFound);
    }
    if (!QDir::setCurrent(folder.path)) {
        throw RunTimeError(err::PathFileAccess);
    }
}

}  // namespace tessaran::cli
