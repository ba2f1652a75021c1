// The file selection screen driven as a user drives it, on a real folder tree: the history
// box, the entry and the exit, closing, the notes and the layout.

#include <gtest/gtest.h>

#include "BrowseScreen.h"

namespace tessaran::testing {
namespace {

// ---- the history box ----

TEST_F(BrowseScreen, ChoosingAHistoryEntryGoesThereFromAnyDrive) {
    // D: gives the screen somewhere to stand away from C:, so the chosen entry has to change the
    // drive as well as the folder.
    work.addDrive('D');
    startUp({"C:\\DATA", "C:\\DATA\\2004"});
    dir->enter();
    EXPECT_EQ(texts(dir->Combo1), (QStringList{"C:\\DATA", "C:\\DATA\\2004"}));
    // The box shows the folder the screen stands at, not the first entry of its list. Entry leaves
    // it at the root here, so neither entry counts as chosen yet.
    EXPECT_EQ(dir->historyBoxText(), "C:\\");
    // A fatal assertion inside a helper only returns from that helper. The macro stops the test
    // here, so later checks do not run on a screen that never moved.
    ASSERT_NO_FATAL_FAILURE(chooseDrive('D'));

    ASSERT_NO_FATAL_FAILURE(chooseHistoryEntry("C:\\DATA\\2004"));
    EXPECT_EQ(dir->drive(), 'C');
    // The folder list answers with the spelling on the disk, while the history and the state
    // fields below keep the upper-case spelling of the entry.
    EXPECT_EQ(dir->folder(), "C:\\Data\\2004");
    EXPECT_EQ(state().HistoryText, "C:\\DATA\\2004");
    EXPECT_EQ(state().DefaultFolder, "C:\\DATA\\2004");
    EXPECT_EQ(dir->historyBoxText(), "C:\\Data\\2004");  // the refresh shows the list's path
    EXPECT_TRUE(shell.errors.empty());
}

// Each way of touching the box without choosing an entry is tried first and must change nothing.
// The two ways of choosing, by key and by mouse, follow and must move the lists. The order
// matters, because after the first choice the screen no longer stands on D:.
TEST_F(BrowseScreen, OnlyAnEntryChosenFromTheOpenListMovesTheLists) {
    work.addDrive('D');
    startUp({"C:\\DATA", "C:\\DATA\\2004"});
    dir->enter();
    ASSERT_NO_FATAL_FAILURE(chooseDrive('D'));
    // The box's text names an entry, as when the user typed it.
    dir->setHistoryBoxText("C:\\DATA\\2004");
    // Qt gives keyboard focus only inside the active window, and activation arrives through the
    // event loop. Without the wait, the focus steps below could pass without the box ever having
    // had the focus.
    dir->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dir.get(); }));
    dir->Combo1->setFocus();
    ASSERT_TRUE(dir->Combo1->hasFocus());
    QAbstractItemView* list = dir->Combo1->view();
    // The screen stands on D: while the box names a folder on C:, so an unwanted move would show
    // in the drive, the folder or the box. The trace says which action was the last before a
    // failure.
    auto unmoved = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(dir->drive(), 'D');
        EXPECT_EQ(dir->folder(), "D:\\");
        // Entry left both fields at the default root, and the change to D: did not touch them.
        EXPECT_EQ(state().HistoryText, "C:\\");
        EXPECT_EQ(state().DefaultFolder, "C:\\");
        EXPECT_EQ(dir->historyBoxText(), "C:\\DATA\\2004");
    };

    dir->Combo1->showPopup();
    // The test compares rows relative to where the list opened. The highlight must really move by
    // one, otherwise the check after it would pass with a key press that did nothing.
    const int highlighted = list->currentIndex().row();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), highlighted + 1);
    unmoved("Down with the list open");
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    unmoved("Escape");
    // An editable box can take the loss of focus as the end of an edit, so this must not count as
    // a choice either.
    dir->Text2->setFocus();
    unmoved("the focus leaving the box");
    dir->Combo1->setFocus();
    // The text equals an entry of the list, which is the case where Enter could most easily be
    // taken for choosing it.
    QTest::keyClick(dir->Combo1->lineEdit(), Qt::Key_Return);
    unmoved("Enter on the closed box");

    dir->Combo1->showPopup();
    // Starting from row 0 makes Down land on row 1, C:\DATA\2004, wherever the list opened.
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dir->folder(), "C:\\Data\\2004");
    EXPECT_EQ(state().HistoryText, "C:\\DATA\\2004");

    dir->Combo1->showPopup();
    // visualRect answers in the coordinates of the viewport, so the mouse events go to the
    // viewport and not to the list itself. The pointer moves onto the row before the click, as a
    // real one does.
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseMove(list->viewport(), first.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(dir->folder(), "C:\\Data");
    EXPECT_EQ(state().HistoryText, "C:\\DATA");
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(BrowseScreen, AHistoryFolderThatHasGoneIsReportedAndNothingMoves) {
    work.addDrive('D');
    // C:\GONE is in the history but not on the disk, and a history is accepted without a check
    // that its folders exist.
    startUp({"C:\\DATA", "C:\\GONE"});
    dir->enter();
    ASSERT_NO_FATAL_FAILURE(chooseDrive('D'));
    ASSERT_NO_FATAL_FAILURE(chooseHistoryEntry("C:\\GONE"));
    ASSERT_EQ(shell.errorNumbers, std::vector<int>{76});
    // The report names the entry as it stands in the history.
    EXPECT_EQ(shell.errors[0].operation, "C:\\GONE");
    // The entry lies on C:, so a drive changed before the folder is found to be absent would show
    // here as C.
    EXPECT_EQ(dir->drive(), 'D');
    EXPECT_EQ(dir->folder(), "D:\\");
    // The failed entry is not stored; the field keeps the root that entry put there.
    EXPECT_EQ(state().HistoryText, "C:\\");
}

// ---- entry ----

TEST_F(BrowseScreen, FirstDirectoryClickPreparesTheScreenAndASecondOnlyShowsIt) {
    // The entries are out of order and in mixed case. The box is expected to list them sorted,
    // with their spelling unchanged.
    startUp({"C:\\data\\b", "C:\\DATA\\A"});
    // This names a folder other than the one the slot holds. The screen must still open at C:\, so
    // entry does not follow this field.
    state().HistoryText = "C:\\DATA\\A";
    dir->Combo1->clear();  // as after a fresh screen: the entry refills the box
    dir->enter();
    EXPECT_TRUE(dir->isVisible());
    EXPECT_EQ(state().FileFilter, "*.TXT");
    EXPECT_EQ(texts(dir->Combo1), (QStringList{"C:\\DATA\\A", "C:\\data\\b"}));
    EXPECT_EQ(dir->folder(), "C:\\");
    // Slot 0 puts "Tessaran " before the extension pattern; slot 1 has no such prefix, as the
    // retry test shows.
    EXPECT_EQ(dir->filePattern(), "Tessaran *.TXT");
    EXPECT_EQ(dir->Text1->text(), "No File Selected Yet");
    EXPECT_EQ(state().BrowserSlot, 0);
    EXPECT_EQ(state().ShownFile, "No File Selected Yet");

    // The typed prefix and the tick are what a second preparation would lose. The second entry
    // must set the file filter back to *.TXT and still keep both, which gives "Tessaran 21*.TXT".
    QTest::keyClicks(dir->Text2, "21");
    QTest::mouseClick(dir->FilterBox, Qt::LeftButton);
    state().FileFilter = "*.CSV";
    dir->enter();
    EXPECT_EQ(state().FileFilter, "*.TXT");
    EXPECT_EQ(dir->filePattern(), "Tessaran 21*.TXT");
    EXPECT_EQ(dir->Text2->text(), "21");
    EXPECT_TRUE(dir->isVisible());
}

TEST_F(BrowseScreen, EntryAsksRetryOrCancelForAFolderThatIsNotThere) {
    startUp();
    state().CurrentSlot = 1;
    state().SlotFolder[1] = "C:\\Missing";
    // The answers are used in order: Retry tries the folder again and fails again, so the question
    // returns, and Cancel ends it. That makes two boxes.
    shell.dialogs_.answer({answer::Retry, answer::Cancel});
    dir->enter();
    ASSERT_EQ(shell.dialogs_.shown.size(), 2u);
    EXPECT_EQ(shell.dialogs_.shown[0].text, "Drive not ready for\rC:\\Missing");
    EXPECT_EQ(shell.dialogs_.shown[0].style, 53);
    // Cancel replaces the folder of the slot with the root, so the next entry has a folder it can
    // open.
    EXPECT_EQ(state().SlotFolder[1], "C:\\");
    EXPECT_EQ(state().BrowserSlot, 2);  // the next click prepares the screen again
    EXPECT_TRUE(dir->isVisible());
    EXPECT_TRUE(shell.errors.empty());

    // BrowserSlot 2 differs from the current slot 1, so this entry prepares the screen. The slot
    // now names C:\, which exists, and no third question comes up.
    dir->enter();
    EXPECT_EQ(state().BrowserSlot, 1);
    EXPECT_EQ(dir->filePattern(), "*.TXT");
}

// A shell whose Retry/Cancel box lets the test act while it is up.
class ActingShell : public FakeShell {
  public:
    // The hook runs before the base class gives its answer, so whatever it changes on the disk is
    // in place when the caller tries again. With no hook set, this is the plain fake.
    bool driveNotReady() override {
        if (whileAsked) {
            whileAsked();
        }
        return FakeShell::driveNotReady();
    }
    std::function<void()> whileAsked;
};

// This test builds its own objects because the screen must be given an ActingShell. The shell is
// declared before the screen, which is constructed with it, and so outlives it.
TEST(BrowseEntry, RetryGoesOnFromTheStepThatFailed) {
    WorkFolder work;
    ActingShell shell;
    TessaranDIR dir(shell);
    shell.state_.SlotFolder[0] = "C:\\Later";
    // The folder is made while the question is on the screen, so the first attempt fails and the
    // retry finds it.
    shell.whileAsked = [&] { QDir(work.driveRoot('C')).mkpath("Later"); };
    // There is one answer only. Entry must go on with the failed step and finish, down to the slot
    // number and the history entry checked below.
    shell.dialogs_.answer({answer::Retry});
    dir.enter();
    EXPECT_EQ(shell.dialogs_.shown.size(), 1u);
    EXPECT_EQ(dir.folder(), "C:\\Later");
    EXPECT_EQ(shell.state_.BrowserSlot, 0);
    // The history counts from 1, so this is its first entry, stored in upper case although the
    // folder is called Later.
    EXPECT_EQ(shell.state_.FolderHistory[1], "C:\\LATER");
}

TEST_F(BrowseScreen, EntryWithABadSlotReportsAndHides) {
    startUp();
    // A slot out of range is reported as error 9, and the screen is hidden instead of being shown
    // half prepared.
    state().CurrentSlot = 7;
    dir->enter();
    EXPECT_EQ(shell.errorNumbers, std::vector<int>{9});
    EXPECT_FALSE(dir->isVisible());
}

// ---- exit ----

TEST_F(BrowseScreen, ExitSortsTheHistoryDropsRepeatsAndRewritesTheFile) {
    // In the first case the screen stands at a root, which adds nothing, and the second C:\B is
    // dropped. In the second, upper case sorts before lower case and the two spellings count as
    // different entries; C:\Data becomes C:\DATA, which is there already. In the third,
    // C:\DATA\2004 is new and sorts before C:\Z.
    const struct {
        std::vector<std::string> history;
        std::string folder;  // where the screen stands at the exit
        std::string file;
    } cases[] = {
        {{"C:\\B", "C:\\A", "C:\\B"}, "C:\\", "C:\\A\r\nC:\\B\r\n"},
        {{"C:\\data", "C:\\DATA"}, "C:\\Data", "C:\\DATA\r\nC:\\data\r\n"},
        {{"C:\\Z"}, "C:\\Data\\2004", "C:\\DATA\\2004\r\nC:\\Z\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        startUp(c.history);
        dir->enter();
        dir->setFolder(c.folder);
        dir->setHistoryBoxText("typed text");
        // The count is taken after setFolder because a move to a new folder saves the settings
        // too, as in the third case. Only the save made by the exit is to be counted.
        const int savesBefore = shell.saveDefaultsCalls;
        std::string boxWhenSaved;
        // The box is read at the moment of the save, because the exit also refills its list and
        // the text afterwards would not show what was in it then.
        shell.onSaveDefaults = [&] { boxWhenSaved = dir->historyBoxText(); };

        QTest::mouseClick(dir->Quit, Qt::LeftButton);

        EXPECT_EQ(historyFile(), c.file);
        // The file, the history in memory and the list of the box must agree after the exit. The
        // kept lines serve as the expected value for all three.
        const auto kept = files::splitLines(c.file);
        ASSERT_EQ(state().HistoryCount, static_cast<int>(kept.size()));
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(state().FolderHistory[i + 1], kept[i]);
        }
        EXPECT_EQ(dir->Combo1->count(), static_cast<int>(kept.size()));
        EXPECT_EQ(shell.saveDefaultsCalls, savesBefore + 1);
        const std::string expectedBox = c.folder.size() == 3 ? "typed text" : upperCase(c.folder);
        EXPECT_EQ(boxWhenSaved, expectedBox);
        EXPECT_FALSE(dir->isVisible());
        // The hook refers to a variable of this pass of the loop. Left in place, it could be
        // called by the next pass after that variable is gone.
        shell.onSaveDefaults = nullptr;
        // Emptying the history keeps the entries of this case out of the next one.
        state().HistoryCount = 0;
        state().FolderHistory = {};
    }
}

TEST_F(BrowseScreen, ExitFromAnotherDriveAddsNothingAndMakesTheBrowserSlotCurrent) {
    work.addDrive('D');
    startUp({"C:\\DATA"});
    // Slot 1 differs from the slot in use, so the assignment made by the exit can be seen in
    // CurrentSlot.
    state().BrowserSlot = 1;  // prepared for slot 1 earlier
    dir->setDrive("D:");
    // The handler is called directly, since enter() has not run in this test.
    dir->Quit_Click();
    // The screen stands on D:, so its folder stays out of the history and only the old entry is
    // written.
    EXPECT_EQ(historyFile(), "C:\\DATA\r\n");
    EXPECT_EQ(state().CurrentSlot, 1);
    EXPECT_EQ(state().DefaultFolder, "C:\\");
}

TEST_F(BrowseScreen, AHistoryFileThatCannotBeWrittenIsReportedAndStaysWhole) {
    startUp({"C:\\DATA"});
    dir->enter();
    {
        // Only the commit of the history file fails, with error 61; for every other operation the
        // hook returns 0, which lets it go on. The guard lives in its own block so that the checks
        // below run without the fault.
        const testing::FaultHookGuard faults([](files::Operation operation, const QString& path) {
            return operation == files::Operation::Commit && path.endsWith("TessaranHistory.txt")
                       ? 61
                       : 0;
        });
        QTest::mouseClick(dir->Quit, Qt::LeftButton);
    }
    EXPECT_EQ(shell.errorNumbers, std::vector<int>{61});
    EXPECT_EQ(shell.errors[0].operation, "TessaranHistory.txt");
    // This is the content from before the exit. The history given to startUp is in memory, and
    // since the commit failed none of it reached the file.
    EXPECT_EQ(historyFile(), "C:\\\r\n");
    // The history file is written before the settings are saved, so its failure keeps the exit
    // from reaching the save.
    EXPECT_EQ(shell.saveDefaultsCalls, 0);
    EXPECT_FALSE(dir->isVisible());
}

TEST_F(BrowseScreen, AnyFailureOfTheExitStillHidesTheScreenAndMakesTheBrowserSlotCurrent) {
    // The routes hold this and not the screen itself, so each looks up dir when it is called.
    const struct {
        const char* route;
        std::function<void()> leave;
    } routes[] = {
        {"Quit", [this] { QTest::mouseClick(dir->Quit, Qt::LeftButton); }},
        {"double click", [this] { doubleClick(dir->File1, "Tessaran 21May04 10-20-30.txt"); }},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        startUp();
        state().SlotFolder[0] = "C:\\Data";
        dir->enter();
        // Entry prepared the screen for slot 0. Changing the number afterwards makes it visible
        // whether the exit still copies it when something has failed.
        state().BrowserSlot = 1;
        // The same shell serves both routes, so reports of the earlier pass are cleared first.
        shell.errorNumbers.clear();
        // The hook is set after entry, because entering C:\Data for the first time saves the
        // settings itself. An exception of this kind is reported as error 5.
        shell.onSaveDefaults = [] { throw std::bad_alloc(); };  // not a run-time error
        ASSERT_NO_FATAL_FAILURE(r.leave());
        shell.onSaveDefaults = nullptr;
        EXPECT_EQ(shell.errorNumbers, std::vector<int>{5});
        EXPECT_FALSE(dir->isVisible());
        EXPECT_EQ(state().CurrentSlot, 1);
        EXPECT_EQ(historyFile(), "C:\\DATA\r\n");  // written before the settings failed
    }
}

// ---- closing, notes ----

TEST_F(BrowseScreen, TheCloseButtonDiscardsTheScreenWithoutTheExitPath) {
    startUp({"C:\\DATA"});
    state().SlotFolder[0] = "C:\\Data\\2004";
    dir->enter();
    // The spy is connected before the close so that the one signal cannot be missed.
    QSignalSpy discarded(dir.get(), &TessaranDIR::discarded);
    dir->close();
    EXPECT_EQ(discarded.count(), 1);
    // Leaving by this button skips the rewrite of the history file, so it still holds its starting
    // content.
    EXPECT_EQ(historyFile(), "C:\\\r\n");
    // The two entries are C:\DATA from startUp and C:\DATA\2004, added when the screen opened
    // there.
    EXPECT_EQ(state().HistoryCount, 2);     // kept for the next exit
    EXPECT_EQ(shell.saveDefaultsCalls, 1);  // only for entering C:\DATA\2004

    // A fresh screen: all files, no filter, an empty box that the entry refills.
    dir = std::make_unique<TessaranDIR>(shell);
    EXPECT_EQ(dir->filePattern(), "*");
    EXPECT_EQ(dir->Text1->text(), "Selected File - Nil");
    EXPECT_FALSE(dir->FilterBox->isChecked());
    EXPECT_TRUE(dir->historyListEmpty());
    dir->enter();
    // The entries come from the history in memory, which outlives the screen; the file was never
    // rewritten.
    EXPECT_EQ(texts(dir->Combo1), (QStringList{"C:\\DATA", "C:\\DATA\\2004"}));
    EXPECT_EQ(dir->filePattern(), "*");  // BrowserSlot is still the slot in use
    EXPECT_EQ(state().SlotFolder[0], "C:\\Data\\2004");
}

TEST_F(BrowseScreen, NotesOpensTheHelpTextOfTheWorkingFolder) {
    startUp();
    QTest::mouseClick(dir->Notes, Qt::LeftButton);
    EXPECT_EQ(shell.viewer_.opened, QStringList{work.pathOf("TessaranNotesDIR.TXT")});
    EXPECT_TRUE(shell.errors.empty());
    // The name of the operation is cleared after a success, so a later error cannot be reported
    // under it.
    EXPECT_EQ(state().OperationText, "");

    QFile::remove(work.pathOf("TessaranNotesDIR.TXT"));
    QTest::mouseClick(dir->Notes, Qt::LeftButton);
    // With no copy in either place the click reports error 53 under the bare file name, and the
    // viewer is not called again.
    EXPECT_EQ(shell.errorNumbers, std::vector<int>{53});
    EXPECT_EQ(shell.errors[0].operation, "TessaranNotesDIR.TXT");
    EXPECT_EQ(shell.viewer_.opened.size(), 1);

    // Without a copy in the working folder, the one installed beside the program opens.
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath("TessaranNotesDIR.TXT");
    testing::writeNative(beside, "notes\r\n");
    QTest::mouseClick(dir->Notes, Qt::LeftButton);
    // The folder of the test program is shared between tests and runs. A copy left there would be
    // found by the case above, which expects no file at all.
    QFile::remove(beside);
    EXPECT_EQ(shell.viewer_.opened.size(), 2);
    EXPECT_EQ(shell.viewer_.opened.back(), beside);
    EXPECT_EQ(shell.errorNumbers.size(), 1u);
}

// ---- layout ----

TEST_F(BrowseScreen, EveryControlStandsWhereTheLayoutPutsIt) {
    // The controls are checked as built, before any entry. That is why the drive label still reads
    // "Hard Drive = C" without the colon that entry adds.
    startUp();
    EXPECT_EQ(dir->windowTitle(), "Tessaran  Drive, Folder and Directory File Selection");
    EXPECT_EQ(dir->size(), QSize(390, 395));
    EXPECT_FALSE(dir->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dir->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Each place is x, y, width and height. A null text means the text is not checked, while an
    // empty tip means the control must have none. Label13 and Label12 overlap within Shape1; only
    // their places and texts are compared, not which of them shows.
    const struct {
        QWidget* control;
        QRect place;
        const char* text;
        const char* tip;
    } cases[] = {
        {dir->Label14, {8, 8, 41, 17}, "History:", "Click on the Notes button for details"},
        {dir->Combo1, {48, 8, 337, 21}, nullptr, ""},
        {dir->PrefixLabel,
         {8, 33, 97, 14},
         "Prefix 'Tessaran '",
         "Search filter is prefixed by this sequence"},
        {dir->FilterBox, {112, 32, 81, 17}, "Filter On/Off", "Turns your prefix sequence on/off"},
        {dir->Text2, {200, 32, 113, 19}, "", "Enter you prefix sequence here"},
        {dir->RefreshA, {320, 31, 65, 20}, "Refresh", "Refreshes files list display"},
        {dir->Defaultharddrive, {8, 56, 81, 17}, "Hard Drive = C", ""},
        {dir->Drive1, {96, 56, 65, 21}, nullptr, ""},
        {dir->Notes, {168, 56, 49, 17}, "NOTES", "Detailed notes about this screen"},
        {dir->File1, {224, 56, 161, 331}, nullptr, ""},
        {dir->Dir1, {8, 80, 169, 216}, nullptr, ""},
        {dir->Shape3, {181, 95, 41, 33}, nullptr, ""},
        {dir->Label19, {176, 96, 49, 17}, "EXT =", "File extension currently in use"},
        {dir->Label20, {184, 112, 33, 17}, "TXT", "File extension currently in use"},
        {dir->Quit, {184, 168, 33, 33}, "EXIT", "Return to main screen"},
        {dir->Text1,
         {8, 304, 209, 19},
         "Selected File - Nil",
         "Double-click to show full path name"},
        {dir->Shape1, {8, 336, 209, 49}, nullptr, ""},
        {dir->Label13,
         {16, 339, 193, 41},
         "Double-click on file name to select and exit. Clicking on Exit or Windows' X button "
         "closes screen without selection",
         ""},
        {dir->Label12,
         {8, 352, 209, 17},
         "Click on file name to view details",
         "Click on the Notes button for details"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control->metaObject()->className());
        EXPECT_EQ(c.control->geometry(), c.place);
        EXPECT_EQ(c.control->toolTip(), c.tip);
        if (c.text != nullptr) {
            QString shown;
            // These types have no common base with a text, so each is tried in turn. Check boxes
            // and push buttons both count as QAbstractButton. A control of another type leaves the
            // text empty and fails if a text was expected.
            if (auto* label = qobject_cast<QLabel*>(c.control)) {
                shown = label->text();
            } else if (auto* button = qobject_cast<QAbstractButton*>(c.control)) {
                shown = button->text();
            } else if (auto* edit = qobject_cast<QLineEdit*>(c.control)) {
                shown = edit->text();
            }
            EXPECT_EQ(shown, c.text);
        }
    }
    // The role matters: labels paint their background with Window, buttons with Button.
    const auto colourOf = [](QWidget* w, QPalette::ColorRole role) {
        return w->palette().color(role);
    };
    EXPECT_EQ(colourOf(dir->PrefixLabel, QPalette::Window), QColor(255, 255, 192));
    EXPECT_EQ(colourOf(dir->RefreshA, QPalette::Button), QColor(0, 255, 255));
    EXPECT_EQ(colourOf(dir->Notes, QPalette::Button), QColor(0, 255, 255));
    EXPECT_EQ(colourOf(dir->Quit, QPalette::Button), QColor(0, 255, 0));
    // Right to left places the tick box to the right of its text.
    EXPECT_EQ(dir->FilterBox->layoutDirection(), Qt::RightToLeft);
}

}  // namespace
}  // namespace tessaran::testing
