#pragma once
// A working folder as the main window finds it after its first run: the folder history, the
// first-run marker and the settings (drive C:, the first port, no file yet), with drive C: at a
// folder of the benchmark's choice.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tessaran::bench {

inline void writeBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Makes `folder` the working folder, its program files as after a first run, drive C: `driveC`.
inline void prepareWorkingFolder(const QString& folder, const QString& driveC) {
    QDir::setCurrent(folder);
    qputenv("TESSARAN_DRIVES", ("C=" + driveC).toLocal8Bit());
    writeBytes("TessaranHistory.txt", "C:\\\r\n");
    writeBytes("ClearTessaran.txt", "x\r\n");
    writeBytes("TessaranSettings.txt",
               "C:\\\r\nC:\\\r\nNo File Selected Yet\r\nNo File Selected Yet\r\n"
               "No File Selected Yet\r\nNo File Selected Yet\r\n 0 \r\n1 OCX port value\r\n"
               "True\r\n\xA3\r\n");
}

}  // namespace tessaran::bench
