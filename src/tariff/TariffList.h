#pragma once
// The tariff files the user has chosen in the windows, remembered in TessaranTariffs.txt in
// the working folder: one native path a line, the latest first, as Windows-1252 text with CR LF
// like the program's other files, and replaced atomically so a failed write keeps the list.

#include <QString>
#include <QStringList>

namespace tessaran::tariff {

inline constexpr const char* kTariffListFile = "TessaranTariffs.txt";
inline constexpr int kRememberedTariffs = 10;

// The remembered paths, latest first; none when the file is missing or cannot be read.
QStringList rememberedTariffs();

// Puts `path` first in the list (once), keeps the latest kRememberedTariffs and writes the
// file. A path the code page cannot hold is not remembered. Throws RunTimeError when the file
// cannot be written; the previous list is then left whole.
void rememberTariff(const QString& path);

}  // namespace tessaran::tariff
