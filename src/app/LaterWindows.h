#pragma once
// What the main window reaches only after start-up: the day-by-day report, the history window
// and the archive behind them. The program loads them, with the charts, printing and Qt Sql
// they need, at their first use (the library tessaran-windows beside the program), so that
// start-up loads only what the first window needs; the tests link them in directly.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/Plot.h"
#include "history/HistoryStretch.h"
#include "platform/Dialogs.h"
#include "report/DayReport.h"

namespace tessaran {

// What the later windows need from the main window.
struct LaterHost {
    QWidget* owner = nullptr;  // the main window: the later windows are its children
    Dialogs* dialogs = nullptr;
    std::function<std::string()> currencySymbol;
    // A stretch the history window asks the panels to show.
    std::function<void(const history::StretchChoice&)> showInGraphs;
    // The native folder the history window's "Add files…" starts in.
    std::function<QString()> addFolder;
};

class LaterWindows {
  public:
    virtual ~LaterWindows() = default;

    // The day-by-day report: made at its first use, shown, then drawn from `input`.
    virtual void showReport(const report::ReportInput& input) = 0;
    // Draws the report again from `input` when it is shown.
    virtual void refreshReport(const report::ReportInput& input) = 0;
    virtual QWidget* reportWindow() const = 0;

    // The history window: made at its first use, shown and read afresh.
    virtual void showHistory() = 0;
    virtual QWidget* historyWindow() const = 0;

    // The stretch for the panels; none after telling the user why there is none.
    virtual std::optional<display::Stretch> readStretch(const history::StretchChoice& choice) = 0;
    // The rate line's chips of the stretch's logger; 0 when the archive cannot say.
    virtual int chipsOf(const history::StretchChoice& choice) = 0;
    virtual std::string rangeText(const history::StretchChoice& choice) = 0;
    virtual std::string stretchFileName(const history::StretchChoice& choice) = 0;

    // Adds a downloaded data file (a Windows path) to the archive, with the moment (UTC ms) the
    // download recorded; throws what the archive refused. The import runs off the GUI thread,
    // the windows painting and their input thrown away; a wait for another machine's import is
    // told through `waiting` before it starts.
    virtual void addToArchive(const std::string& dataName, std::int64_t momentMs,
                              const std::function<void(const std::string&)>& waiting) = 0;

    // Shutdown: the report and the history window go.
    virtual void closeWindows() = 0;
};

// The later windows, loaded at this first call in the program, linked in for the tests. A
// program whose library cannot be loaded throws the RunTimeError that names it.
std::unique_ptr<LaterWindows> makeLaterWindows(LaterHost host);

// The same, made by the code linked into the caller: what the loaded library itself gives.
std::unique_ptr<LaterWindows> makeLinkedLaterWindows(LaterHost host);

}  // namespace tessaran
