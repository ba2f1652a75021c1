#pragma once
// A Shell for testing one screen or procedure alone: real state, scripted dialogs, a fixed
// clock, a recording viewer; the main window's procedures are recorded (and can be replaced).

#include <functional>
#include <vector>

#include "datafile/DataFile.h"
#include "errors/ErrorReport.h"
#include "platform/testing/FixedClock.h"
#include "platform/testing/RecordingViewer.h"
#include "platform/testing/ScriptedDialogs.h"
#include "state/Shell.h"

namespace tessaran::testing {

class FakeShell : public Shell {
  public:
    FakeShell() {
        state_.StandardAdvice = kStandardAdvice;
        state_.ErrorAdvice = kStandardAdvice;
        setStartFileDefaults(state_);
        state_.MonthNames = datafile::monthNameTable();
    }

    AppState& state() override { return state_; }
    Dialogs& dialogs() override { return dialogs_; }
    const Clock& clock() override { return clock_; }
    TextViewer& viewer() override { return viewer_; }

    void saveDefaults() override {
        ++saveDefaultsCalls;
        if (onSaveDefaults) {
            onSaveDefaults();
        }
    }
    void inputSamples() override {
        ++inputSamplesCalls;
        if (onInputSamples) {
            onInputSamples();
        }
    }
    void reportError(const RunTimeError& error) override {
        dialogs_.beep();
        errors.push_back(waitresponse(state_, error));
        errorNumbers.push_back(error.number());
    }
    bool driveNotReady() override { return driveNotReadyDialog(state_, dialogs_); }
    void showLoadedName() override { ++showLoadedNameCalls; }
    void repaintMainWindow() override {}
    void addToArchive(const std::string& dataName, std::int64_t) override {
        archived.push_back(dataName);
    }

    AppState state_;
    ScriptedDialogs dialogs_;
    FixedClock clock_;
    RecordingViewer viewer_;

    int saveDefaultsCalls = 0;
    int inputSamplesCalls = 0;
    int showLoadedNameCalls = 0;
    std::vector<std::string> archived;  // the data files given to the archive
    std::function<void()> onSaveDefaults;
    std::function<void()> onInputSamples;
    std::vector<ErrorScreenTexts> errors;  // what the error screen showed, in turn
    std::vector<int> errorNumbers;
};

}  // namespace tessaran::testing
