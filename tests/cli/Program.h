#pragma once
// Runs the built program as a user would, and gives back what it printed and its exit status.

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
inline ProgramRun runProgram(const QStringList& arguments, const QString& folder,
                             const QProcessEnvironment& environment = noDisplayEnvironment(),
                             const QByteArray& input = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(TESSARAN_PROGRAM), arguments);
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

}  // namespace tessaran::testing
