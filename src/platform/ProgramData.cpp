#include "platform/ProgramData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "platform/RunTimeError.h"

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

namespace {

// The running program's folder, also before the application object exists.
QString programFolder() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

}  // namespace

QString programLibrary(const QString& name) {
    const QDir folder(programFolder());
    // TESSARAN_LIBRARY_FROM_BIN is the install layout's path from bin/ to the program's own
    // library folder, set by the build as TESSARAN_DATA_FROM_BIN is.
    for (const QString& candidate :
         {folder.filePath(name),
          folder.filePath(QStringLiteral(TESSARAN_LIBRARY_FROM_BIN "/") + name)}) {
        const QFileInfo file(candidate);
        if (file.isFile()) {
            return QDir::cleanPath(file.absoluteFilePath());
        }
    }
    return {};
}

QFunctionPointer programLibraryFunction(const QString& name, const char* symbol) {
    const QString path = programLibrary(name);
    if (path.isEmpty()) {
        throw RunTimeError(err::FileNotFound, errorDescription(err::FileNotFound) + ": " +
                                                  name.toStdString() + ", part of the program");
    }
    // Never unloaded: the windows and objects it makes live until the program ends.
    QLibrary library(path);
    const QFunctionPointer function = library.resolve(symbol);
    if (function == nullptr) {
        throw RunTimeError(err::PathFileAccess,
                           path.toStdString() + ": " + library.errorString().toStdString());
    }
    return function;
}

}  // namespace tessaran::files
