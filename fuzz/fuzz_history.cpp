// The settings and history files as start-up reads them, then the file selection screen's
// exit: the folder added, the Shell sort, the repeats dropped and the history written back.
//
// The input is the settings file, a folder and the history file, in that order.

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Property.h"
#include "browse/FolderHistory.h"
#include "persist/Settings.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"
#include "state/AppState.h"

using namespace tessaran;
using fuzz::require;
using fuzz::shown;

namespace {

// Every run works in one folder of its own, as the program works in its working folder.
void enterWorkingFolder() {
    // The static is built on the first call, so one temporary folder serves every run of the
    // process and is removed at a normal exit. /dev/shm is held in memory on Linux, which spares
    // the disk when each run rewrites its files; elsewhere the system's temporary folder is used.
    static QTemporaryDir folder(QDir("/dev/shm").exists()
                                    ? "/dev/shm/tessaran-fuzz-XXXXXX"
                                    : QDir::tempPath() + "/tessaran-fuzz-XXXXXX");
    static const bool entered = QDir::setCurrent(folder.path());
    require(entered, "the working folder is entered");
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before a reader opens it. Truncation matters because the folder outlives the run: a shorter
// input would otherwise keep the tail of the one before.
void putFile(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// Entries are numbered from 1 and entry 0 is passed over: a count of 3 copies entries 1, 2 and 3.
// The result is a copy, so it still shows the old order after the state's own array is sorted in
// place.
std::vector<std::string> historyOf(const AppState& state) {
    return {state.FolderHistory.begin() + 1, state.FolderHistory.begin() + 1 + state.HistoryCount};
}

// Reads the history file into a fresh state, as start-up does; none when it throws.
bool readHistoryInto(AppState& state, std::vector<std::string>& box) {
    try {
        persist::readHistory(state, [&](const std::string& folder) { box.push_back(folder); });
        return true;
    } catch (const RunTimeError& error) {
        // The count is still 100 when the 101st folder is refused, so the state keeps the folders
        // read until then and the caller can go on using it.
        require(error.number() == err::IndexOutOfRange && state.HistoryCount == 100,
                "only a 101st folder stops the history's reading");
        return false;
    }
}

void checkRead(const AppState& state, const std::vector<std::string>& box) {
    const std::vector<std::string> folders = historyOf(state);
    require(folders == box, "each folder read goes to the box, in order");
    // Only neighbours are compared: A, B, A is accepted, while A, A is not. Repeats further apart
    // are left for dropRepeats at the screen's exit.
    for (std::size_t i = 0; i < folders.size(); ++i) {
        require(!folders[i].empty() && (i == 0 || folders[i] != folders[i - 1]),
                "no empty folder and no repeat of the one before", shown(folders[i]));
    }
}

// The screen's exit: add the folder, sort, drop repeats, write; then start-up reads it back.
void checkExit(AppState& state, const std::string& folder) {
    // The count and the folders are copied before the call, since history::add changes the state
    // in place.
    const int before = state.HistoryCount;
    std::vector<std::string> all = historyOf(state);
    const bool added = history::add(state.FolderHistory, state.HistoryCount, folder);
    if (added) {
        require(before < history::kCapacity && state.HistoryCount == before + 1 &&
                    state.FolderHistory[static_cast<std::size_t>(state.HistoryCount)] == folder,
                "an added folder is the last entry");
        all.push_back(folder);
    } else {
        // A held folder is upper-cased for the comparison below because the history file can hold
        // any case, while the new folder must arrive in upper case already: a held "c:\data" is
        // reason enough to refuse "C:\DATA".
        require(state.HistoryCount == before, "a folder not added changes nothing");
        // Entry 0 is always empty and counts among those compared.
        require(before == history::kCapacity || folder.empty() ||
                    std::any_of(all.begin(), all.end(),
                                [&](const std::string& f) { return upperCase(f) == folder; }),
                "a folder is refused only when full or already held", shown(folder));
    }

    history::shellSort(state.FolderHistory, state.HistoryCount);
    std::vector<std::string> sorted = historyOf(state);
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        require(history::notAfter(sorted[i - 1], sorted[i]), "the history is sorted by code",
                shown(sorted[i - 1]) + " before " + shown(sorted[i]));
    }
    // Both copies are put in the same order so that they compare equal only if each folder occurs
    // equally often in both; a lost, doubled or altered one shows. This must come after the check
    // above, which needs the order shellSort left.
    std::sort(all.begin(), all.end());
    std::sort(sorted.begin(), sorted.end());
    require(all == sorted, "sorting keeps every folder");

    // The list returned and the state's own entries must agree, because the list is what gets
    // written while the state is what the program keeps.
    const std::vector<std::string> kept =
        history::dropRepeats(state.FolderHistory, state.HistoryCount);
    require(historyOf(state) == kept, "the kept folders are the history");
    // unique_copy drops only neighbouring repeats, so it relies on the sort above: "", A, A, B
    // gives "", A, B, and the erase then leaves A, B. As kept is compared in order, the program's
    // sort must also agree with std::string's byte order.
    std::vector<std::string> distinct;
    std::unique_copy(sorted.begin(), sorted.end(), std::back_inserter(distinct));
    distinct.erase(std::remove(distinct.begin(), distinct.end(), std::string()), distinct.end());
    require(kept == distinct, "sorted, without repeats or empty folders, nothing else lost");

    persist::writeHistory(kept);
    // A fresh state makes sure that what is compared came from the file and not from the entries
    // already in memory.
    AppState again;
    std::vector<std::string> box;
    require(readHistoryInto(again, box) && historyOf(again) == kept,
            "the history written reads back the same");
}

void checkSettingsRoundTrip(AppState& state, const persist::StoredChoices& choices) {
    const persist::SettingsControls controls{state.HistoryText, choices.voltsChoice == "True",
                                             choices.currencySymbol.value_or("")};
    persist::SaveDefaults(state, controls);
    AppState again;
    persist::StoredChoices read;
    persist::readSettings(again, read);
    require(again.DefaultFolder == state.DefaultFolder && again.HistoryText == state.HistoryText &&
                again.SlotPath[0] == state.SlotPath[0] && again.SlotName[0] == state.SlotName[0] &&
                again.SlotPath[1] == state.SlotPath[1] && again.SlotName[1] == state.SlotName[1] &&
                again.CurrentSlot == state.CurrentSlot && again.ComPort == state.ComPort,
            "the settings written read back the same");
    // The comparison is with the controls, not with the choices first read: a volts choice other
    // than "True" is saved as "False", and a missing currency symbol is saved as empty text and
    // must come back present but empty.
    require(read.voltsChoice == std::string(controls.volts230Selected ? "True" : "False") &&
                read.currencySymbol == controls.currencySymbol,
            "the stored choices read back the same");
}

// A folder as the screen hands it over: upper case, and a name on disk never holds a control
// character (windowsName makes each one "?").
std::string screenFolder(std::string text) {
    for (char& c : text) {
        // Without the cast, a signed char from 0x80 up would be negative, fall below 0x20 and turn
        // accented letters into "?".
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return upperCase(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterWorkingFolder();
    FuzzedDataProvider input(data, size);
    // In these two strings a backslash before another character ends the string and a doubled one
    // stands for one, so a hand-made seed has to write C:\\DATA. The history file takes the
    // remaining bytes as they are.
    const std::string settings = input.ConsumeRandomLengthString(400);
    const std::string folder = screenFolder(input.ConsumeRandomLengthString(80));
    putFile(persist::kSettingsFile, settings);
    putFile(persist::kHistoryFile, input.ConsumeRemainingBytesAsString());

    AppState state;
    persist::StoredChoices choices;
    bool settingsRead = true;
    try {
        persist::readSettings(state, choices);
    } catch (const RunTimeError& error) {
        require(error.number() == err::Overflow || error.number() == err::PastEndOfFile,
                "a bad settings file is an overflow or too short", error.description());
        settingsRead = false;
    }
    // A read that threw may have filled the state and the choices only in part, so only a
    // completed read is written back and compared.
    if (settingsRead) {
        checkSettingsRoundTrip(state, choices);
    }

    AppState start;
    std::vector<std::string> box;
    if (readHistoryInto(start, box)) {
        checkRead(start, box);
    }
    // This runs even when the reading stopped at a 101st folder, so the exit is also tried on a
    // history of 100 entries.
    checkExit(start, folder);
    return 0;
}
