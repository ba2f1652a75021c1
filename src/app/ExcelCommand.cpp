// The main window's " Excel Format" button: the spreadsheet copy of the current slot's file.

#include "app/ExcelCommand.h"

#include "export/SpreadsheetExport.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/RunTimeError.h"

namespace tessaran {

void ExcelIt(Shell& shell) {
    ExcelIt(shell, checkedAt(shell.state().SlotPath, shell.state().CurrentSlot));
}

void ExcelIt(Shell& shell, const std::string& slotPath) {
    AppState& state = shell.state();
    try {
        if (slotPath.empty() || slotPath == kNoFileSelected) {
            shell.dialogs().beep();
            shell.dialogs().messageBox(kNoFileSelected, box::Exclamation);
            return;
        }
        state.OperationText = slotPath;
        // A missing data file fails here, before anything is written.
        files::probe(slotPath);
        const std::string outputPath = exportPath(slotPath);

        // The data line is the third line, whatever its length.
        files::LineReader reader(slotPath);
        reader.readLine();
        reader.readLine();
        const std::string dataLine = reader.readLine();

        // The copy is built whole and then replaces any earlier one atomically, so a failed
        // export (a damaged data file, a full or read-only disk) never leaves a half copy
        // in place of a good one.
        files::writeAtomically(outputPath, exportText(dataLine));

        shell.dialogs().beep();
        shell.dialogs().messageBox("Finished creating\r\r\n" + outputPath, box::Exclamation);
        state.OperationText.clear();
    } catch (const RunTimeError& error) {
        shell.reportError(error);
    }
}

}  // namespace tessaran
