// The file selection screen driven as a user drives it, on a real folder tree: the lists,
// the files and the drives.

#include <gtest/gtest.h>

#include "BrowseScreen.h"

namespace tessaran::testing {
namespace {

// ---- the file list's pattern ----

TEST_F(BrowseScreen, PatternFollowsTheSlotAndThePrefixFilter) {
    // Slot 0 puts "Tessaran " before the typed prefix, slot 1 uses the prefix alone. Matching and
    // sorting ignore case, so .Txt files are found and other.txt comes before the Tessaran files.
    // "Tessaran21May04.txt" has no space after the name, so only slot 1 lists it. The pattern
    // holds from the start of the name: with 21May04, slot 1 finds only the notes file.
    const struct {
        int slot;
        const char* prefix;  // typed and ticked; nullptr leaves the filter off
        const char* pattern;
        QStringList files;
    } cases[] = {
        {0,
         nullptr,
         "Tessaran *.TXT",
         {"Tessaran 21May04 10-20-30.txt", "Tessaran 21May04 11-00-00.Txt",
          "TESSARAN 22MAY04 09-00-00.TXT"}},
        {0,
         "21may04",
         "Tessaran 21may04*.TXT",
         {"Tessaran 21May04 10-20-30.txt", "Tessaran 21May04 11-00-00.Txt"}},
        {1,
         nullptr,
         "*.TXT",
         {"21May04 notes.txt", "other.txt", "Tessaran 21May04 10-20-30.txt",
          "Tessaran 21May04 11-00-00.Txt", "TESSARAN 22MAY04 09-00-00.TXT", "Tessaran21May04.txt"}},
        {1, "21May04", "21May04*.TXT", {"21May04 notes.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        startUp();
        state().CurrentSlot = c.slot;
        // The folder is given in upper case although it is called Data on the disk, so entry must
        // find it regardless of case.
        state().SlotFolder[static_cast<std::size_t>(c.slot)] = "C:\\DATA";
        dir->enter();
        if (c.prefix != nullptr) {
            // The prefix is typed before the filter is ticked, so the tick has to pick up text
            // that is already there.
            QTest::keyClicks(dir->Text2, c.prefix);
            QTest::mouseClick(dir->FilterBox, Qt::LeftButton);
            ASSERT_TRUE(dir->FilterBox->isChecked());
        }
        EXPECT_EQ(dir->filePattern(), c.pattern);
        EXPECT_EQ(texts(dir->File1), c.files);
        EXPECT_EQ(dir->Label20->text(), "TXT");
        // Entry writes the drive with its colon, unlike the text the label is built with.
        EXPECT_EQ(dir->Defaultharddrive->text(), "Hard Drive = C:");
    }
}

TEST_F(BrowseScreen, TypingAPrefixWithTheFilterOffRereadsTheFolderOnly) {
    startUp();
    state().SlotFolder[0] = "C:\\Data";
    dir->enter();
    // The file is written behind the screen, so the list can show it only after reading the folder
    // again.
    testing::writeNative(cRoot + "/Data/Tessaran 23May04 08-00-00.txt", "new");
    // One key is enough to cause the reading. The filter is off, so the pattern must stay without
    // the typed 2.
    QTest::keyClicks(dir->Text2, "2");
    EXPECT_EQ(dir->filePattern(), "Tessaran *.TXT");
    EXPECT_TRUE(itemNamed(dir->File1, "Tessaran 23May04 08-00-00.txt"));
    // Refresh reads it again too.
    QFile::remove(cRoot + "/Data/Tessaran 23May04 08-00-00.txt");
    QTest::mouseClick(dir->RefreshA, Qt::LeftButton);
    EXPECT_FALSE(itemNamed(dir->File1, "Tessaran 23May04 08-00-00.txt"));
}

// ---- clicks on files ----

TEST_F(BrowseScreen, AFileInADriveRootHasOneBackslash) {
    startUp();
    // X.TXT does not begin with "Tessaran ", so it is listed only for a slot without that prefix.
    state().CurrentSlot = 1;
    dir->enter();
    ASSERT_NO_FATAL_FAILURE(click(dir->File1, "X.TXT"));
    // A root already ends in a backslash. Joining it to the name with another one would give
    // C:\\X.TXT, so the root is the special case here.
    EXPECT_EQ(state().ShownFile, "C:\\X.TXT");
    EXPECT_EQ(state().SelectedFile, "C:\\X.TXT");
    EXPECT_EQ(dir->Text1->text(), "X.TXT");
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(BrowseScreen, DoubleClickStoresTheSlotLoadsTheFileAndLeaves) {
    startUp();
    state().SlotFolder[0] = "C:\\Data";
    dir->enter();
    ASSERT_EQ(shell.saveDefaultsCalls, 1);  // C:\DATA entered the history
    bool hiddenWhileLoading = false;
    std::string savedSlotPath;
    // The hooks are set after entry, so they see only what the double click causes: whether the
    // screen is already hidden when loading begins, and whether the slot has its path before the
    // settings are saved.
    shell.onInputSamples = [&] { hiddenWhileLoading = !dir->isVisible(); };
    shell.onSaveDefaults = [&] { savedSlotPath = state().SlotPath[0]; };

    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->File1, "Tessaran 21May04 10-20-30.txt"));

    EXPECT_EQ(state().SlotFolder[0], "C:\\Data");
    // The path is stored in upper case, while the name keeps the spelling on the disk for display.
    EXPECT_EQ(state().SlotPath[0], "C:\\DATA\\TESSARAN 21MAY04 10-20-30.TXT");
    EXPECT_EQ(state().SlotName[0], "Tessaran 21May04 10-20-30.txt");
    EXPECT_EQ(shell.inputSamplesCalls, 1);
    EXPECT_TRUE(hiddenWhileLoading);
    EXPECT_FALSE(dir->isVisible());
    EXPECT_EQ(historyFile(), "C:\\DATA\r\n");
    // One save came from entry and one from the exit.
    EXPECT_EQ(shell.saveDefaultsCalls, 2);
    EXPECT_EQ(savedSlotPath, "C:\\DATA\\TESSARAN 21MAY04 10-20-30.TXT");
    EXPECT_EQ(state().DefaultFolder, "C:\\DATA");
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(BrowseScreen, AFileThatHasGoneIsReportedAndTheScreenStays) {
    startUp();
    state().SlotFolder[0] = "C:\\Data";
    dir->enter();
    // The file is removed once the list has been filled, so its item is still there to be clicked.
    QFile::remove(cRoot + "/Data/Tessaran 21May04 10-20-30.txt");
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->File1, "Tessaran 21May04 10-20-30.txt"));
    ASSERT_FALSE(shell.errorNumbers.empty());
    // Only the last report is checked, because a double click also includes a single click, which
    // may report the absent file on its own.
    EXPECT_EQ(shell.errorNumbers.back(), 53);
    EXPECT_EQ(shell.errors.back().operation, "C:\\DATA\\TESSARAN 21MAY04 10-20-30.TXT");
    // The failure comes before the screen would be hidden, so the user can choose another file.
    EXPECT_TRUE(dir->isVisible());
    EXPECT_EQ(shell.inputSamplesCalls, 0);
    EXPECT_EQ(state().SlotName[0], "Tessaran 21May04 10-20-30.txt");  // stored before the open
}

TEST_F(BrowseScreen, DoubleClickOnTheSelectedFileShowsItsFullPath) {
    startUp();
    // Slot 1 lists X.TXT; slot 0 would leave it out.
    state().CurrentSlot = 1;
    dir->enter();
    ASSERT_NO_FATAL_FAILURE(click(dir->File1, "X.TXT"));
    // The box shows only the name, so the full path has to come from what the earlier click
    // stored.
    QTest::mouseDClick(dir->Text1, Qt::LeftButton);
    EXPECT_EQ(shell.dialogs_.beeps, 1);
    ASSERT_EQ(shell.dialogs_.shown.size(), 1u);
    EXPECT_EQ(shell.dialogs_.shown[0].text, "Full path name = \r\rC:\\X.TXT");
    EXPECT_EQ(shell.dialogs_.shown[0].style, 64);
    // focusWidget names the child that has or would have the focus, so the check works even if the
    // window is not active.
    EXPECT_EQ(dir->focusWidget(), dir->File1);
}

// ---- folders and the history they enter ----

TEST_F(BrowseScreen, OnlyNewFoldersBelowTheDefaultRootEnterTheHistory) {
    work.addDrive('D');
    QDir(work.driveRoot('D')).mkpath("Logs");
    startUp();
    std::vector<std::string> boxWhenSaved;
    // The text is recorded at every save. It shows both how often the settings were saved and that
    // the box already had the new folder each time.
    shell.onSaveDefaults = [&] { boxWhenSaved.push_back(dir->historyBoxText()); };
    dir->enter();
    // The list shows the path from the root down to the open folder, followed by the folders
    // inside it. At the root, that is the root and Data.
    EXPECT_EQ(texts(dir->Dir1), (QStringList{"C:\\", "Data"}));

    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->Dir1, "Data"));
    EXPECT_EQ(dir->folder(), "C:\\Data");
    EXPECT_EQ(texts(dir->Dir1), (QStringList{"C:\\", "Data", "2004"}));
    EXPECT_EQ(state().HistoryCount, 1);
    EXPECT_EQ(state().FolderHistory[1], "C:\\DATA");
    EXPECT_EQ(texts(dir->Combo1), QStringList{"C:\\DATA"});
    EXPECT_EQ(boxWhenSaved, std::vector<std::string>{"C:\\DATA"});
    EXPECT_EQ(state().DefaultFolder, "C:\\DATA");

