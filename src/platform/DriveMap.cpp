/*
 * Translates between drive-letter paths and native ones over a list of drives kept in letter
 * order. The list comes from TESSARAN_DRIVES or, when that is empty or refused, from the home
 * folder, the mounted volumes and the root, and one process-wide copy of it serves current() and
 * setCurrent(). toNative() splits a path, settles the folder it starts from and looks names up on
 * disk through matchEntry(); toWindows() finds the deepest drive and rewrites each name with
 * windowsName(). That rewriting can lose characters, so matchEntry() also tries to undo it, and
 * reachableByWindowsName() tells whether this works for an entry.
 */
#include "platform/DriveMap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cctype>
#include <iostream>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "platform/RunTimeError.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

// A relative folder is resolved against the working folder at the moment of the call. cleanPath()
// drops a trailing separator, which the later tests against root + '/' rely on.
QString cleanRoot(const QString& folder) {
    QString root = QDir::cleanPath(QDir(folder).absolutePath());
    return root;
}

bool isRemovableMount(const QString& path) {
    return path.startsWith("/media/") || path.startsWith("/run/media/") || path.startsWith("/mnt/");
}

// A mount point as the mount table writes it: a blank, a tab, a line break and a backslash as
// three octal digits after a backslash.
QString decodedMountPoint(const QByteArray& field) {
    QByteArray path;
    for (qsizetype i = 0; i < field.size(); ++i) {
        bool isCode = false;
        // For "\040" the three digits after the backslash read as octal 32, a blank, and the index
        // skips them. A backslash without three octal digits behind it is kept as it stands.
        const int code =
            field[i] == '\\' && i + 3 < field.size() ? field.mid(i + 1, 3).toInt(&isCode, 8) : 0;
        if (isCode) {
            path += static_cast<char>(code);
            i += 3;
        } else {
            path += field[i];
        }
    }
    // The codes stand for bytes, not characters, so decoding waits until the whole name is put
    // together.
    return QFile::decodeName(path);
}

// The mount points in the order the system mounted them. On Linux the mount table is read once:
// QStorageInfo::mountedVolumes() reads it again for every volume, which costs the window's start
// a few milliseconds on a machine with many mounts.
QStringList mountPoints() {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (table.open(QIODevice::ReadOnly)) {
        return mountPointsOf(table.readAll());
    }
    QStringList points;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        points << volume.rootPath();
    }
    return points;
}

DriveMap defaultMap() {
    std::vector<DriveMap::Drive> drives;
    drives.push_back({'C', cleanRoot(QDir::homePath()), {}});
    char next = 'D';
    for (const QString& point : mountPoints()) {
        // Stopping after Y keeps Z free for the root. The prefix test comes before QStorageInfo is
        // built, so that other mounts are not queried.
        if (next > 'Y' || !isRemovableMount(point)) {
            continue;
        }
        const QStorageInfo volume(point);
        // QStorageInfo describes the volume that holds a path. If the point has been unmounted
        // meanwhile, that is a parent volume with another root, and it must not get a letter.
        if (!volume.isValid() || volume.rootPath() != point) {
            continue;
        }
        drives.push_back({next++, cleanRoot(volume.rootPath()), volume.displayName()});
    }
    drives.push_back({'Z', QStringLiteral("/"), {}});
    return DriveMap(std::move(drives));
}

DriveMap& processMap() {
    // Built on the first call, even when that call comes from setCurrent(), which then replaces
    // the result.
    static DriveMap map = DriveMap::fromEnvironment();
    return map;
}

}  // namespace

// The mount point is the fifth field: "36 35 98:0 / /mnt/data rw" gives "/mnt/data". Splitting at
// blanks works because the table writes a blank inside a name as a code. The empty piece after the
// last line break has too few fields and drops out.
QStringList mountPointsOf(const QByteArray& mountTable) {
    QStringList points;
    for (const QByteArray& line : mountTable.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4) {
            points << decodedMountPoint(fields[4]);
        }
    }
    return points;
}

namespace {

// Whether `folder` has an entry of the kinds `kinds` lets through named exactly `name`.
bool hasEntry(const QDir& folder, const QString& name, QDir::Filters kinds) {
    const QFileInfo info(folder.filePath(name));
    if (kinds.testFlag(QDir::Dirs) && !kinds.testFlag(QDir::Files)) {
        return info.isDir();
    }
    // exists() follows a link and is false when the target is gone; isSymLink() still finds such
    // an entry.
    return info.exists() || info.isSymLink();
}

}  // namespace

