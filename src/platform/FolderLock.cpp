#include "platform/FolderLock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "platform/Files.h"

namespace tessaran {

namespace {

// A lock file whose holder cannot be read is taken over once it is this old: it was left
// half made by a process that died while making it (the maker writes it at once).
constexpr std::chrono::seconds kUnreadableLockAge{5};

}  // namespace

FolderLock::FolderLock(std::string_view name)
    : path_(QFileInfo(files::nativePath(name)).absoluteFilePath()), file_(path_) {
    // A live holder keeps its lock however long a download lasts; only a holder that is gone
    // (its process no longer runs) leaves a stale one.
    file_.setStaleLockTime(std::chrono::milliseconds(0));
}

FolderLock::Result FolderLock::tryLock(std::chrono::milliseconds wait) {
    if (file_.tryLock(wait)) {
        return Result::Locked;
    }
    if (file_.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString program;
        const QFileInfo info(path_);
        if (!file_.getLockInfo(&pid, &host, &program) && info.exists() &&
            info.lastModified().secsTo(QDateTime::currentDateTime()) >=
                kUnreadableLockAge.count()) {
            file_.removeStaleLockFile();
            return file_.tryLock(std::chrono::milliseconds(0)) ? Result::Locked
                                                               : Result::HeldByAnother;
        }
        return Result::HeldByAnother;
    }
    return Result::CannotLock;
}

std::string FolderLock::holder() const {
    qint64 pid = 0;
    QString host;
    QString program;
    if (!file_.getLockInfo(&pid, &host, &program)) {
        return "another process";
    }
    QString text = QStringLiteral("process %1").arg(pid);
    if (!program.isEmpty()) {
        text += QStringLiteral(" (%1)").arg(program);
    }
    if (!host.isEmpty()) {
        text += QStringLiteral(" on ") + host;
    }
    const QDateTime since = QFileInfo(path_).lastModified();
    if (since.isValid()) {
        text += QStringLiteral(", since ") + since.toString(QStringLiteral("HH:mm:ss"));
    }
    return text.toStdString();
}

}  // namespace tessaran
