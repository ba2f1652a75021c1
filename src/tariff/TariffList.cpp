/*
 * Remembering a path reads the current list, moves the path to the front and rewrites the whole
 * file, so a failed read costs only the old entries while a failed write reaches the caller.
 */
#include "tariff/TariffList.h"

#include "platform/Files.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

namespace tessaran::tariff {

QStringList rememberedTariffs() {
    QStringList paths;
    try {
        if (!files::canRead(kTariffListFile)) {
            return paths;
        }
        for (const std::string& line : files::splitLines(files::readAll(kTariffListFile))) {
            const QString path = toQString(line);
            if (!path.isEmpty() && !paths.contains(path) && paths.size() < kRememberedTariffs) {
                paths << path;
            }
        }
    } catch (const RunTimeError&) {
        // An unreadable list only forgets the choices: the user can pick the files again.
    }
    return paths;
}

void rememberTariff(const QString& path) {
    // The file holds one path a line, so a line break inside a path would come back as two wrong
    // entries.
    if (path.isEmpty() || !fitsCp1252(path) || path.contains(QLatin1Char('\n')) ||
        path.contains(QLatin1Char('\r'))) {
        return;
    }
    QStringList paths = rememberedTariffs();
    paths.removeAll(path);
    paths.prepend(path);
    std::string text;
    for (qsizetype i = 0; i < paths.size() && i < kRememberedTariffs; ++i) {
        text += toCp1252(paths[i]) + "\r\n";
    }
    files::writeAtomically(kTariffListFile, text);
}

}  // namespace tessaran::tariff
