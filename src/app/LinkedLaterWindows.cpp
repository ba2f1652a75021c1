// The later windows linked into the caller, as the tests and the benchmarks have them, and the
// main window's view of them that only such callers use.

#include "app/LaterWindows.h"
#include "app/MainWindow.h"
#include "history/HistoryWindow.h"
#include "report/DayByDayReport.h"

namespace tessaran {

std::unique_ptr<LaterWindows> makeLaterWindows(LaterHost host) {
    return makeLinkedLaterWindows(std::move(host));
}

report::DayByDayReport* Tessaran::reportWindow() const {
    return later_ ? static_cast<report::DayByDayReport*>(later_->reportWindow()) : nullptr;
}

history::HistoryWindow* Tessaran::historyWindow() const {
    return later_ ? static_cast<history::HistoryWindow*>(later_->historyWindow()) : nullptr;
}

}  // namespace tessaran
