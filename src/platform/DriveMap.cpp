#include "platform/DriveMap.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cctype>

#include "platform/RunTimeError.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

QString cleanRoot(const QString& folder) {
    QString root = QDir::cleanPath(QDir(folder).absolutePath());
    return root;
}

bool isRemovableMount(const QStorageInfo& volume) {
    const QString path = volume.rootPath();
    return path.startsWith("/media/") || path.startsWith("/run/media/") || path.startsWith("/mnt/");
}

DriveMap defaultMap() {
    std::vector<DriveMap::Drive> drives;
    drives.push_back({'C', cleanRoot(QDir::homePath()), {}});
    char next = 'D';
    const auto volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes) {
        if (next > 'Y' || !volume.isValid() || !isRemovableMount(volume)) {
            continue;
        }
        drives.push_back({next++, cleanRoot(volume.rootPath()), volume.displayName()});
    }
    drives.push_back({'Z', QStringLiteral("/"), {}});
    return DriveMap(std::move(drives));
}

DriveMap& processMap() {
    static DriveMap map = DriveMap::fromEnvironment();
    return map;
}

// The entry of `folder` whose name matches `name`, exactly if possible, else ignoring case.
std::optional<QString> matchEntry(const QDir& folder, const QString& name) {
    if (folder.exists(name)) {
        return name;
    }
    const QStringList entries = folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return entry;
        }
    }
    return std::nullopt;
}

}  // namespace

DriveMap::DriveMap(std::vector<Drive> drives) : drives_(std::move(drives)) {
    std::sort(drives_.begin(), drives_.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
}

DriveMap DriveMap::fromEnvironment() {
    const QByteArray mapText = qgetenv("TESSARAN_DRIVES");
    if (!mapText.isEmpty()) {
        return parse(
            std::string_view(mapText.constData(), static_cast<std::size_t>(mapText.size())));
    }
    return defaultMap();
}

DriveMap DriveMap::parse(std::string_view mapText) {
    std::vector<Drive> drives;
    const QStringList entries =
        QString::fromUtf8(mapText.data(), static_cast<qsizetype>(mapText.size()))
            .split(',', Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const qsizetype eq = entry.indexOf('=');
        if (eq != 1 || !entry.at(0).isLetter() || entry.size() < 3) {
            continue;
        }
        const char letter = static_cast<char>(std::toupper(entry.at(0).toLatin1()));
        const bool taken = std::any_of(drives.begin(), drives.end(),
                                       [&](const Drive& d) { return d.letter == letter; });
        if (!taken) {
            drives.push_back({letter, cleanRoot(entry.mid(2).trimmed()), {}});
        }
    }
    return DriveMap(std::move(drives));
}

const DriveMap& DriveMap::current() {
    return processMap();
}

void DriveMap::setCurrent(DriveMap map) {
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

QString DriveMap::toNative(std::string_view windowsPath) const {
    const WindowsPath parts = splitWindowsPath(windowsPath);
    QString base;
    if (parts.drive != 0) {
        const auto driveRoot = root(parts.drive);
        if (!driveRoot) {
            throw RunTimeError(err::DeviceUnavailable);
        }
        base = *driveRoot;
    } else if (parts.absolute) {
        base = QStringLiteral("/");
    } else {
        base = QDir::currentPath();
    }

    QString native = base;
    bool stillOnDisk = true;
    for (const std::string& component : parts.components) {
        QString name = toQString(component);
        if (name == "." || name == "..") {
            native = QDir::cleanPath(native + '/' + name);
            continue;
        }
        if (stillOnDisk) {
            const QDir folder(native);
            const auto match = folder.exists() ? matchEntry(folder, name) : std::nullopt;
            if (match) {
                name = *match;
            } else {
                stillOnDisk = false;
            }
        }
        native = (native.endsWith('/') ? native : native + '/') + name;
    }
    return native;
}

std::string DriveMap::toWindows(const QString& nativePath) const {
    const QString clean = QDir::cleanPath(nativePath);
    const Drive* best = nullptr;
    for (const Drive& drive : drives_) {
        const bool below =
            clean == drive.root || drive.root == "/" || clean.startsWith(drive.root + '/');
        if (below && (best == nullptr || drive.root.size() > best->root.size())) {
            best = &drive;
        }
    }
    if (best == nullptr) {
        return {};
    }
    QString rest = clean.mid(best->root == "/" ? 1 : best->root.size());
    if (rest.startsWith('/')) {
        rest.remove(0, 1);
    }
    rest.replace('/', '\\');
    return std::string(1, best->letter) + ":\\" + toCp1252(rest);
}

}  // namespace tessaran
