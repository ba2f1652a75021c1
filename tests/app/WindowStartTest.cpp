// The built program's window started as a user starts it: with a data file named on the
// command line (drawn, seen on an X screen), with no display, and from the menu when its
// working folder cannot be made.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "cli/CommandLine.h"
#include "cli/Program.h"

namespace tessaran::testing {
namespace {

const char* const kNoDisplayLine =
    "tessaran: no display to open the window on; the subcommands work without one "
    "(tessaran --help)\n";

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A day of 230 V with channel 1 at 4.35 A.
QByteArray dayFile() {
    QByteArray data = "Rate = 1m   Chips = 1\r\n 1500 \r\n";
    for (int k = 0; k < 1440; ++k) {
        data += k == 0 ? "   1, 230, 435,   0," : "   0, 230, 435,   0,";
    }
    return data + "\r\n";
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST(WindowStart, WithNoDisplayItSaysSoInOneLineAndExitsOne) {
    QProcessEnvironment unreachable = noDisplayEnvironment();
    unreachable.insert("DISPLAY", ":97");  // no X server answers there
    const struct {
        const char* what;
        QProcessEnvironment environment;
        QStringList arguments;
    } cases[] = {
        {"no display", noDisplayEnvironment(), {}},
        {"an unreachable display", unreachable, {}},
        {"with a file", noDisplayEnvironment(), {"day.txt"}},
        // The menu's folder in a home started in: it is not made for a window that cannot open.
        {"from the menu", noDisplayEnvironment(), {"--from-menu"}},
    };
    for (const auto& c : cases) {
        QTemporaryDir start;
        writeFile(start.filePath("day.txt"), dayFile());
        QProcessEnvironment environment = c.environment;
        environment.insert("HOME", start.path());
        const ProgramRun run = runProgram(c.arguments, start.path(), environment);
        EXPECT_FALSE(run.crashed) << c.what;
        EXPECT_EQ(run.exitStatus, 1) << c.what;
        EXPECT_EQ(run.err, kNoDisplayLine) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_EQ(entriesOf(start.path()), QStringList{"day.txt"}) << c.what;
    }
}

TEST(WindowStart, AFileThatIsNotThereOrNoFileIsRefusedBeforeAnyWindow) {
    QTemporaryDir start;
    QDir(start.path()).mkdir("folder.d");
    const struct {
        QStringList arguments;
        std::string err;
        int exitStatus;
    } cases[] = {
        {{"missing.txt"}, "tessaran: missing.txt: File not found\n", 5},
        {{"--working-folder", ".", "sub/missing.txt"},
         "tessaran: sub/missing.txt: File not found\n",
         5},
        {{"folder.d"}, "tessaran: folder.d: not a data file (a folder or a device)\n", 5},
        {{"a.txt", "b.txt"},
         "tessaran: the window opens one data file, not 2\n" + cli::usageText(std::nullopt),
         2},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runProgram(c.arguments, start.path());
        const std::string line = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitStatus, c.exitStatus) << line;
        EXPECT_EQ(run.err, c.err) << line;
        EXPECT_EQ(entriesOf(start.path()), QStringList{"folder.d"}) << line;
    }
}

// Starts the program on an X server of its own, saves the screen once the window has settled,
// and gives the picture of the window's client area (the screen's non-black part: there is no
// window manager to frame it).
QImage windowOnXServer(const QStringList& arguments, const QString& start,
                       const QProcessEnvironment& environment) {
    QTemporaryDir shots;
    const QString shot = shots.filePath("screen.png");
    const QString program = QStringLiteral(TESSARAN_PROGRAM);
    QStringList quoted;
    for (const QString& argument : arguments) {
        quoted << "'" + argument + "'";
    }
    const QString script = QStringLiteral("'%1' %2 & program=$!; '%3' '%4'; kill $program")
                               .arg(program, quoted.join(' '), QStringLiteral(GRAB_SCREEN), shot);
    QProcess xvfb;
    xvfb.setProcessEnvironment(environment);
    xvfb.setWorkingDirectory(start);
    xvfb.start("xvfb-run", {"-a", "-s", "-screen 0 1024x768x24", "bash", "-c", script});
    if (!xvfb.waitForFinished(90000)) {
        xvfb.kill();
        xvfb.waitForFinished();
    }
    const QImage screen(shot);
    if (screen.isNull()) {
        ADD_FAILURE() << "no screen was saved: " << xvfb.readAllStandardError().toStdString();
        return {};
    }
    QRect window;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (QColor(screen.pixel(x, y)) != Qt::black) {
                window |= QRect(x, y, 1, 1);
            }
        }
    }
    return screen.copy(window);
}