    ASSERT_NO_FATAL_FAILURE(
        doubleClick(dir->Dir1, "C:\\"));  // the root itself: nothing added, nothing saved
    EXPECT_EQ(state().DefaultFolder, "C:\\");
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->Dir1, "Data"));  // already in the history
    // Opening Data a second time finds C:\DATA in the history, so the count stays at the one save
    // made the first time.
    EXPECT_EQ(shell.saveDefaultsCalls, 1);

    ASSERT_NO_FATAL_FAILURE(chooseDrive('D'));
    EXPECT_EQ(dir->folder(), "D:\\");
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->Dir1, "Logs"));
    EXPECT_EQ(dir->folder(), "D:\\Logs");
    EXPECT_EQ(state().HistoryCount, 1);
    EXPECT_EQ(shell.saveDefaultsCalls, 1);
    EXPECT_EQ(state().DefaultFolder, "C:\\DATA");
    EXPECT_TRUE(shell.errors.empty());

    // Back on the default drive, the folder list goes to the folder the history box shows.
    ASSERT_NO_FATAL_FAILURE(chooseDrive('C'));
    // The box still shows C:\DATA from before the visit to D:, so the list returns to Data and not
    // to the root.
    EXPECT_EQ(dir->folder(), "C:\\Data");
}

TEST_F(BrowseScreen, AHundredFoldersTakeNoMore) {
    std::vector<std::string> history;
    // These folders need not exist. They only fill the history to its limit of 100.
    for (int i = 1; i <= 100; ++i) {
        history.push_back("C:\\F" + std::to_string(i));
    }
    startUp(history);
    dir->enter();
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->Dir1, "Data"));
    // A full history does not stop the folder from being opened. The new entry is left out, and as
    // nothing was added nothing is saved.
    EXPECT_EQ(dir->folder(), "C:\\Data");
    EXPECT_EQ(state().HistoryCount, 100);
    EXPECT_EQ(dir->Combo1->count(), 100);
    EXPECT_EQ(shell.saveDefaultsCalls, 0);
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(BrowseScreen, AFolderThatHasGoneIsReportedAndTheListStays) {
    startUp();
    dir->enter();
    // The folder is removed after the list has been filled, so the item the test clicks is out of
    // date.
    QDir(cRoot + "/Data").removeRecursively();
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->Dir1, "Data"));
    ASSERT_EQ(shell.errorNumbers, std::vector<int>{76});
    EXPECT_EQ(shell.errors[0].operation, "C:\\Data");
    EXPECT_EQ(dir->folder(), "C:\\");
    // The open folder is unchanged, but its contents have been read again and Data is no longer
    // offered.
    EXPECT_EQ(texts(dir->Dir1), QStringList{"C:\\"});
}

