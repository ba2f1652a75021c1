#include "display/InputSamples.h"

#include <QLabel>
#include <optional>
#include <utility>

#include "datafile/DataFile.h"
#include "display/Energy.h"
#include "display/Readouts.h"
#include "display/RecordLayout.h"
#include "errors/ErrorReport.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kNavy(0, 0, 128);

// Sets a label's text and repaints it at once, so that it reads right while the load goes on.
void show(QLabel* label, const std::string& text) {
    if (label != nullptr) {
        label->setText(toQString(text));
        label->repaint();
    }
}

// Runs one step of the load. A drive or folder that is not there puts up the Retry/Cancel box:
// Retry runs the step again, Cancel ends the load; any other error goes to the error screen and
// ends the load. Returns the step's result, or nothing when the load must end.
template <class Step>
auto attempt(Shell& shell, Step&& step) -> std::optional<decltype(step())> {
    for (;;) {
        try {
            return step();
        } catch (const RunTimeError& error) {
            shell.dialogs().setBusyPointer(false);
            if (!isDriveNotReady(error.number())) {
                shell.reportError(error);
                return std::nullopt;
            }
            if (!shell.driveNotReady()) {
                return std::nullopt;
            }
        }
    }
}

// The four passes over the data line: start markers, volts over the reference line, then the
// two current channels, each quantity on its two panels, in the layout the cursors read by.
void drawRecords(const AppState& state, DisplayControls& controls, std::string_view data,
                 double reference) {
    using datafile::kRecordLength;
    const display::RecordLayout layout(datafile::recordCount(data));
    auto panel = [&](int index) -> GraphPanel& { return *controls.Picture1.at(index); };

    for (std::size_t k = 0; k < layout.count(); ++k) {
        if (datafile::valueAt(data, kRecordLength * k + datafile::kFlagOffset) == 1.0) {
            const int half = layout.halfOf(k);
            const double x = layout.xOf(k);
            for (int quantity = 0; quantity < 3; ++quantity) {
                GraphPanel& p = panel(half + 2 * quantity);
                p.drawLine(x, 0, x, p.scaleHeight(), kWhite);
            }
        }
    }

    // One trace: each half's polyline starts at its first record's own point on graph 1, and on
    // graph 2 at its left edge at the height where graph 1 left off.
    auto trace = [&](int firstPanel, std::size_t offset, auto&& heightOf, bool referenceLine) {
        std::optional<double> lastY;
        for (int half = 0; half < 2; ++half) {
            const std::size_t count = layout.countOf(half);
            if (count == 0) {
                continue;
            }
            GraphPanel& p = panel(firstPanel + half);
            if (referenceLine) {
                p.drawLine(0, reference, p.scaleWidth(), reference, kYellow);
            }
            const std::size_t first = layout.firstOf(half);
            for (std::size_t k = first; k < first + count; ++k) {
                const double y = heightOf(p, datafile::valueAt(data, kRecordLength * k + offset));
                if (k == first) {
                    p.drawPoint(0, lastY.value_or(y), kNavy);
                }
                p.lineTo(layout.xOf(k), y, kNavy);
                lastY = y;
            }
        }
    };
    const double nominal = state.MainsNominal;
    trace(
        0, datafile::kVoltsOffset,
        [&](const GraphPanel& p, double volts) { return p.scaleHeight() - (volts - nominal + 30); },
        true);
    const double gain = state.AmpsGain;
    auto amps = [&](const GraphPanel& p, double a) { return p.scaleHeight() - gain * a - 3; };
    trace(2, datafile::kAmpsC1Offset, amps, false);
    trace(4, datafile::kAmpsC2Offset, amps, false);
}

void load(Shell& shell, DisplayControls& controls) {
    AppState& state = shell.state();
    Dialogs& dialogs = shell.dialogs();
    const int slot = state.CurrentSlot;
    std::string& slotPath = checkedAt(state.SlotPath, slot);

    if (slotPath == kNoFileSelected) {
        show(controls.Label9, kNoFileSelected);
        try {
            shell.saveDefaults();
        } catch (const RunTimeError& error) {
            shell.reportError(error);
        }
        return;
    }

    show(controls.Label9, checkedAt(state.SlotName, slot));
    dialogs.setBusyPointer(true);
    for (int i = 0; i < 6; ++i) {
        if (GraphPanel* p = controls.Picture1.at(i)) {
            p->clear();
            p->repaint();
        }
        show(controls.Value.at(i), i < 2 ? "0Vac" : "0.0A");
    }
    state.CursorX.fill(0.0f);
    state.CursorPanel.fill(0);
    for (QLabel* timing : controls.Timing) {
        show(timing, "0h 0m");
    }

    state.OperationText = slotPath;
    const std::string path = slotPath;
    const auto length = attempt(shell, [&] { return files::length(path); });
    if (!length) {
        return;
    }
    if (*length == 0) {
        dialogs.beep();
        dialogs.setBusyPointer(false);
        show(controls.Label9, kNoFileSelected);
        slotPath = kNoFileSelected;
        dialogs.messageBox("This file seems to be empty and input has been aborted",
                           box::Exclamation);
        return;
    }

    auto reader = attempt(shell, [&] { return files::LineReader(path); });
    if (!reader) {
        return;
    }
    const auto price = attempt(shell, [&] {
        state.LoadedData = reader->readLine();  // the rate line, for people only
        state.LoadedData = reader->readLine();
        return datafile::priceValue(state.LoadedData);
    });
    if (!price) {
        return;
    }
    state.KwhPrice = *price;
    const std::string symbol = controls.Text1 ? toCp1252(controls.Text1->text()) : std::string();
    show(controls.UnitCost, display::UnitCostCaption(state.KwhPrice, symbol));

    // The data line is the first line of at least 8 characters; a file that ends before one
    // shows its price and draws nothing.
    for (;;) {
        if (reader->atEnd()) {
            dialogs.setBusyPointer(false);
            return;
        }
        state.LoadedData = reader->readLine();
        if (state.LoadedData.size() >= 8) {
            break;
        }
    }
    reader.reset();

    const bool range230 = controls.Option2_0 == nullptr || controls.Option2_0->isChecked();
    const double reference = range230 ? controls.Picture1[0]->scaleHeight() - 30 : 40;
    drawRecords(state, controls, state.LoadedData, reference);

    const std::string_view data = state.LoadedData;
    const display::ChannelTotals totals = display::WholeRecordSums(data);
    show(controls.Label6, display::durationText(data));
    show(controls.CostChan1, display::ChannelCaption(totals.S1, state.KwhPrice, symbol));
    show(controls.CostChan2, display::ChannelCaption(totals.S2, state.KwhPrice, symbol));
    dialogs.setBusyPointer(false);
}

}  // namespace

void InputSamples(Shell& shell, DisplayControls& controls) {
    try {
        load(shell, controls);
    } catch (const RunTimeError& error) {
        // Nothing above lets one escape; a fault in the program itself still reaches the user.
        shell.dialogs().setBusyPointer(false);
        shell.reportError(error);
    }
}

}  // namespace tessaran
