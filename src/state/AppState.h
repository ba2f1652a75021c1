#pragma once
// The one record of application-wide state, owned by the main window for the life of the
// process. Every screen reads and writes its fields directly. Texts are Windows-1252 bytes;
// arrays have exactly the bounds the program uses, and an index outside them is error 9
// (use checkedAt).

#include <array>
#include <string>

namespace tessaran {

// The text of a file slot that holds no file.
inline constexpr const char* kNoFileSelected = "No File Selected Yet";

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct AppState {
    // File slots 0..3; CurrentSlot selects the one in use.
    std::array<std::string, 4> SlotFolder{};
    std::array<std::string, 4> SlotPath{};
    std::array<std::string, 4> SlotName{};
    int CurrentSlot = 0;
    int BrowserSlot = 2;  // slot the file selection screen was last prepared for

    // Folder history: entries 1..HistoryCount; entry 0 stays empty.
    std::array<std::string, 101> FolderHistory{};
    int HistoryCount = 0;

    std::string DefaultDrive;   // root of the drive whose folders are remembered, "C:\"
    std::string DefaultFolder;  // saved as settings line 1
    std::string HistoryText;    // text of the history box
    std::string FileFilter;     // "*.TXT" once the file selection screen is opened
    std::string FilterExtension;
    std::string SelectedFile;
    std::string ShownFile;

    int ComPort = 1;         // 1 or 2
    int MainsNominal = 230;  // 230 or 110
    double AmpsGain = 0.1;   // 0.1, 1 or 10
    long long KwhPrice = 0;  // hundredths of the minor currency unit

    std::string OperationText;  // names the risky step under way; empty when none
    std::string ErrorAdvice;
    std::string StandardAdvice;

    std::string LoadedData;  // data line of the file last loaded

    std::array<std::string, 13> MonthNames{};  // 1..12 "Jan".."Dec"; 0 empty

    std::array<float, 6> CursorX{};     // 0 red, 1 blue; in panel units
    std::array<int, 6> CursorPanel{};   // half of the record: 0 first, 1 second
    std::array<Rgb, 2> CursorColour{};  // red, blue once the first cursor is placed
};

// The files and folders of a start until the settings file is read: no file in slots 0 and 1,
// and the root of C: as the default drive, the default folder and the history box's text.
inline void setStartFileDefaults(AppState& state) {
    for (int slot = 0; slot < 2; ++slot) {
        state.SlotPath[slot] = state.SlotName[slot] = kNoFileSelected;
    }
    state.DefaultDrive = state.DefaultFolder = state.HistoryText = "C:\\";
}

}  // namespace tessaran