TEST_F(BrowseScreen, ProgramStepsOnTheListsRunTheirHandlersOnlyOnAChange) {
    startUp();
    // The comparison ignores case, so this counts as no change and the handler must not run.
    dir->setFolder("c:\\");  // the value the list already has
    EXPECT_EQ(state().HistoryCount, 0);
    // This is a real change: the path takes its spelling from the disk, the file list follows, and
    // the handler adds the folder to the history and saves once.
    dir->setFolder("c:\\data");
    EXPECT_EQ(dir->folder(), "C:\\Data");
    EXPECT_EQ(dir->fileFolder(), "C:\\Data");
    EXPECT_EQ(state().FolderHistory[1], "C:\\DATA");
    EXPECT_EQ(shell.saveDefaultsCalls, 1);
    dir->setFolder("C:\\Data");
    EXPECT_EQ(shell.saveDefaultsCalls, 1);

    // Steps made by the program raise the error to their caller, unlike clicks, which report it
    // through the shell. A failed step must leave the drive and the folder as they were.
    EXPECT_EQ(testing::errorNumberOf([&] { dir->setFolder("C:\\Gone"); }), 76);
    EXPECT_EQ(testing::errorNumberOf([&] { dir->setDrive("Q:\\"); }), 68);
    EXPECT_EQ(dir->folder(), "C:\\Data");
    EXPECT_EQ(dir->drive(), 'C');
    EXPECT_TRUE(shell.errors.empty());  // the program step's caller reports them
}

