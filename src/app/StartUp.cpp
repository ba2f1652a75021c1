// Start-up: defaults, the history file, the settings file, the file selection screen's drive,
// folder and history, and the first-run marker, each phase with its own failure handling.

#include <QApplication>

#include "app/MainWindow.h"
#include "browse/Folders.h"
#include "browse/TessaranDIR.h"
#include "datafile/DataFile.h"
#include "errors/ErrorReport.h"
#include "persist/Settings.h"
#include "platform/DriveMap.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

constexpr const char* kUnknownProblem =
    "An unknown problem exists right at the start of loading Tessaran Mk2";

// The null entry marks where the operation text goes, so the caller's failing step lands as the
// second paragraph. Each part after the first is preceded by two carriage returns, which leaves a
// blank line between paragraphs.
std::string nonRecoverableText(const std::string& operationText) {
    const char* parts[] = {
        "A non-recoverable error has occurred during program loading and involves the following "
        "Tessaran Mk2 generated statement:",
        nullptr,
        "Please check that all the Tessaran Mk2 files are in the same folder (directory) as the "
        "program you are now trying to run. The folder must be on the Hard Drive.",
        "If the data is corrupted re-copy the file of the same name from your original disk or "
        "FTP download.",
        "If you cannot resolve the problem please advise Quistmer of the details via the Orv "
        "Editorial Office (not via the Natterhub).",
        "The loading has been aborted and you will be returned to the previous screen.",
    };
    std::string text;
    for (const char* part : parts) {
        if (!text.empty()) {
            text += "\r\r";
        }
        text += part ? part : operationText;
    }
    return text;
}

}  // namespace

// Only a failure while the defaults are put in memory returns false. The later phases handle
// run-time errors themselves, so start-up still returns true when the settings or history could
// not be used.
bool Tessaran::startUp() {
    startingUp_ = true;
    startUpWriteFailed_ = false;
    // This leaves a general message in OperationText before the try block, so an early failure
    // there still has something to show in the critical message box.
    startUpDefaults();

    // Defaults in memory; the file selection screen comes into being here, hidden.
    try {
        state_.ErrorAdvice = kStandardAdvice;
        state_.StandardAdvice = state_.ErrorAdvice;
        setStartFileDefaults(state_);
        browser().setHistoryBoxText(state_.HistoryText);
        state_.CurrentSlot = 0;
        state_.BrowserSlot = 2;
    } catch (const std::exception&) {
        startingUp_ = false;
        dialogs().beep();
        dialogs().messageBox(nonRecoverableText(state_.OperationText), box::Critical, kCaption);
        return false;
    }

    ensureHistoryFile();
    applySettingsFile();
    // The first-run step and the focus are skipped when the drive, folder or history failed, as
    // that error has already been reported.
    if (pointBrowserAtDefaults()) {
        firstRun();
        Replot->setFocus();
    }
    startingUp_ = false;
    return true;
}

// The mains voltage and amps gain are read from the controls, so state and screen agree before any
// saved setting is applied.
void Tessaran::startUpDefaults() {
    state_.ComPort = 1;
    state_.MainsNominal = Option2[0]->isChecked() ? 230 : 110;
    state_.AmpsGain = display::ampsGainAt(Slider1->value());
    state_.MonthNames = datafile::monthNameTable();
    centreOnScreen(*this);
    show();
    state_.OperationText = kUnknownProblem;
}

// After one failure every later call returns without running its write, until startUp() clears the
// flag. OperationText is set to `what` before reportError(), replacing the text of the phase in
// progress.
void Tessaran::startUpWrite(const std::string& what, const std::function<void()>& write) {
    if (startUpWriteFailed_) {
        return;  // the working folder has refused a write already, and has been reported
    }
    try {
        write();
    } catch (const RunTimeError& error) {
        startUpWriteFailed_ = true;
        state_.OperationText = what;
        reportError(error);
    }
}

void Tessaran::ensureHistoryFile() {
    state_.OperationText = "Cannot find TessaranHistory.txt";
    if (files::canRead(persist::kHistoryFile)) {
        return;
    }
    startUpWrite("Cannot create TessaranHistory.txt in the working folder",
                 [] { persist::writeHistory({"C:\\"}); });
    browser().setHistoryBoxText(state_.HistoryText);
    checkedAt(state_.SlotFolder, state_.CurrentSlot) = state_.HistoryText;
}

void Tessaran::settingsFallback() {
    startUpWrite("Cannot create TessaranSettings.txt in the working folder",
                 [this] { saveDefaults(); });
}

