#pragma once
// The program's three small files in the working folder: the settings (ten lines), the folder
// history (one folder a line) and the first-run marker.

#include <QDateTime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "state/AppState.h"

namespace tessaran::persist {

inline constexpr const char* kSettingsFile = "TessaranSettings.txt";
inline constexpr const char* kHistoryFile = "TessaranHistory.txt";
inline constexpr const char* kFirstRunFile = "ClearTessaran.txt";

// What the settings file takes from the controls rather than from the state.
struct SettingsControls {
    std::string historyBoxText;  // the history box's text on the file selection screen
    bool volts230Selected = true;
    std::string currencySymbol;  // the main window's currency box
};

// The currency box's symbol until the settings give another: the pound sign (byte A3).
inline constexpr const char* kDefaultCurrencySymbol = "\xA3";

// The settings file's bytes. A DefaultFolder that is not a drive root of 3 characters is set to
// "C:\" in the state itself, as the file stores it.
std::string settingsFileText(AppState& state, const SettingsControls& controls);

// Writes the settings file afresh (atomically). Throws RunTimeError.
void SaveDefaults(AppState& state, const SettingsControls& controls);

// The two lines start-up applies itself, once it has read them.
struct StoredChoices {
    std::optional<std::string> voltsChoice;     // line 9
    std::optional<std::string> currencySymbol;  // line 10
};

// Reads the settings file (its existence already tested) line by line into the state; lines 7 and 8
// by numeric value. A line that cannot be read throws, leaving the lines read so far applied (and
// in `choices`).
void readSettings(AppState& state, StoredChoices& choices);

// A text's numeric value as a whole number of the program's 16-bit kind: rounded to the
// nearest, error 6 when it does not fit.
int wholeNumber(double value);

// Reads the history file into FolderHistory, skipping empty lines and a line equal to the one
// kept just before it; each kept folder also goes to `addToBox`. A 101st folder throws error 9.
void readHistory(AppState& state, const std::function<void(const std::string&)>& addToBox);

// Writes the history file holding the given folders, one a line (atomically).
void writeHistory(const std::vector<std::string>& folders);

// The first-run marker's line: "Tessaran first loaded 05-21-2004 10:20:30".
std::string firstRunLine(const QDateTime& moment);
void writeFirstRunMarker(const QDateTime& moment);

}  // namespace tessaran::persist
