#pragma once
// Runs the built program as a user would, and gives back what it printed and its exit status.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

namespace tessaran::testing {

struct ProgramRun {
    int exitStatus = -1;
    bool crashed = false;
    std::string out;
    std::string err;
};

// The environment of a start with no display at all: no X, no Wayland, no platform chosen.
inline QProcessEnvironment noDisplayEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TESSARAN_HOME"}) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

// Runs the program with `arguments` in `folder` and waits for it to end.
// (`program` runs in its place: a shell that starts it.)
inline ProgramRun runProgram(const QStringList& arguments, const QString& folder,
                             const QProcessEnvironment& environment = noDisplayEnvironment(),
                             const QByteArray& input = {},
                             const QString& program = QStringLiteral(TESSARAN_PROGRAM)) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.waitForStarted();
    if (!input.isEmpty()) {
        process.write(input);
    }
    process.closeWriteChannel();
    ProgramRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitStatus = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

// tessaran download from the serial device `device` into the working folder `working`, started
// in `start`.
inline ProgramRun runDownload(const std::string& device, const QString& working,
                              const QString& start) {
    return runProgram(
        {"download", "--port", QString::fromStdString(device), "--working-folder", working}, start);
}

// The data files a download has left in `folder`.
inline QStringList dataFilesIn(const QString& folder) {
    return QDir(folder).entryList({"Tessaran *.txt"}, QDir::Files);
}

}  // namespace tessaran::testing
