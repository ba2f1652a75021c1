/*
 * Turns Windows-style paths into folders on disk and lists what those folders hold. folderTarget
 * works on text alone; resolveTarget passes its result to resolveFolder, which walks the disk and
 * yields the native path that subfolders and matchingFiles take. Nothing is kept between calls, so
 * a folder can vanish after it was resolved, and listFolder therefore checks it again. Failures
 * leave as RunTimeError.
 */
#include "browse/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <cctype>

#include "platform/RunTimeError.h"
#include "platform/Text.h"

namespace tessaran::browse {

namespace {

bool sameIgnoringCase(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// The entries of a readable folder that the program can name, or the error that keeps it
// from being read.
QStringList listFolder(const QString& native, QDir::Filters filters) {
    const QFileInfo info(native);
    if (!info.exists() || !info.isDir()) {
        throw RunTimeError(err::PathNotFound);
    }
    // Listing needs the read permission and reaching the entries needs the execute one. Without
    // this check entryList would return an empty list, and a locked folder would look like an
    // empty one.
    if (!info.isReadable() || !info.isExecutable()) {
        throw RunTimeError(err::PermissionDenied);
    }
    const QDir folder(native);
    QStringList names;
    for (const QString& name :
         folder.entryList(filters | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        if (reachableByWindowsName(folder, name)) {
            names << name;
        }
    }
    return names;
}

}  // namespace

// On a mismatch the last "*" takes one more character and matching resumes behind it. With "*.TXT"
// and "a.b.txt" the star first takes "a", fails at "b" against "T", then grows to "a.b" and the
// rest fits.
bool matchesWildcard(const QString& pattern, const QString& name) {
    // Greedy matching with one point to return to: the last "*" seen.
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starAt = -1;
    qsizetype starMatched = 0;
    while (n < name.size()) {
        // Tested before the literal comparison, or a "*" within the name would use up the
        // pattern's star as one plain character.
        if (p < pattern.size() && pattern.at(p) == '*') {
            starAt = p++;
            starMatched = n;
        } else if (p < pattern.size() &&
                   (pattern.at(p) == '?' || sameIgnoringCase(pattern.at(p), name.at(n)))) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            p = starAt + 1;
            n = ++starMatched;
        } else {
            return false;
        }
    }
    // Stars left over stand for empty runs, so an empty name matches "*" but not "?".
    while (p < pattern.size() && pattern.at(p) == '*') {
        ++p;
    }
    return p == pattern.size();
}

std::string joinedPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.ends_with('\\')) {
        path += '\\';
    }
    return path += name;
}

std::string selectedFilePath(std::string_view folder, std::string_view name) {
    return upperCase(joinedPath(folder, name));
}

bool isBelowDriveRoot(std::string_view upperPath, std::string_view defaultDrive) {
    return upperPath.size() != 3 && leftOf(upperPath, 3) == defaultDrive;
}

char driveLetterOf(std::string_view path) {
    // The casts matter: isalpha and toupper are undefined for negative char values, which letters
    // beyond ASCII can have.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    }
    return 0;
}

Folder resolveFolder(const DriveMap& map, std::string_view windowsPath) {
    const WindowsPath parts = splitWindowsPath(windowsPath);
    if (parts.drive == 0) {
        throw RunTimeError(err::PathNotFound);
    }
    const auto root = map.root(parts.drive);
    if (!root) {
        throw RunTimeError(err::DeviceUnavailable);
    }
    if (!QFileInfo(*root).isDir()) {
        throw RunTimeError(err::DiskNotReady);
    }
    Folder folder;
    folder.drive = parts.drive;
    std::vector<QString> names;
    for (const std::string& component : parts.components) {
        const QString name = toQString(component);
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            // A ".." at the root is dropped: "C:\A\..\..\B" ends as "C:\B". The name before a ".."
            // must still exist, since it was matched on disk when its turn came.
            if (!names.empty()) {
                names.pop_back();
            }
            continue;
        }
        // Rebuilt from the names matched so far, so a ".." only has to pop one name.
        QString here = *root;
        for (const QString& step : names) {
            here = (here.endsWith('/') ? here : here + '/') + step;
        }
        const auto match = matchEntry(QDir(here), name, QDir::Dirs);
        if (!match) {
            throw RunTimeError(err::PathNotFound);
        }
        // Keeps the spelling on disk, which the next lookup and the native path rely on.
        names.push_back(*match);
    }
    folder.native = *root;
    folder.path = std::string(1, parts.drive) + ":\\";
    for (std::size_t i = 0; i < names.size(); ++i) {
        folder.native =
            (folder.native.endsWith('/') ? folder.native : folder.native + '/') + names[i];
        folder.names.push_back(windowsName(names[i]));
        folder.path += (i == 0 ? "" : "\\") + folder.names.back();
    }
    return folder;
}

FolderTarget folderTarget(std::string_view folder, std::string_view shown,
                          const std::map<char, std::string>& lastShown) {
    const char drive = driveLetterOf(folder);
    if (folder.size() == 2 && drive != 0) {
        const std::string root = std::string(1, drive) + ":\\";
        if (const auto last = lastShown.find(drive); last != lastShown.end()) {
            return {last->second, root};
        }
        return {root, {}};
    }
    // This also returns "D:Data" unchanged, since it has a drive letter but is longer than two
    // characters.
    if (drive != 0 || shown.empty()) {
        return {std::string(folder), {}};
    }
    // With "C:\Data" shown, "\Logs" becomes "C:\Logs", while "Logs" falls through to
    // "C:\Data\Logs".
    if (!folder.empty() && (folder[0] == '\\' || folder[0] == '/')) {
        return {std::string(leftOf(shown, 2)) + std::string(folder), {}};
    }
    return {folder.empty() ? std::string(shown) : joinedPath(shown, folder), {}};
}

Folder resolveTarget(const DriveMap& map, const FolderTarget& target) {
    try {
        return resolveFolder(map, target.path);
    } catch (const RunTimeError&) {
        if (target.fallback.empty()) {
            throw;
        }
    }
    // Outside the try, so if the fallback fails too, its own error reaches the caller and not the
    // first one.
    return resolveFolder(map, target.fallback);
}

QStringList subfolders(const QString& native) {
    return listFolder(native, QDir::Dirs);
}

QStringList matchingFiles(const QString& native, const QString& pattern) {
    QStringList matching;
    for (const QString& name : listFolder(native, QDir::Files)) {
        if (matchesWildcard(pattern, name)) {
            matching << name;
        }
    }
    return matching;
}

}  // namespace tessaran::browse
