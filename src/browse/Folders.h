#pragma once
// The file system as the file selection screen sees it: Windows folder paths resolved through
// the drive map, the subfolders of a folder, the files that match a one-wildcard pattern, and
// the path rules of the screen.

#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DriveMap.h"

namespace tessaran::browse {

// Whether `name` matches `pattern`, in which "*" stands for any run of characters and "?" for
// exactly one; letter case does not matter.
bool matchesWildcard(const QString& pattern, const QString& name);

// The path of `name` in `folder`: folder, "\", name; for a drive root, whose path already ends
// in "\", the name follows the folder directly. Every path the screen builds is joined so.
std::string joinedPath(std::string_view folder, std::string_view name);

// The path of file `name` in `folder`, joined as above and upper-cased, as the screen stores it.
std::string selectedFilePath(std::string_view folder, std::string_view name);

// Whether the upper-case folder path lies below the root `defaultDrive` ("C:\"), not on it.
bool isBelowDriveRoot(std::string_view upperPath, std::string_view defaultDrive);

// The drive letter a Windows path begins with, upper case, or 0.
char driveLetterOf(std::string_view path);

// A folder that exists on one of the drives.
struct Folder {
    char drive = 0;
    std::string path;  // "C:\" for a root, else "C:\Data\Logs" with the names as on disk
    QString native;
    std::vector<std::string> names;  // the folders below the root, as on disk
};

// The folder named by an absolute Windows path; "." and ".." steps are taken, never above
// the root. Each name matches without regard to letter case (an exact match wins).
// Errors: 68 for a drive the map does not hold, 71 for a drive whose folder is missing, 76 for
// a folder that does not exist.
Folder resolveFolder(const DriveMap& map, std::string_view windowsPath);

// Where a program step that names `folder` sends a folder list that stands at `shown` ("" while
// it stands nowhere). A drive alone ("D:") goes to the folder the list last showed on that drive
// (`lastShown`, by drive letter), and to the drive's root should that folder have gone; a path
// that begins with "\" goes from the root of the shown drive; any other relative path from the
// shown folder; an absolute path, or any path while the list stands nowhere, stays as it is.
struct FolderTarget {
    std::string path;
    std::string fallback;  // where to go when `path` cannot be reached; empty for nowhere
};
FolderTarget folderTarget(std::string_view folder, std::string_view shown,
                          const std::map<char, std::string>& lastShown);

// The folder a target reaches: its path, else its fallback. Errors as for resolveFolder.
Folder resolveTarget(const DriveMap& map, const FolderTarget& target);

// The subfolders of a folder, names as on disk, ordered without regard to letter case; hidden
// folders are left out, and so are those whose Windows name (windowsName) leads to another
// entry or to several. Errors: 76 when the folder is gone, 70 when it cannot be read.
QStringList subfolders(const QString& native);

// The files of a folder whose names match `pattern`, ordered without regard to letter case;
// hidden files and those the program cannot name are left out, as for subfolders. Errors as
// for subfolders.
QStringList matchingFiles(const QString& native, const QString& pattern);

}  // namespace tessaran::browse
