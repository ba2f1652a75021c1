// The main window's "Day by Day" button and the report window it opens.

#include "app/MainWindow.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaran {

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
    later().showReport(reportInput());
}

void Tessaran::refreshReport() {
    LaterWindows* windows = laterIfLoaded();
    if (windows == nullptr || windows->reportWindow() == nullptr ||
        !windows->reportWindow()->isVisible()) {
        return;
    }
    if (!stretch_ && checkedAt(state_.SlotPath, state_.CurrentSlot) == kNoFileSelected) {
        windows->reportWindow()->hide();  // the load found nothing to show (an empty file)
        return;
    }
    windows->refreshReport(reportInput());
}

report::ReportInput Tessaran::reportInput() {
    report::ReportInput input;
    if (stretch_) {
        input.path = later().stretchFileName(*stretch_);
        input.name = "Archive: " + toCp1252(QString::fromStdString(stretch_->logger)) + ", " +
                     later().rangeText(*stretch_);
    } else {
        input.path = checkedAt(state_.SlotPath, state_.CurrentSlot);
        input.name = checkedAt(state_.SlotName, state_.CurrentSlot);
    }
    input.clock = &display_.plot.clock;
    input.records = &display_.plot.records;
    input.price = state_.KwhPrice;
    input.prices = &display_.plot.prices;  // an archive stretch's, each record's own
    input.symbol = display_.currencySymbol();
    return input;
}

}  // namespace tessaran
