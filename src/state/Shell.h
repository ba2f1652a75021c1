#pragma once
// What the screens reach of the application: its state, the platform services, and the few
// procedures of the main window that other screens run (settings, loader, error reporting).

#include <cstdint>

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/RunTimeError.h"
#include "platform/TextViewer.h"
#include "state/AppState.h"

namespace tessaran {

class Shell {
  public:
    virtual ~Shell() = default;

    virtual AppState& state() = 0;
    virtual Dialogs& dialogs() = 0;
    virtual const Clock& clock() = 0;
    virtual TextViewer& viewer() = 0;

    // Writes the settings file from the state and the controls it names. Throws RunTimeError.
    virtual void saveDefaults() = 0;
    // The loader: reads the data file of the current slot and draws it. Handles its own errors.
    virtual void inputSamples() = 0;
    // Shows the error screen for `error` and fills it (waitresponse).
    virtual void reportError(const RunTimeError& error) = 0;
    // The Retry/Cancel box for errors 68, 71 and 76; true for Retry. On Cancel it has already
    // pointed the current slot's folder and OperationText at the default drive.
    virtual bool driveNotReady() = 0;
    // The main window's loaded-file label shows SlotName(CurrentSlot).
    virtual void showLoadedName() = 0;
    virtual void repaintMainWindow() = 0;
    // Adds the data file a download has just written (a bare name in the working folder) to
    // the archive, with the moment (UTC ms) the download recorded. Handles its own errors, and
    // never touches the data file.
    virtual void addToArchive(const std::string& /*dataName*/, std::int64_t /*momentMs*/) {}
};

}  // namespace tessaran
