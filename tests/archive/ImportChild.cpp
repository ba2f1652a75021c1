// A program that imports data files into an archive, for the tests that run several at once:
//   archive_import_child LOCATION LOGGER FILE...
// It says "ready" and waits for a line on its standard input before it opens the archive, so a
// test can let every child go at the same moment. One line a file on standard output; the
// first failure ends it with status 1 and its message on standard error.

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>

#include "archive/Archive.h"
#include "datafile/DataFile.h"

namespace {

using namespace tessaran;

// A data file: the chips line, the price line, the data line.
archive::DataFileContent readDataFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 3) {
        throw std::runtime_error("not a data file: " + path.toStdString());
    }
    QByteArray dataLine = lines[2];
    if (dataLine.endsWith('\r')) {
        dataLine.chop(1);
    }
    return {path.toStdString(), datafile::priceValue(lines[1].toStdString()),
            dataLine.toStdString()};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::cerr << "usage: archive_import_child LOCATION LOGGER FILE...\n";
        return 2;
    }
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    try {
        archive::Archive archive(args[1]);
        for (qsizetype i = 3; i < args.size(); ++i) {
            const archive::ImportResult result =
                archive.import(args[2].toStdString(), readDataFile(args[i]));
            std::cout << "imported " << args[i].toStdString() << " new " << result.newRecords
                      << std::endl;
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
    return 0;
}
