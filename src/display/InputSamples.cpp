#include "display/InputSamples.h"

#include <QLabel>
#include <optional>
#include <utility>

#include "datafile/DataFile.h"
#include "display/Energy.h"
#include "display/Panels.h"
#include "display/Readouts.h"
#include "errors/ErrorReport.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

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

// The scales the records are drawn at, as the controls stand at this load.
display::PlotScale scaleNow(const AppState& state, const DisplayControls& controls) {
    display::PlotScale scale;
    for (int i = 0; i < 6; ++i) {
        scale.height.at(static_cast<std::size_t>(i)) = controls.Picture1.at(i)->scaleHeight();
    }
    scale.nominal = state.MainsNominal;
    scale.gain = state.AmpsGain;
    const bool on230 = controls.Option2_0 == nullptr || controls.Option2_0->isChecked();
    scale.reference = on230 ? scale.height[0] - 30 : 40;
    return scale;
}

// The first steps of every load: the name it shows, and the panels, readouts and cursors
// back to nothing.
void startLoad(Shell& shell, DisplayControls& controls, const std::string& name) {
    AppState& state = shell.state();
    show(controls.Label9, name);
    shell.dialogs().setBusyPointer(true);
    for (int i = 0; i < 6; ++i) {
        if (GraphPanel* p = controls.Picture1.at(i)) {
            p->clear();
            p->repaint();
        }
        show(controls.Value.at(i), i < 2 ? "0Vac" : "0.0A");
    }
    state.CursorX.fill(0.0f);
    state.CursorPanel.fill(0);
    controls.plot.cursor = {};
    for (QLabel* timing : controls.Timing) {
        show(timing, "0h 0m");
    }
}

// The last steps of a load that found records: draws the plot's records, whose clock time is
// `clock`, and shows the whole-record figures.
void drawLoaded(Shell& shell, DisplayControls& controls, datafile::ClockTime clock) {
    const AppState& state = shell.state();
    display::Plot& plot = controls.plot;
    plot.clock = std::move(clock);
    plot.scale = scaleNow(state, controls);
    drawPlot(controls);

    const std::string symbol = controls.currencySymbol();
    const display::ChannelTotals totals = display::WholeRecordSums(plot.records);
    show(controls.Label6, display::durationText(state.LoadedData));
    show(controls.CostChan1, display::ChannelCaption(totals.S1, state.KwhPrice, symbol));
    show(controls.CostChan2, display::ChannelCaption(totals.S2, state.KwhPrice, symbol));
    const std::size_t last = plot.records.empty() ? 0 : plot.records.size() - 1;
    showClockTimes(controls, 0, 0, 0, last);
    shell.dialogs().setBusyPointer(false);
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

    startLoad(shell, controls, checkedAt(state.SlotName, slot));
    display::Plot& plot = controls.plot;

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
    // The previous data line and its records go before the new one is read, so that a reload
    // never holds two copies of a long file.
    std::string().swap(state.LoadedData);
    plot.records = datafile::Records();
    plot.clock = datafile::ClockTime();
    showClockTimes(controls, 0, 0, 0, 0);
    // The records always follow the line last read, however the load ends.
    struct RecordsOfLoadedData {
        display::Plot& plot;
        const std::string& line;
        const std::string& path;
        ~RecordsOfLoadedData() {
            if (plot.records.empty()) {
                plot.records = datafile::Records(line);
                plot.clock = datafile::ClockTime::of(path, plot.records);
            }
        }
    } follow{plot, state.LoadedData, path};
    const auto price = attempt(shell, [&] {
        state.LoadedData = reader->readLine();  // the rate line, for people only
        state.LoadedData = reader->readLine();
        return datafile::priceValue(state.LoadedData);
    });
    if (!price) {
        return;
    }
    state.KwhPrice = *price;
    const std::string symbol = controls.currencySymbol();
    show(controls.UnitCost, display::UnitCostCaption(state.KwhPrice, symbol));
    // From here the file is the loaded one, also when it holds no records.
    if (plot.path != path) {
        plot.view = display::View{};  // a different file starts whole; a reload keeps the view
        plot.path = path;
    }

    // A file that ends before its data line shows its price and draws nothing.
    for (;;) {
        if (reader->atEnd()) {
            dialogs.setBusyPointer(false);
            return;
        }
        state.LoadedData = reader->readLine();
        if (state.LoadedData.size() >= datafile::kShortestDataLine) {
            break;
        }
    }
    reader.reset();

    plot.records = datafile::Records(state.LoadedData);
    drawLoaded(shell, controls, datafile::ClockTime::of(path, plot.records));
}

}  // namespace

void InputStretch(Shell& shell, DisplayControls& controls, const display::Stretch& stretch) {
    AppState& state = shell.state();
    startLoad(shell, controls, stretch.name);
    display::Plot& plot = controls.plot;
    if (plot.path != stretch.key) {
        plot.view = display::View{};
        plot.path = stretch.key;
    }
    std::string().swap(state.LoadedData);
    state.LoadedData = stretch.dataLine;
    state.KwhPrice = stretch.price;
    show(controls.UnitCost, display::UnitCostCaption(state.KwhPrice, controls.currencySymbol()));
    plot.records = datafile::Records(state.LoadedData);
    const bool sameCount = stretch.clock.recordCount() == plot.records.size();
    drawLoaded(shell, controls, sameCount ? stretch.clock : datafile::ClockTime());
}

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