std::string windowsName(const QString& name) {
    std::string held = toCp1252(name);
    for (char& c : held) {
        const auto byte = static_cast<unsigned char>(c);
        // Without the unsigned value, a byte such as A3 would be negative where char is signed,
        // and would pass for a control character.
        if (c == '\\' || byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return held;
}

std::optional<QString> matchEntry(const QDir& folder, const QString& name, QDir::Filters kinds) {
    // An exact name is settled without listing the folder.
    if (hasEntry(folder, name, kinds)) {
        return name;
    }
    const QStringList entries =
        folder.entryList(kinds | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // When several entries differ from the name in case only, the first in the listing's name
    // order wins.
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return entry;
        }
    }
    if (!name.contains('?')) {
        return std::nullopt;
    }
    std::optional<QString> only;
    for (const QString& entry : entries) {
        // Each entry is rewritten as the program would hold it and compared in that form, so the
        // one entry shown as "?.txt" is found again, but not if two entries become "?.txt".
        if (toQString(windowsName(entry)).compare(name, Qt::CaseInsensitive) == 0) {
            if (only) {
                return std::nullopt;  // "?" cannot tell them apart
            }
            only = entry;
        }
    }
    return only;
}

bool reachableByWindowsName(const QDir& folder, const QString& entry) {
    const QString held = toQString(windowsName(entry));
    if (held == entry) {
        return true;
    }
    // The entry found must be this very one: a file really named "?.txt" wins the exact match over
    // another whose first character became "?". An empty result never equals the entry.
    return matchEntry(folder, held, QDir::AllEntries) == entry;
}

DriveMap::DriveMap(std::vector<Drive> drives) : drives_(std::move(drives)) {
    // Letter order also settles ties in toWindows(): of two drives with the same root, the lower
    // letter is taken.
    std::sort(drives_.begin(), drives_.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
}

DriveMap DriveMap::fromEnvironment() {
    const QByteArray mapText = qgetenv("TESSARAN_DRIVES");
    if (mapText.isEmpty()) {
        return defaultMap();
    }
    try {
        return parse(
            std::string_view(mapText.constData(), static_cast<std::size_t>(mapText.size())));
    } catch (const std::invalid_argument& refused) {
        std::cerr << "tessaran: TESSARAN_DRIVES refused: " << refused.what()
                  << "; the default drives are used instead.\n";
        return defaultMap();
    }
}

DriveMap DriveMap::parse(std::string_view mapText) {
    std::vector<Drive> drives;
    const QStringList entries =
        QString::fromUtf8(mapText.data(), static_cast<qsizetype>(mapText.size()))
            .split(',', Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const qsizetype eq = entry.indexOf('=');
        const QString folder = entry.mid(eq + 1).trimmed();
        // Upper-cased by hand: QChar::toUpper() makes some letters outside A to Z one of them
        // (the dotless i gives I).
        char16_t first = entry.isEmpty() ? u'\0' : entry.at(0).unicode();
        if (first >= u'a' && first <= u'z') {
            first = static_cast<char16_t>(first - u'a' + u'A');
        }
        const auto quoted = [&] { return "the entry \"" + entry.toStdString() + "\""; };
        // The first "=" must be the second character, so a blank before the letter is refused,
        // while a later "=" belongs to the folder's name.
        if (eq != 1 || first < u'A' || first > u'Z') {
            throw std::invalid_argument(quoted() +
                                        " does not begin with a drive letter A to Z and "
                                        "\"=\" (as in C=/home/ann)");
        }
        if (folder.isEmpty()) {
            throw std::invalid_argument(quoted() + " names no folder");
        }
        const auto letter = static_cast<char>(first);
        if (std::any_of(drives.begin(), drives.end(),
                        [&](const Drive& d) { return d.letter == letter; })) {
            throw std::invalid_argument(quoted() + " gives drive " + std::string(1, letter) +
                                        ": a second time");
        }
        drives.push_back({letter, cleanRoot(folder), {}});
    }
    return DriveMap(std::move(drives));
}

const DriveMap& DriveMap::current() {
    return processMap();
}

void DriveMap::setCurrent(DriveMap map) {
    // Assigns into the object that current() refers to, so references obtained earlier see the new
    // drives.
    processMap() = std::move(map);
}

std::optional<QString> DriveMap::root(char letter) const {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const Drive& drive : drives_) {
        if (drive.letter == upper) {
            return drive.root;
        }
    }
    return std::nullopt;
}

WindowsPath splitWindowsPath(std::string_view path) {
    WindowsPath result;
    std::size_t pos = 0;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        result.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        result.absolute = true;  // "C:" alone and "C:X" are taken from the drive's root too
        pos = 2;
    } else if (!path.empty() && (path[0] == '\\' || path[0] == '/')) {
        result.absolute = true;
    }
    std::string component;
    // Runs one step past the last character so that the final component is stored too; the end
    // test comes first and keeps path[pos] within the text. Empty components vanish, so doubled
    // separators count as one.
    for (; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '\\' || path[pos] == '/') {
            if (!component.empty()) {
                result.components.push_back(component);
            }
            component.clear();
        } else {
            component.push_back(path[pos]);
        }
    }
    return result;
}

