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
    // A stretch of the archive is drawn whenever it is shown.
    const std::optional<std::string> selected =
        stretch_ ? std::optional(display_.plot.path) : selectedPathOrSayNone();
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
        report_ = new report::DayByDayReport(dialogs(), documents(), this);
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
    report::ReportInput input;
    if (stretch_) {
        input.path = history::stretchFileName(*stretch_);
        input.name = "Archive: " + toCp1252(QString::fromStdString(stretch_->logger)) + ", " +
                     history::rangeText(*stretch_);
    } else {
        input.path = checkedAt(state_.SlotPath, state_.CurrentSlot);
        if (input.path == kNoFileSelected) {
            report_->hide();  // the load found nothing to show (an empty file)
            return;
        }
        input.name = checkedAt(state_.SlotName, state_.CurrentSlot);
    }
    input.clock = &display_.plot.clock;
    input.records = &display_.plot.records;
    input.price = state_.KwhPrice;
    input.symbol = display_.currencySymbol();
    report_->refresh(input, files::nativePath(input.path));
}

}  // namespace tessaran
