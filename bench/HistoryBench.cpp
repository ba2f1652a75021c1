// Times the history window over a year of daily nine-chip downloads of a simulated logger, and
// a month's stretch of it into the main window's panels, through the main window's own commands.
//
//   history_bench FOLDER [runs]
//   history_bench --files FOLDER YEARS
//
// FOLDER keeps the archive between runs (its first run imports the year: a few minutes) and
// gets history.png and stretch.png, the two windows as they were drawn. The second form writes
// the data files of YEARS years of a logger downloaded every 20 days up to the end of 2026 into
// FOLDER, for `tessaran archive add` to make a longer archive (of any version of the program)
// that the first form then opens.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"
#include "app/MainWindow.h"
#include "archive/Archive.h"
#include "archive/ArchiveConnection.h"
#include "archive/Sql.h"
#include "history/HistoryWindow.h"
#include "platform/testing/FixedClock.h"
#include "platform/testing/RecordingViewer.h"
#include "platform/testing/ScriptedDialogs.h"
#include "support/RingLogger.h"

namespace {

using namespace tessaran;

constexpr int kDays = 365;
constexpr int kChips = 9;

// A logger downloaded every day at 18:30 for a year from 1 January 2026, each download
// imported; the files go once imported.
void importAYear(const QString& folder, const QString& location) {
    testing::RingLogger ring(kChips, 3, QDateTime(QDate(2025, 12, 5), QTime(9, 0)), 1500);
    archive::Archive archive(location);
    const auto start = std::chrono::steady_clock::now();
    for (int day = 0; day < kDays; ++day) {
        if (day == 100 || day == 250) {
            ring.switchOff(90);  // two restarts in the year
        }
        ring.run(1440);
        const testing::RingDownload d = ring.download(folder, 30);
        archive.import(archive::kDefaultLoggerName, {d.name, d.price, d.dataLine});
        QFile::remove(d.path);
    }
    std::printf("imported %d daily downloads of %d chips in %.1f s\n", kDays, kChips,
                bench::msSince(start) / 1000.0);
}

// Every 20 days at 18:30, a restart every 100 days; the files stay.
void writeYears(const QString& folder, int years) {
    const QDate first(2027 - years, 1, 1);
    testing::RingLogger ring(kChips, 3, QDateTime(first.addDays(-26), QTime(9, 0)), 1500);
    const std::int64_t toFirstDownload =
        QDateTime(first, QTime(18, 30)).toMSecsSinceEpoch() - ring.nowMs();
    ring.run(static_cast<std::size_t>(toFirstDownload / 60'000));
    int files = 0;
    for (int day = 20; first.addDays(day) < QDate(2027, 1, 1); day += 20) {
        if (day % 100 == 0) {
            ring.switchOff(90);
            ring.run(20 * 1440 - 90);
        } else {
            ring.run(20 * 1440);
        }
        ring.download(folder, 30);
        ++files;
    }
    std::printf("wrote %d downloads of %d chips, %d years\n", files, kChips, years);
}

// The most memory the process has held so far, MB.
double peakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
        }
    }
    return 0;
}

// What an import that changed the last day adds for the day totals: bringing them up to date
// from the last day's first record, in a transaction that is then rolled back.
void timeRefresh(const QString& location, int runs) {
    QSqlDatabase database = archive::openConnection(location);
    {
        archive::Transaction transaction(database);
        archive::Statement count(database, QStringLiteral("SELECT SUM(record_count) FROM chunks"
                                                          " WHERE logger_id = 1"));
        count.run();
        count.next();
        const auto records = static_cast<std::size_t>(count.value(0).toLongLong());
        const bench::Spread refresh = bench::timed(runs, [&] {
            archive::refreshDayTotals(database, 1, records - std::min<std::size_t>(records, 1440));
        });
        std::printf(
            "the day totals brought up to date over the last day: median %.1f ms (CPU %.1f "
            "ms), slowest %.1f ms over %d runs\n",
            refresh.median, refresh.cpuMedian, refresh.max, runs);
    }
    archive::closeConnection(database);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--files") {
        const QString folder = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
        QDir().mkpath(folder);
        writeYears(folder, std::max(1, std::atoi(argv[3])));
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: history_bench FOLDER [runs] | --files FOLDER YEARS\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    const QString location = QDir(folder).filePath(archive::kDefaultArchiveName);
    if (!QFileInfo::exists(location)) {
        importAYear(folder, location);
    }
    qputenv("TESSARAN_ARCHIVE", location.toLocal8Bit());
    std::printf("archive: %.1f MB\n", static_cast<double>(QFileInfo(location).size()) / 1e6);

    testing::ScriptedDialogs dialogs;
    testing::FixedClock clock;
    testing::RecordingViewer viewer;
    Tessaran window(Services{dialogs, clock, viewer});
    window.show();

    // The first click makes the window; every later one reads the archive afresh.
    const bench::Spread first = bench::timed(1, [&] { window.History_Click(); });
    const bench::Spread again = bench::timed(runs, [&] { window.History_Click(); });
    history::HistoryWindow& history = *window.historyWindow();
    std::size_t days = 0;
    for (const history::MonthRow& month : history.months()) {
        days += month.days.size();
    }
    std::printf(
        "history window of %zu days: first open %.0f ms (CPU %.0f ms), open again median %.0f ms "
        "(CPU %.0f ms), slowest %.0f ms over %d runs, peak memory %.0f MB (goal: under 200 ms "
        "and 150 MB)\n",
        days, first.median, first.cpuMedian, again.median, again.cpuMedian, again.max, runs,
        peakMegabytes());

    const history::StretchChoice month{location, archive::kDefaultLoggerName, QDate(2026, 6, 1),
                                       QDate(2026, 6, 30)};
    const bench::Spread stretch = bench::timed(runs, [&] { window.showStretch(month); });
    std::printf(
        "a month's stretch (%zu records) into the panels: median %.0f ms (CPU %.0f ms), slowest "
        "%.0f ms over %d runs (goal: under 20 ms)\n",
        window.state().LoadedData.size() / 20, stretch.median, stretch.cpuMedian, stretch.max,
        runs);

    // A week of June chosen, as the screenshot of the README shows it.
    if (QTreeWidgetItem* day = history.dayItem(QDate(2026, 6, 9))) {
        day->parent()->setExpanded(true);
        history.Days->scrollToItem(day);
        for (QDate d(2026, 6, 3); d <= QDate(2026, 6, 9); d = d.addDays(1)) {
            history.dayItem(d)->setSelected(true);
        }
    }
    QApplication::processEvents();
    history.grab().save(QDir(folder).filePath("history.png"));
    window.grab().save(QDir(folder).filePath("stretch.png"));
    timeRefresh(location, runs);
    return dialogs.shown.empty() ? 0 : 1;
}