namespace {

// Where a relative path begins: the root of the drive that holds the working folder (the
// floor that ".." cannot pass, as on Windows) and the working folder's names below it.
std::pair<QString, QStringList> workingFolderOnItsDrive(
    const std::vector<DriveMap::Drive>& drives) {
    const QString current = QDir::cleanPath(QDir::currentPath());
    QString floor = QStringLiteral("/");
    for (const DriveMap::Drive& drive : drives) {
        // The added '/' keeps a root "/home/ann" from claiming "/home/anna".
        const bool holds = current == drive.root || current.startsWith(drive.root + '/');
        if (holds && drive.root != "/" && drive.root.size() > floor.size()) {
            floor = drive.root;
        }
    }
    const QString below = current.mid(floor == "/" ? 1 : floor.size());
    return {floor, below.split('/', Qt::SkipEmptyParts)};
}

QString joined(const QString& root, const QStringList& names) {
    QString native = root;
    for (const QString& name : names) {
        native = (native.endsWith('/') ? native : native + '/') + name;
    }
    return native;
}

}  // namespace

QString DriveMap::toNative(std::string_view windowsPath) const {
    const WindowsPath parts = splitWindowsPath(windowsPath);
    QString floor;
    QStringList names;  // below the floor, never above it
    if (parts.drive != 0) {
        const auto driveRoot = root(parts.drive);
        if (!driveRoot) {
            throw RunTimeError(err::DeviceUnavailable);
        }
        floor = *driveRoot;
    } else if (parts.absolute) {
        // A leading separator without a drive letter means the native root, so a native path such
        // as "/tmp/x" passes through as well.
        floor = QStringLiteral("/");
    } else {
        std::tie(floor, names) = workingFolderOnItsDrive(drives_);
    }

    // The leading names that are entries on disk; only below them is a name taken as written.
    qsizetype onDisk = names.size();
    // With only "Data" on disk below the root, "C:\data\new\x.txt" matches "data" to "Data" and
    // onDisk becomes 1. "new" is not found, so there are two names against onDisk 1, and "x.txt"
    // is kept without a look at the disk.
    for (const std::string& component : parts.components) {
        QString name = toQString(component);
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            if (!names.isEmpty()) {
                names.removeLast();
            }
            // After a missing name is taken back, the two counts are equal again and lookups
            // resume; after an existing one is, onDisk must shrink with the list. The step back is
            // made on the names alone, without following links.
            onDisk = std::min(onDisk, names.size());
            continue;
        }
        if (onDisk == names.size()) {
            const QDir folder(joined(floor, names));
            if (const auto match =
                    folder.exists() ? matchEntry(folder, name, QDir::AllEntries) : std::nullopt) {
                name = *match;
                ++onDisk;
            }
        }
        names.push_back(name);
    }
    return joined(floor, names);
}

std::string DriveMap::toWindows(const QString& nativePath) const {
    const QString clean = QDir::cleanPath(nativePath);
    const Drive* best = nullptr;
    for (const Drive& drive : drives_) {
        const bool below =
            clean == drive.root || drive.root == "/" || clean.startsWith(drive.root + '/');
        // The longest root wins: with C at "/home/ann" and Z at "/", the path "/home/ann/logs"
        // becomes "C:\logs", not "Z:\home\ann\logs".
        if (below && (best == nullptr || drive.root.size() > best->root.size())) {
            best = &drive;
        }
    }
    if (best == nullptr) {
        return {};
    }
    std::string path = std::string(1, best->letter) + ":\\";
    const QStringList names =
        clean.mid(best->root == "/" ? 1 : best->root.size()).split('/', Qt::SkipEmptyParts);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "literal" + temporary.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0) {
            path += '\\';
        }
        // Each name is rewritten by itself, since windowsName() on the joined path would turn its
        // separators into "?".
        path += windowsName(names[i]);
    }
    return path;
}

}  // namespace tessaran
