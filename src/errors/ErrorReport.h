#pragma once
// What the error screen shows for a run-time error, and the Retry/Cancel box for drives and
// paths that are not available.

#include <string>
#include <string_view>

#include "platform/Dialogs.h"
#include "platform/RunTimeError.h"
#include "state/AppState.h"

namespace tessaran {

inline constexpr const char* kStandardAdvice =
    "This error has been intercepted by the PC System, not by the Tessaran program."
    "If the problem persists please report its details and circumstances of it occurring to "
    "Quistmer at Orv";

// The advice for error `number` while `operationText` names the step under way; `current`
// when neither the number nor the "PROBLEM" rule gives one.
std::string adviceFor(int number, std::string_view operationText, std::string current);

// The texts of the error screen's labels.
struct ErrorScreenTexts {
    std::string description;  // Label2
    std::string numberLine;   // Label3
    std::string operation;    // Label7
    std::string advice;       // Label1
};

// Fills the texts for `error` and moves the state on as the error screen does: the advice goes
// back to the standard advice and OperationText is cleared. The caller beeps and shows them.
ErrorScreenTexts waitresponse(AppState& state, const RunTimeError& error);

// The Retry/Cancel box for errors 68, 71 and 76. Returns true for Retry; on Cancel the current
// slot's folder and OperationText become the default drive.
bool driveNotReadyDialog(AppState& state, Dialogs& dialogs);

// Whether an error number goes to driveNotReadyDialog rather than to the error screen.
inline bool isDriveNotReady(int number) {
    return number == err::DeviceUnavailable || number == err::DiskNotReady ||
           number == err::PathNotFound;
}

}  // namespace tessaran
