#include "platform/ProgramData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tessaran::files {

QString programDataFile(const QString& name, const QString& programFolder) {
    const QDir folder(programFolder);
    // TESSARAN_DATA_FROM_BIN is the install layout's path from bin/ to the data folder, set by
    // the build from GNUInstallDirs, so a relocated install finds its files too.
    for (const QString& candidate :
         {folder.filePath(name),
          folder.filePath(QStringLiteral(TESSARAN_DATA_FROM_BIN "/") + name)}) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isReadable()) {
            return QDir::cleanPath(file.absoluteFilePath());
        }
    }
    return {};
}

QString programDataFile(const QString& name) {
    return programDataFile(name, QCoreApplication::applicationDirPath());
}

}  // namespace tessaran::files
