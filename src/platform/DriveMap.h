#pragma once
// The program thinks in Windows paths (C:\DATA\FILE.TXT). On Linux each drive letter stands
// for a native folder: C: the user's home, Z: the file system's root, removable and external
// volumes the next free letters from D:. TESSARAN_DRIVES ("C=/home/ann,D=/media/usb") replaces
// the whole map.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaran {

class DriveMap {
  public:
    struct Drive {
        char letter;    // upper case
        QString root;   // native folder, absolute, without a trailing separator (but "/")
        QString label;  // volume name, may be empty
    };

    DriveMap() = default;
    explicit DriveMap(std::vector<Drive> drives);

    // The map from TESSARAN_DRIVES, or the default map of this machine. A map text that
    // parse() refuses is named on standard error, and the default map is used.
    static DriveMap fromEnvironment();
    // Parses "C=/home/ann,D=/media/usb": each entry a letter A to Z (either case), "=" and a
    // folder; empty entries are skipped. Throws std::invalid_argument naming the first entry
    // that is none (a letter outside A to Z, no folder, a letter given twice).
    static DriveMap parse(std::string_view mapText);

    // The map in force for the process; built from the environment at first use.
    static const DriveMap& current();
    static void setCurrent(DriveMap map);

    const std::vector<Drive>& drives() const { return drives_; }
    std::optional<QString> root(char letter) const;

    // The native path of a Windows path. A bare or relative name lies in the process's working
    // folder. Each component is matched without regard to letter case (an exact match wins);
    // components that do not exist are kept as written. As on Windows, ".." at a drive's root
    // stays at the root, so no path leaves its drive (a relative one the drive that holds the
    // working folder). Throws error 68 for a drive letter that the map does not hold.
    QString toNative(std::string_view windowsPath) const;

    // The Windows path of a native absolute path below one of the drives ("C:\Data\x.txt",
    // "C:\" for a root), or an empty text when no drive holds it.
    std::string toWindows(const QString& nativePath) const;

  private:
    std::vector<Drive> drives_;
};

// The mount points of a Linux mount table (/proc/self/mountinfo), in its order, as native paths.
QStringList mountPointsOf(const QByteArray& mountTable);

// A name on disk as the program's text holds it: a character that Windows-1252 lacks, a control
// character and a backslash (which would split the path) each become one "?".
std::string windowsName(const QString& name);

// The entry of `folder`, of the kinds `kinds` lets through, that the program's name `name`
// stands for: the entry of that very name, else one that differs in letter case only, else the
// one entry whose windowsName() is `name` ignoring case, each "?" standing for the character it
// replaced. None when no entry or several entries fit.
std::optional<QString> matchEntry(const QDir& folder, const QString& name, QDir::Filters kinds);

// Whether the entry `entry` of `folder` is found again, among all its entries, through its
// windowsName(). Lists show only such entries: what the program cannot name, it cannot open.
bool reachableByWindowsName(const QDir& folder, const QString& entry);

// Splits a Windows path into its drive letter (0 when it has none) and its components.
struct WindowsPath {
    char drive = 0;
    bool absolute = false;  // begins at the drive's root (or a native '/')
    std::vector<std::string> components;
};
WindowsPath splitWindowsPath(std::string_view path);

}  // namespace tessaran
