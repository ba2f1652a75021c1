// TESSARAN_DRIVES and the Windows paths the program thinks in: the map text parsed, and a
// Windows path resolved to a native one on a map of folders made for the run.
//
// The input is a map text (up to its first NUL) and then a Windows path.

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Property.h"
#include "platform/DriveMap.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

using namespace tessaran;
using fuzz::require;
using fuzz::shown;

namespace {

QtMessageHandler previousHandler = nullptr;

// Drives C: and D: are two folders side by side, each with a few folders in it (names that
// differ in letter case only among them); the working folder is C:\Data.
struct Drives {
    QTemporaryDir top{QDir::tempPath() + "/tessaran-drives-XXXXXX"};
    DriveMap map;
    Drives() {
        // A Windows path may hold a NUL, which no name on disk holds: the toolkit says so on
        // every look-up ("Broken filename passed to function") and finds nothing, as it should.
        previousHandler = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (!message.startsWith(QLatin1String("Broken filename passed to function"))) {
                    previousHandler(type, context, message);
                }
            });
        const QDir base(top.path());
        for (const char* folder :
             {"c/Data/Sub", "c/data/x", "c/Tessaran", "d/Media/a b", "d/MEDIA"}) {
            base.mkpath(folder);
        }
        map = DriveMap({{'C', base.filePath("c"), {}}, {'D', base.filePath("d"), {}}});
        require(QDir::setCurrent(base.filePath("c/Data")), "the working folder is entered");
    }
};

const Drives& drives() {
    static const Drives made;
    return made;
}

// The letters a map text gives, as its entries spell them: an ASCII letter and "=".
std::set<char> lettersWritten(std::string_view text) {
    std::set<char> letters;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string_view entry = text.substr(start, end - start);
        if (entry.size() >= 2 && entry[1] == '=' &&
            std::isalpha(static_cast<unsigned char>(entry[0]))) {
            letters.insert(static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0]))));
        }
        start = end + 1;
    }
    return letters;
}

void checkParse(std::string_view text) {
    DriveMap map;
    try {
        map = DriveMap::parse(text);
    } catch (const std::invalid_argument&) {
        return;
    }
    std::set<char> letters;
    for (const DriveMap::Drive& drive : map.drives()) {
        require(drive.letter >= 'A' && drive.letter <= 'Z', "a drive letter is A to Z",
                shown(text));
        require(letters.insert(drive.letter).second, "no letter is given twice", shown(text));
        require(QDir::isAbsolutePath(drive.root) && QDir::cleanPath(drive.root) == drive.root,
                "a drive's root is a clean absolute folder", shown(text));
    }
    require(letters == lettersWritten(text), "each drive is an entry spelled with its letter",
            shown(text));
}

bool below(const QString& path, const QString& root) {
    return path == root || path.startsWith(root + '/');
}

void checkResolve(std::string_view windowsPath) {
    const DriveMap& map = drives().map;
    const WindowsPath parts = splitWindowsPath(windowsPath);
    QString native;
    try {
        native = map.toNative(windowsPath);
    } catch (const RunTimeError& error) {
        require(
            error.number() == err::DeviceUnavailable && parts.drive != 0 && !map.root(parts.drive),
            "only a drive the map lacks is refused", shown(windowsPath));
        return;
    }
    require(QDir::isAbsolutePath(native), "a resolved path is absolute", shown(windowsPath));
    if (parts.drive == 0 && parts.absolute) {
        return;  // a native path from the file system's root
    }
    // A relative path lies on the drive of the working folder.
    const char letter = parts.drive != 0 ? parts.drive : 'C';
    const QString root = *map.root(letter);
    require(below(QDir::cleanPath(native), root), "a resolved path never leaves its drive",
            shown(windowsPath) + " gives " + native.toStdString());
    const std::string back = map.toWindows(native);
    require(back.size() >= 3 && back[0] == letter && back.substr(1, 2) == ":\\",
            "a resolved path is found again on its drive", shown(windowsPath) + " gives " + back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = std::min(input.find('\0'), input.size());
    checkParse(input.substr(0, split));
    checkResolve(input.substr(std::min(split + 1, input.size())));
    return 0;
}
