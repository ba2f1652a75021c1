#pragma once
// Paths as a shell gives them to the command line: the system's own bytes, never turned
// through the drive map or the code page. Linux names are bytes, mostly UTF-8; a name made
// on another system may hold bytes that are no UTF-8 at all (a Latin-1 "é" is the lone byte
// E9). QString cannot hold such a byte, so each one is kept as the code point U+DC00 plus the
// byte (a lone low surrogate, which no UTF-8 text decodes to), and encoding gives back the
// very bytes the shell gave: every name can be opened and every derived name written as it is.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <string>

namespace tessaran {

// A native path named on the command line (or derived from one).
struct LocalPath {
    QString path;
};

// An argument's bytes as a path; UTF-8 decodes as QFile::decodeName does.
QString decodeLocalPath(QByteArrayView bytes);
// The bytes of a path for the system: UTF-8, with each kept byte given back as it was.
QByteArray encodeLocalPath(const QString& path);

// A text that names a file, as one line of a terminal shows it: UTF-8, with every control
// character (C0, DEL, C1) and every byte kept from a name that is no UTF-8 shown as "?".
std::string shownText(const QString& text);

}  // namespace tessaran
