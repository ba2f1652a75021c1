/*
 * Lays out one temporary tree with the working folder and the drive roots side by side, then
 * points two process-wide settings at it: the current directory and the drive map. The map is
 * parsed from the text in `drives_`, so a change to that text takes effect only through
 * applyDriveMap. Both settings are global, so keep one object alive at a time.
 */
#include "support/WorkFolder.h"

#include <QFile>
#include <stdexcept>

#include "platform/DriveMap.h"

namespace tessaran::testing {

std::string readNative(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void writeNative(const QString& path, std::string_view bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The old directory is captured in the initializer, before the body moves the process away from
// it.
WorkFolder::WorkFolder() : previousCurrent_(QDir::currentPath()) {
    QDir root(temp_.path());
    root.mkpath("work");
    root.mkpath("drives/C");
    work_ = root.filePath("work");
    QDir::setCurrent(work_);
    drives_ = "C=" + driveRoot('C').toStdString();
    applyDriveMap();
}

// This body runs before the members are destroyed, so the process has left the tree when `temp_`
// removes it. The drive map returns to the environment's, whatever was set before.
WorkFolder::~WorkFolder() {
    QDir::setCurrent(previousCurrent_);
    DriveMap::setCurrent(DriveMap::fromEnvironment());
}

QString WorkFolder::driveRoot(char letter) const {
    return QDir(temp_.path()).filePath(QStringLiteral("drives/") + QChar(letter));
}

QString WorkFolder::addDrive(char letter) {
    const QString root = driveRoot(letter);
    QDir().mkpath(root);
    // After adding D the text reads `C=<root>,D=<root>`, and all of it is parsed again.
    drives_.append(",").append(1, letter).append("=").append(root.toStdString());
    applyDriveMap();
    return root;
}

void WorkFolder::applyDriveMap() const {
    DriveMap::setCurrent(DriveMap::parse(drives_));
}

void WorkFolder::write(const QString& relative, std::string_view bytes) const {
    writeNative(pathOf(relative), bytes);
}

std::string WorkFolder::read(const QString& relative) const {
    return readNative(pathOf(relative));
}

bool WorkFolder::exists(const QString& relative) const {
    return QFile::exists(pathOf(relative));
}

void WorkFolder::makeFolder(const QString& relative) const {
    QDir(work_).mkpath(relative);
}

}  // namespace tessaran::testing
