// The main window's "Day by Day" button and the report window it opens.

#include "app/MainWindow.h"
#include "platform/DocumentDialogs.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "report/DayByDayReport.h"

namespace tessaran {

report::DayByDayReport* Tessaran::reportWindow() const {
    return report_;
}

void Tessaran::DayByDay_Click() {
    const std::optional<std::string> selected = selectedPathOrSayNone();
    if (!selected) {
        return;
    }
    const std::string& path = *selected;
    if (display_.plot.path != path) {
        // A file named at start-up is not drawn until a redraw: the report shows what the
        // graphs show, so it is loaded first. A load that fails has told the user why.
        inputSamples();
        if (display_.plot.path != checkedAt(state_.SlotPath, state_.CurrentSlot)) {
            return;
        }
    }
    if (!report_) {
        documents_ = std::make_unique<QtDocumentDialogs>();
        report_ = new report::DayByDayReport(dialogs(), *documents_, this);
    }
    report_->show();  // before the refresh, which draws only a report that is shown
    refreshReport();
    report_->raise();
    report_->activateWindow();
}

void Tessaran::refreshReport() {
    if (!report_ || !report_->isVisible()) {
        return;
    }
    const std::string& path = checkedAt(state_.SlotPath, state_.CurrentSlot);
    if (path == kNoFileSelected) {
        report_->hide();  // the load found nothing to show (an empty file)
        return;
    }
    report::ReportInput input;
    input.path = path;
    input.name = checkedAt(state_.SlotName, state_.CurrentSlot);
    input.records = &display_.plot.records;
    input.price = state_.KwhPrice;
    input.symbol = display_.currencySymbol();
    report_->refresh(input, files::nativePath(path));
}

}  // namespace tessaran