// ---- drives ----

TEST_F(BrowseScreen, ADriveThatFailsSendsTheListsBackToTheDefaultDrive) {
    work.addDrive('D');
    // addDrive returns the folder that stands for the drive. Removing it leaves E: in the drive
    // list with nothing behind it.
    QDir(work.addDrive('E')).removeRecursively();  // a drive with no disk in it
    startUp({"C:\\DATA"});
    state().SlotFolder[0] = "C:\\Data";
    dir->enter();
    ASSERT_NO_FATAL_FAILURE(chooseDrive('D'));
    ASSERT_EQ(dir->folder(), "D:\\");

    ASSERT_NO_FATAL_FAILURE(chooseDrive('E'));
    // The failure is reported once, and the return to C: succeeds without a further report.
    ASSERT_EQ(shell.errorNumbers, std::vector<int>{71});
    EXPECT_EQ(shell.errors[0].operation, "Problem Trying to Change Drive");
    EXPECT_EQ(shell.errors[0].advice, "Drive not ready or your disk is corrupted");
    EXPECT_EQ(dir->drive(), 'C');
    EXPECT_EQ(dir->Drive1->currentText(), "C:");
    // The folder on C: is the one the history box shows, so the lists come back to Data rather
    // than to the root.
    EXPECT_EQ(dir->folder(), "C:\\Data");
    EXPECT_EQ(state().OperationText, "");
}

TEST_F(BrowseScreen, WhenTheDefaultDriveFailsTooTheHandlerStops) {
    work.addDrive('D');
    QDir(work.addDrive('E')).removeRecursively();
    startUp();
    state().SlotFolder[0] = "C:\\Data";
    dir->enter();
    ASSERT_NO_FATAL_FAILURE(chooseDrive('D'));
    // The root of C: is removed only after the screen has moved to D:, so entry works and the
    // return to the default drive is what fails.
    QDir(cRoot).removeRecursively();

    ASSERT_NO_FATAL_FAILURE(chooseDrive('E'));
    // One report is for E: and one for C:. The handler must not try the default drive again, or it
    // would never end.
    EXPECT_EQ(shell.errorNumbers, (std::vector<int>{71, 71}));
    EXPECT_EQ(dir->drive(), 'D');  // the drive list names the drive the folder list is on
    EXPECT_EQ(dir->folder(), "D:\\");
}

