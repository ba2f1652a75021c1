#include "cli/OutputPaths.h"

#include "export/CsvExport.h"
#include "export/SpreadsheetExport.h"
#include "platform/LocalPath.h"
#include "platform/Text.h"

namespace tessaran::cli {

namespace {

qsizetype nameStart(const QString& path) {
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}

}  // namespace

QString fileNameOf(const QString& path) {
    return path.mid(nameStart(path));
}

QString csvPathOf(const QString& dataPath) {
    // The rule looks only for '.' and ".csv", which read alike in any bytes of a name.
    const std::string name = encodeLocalPath(fileNameOf(dataPath)).toStdString();
    return dataPath.left(nameStart(dataPath)) +
           decodeLocalPath(QByteArray::fromStdString(csvName(name)));
}

QString exportPathOf(const QString& dataPath) {
    // Characters, not bytes or UTF-16 units: "Привет.txt" gets XCL after its "т".
    qsizetype at = nameStart(dataPath);
    for (std::size_t counted = 0; counted < kExportNameSplit && at < dataPath.size(); ++counted) {
        at += dataPath[at].isHighSurrogate() && at + 1 < dataPath.size() ? 2 : 1;
    }
    return dataPath.left(at) + QStringLiteral("XCL") + dataPath.mid(at);
}

std::string clockNameOf(const QString& dataPath) {
    const QString name = fileNameOf(dataPath);
    if (name.contains(QLatin1Char('\\')) || !fitsCp1252(name)) {
        return {};
    }
    return toCp1252(name);
}

}  // namespace tessaran::cli
