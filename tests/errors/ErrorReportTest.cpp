/*
 * Checks how an error number and the text of the current operation become the advice shown to the
 * user, and what stays in AppState for the next error. waitresponse fills the error screen's texts
 * and then resets the operation text and the advice, while driveNotReadyDialog leaves its own text
 * behind as advice for the next waitresponse. The order of these calls therefore decides what the
 * user reads.
 */
#include <gtest/gtest.h>

#include "errors/ErrorReport.h"
#include "platform/testing/ScriptedDialogs.h"

namespace tessaran {
namespace {

TEST(ErrorAdvice, ChosenByNumberThenByTheProblemRule) {
    // Comes back unchanged when neither the number nor the operation text selects any advice, as
    // for error 5 with an empty text.
    const std::string previous = "previous advice";
    // An operation text that starts with "problem", in capitals or not, wins over the number: 76
    // alone gives the path advice, but with such a text the drive advice. "Proble" is a letter
    // short, so 53 keeps its own.
    const struct {
        int number;
        const char* operation;
        const char* advice;
    } cases[] = {
        {6, "", "You appear to have found an excessively large number"},
        {53, "C:\\X.TXT", "File not found at stated location"},
        {57, "", "There may be something wrong with your disk"},
        {68, "", "Drive not ready"},
        {71, "", "Drive not ready"},
        {70, "", "Are you trying to write to a Read-Only disk, or to a file that is already open?"},
        {75, "", "Are you trying to write to a Read-Only disk, or to a file that is already open?"},
        {76, "", "File Path not found. If you are in Directory and the filter is On, click it Off"},
        {76, "Problem Trying to Change Directory Path",
         "Drive not ready or your disk is corrupted"},
        {5, "problem in small letters", "Drive not ready or your disk is corrupted"},
        {53, "Proble", "File not found at stated location"},
        {5, "", "previous advice"},
        {62, "PROBLEM", "Drive not ready or your disk is corrupted"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(adviceFor(c.number, c.operation, previous), c.advice)
            << c.number << " / " << c.operation;
    }
}

TEST(ErrorScreen, WaitresponseFillsTheTextsAndResetsTheState) {
    AppState state;
    state.StandardAdvice = state.ErrorAdvice = kStandardAdvice;
    state.OperationText = "C:\\DATA\\X.TXT";
    const ErrorScreenTexts texts = waitresponse(state, RunTimeError(53));
    EXPECT_EQ(texts.numberLine, "Error number 53");
    EXPECT_EQ(texts.description, "File not found");
    EXPECT_EQ(texts.operation, "C:\\DATA\\X.TXT");
    EXPECT_EQ(texts.advice, "File not found at stated location");
    // Without this reset, error 5 below, which has no advice of its own, would repeat that of
    // error 53.
    EXPECT_EQ(state.OperationText, "");
    EXPECT_EQ(state.ErrorAdvice, kStandardAdvice);

    // No row for 5: the standard advice.
    EXPECT_EQ(waitresponse(state, RunTimeError(5)).advice, kStandardAdvice);
}

TEST(DriveNotReady, RetryUntilCancelThenTheDialogTextIsTheNextAdvice) {
    AppState state;
    state.StandardAdvice = state.ErrorAdvice = kStandardAdvice;
    state.DefaultDrive = "C:\\";
    state.CurrentSlot = 1;
    state.SlotFolder[1] = "C:\\GONE";
    state.OperationText = "C:\\GONE\\X.TXT";
    testing::ScriptedDialogs dialogs;
    // Retry makes the dialog return true, so the caller can try again; Cancel makes it return
    // false.
    dialogs.answer({answer::Retry, answer::Retry, answer::Cancel});

    EXPECT_TRUE(driveNotReadyDialog(state, dialogs));
    EXPECT_TRUE(driveNotReadyDialog(state, dialogs));
    EXPECT_FALSE(driveNotReadyDialog(state, dialogs));
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[0].text, "Drive not ready for\rC:\\GONE\\X.TXT");
    EXPECT_EQ(dialogs.shown[0].style, 53);
    EXPECT_EQ(dialogs.beeps, 0);
    // After Cancel the current slot's folder and the operation text have both fallen back to
    // DefaultDrive, so the unreachable folder is no longer selected.
    EXPECT_EQ(state.SlotFolder[1], "C:\\");
    EXPECT_EQ(state.OperationText, "C:\\");

    // The dialog's text stays the advice for the next error without a row of its own.
    EXPECT_EQ(waitresponse(state, RunTimeError(5)).advice, "Drive not ready for\rC:\\GONE\\X.TXT");
}

}  // namespace
}  // namespace tessaran