// A missing file is first created from the defaults and then read like any other. If that write
// failed and reading throws too, the second fallback does nothing, because startUpWrite() has
// already recorded the failure.
void Tessaran::applySettingsFile() {
    state_.OperationText = "Cannot find TessaranSettings.txt";
    if (!files::canRead(persist::kSettingsFile)) {
        settingsFallback();
    }
    persist::StoredChoices stored;
    try {
        persist::readSettings(state_, stored);
    } catch (const RunTimeError&) {
        settingsFallback();
    }
    // The saved options are selected as clicks would select them; while starting up, their
    // handlers do not save the settings again.
    if (stored.voltsChoice && selectOption(Option2, *stored.voltsChoice == "True" ? 0 : 1)) {
        Option2_Click();
    }
    try {
        // Ports count from 1 and buttons from 0, so port 2 selects button 1. The throw sends any
        // other port to the same fallback as an error in the click handler.
        if (state_.ComPort != 1 && state_.ComPort != 2) {
            throw RunTimeError(err::InvalidArgument);
        }
        if (selectOption(Option1, state_.ComPort - 1)) {
            Option1_Click(state_.ComPort - 1);
        }
    } catch (const RunTimeError&) {
        settingsFallback();
    }
    if (state_.ComPort == 0) {
        state_.ComPort = 1;
    }
    if (stored.currencySymbol) {
        Text1->setText(toQString(*stored.currencySymbol));
    }
}

// OperationText is set ahead of each risky step, so that on failure it describes the step that was
// running. It is cleared only once all of them have succeeded.
bool Tessaran::pointBrowserAtDefaults() {
    try {
        showLoadedName();
        state_.OperationText = "Problem trying to allocate default drive path";
        state_.DefaultDrive = state_.DefaultFolder;
        state_.OperationText =
            "Cannot correctly access Directory Default Drive path  " + state_.DefaultDrive;
        browser().setDrive(state_.DefaultDrive);
        state_.OperationText =
            "Cannot correctly access Directory (Drive C$) path  " + state_.DefaultFolder;
        browser().setFolder(state_.DefaultFolder);
        state_.HistoryCount = 0;
        state_.OperationText = "Cannot find TessaranHistory.txt file, or its data is corrupted";
        // The read is left out only when a start-up write failed and the file is still unreadable:
        // that trouble has been reported once already, and reading would raise it again.
        if (!(startUpWriteFailed_ && !files::canRead(persist::kHistoryFile))) {
            persist::readHistory(
                state_, [this](const std::string& folder) { browser().addHistoryItem(folder); });
        }
        state_.OperationText.clear();
        browser().setHistoryBoxText(state_.HistoryText);
        checkedAt(state_.SlotFolder, state_.CurrentSlot) = state_.HistoryText;
        return true;
    } catch (const RunTimeError& error) {
        reportError(error);
        return false;
    }
}

std::optional<std::string> windowsPathOf(const QString& nativePath) {
    const DriveMap& drives = DriveMap::current();
    const std::string windowsPath = drives.toWindows(nativePath);
    // A path ending in a backslash names a root or folder, which leaves openStartFile() no file
    // name to cut off.
    if (windowsPath.empty() || windowsPath.ends_with('\\')) {
        return std::nullopt;
    }
    // The name must lead back to this very file: a "?" that stands for a character Windows-1252
    // lacks would otherwise reach another file of the folder, or none.
    try {
        if (QDir::cleanPath(drives.toNative(windowsPath)) != QDir::cleanPath(nativePath)) {
            return std::nullopt;
        }
    } catch (const RunTimeError&) {
        return std::nullopt;
    }
    return windowsPath;
}

// The path is cut at its last backslash. "C:\LOG.TXT" gives "C:", which is two characters long and
// so becomes "C:\", and the name "LOG.TXT"; "C:\DATA\LOG.TXT" gives "C:\DATA" unchanged.
void Tessaran::openStartFile(const std::string& windowsPath) {
    const std::size_t cut = windowsPath.find_last_of('\\');
    std::string folder = windowsPath.substr(0, cut);
    if (folder.size() == 2) {
        folder += '\\';  // a drive's root keeps its backslash
    }
    const std::string name = windowsPath.substr(cut + 1);
    // The three slot entries are filled before the name is shown and the samples are loaded, since
    // both work from the current slot.
    guarded([&] {
        checkedAt(state_.SlotFolder, state_.CurrentSlot) = folder;
        checkedAt(state_.SlotPath, state_.CurrentSlot) = browse::selectedFilePath(folder, name);
        checkedAt(state_.SlotName, state_.CurrentSlot) = name;
        showLoadedName();
        inputSamples();
    });
}

// The marker file decides whether this is the first run. When it is absent, the history and
// settings are written afresh even if readable ones exist. The default folder is set before
// saveDefaults() runs, and a failed marker write makes the two later writes do nothing.
void Tessaran::firstRun() {
    if (files::canRead(persist::kFirstRunFile)) {
        return;
    }
    startUpWrite("Cannot create ClearTessaran.txt in the working folder",
                 [this] { persist::writeFirstRunMarker(clock().now()); });
    state_.DefaultFolder = "C:\\";
    startUpWrite("Cannot create TessaranHistory.txt in the working folder",
                 [] { persist::writeHistory({"C:\\"}); });
    startUpWrite("Cannot create TessaranSettings.txt in the working folder",
                 [this] { saveDefaults(); });
    browser().setHistoryBoxText(state_.HistoryText);
    checkedAt(state_.SlotFolder, state_.CurrentSlot) = state_.HistoryText;
    state_.OperationText.clear();
}

}  // namespace tessaran
