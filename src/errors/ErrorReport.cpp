/*
 * Turns a run-time error into the texts of the error screen, or asks Retry or Cancel when a drive
 * or path is unavailable. Both routes share AppState: waitresponse reads the operation and advice
 * to build its texts and then resets them, while driveNotReadyDialog overwrites the advice and, on
 * Cancel, moves the current slot to the default drive.
 */
#include "errors/ErrorReport.h"

#include "platform/Text.h"

namespace tessaran {

std::string adviceFor(int number, std::string_view operationText, std::string current) {
    switch (number) {
        case err::Overflow:
            current = "You appear to have found an excessively large number";
            break;
        case err::DeviceUnavailable:
        case err::DiskNotReady:
            current = "Drive not ready";
            break;
        case err::FileNotFound:
            current = "File not found at stated location";
            break;
        case err::DeviceIo:
            current = "There may be something wrong with your disk";
            break;
        case err::PermissionDenied:
        case err::PathFileAccess:
            current =
                "Are you trying to write to a Read-Only disk, or to a file that is already open?";
            break;
        case err::PathNotFound:
            current =
                "File Path not found. If you are in Directory and the filter is On, click it Off";
            break;
        default:
            break;
    }
    // Tested after the switch, so an operation text that starts with "problem", in any letter
    // case, overrides the advice picked by number.
    if (upperCase(leftOf(operationText, 7)) == "PROBLEM") {
        current = "Drive not ready or your disk is corrupted";
    }
    return current;
}

ErrorScreenTexts waitresponse(AppState& state, const RunTimeError& error) {
    ErrorScreenTexts texts;
    texts.description = error.description();
    texts.numberLine = "Error number " + std::to_string(error.number());
    state.ErrorAdvice = adviceFor(error.number(), state.OperationText, state.ErrorAdvice);
    texts.operation = state.OperationText;
    texts.advice = state.ErrorAdvice;
    // The texts already hold their copies. Without this reset, advice for this error would show
    // again for a later number that has none of its own.
    state.ErrorAdvice = state.StandardAdvice;
    state.OperationText.clear();
    return texts;
}

bool driveNotReadyDialog(AppState& state, Dialogs& dialogs) {
    state.ErrorAdvice = "Drive not ready for\r" + state.OperationText;
    if (dialogs.messageBox(state.ErrorAdvice, box::RetryCancelExclamation) != answer::Cancel) {
        return true;
    }
    checkedAt(state.SlotFolder, state.CurrentSlot) = state.DefaultDrive;
    state.OperationText = state.DefaultDrive;
    return false;
}

}  // namespace tessaran
