/*
 * Composes and reads the program's small text files, in which a line's position alone says what it
 * holds. The order in settingsFileText and the order in readSettings therefore have to change
 * together. Writers build the whole text in memory before handing it to the atomic write, while
 * readers apply each line as it comes, so an exception part-way leaves the earlier lines in the
 * state.
 */
#include "persist/Settings.h"

#include <cmath>
#include <limits>

#include "platform/Files.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

namespace tessaran::persist {

namespace {
constexpr const char* kLineEnd = "\r\n";
}

std::string settingsFileText(AppState& state, const SettingsControls& controls) {
    if (state.DefaultFolder.size() != 3) {
        state.DefaultFolder = "C:\\";
    }
    const std::string lines[] = {
        state.DefaultFolder,
        controls.historyBoxText,
        state.SlotPath[0],
        state.SlotName[0],
        state.SlotPath[1],
        state.SlotName[1],
        std::string(" ").append(std::to_string(state.CurrentSlot)).append(" "),
        std::to_string(state.ComPort) + " OCX port value",
        controls.volts230Selected ? "True" : "False",
        controls.currencySymbol,
    };
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += kLineEnd;
    }
    return text;
}

void SaveDefaults(AppState& state, const SettingsControls& controls) {
    files::writeAtomically(kSettingsFile, settingsFileText(state, controls));
}

int wholeNumber(double value) {
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);  // halves to even, as the program's integers do
    // The range is tested after rounding: 32767.4 passes as 32767, 32767.5 becomes 32768 and
    // throws. Written as a negated "inside" test, it also refuses NaN, for which both comparisons
    // are false.
    if (!(rounded >= std::numeric_limits<short>::min() &&
          rounded <= std::numeric_limits<short>::max())) {
        throw RunTimeError(err::Overflow);
    }
    return static_cast<int>(rounded);
}

void readSettings(AppState& state, StoredChoices& choices) {
    files::LineReader reader(kSettingsFile);
    state.DefaultFolder = reader.readLine();
    state.HistoryText = reader.readLine();
    state.SlotPath[0] = reader.readLine();
    state.SlotName[0] = reader.readLine();
    state.SlotPath[1] = reader.readLine();
    state.SlotName[1] = reader.readLine();
    state.CurrentSlot = wholeNumber(numericValue(reader.readLine()));
    state.ComPort = wholeNumber(numericValue(reader.readLine()));
    choices.voltsChoice = reader.readLine();
    choices.currencySymbol = reader.readLine();
}

void readHistory(AppState& state, const std::function<void(const std::string&)>& addToBox) {
    files::LineReader reader(kHistoryFile);
    while (!reader.atEnd()) {
        std::string line = reader.readLine();
        // Kept folders start at index 1, so HistoryCount is also the index of the last one. Only
        // neighbours are compared: A, A, B, A keeps A, B, A.
        if (line.empty() || line == checkedAt(state.FolderHistory, state.HistoryCount)) {
            continue;
        }
        // The checked access comes before the count moves, so a folder that does not fit throws
        // with HistoryCount still right and nothing added to the box.
        checkedAt(state.FolderHistory, state.HistoryCount + 1) = line;
        ++state.HistoryCount;
        addToBox(line);
    }
}

void writeHistory(const std::vector<std::string>& folders) {
    std::string text;
    for (const std::string& folder : folders) {
        text += folder;
        text += kLineEnd;
    }
    files::writeAtomically(kHistoryFile, text);
}

std::string firstRunLine(const QDateTime& moment) {
    return "Tessaran first loaded " +
           moment.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")).toStdString();
}

void writeFirstRunMarker(const QDateTime& moment) {
    files::writeAtomically(kFirstRunFile, firstRunLine(moment) + kLineEnd);
}

}  // namespace tessaran::persist
