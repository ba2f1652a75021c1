/*
 * Checks the settings text, the folder history and the whole-number conversion by exact text and
 * error numbers. The settings text is built straight from an AppState, while the history cases go
 * through TessaranHistory.txt in a WorkFolder.
 */
#include <gtest/gtest.h>

#include "persist/Settings.h"
#include "platform/RunTimeError.h"
#include "support/Errors.h"
#include "support/WorkFolder.h"

namespace tessaran::persist {
namespace {

TEST(Settings, DefaultFolderOtherThanADriveRootIsStoredAsC) {
    for (const char* folder : {"C:\\DATA\\LOGS", "", "D:\\"}) {
        AppState state;
        state.DefaultFolder = folder;
        state.SlotPath = {"p0", "p1", "", ""};
        state.SlotName = {"n0", "n1", "", ""};
        state.CurrentSlot = 3;
        state.ComPort = 2;
        // The call also changes the state it is given: the root it writes replaces DefaultFolder,
        // as the last check shows.
        const std::string text = settingsFileText(state, {"C:\\BOX", false, ""});
        const std::string expectedRoot = std::string(folder).size() == 3 ? folder : "C:\\";
        EXPECT_EQ(text, expectedRoot +
                            "\r\nC:\\BOX\r\np0\r\nn0\r\np1\r\nn1\r\n 3 \r\n2 OCX port value\r\n"
                            "False\r\n\r\n");
        EXPECT_EQ(state.DefaultFolder, expectedRoot);
    }
}

TEST(History, SkipsEmptyLinesAndRepeatsOfTheLineBefore) {
    testing::WorkFolder work;
    work.write("TessaranHistory.txt", "C:\\\r\n\r\nC:\\A\r\nC:\\A\r\nC:\\B\r\nC:\\A\r\n");
    AppState state;
    std::vector<std::string> box;
    readHistory(state, [&](const std::string& f) { box.push_back(f); });
    // Six lines leave four: the empty one and the second C:\A drop out, but the last C:\A stays
    // because C:\B lies between.
    EXPECT_EQ(state.HistoryCount, 4);
    EXPECT_EQ(box, (std::vector<std::string>{"C:\\", "C:\\A", "C:\\B", "C:\\A"}));
    // Entries start at index 1, so the hundredth is FolderHistory[100].
    EXPECT_EQ(state.FolderHistory[0], "");
}

TEST(History, AHundredAndFirstFolderFailsKeepingTheFirstHundred) {
    testing::WorkFolder work;
    std::string text;
    for (int i = 1; i <= 101; ++i) {
        text += "C:\\F" + std::to_string(i) + "\r\n";
    }
    work.write("TessaranHistory.txt", text);
    AppState state;
    EXPECT_EQ(testing::errorNumberOf([&] { readHistory(state, [](const std::string&) {}); }),
              err::IndexOutOfRange);
    EXPECT_EQ(state.HistoryCount, 100);
    EXPECT_EQ(state.FolderHistory[100], "C:\\F100");
}

TEST(History, WrittenOneFolderALine) {
    testing::WorkFolder work;
    writeHistory({"C:\\A", "C:\\B"});
    EXPECT_EQ(work.read("TessaranHistory.txt"), "C:\\A\r\nC:\\B\r\n");
}

TEST(Settings, WholeNumbersRoundAndOverflow) {
    EXPECT_EQ(wholeNumber(2.0), 2);
    // Halves go to the even neighbour.
    EXPECT_EQ(wholeNumber(2.5), 2);
    EXPECT_EQ(wholeNumber(3.5), 4);
    EXPECT_THROW(wholeNumber(1e9), RunTimeError);
}

}  // namespace
}  // namespace tessaran::persist