TEST_F(BrowseScreen, EnterOpensAFolderAndThenAFile) {
    startUp();
    state().CurrentSlot = 1;
    dir->enter();
    dir->Dir1->setCurrentItem(itemNamed(dir->Dir1, "Data"));
    // Return must do the same as a double click on the current item, in this list and in the file
    // list below.
    QTest::keyClick(dir->Dir1, Qt::Key_Return);
    ASSERT_EQ(dir->folder(), "C:\\Data");
    // The item is looked up only now, because the file list was filled anew when the folder
    // opened.
    dir->File1->setCurrentItem(itemNamed(dir->File1, "other.txt"));
    QTest::keyClick(dir->File1, Qt::Key_Return);
    EXPECT_EQ(state().SlotPath[1], "C:\\DATA\\OTHER.TXT");
    EXPECT_EQ(dir->Text1->text(), "other.txt");
    EXPECT_EQ(shell.inputSamplesCalls, 1);
    EXPECT_FALSE(dir->isVisible());
}

TEST_F(BrowseScreen, NamesTheProgramCannotHoldAreReachedOrLeftOut) {
    const QString cyrillic =
        QString::fromUtf8("utf8-\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    // Both names turn into "Twin-?" in the form the program holds, so that form cannot tell them
    // apart. Both are left out of the list.
    const QString twins[] = {QString::fromUtf8("Twin-\xD0\x96"),
                             QString::fromUtf8("Twin-\xD0\xA9")};
    // A backslash is an ordinary character in a Linux file name but separates folders in the paths
    // of the program, so it has to be replaced too.
    for (const QString& folder : {cyrillic, QStringLiteral("back\\slash"), twins[0], twins[1]}) {
        QDir(cRoot).mkpath(folder);
    }
    testing::writeNative(cRoot + '/' + cyrillic + "/other.txt", "data");
    testing::writeNative(cRoot + "/back\\slash/a\\b.txt", "data");
    startUp();
    state().CurrentSlot = 1;
    dir->enter();
    // The list shows the real name, while the path that the screen reports below has a question
    // mark for each character it cannot hold.
    EXPECT_TRUE(texts(dir->Dir1).contains(cyrillic));
    EXPECT_FALSE(texts(dir->Dir1).contains(twins[0]));  // "Twin-?" could open either
    EXPECT_FALSE(texts(dir->Dir1).contains(twins[1]));

    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->Dir1, cyrillic));
    ASSERT_EQ(dir->folder(), "C:\\utf8-??????");
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->File1, "other.txt"));
    EXPECT_EQ(state().SlotPath[1], "C:\\UTF8-??????\\OTHER.TXT");
    // The path with question marks must still lead to the real file, otherwise the loading would
    // fail with an error instead of being called.
    EXPECT_EQ(shell.inputSamplesCalls, 1);
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_EQ(historyFile(), "C:\\UTF8-??????\r\n");

    dir->enter();
    // The last choice left the slot at the other folder, so the screen is taken back to the root,
    // where the next folder is listed.
    dir->setFolder("C:\\");
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->Dir1, "back\\slash"));
    ASSERT_EQ(dir->folder(), "C:\\back?slash");
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->File1, "a\\b.txt"));
    EXPECT_EQ(state().SlotPath[1], "C:\\BACK?SLASH\\A?B.TXT");
    // Reading through the stored path proves that its question marks, and its upper case, still
    // find the file on the disk.
    EXPECT_EQ(files::readAll(state().SlotPath[1]), "data");
    EXPECT_TRUE(shell.errors.empty());
}

TEST(BrowseFresh, AFreshScreenStandsAtTheWorkingFolderShowingAllFiles) {
    WorkFolder work;
    work.write("TessaranSettings.txt", "");
    work.write("store.txt", "");
    QDir parent(work.path());
    parent.cdUp();
    // W: stands for the folder above the working folder, so the working folder is W:\work. The map
    // must be in place before the screen is built, because the screen looks for its starting place
    // then and enter() is never called here.
    DriveMap::setCurrent(DriveMap::parse("C=" + work.driveRoot('C').toStdString() +
                                         ",W=" + parent.path().toStdString()));
    FakeShell shell;
    TessaranDIR dir(shell);
    EXPECT_EQ(dir.drive(), 'W');
    EXPECT_EQ(dir.Drive1->currentText(), "W:");
    EXPECT_EQ(dir.folder(), "W:\\work");
    // Sorting ignores case: by character code, the capital T would come before the s.
    EXPECT_EQ(texts(dir.File1), (QStringList{"store.txt", "TessaranSettings.txt"}));
}

}  // namespace
}  // namespace tessaran::testing