// The pixels of the first volts panel that are not its background colour.
int drawnPixels(const QImage& window) {
    const QImage panel = window.copy(56, 112, 721, 65);
    QMap<QRgb, int> counts;
    for (int y = 0; y < panel.height(); ++y) {
        for (int x = 0; x < panel.width(); ++x) {
            ++counts[panel.pixel(x, y)];
        }
    }
    int most = 0;
    for (const int count : counts) {
        most = std::max(most, count);
    }
    return panel.width() * panel.height() - most;
}

TEST(WindowStart, AFileOnTheCommandLineOpensLoadedAndDrawn) {
    QTemporaryDir home;
    QTemporaryDir start;
    QDir(start.path()).mkdir("data");
    writeFile(start.filePath("data/day.txt"), dayFile());
    QProcessEnvironment environment = noDisplayEnvironment();
    environment.insert("HOME", home.path());
    const QString work = start.filePath("work");
    QDir(start.path()).mkdir("work");

    const QImage empty = windowOnXServer({"--working-folder", work}, start.path(), environment);
    ASSERT_EQ(empty.size(), QSize(785, 565));
    const int frame = drawnPixels(empty);  // the panel's sunken border

    const struct {
        const char* what;
        QStringList arguments;
    } cases[] = {
        {"a relative name and a working folder", {"--working-folder", work, "data/day.txt"}},
        {"the menu's start with the file manager's path",
         {"--from-menu", start.filePath("data/day.txt")}},
    };
    for (const auto& c : cases) {
        const QImage drawn = windowOnXServer(c.arguments, start.path(), environment);
        ASSERT_EQ(drawn.size(), QSize(785, 565)) << c.what;
        // The 230 V trace crosses the whole panel.
        EXPECT_GT(drawnPixels(drawn), frame + 600) << c.what;
        // Nothing else changed but what the file shows: the same window otherwise.
        EXPECT_EQ(drawn.copy(0, 0, 400, 40), empty.copy(0, 0, 400, 40)) << c.what;
    }
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Tessaran/TessaranSettings.txt")));
}

TEST(WindowStart, AMenuStartWhoseFolderCannotBeMadeShowsABoxBesideTheLine) {
    QTemporaryDir home;
    writeFile(home.filePath("Tessaran"), "a file where the folder would be");
    QProcessEnvironment environment = noDisplayEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TESSARAN_PROGRAM), {"--from-menu"});
    ASSERT_TRUE(process.waitForStarted());
    // The line comes at once; then the program waits on its box for the user.
    QByteArray err;
    for (int i = 0; i < 100 && !err.contains('\n'); ++i) {
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
    }
    const std::string prefix =
        "tessaran: " + QDir::cleanPath(home.filePath("Tessaran")).toStdString() + ": ";
    EXPECT_EQ(err.toStdString().substr(0, prefix.size()), prefix);
    EXPECT_EQ(err.count("tessaran:"), 1);
    EXPECT_FALSE(process.waitForFinished(1500)) << "it ended without showing its box";
    process.kill();
    process.waitForFinished();
}

}  // namespace
}  // namespace tessaran::testing
