// The file selection screen driven as a user drives it, on a real folder tree.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

#include "browse/TessaranDIR.h"
#include "platform/DriveMap.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "support/Errors.h"
#include "support/FakeShell.h"
#include "support/FaultHook.h"
#include "support/WorkFolder.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tessaran {
namespace {

using testing::FakeShell;
using testing::WorkFolder;

QStringList texts(const QListWidget* list) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i) {
        all << list->item(i)->text();
    }
    return all;
}

QStringList texts(const QComboBox* box) {
    QStringList all;
    for (int i = 0; i < box->count(); ++i) {
        all << box->itemText(i);
    }
    return all;
}

QListWidgetItem* itemNamed(QListWidget* list, const QString& name) {
    const auto found = list->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

class BrowseScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        cRoot = work.driveRoot('C');
        QDir(cRoot).mkpath("Data/2004");
        for (const char* name : {"Tessaran 21May04 10-20-30.txt", "TESSARAN 22MAY04 09-00-00.TXT",
                                 "Tessaran 21May04 11-00-00.Txt", "other.txt", "21May04 notes.txt",
                                 "Tessaran 21May04.csv", "Tessaran21May04.txt"}) {
            testing::writeNative(cRoot + "/Data/" + name, "data");
        }
        testing::writeNative(cRoot + "/X.TXT", "x");
        work.write("TessaranHistory.txt", "C:\\\r\n");
        work.write("TessaranNotesDIR.TXT", "notes\r\n");
    }

    AppState& state() { return shell.state_; }

    // What start-up does with the screen: made hidden, pointed at the saved drive and folder,
    // the history loaded into the box.
    void startUp(const std::vector<std::string>& history = {}) {
        AppState& s = state();
        s.CurrentSlot = 0;
        s.BrowserSlot = 2;
        s.HistoryCount = 0;
        s.FolderHistory = {};
        s.DefaultFolder = s.HistoryText = s.DefaultDrive;
        dir = std::make_unique<TessaranDIR>(shell);
        dir->setHistoryBoxText(state().HistoryText);
        dir->setDrive(state().DefaultDrive);
        dir->setFolder(state().DefaultFolder);
        for (const std::string& folder : history) {
            state().FolderHistory[static_cast<std::size_t>(++state().HistoryCount)] = folder;
            dir->addHistoryItem(folder);
        }
        dir->setHistoryBoxText(state().HistoryText);
        state().SlotFolder[0] = state().HistoryText;
        shell.saveDefaultsCalls = 0;
    }

    // The user picks a drive in the drive list.
    void chooseDrive(char letter) {
        const int index = dir->Drive1->findData(QChar(letter));
        ASSERT_GE(index, 0);
        dir->Drive1->setCurrentIndex(index);
        emit dir->Drive1->activated(index);
    }

    // The user double-clicks an entry of a list.
    void doubleClick(QListWidget* list, const QString& name) {
        QListWidgetItem* item = itemNamed(list, name);
        ASSERT_NE(item, nullptr) << name.toStdString() << " not in "
                                 << texts(list).join('|').toStdString();
        list->scrollToItem(item);
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }

    void click(QListWidget* list, const QString& name) {
        QListWidgetItem* item = itemNamed(list, name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
    }

    void chooseHistoryEntry(const QString& folder) {
        const int index = dir->Combo1->findText(folder);
        ASSERT_GE(index, 0);
        dir->Combo1->setCurrentIndex(index);
        emit dir->Combo1->activated(index);
    }

    std::string historyFile() { return work.read("TessaranHistory.txt"); }

    WorkFolder work;
    FakeShell shell;
    QString cRoot;
    std::unique_ptr<TessaranDIR> dir;
};

// ---- the file list's pattern ----

TEST_F(BrowseScreen, PatternFollowsTheSlotAndThePrefixFilter) {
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
        state().SlotFolder[static_cast<std::size_t>(c.slot)] = "C:\\DATA";
        dir->enter();
        if (c.prefix != nullptr) {
            QTest::keyClicks(dir->Text2, c.prefix);
            QTest::mouseClick(dir->FilterBox, Qt::LeftButton);
            ASSERT_TRUE(dir->FilterBox->isChecked());
        }
        EXPECT_EQ(dir->filePattern(), c.pattern);
        EXPECT_EQ(texts(dir->File1), c.files);
        EXPECT_EQ(dir->Label20->text(), "TXT");
        EXPECT_EQ(dir->Defaultharddrive->text(), "Hard Drive = C:");
    }
}

TEST_F(BrowseScreen, TypingAPrefixWithTheFilterOffRereadsTheFolderOnly) {
    startUp();
    state().SlotFolder[0] = "C:\\Data";
    dir->enter();
    testing::writeNative(cRoot + "/Data/Tessaran 23May04 08-00-00.txt", "new");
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
    state().CurrentSlot = 1;
    dir->enter();
    ASSERT_NO_FATAL_FAILURE(click(dir->File1, "X.TXT"));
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
    shell.onInputSamples = [&] { hiddenWhileLoading = !dir->isVisible(); };
    shell.onSaveDefaults = [&] { savedSlotPath = state().SlotPath[0]; };

    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->File1, "Tessaran 21May04 10-20-30.txt"));

    EXPECT_EQ(state().SlotFolder[0], "C:\\Data");
    EXPECT_EQ(state().SlotPath[0], "C:\\DATA\\TESSARAN 21MAY04 10-20-30.TXT");
    EXPECT_EQ(state().SlotName[0], "Tessaran 21May04 10-20-30.txt");
    EXPECT_EQ(shell.inputSamplesCalls, 1);
    EXPECT_TRUE(hiddenWhileLoading);
    EXPECT_FALSE(dir->isVisible());
    EXPECT_EQ(historyFile(), "C:\\DATA\r\n");
    EXPECT_EQ(shell.saveDefaultsCalls, 2);
    EXPECT_EQ(savedSlotPath, "C:\\DATA\\TESSARAN 21MAY04 10-20-30.TXT");
    EXPECT_EQ(state().DefaultFolder, "C:\\DATA");
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(BrowseScreen, AFileThatHasGoneIsReportedAndTheScreenStays) {
    startUp();
    state().SlotFolder[0] = "C:\\Data";
    dir->enter();
    QFile::remove(cRoot + "/Data/Tessaran 21May04 10-20-30.txt");
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->File1, "Tessaran 21May04 10-20-30.txt"));
    ASSERT_FALSE(shell.errorNumbers.empty());
    EXPECT_EQ(shell.errorNumbers.back(), 53);
    EXPECT_EQ(shell.errors.back().operation, "C:\\DATA\\TESSARAN 21MAY04 10-20-30.TXT");
    EXPECT_TRUE(dir->isVisible());
    EXPECT_EQ(shell.inputSamplesCalls, 0);
    EXPECT_EQ(state().SlotName[0], "Tessaran 21May04 10-20-30.txt");  // stored before the open
}

TEST_F(BrowseScreen, DoubleClickOnTheSelectedFileShowsItsFullPath) {
    startUp();
    state().CurrentSlot = 1;
    dir->enter();
    ASSERT_NO_FATAL_FAILURE(click(dir->File1, "X.TXT"));
    QTest::mouseDClick(dir->Text1, Qt::LeftButton);
    EXPECT_EQ(shell.dialogs_.beeps, 1);
    ASSERT_EQ(shell.dialogs_.shown.size(), 1u);
    EXPECT_EQ(shell.dialogs_.shown[0].text, "Full path name = \r\rC:\\X.TXT");
    EXPECT_EQ(shell.dialogs_.shown[0].style, 64);
    EXPECT_EQ(dir->focusWidget(), dir->File1);
}

// ---- folders and the history they enter ----

TEST_F(BrowseScreen, OnlyNewFoldersBelowTheDefaultRootEnterTheHistory) {
    work.addDrive('D');
    QDir(work.driveRoot('D')).mkpath("Logs");
    startUp();
    std::vector<std::string> boxWhenSaved;
    shell.onSaveDefaults = [&] { boxWhenSaved.push_back(dir->historyBoxText()); };
    dir->enter();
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
    EXPECT_EQ(dir->folder(), "C:\\Data");
}

TEST_F(BrowseScreen, AHundredFoldersTakeNoMore) {
    std::vector<std::string> history;
    for (int i = 1; i <= 100; ++i) {
        history.push_back("C:\\F" + std::to_string(i));
    }
    startUp(history);
    dir->enter();
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->Dir1, "Data"));
    EXPECT_EQ(dir->folder(), "C:\\Data");
    EXPECT_EQ(state().HistoryCount, 100);
    EXPECT_EQ(dir->Combo1->count(), 100);
    EXPECT_EQ(shell.saveDefaultsCalls, 0);
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(BrowseScreen, AFolderThatHasGoneIsReportedAndTheListStays) {
    startUp();
    dir->enter();
    QDir(cRoot + "/Data").removeRecursively();
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->Dir1, "Data"));
    ASSERT_EQ(shell.errorNumbers, std::vector<int>{76});
    EXPECT_EQ(shell.errors[0].operation, "C:\\Data");
    EXPECT_EQ(dir->folder(), "C:\\");
    EXPECT_EQ(texts(dir->Dir1), QStringList{"C:\\"});
}

TEST_F(BrowseScreen, ProgramStepsOnTheListsRunTheirHandlersOnlyOnAChange) {
    startUp();
    dir->setFolder("c:\\");  // the value the list already has
    EXPECT_EQ(state().HistoryCount, 0);
    dir->setFolder("c:\\data");
    EXPECT_EQ(dir->folder(), "C:\\Data");
    EXPECT_EQ(dir->fileFolder(), "C:\\Data");
    EXPECT_EQ(state().FolderHistory[1], "C:\\DATA");
    EXPECT_EQ(shell.saveDefaultsCalls, 1);
    dir->setFolder("C:\\Data");
    EXPECT_EQ(shell.saveDefaultsCalls, 1);

    EXPECT_EQ(testing::errorNumberOf([&] { dir->setFolder("C:\\Gone"); }), 76);
    EXPECT_EQ(testing::errorNumberOf([&] { dir->setDrive("Q:\\"); }), 68);
    EXPECT_EQ(dir->folder(), "C:\\Data");
    EXPECT_EQ(dir->drive(), 'C');
    EXPECT_TRUE(shell.errors.empty());  // the program step's caller reports them
}

// ---- drives ----

TEST_F(BrowseScreen, ADriveThatFailsSendsTheListsBackToTheDefaultDrive) {
    work.addDrive('D');
    QDir(work.addDrive('E')).removeRecursively();  // a drive with no disk in it
    startUp({"C:\\DATA"});
    state().SlotFolder[0] = "C:\\Data";
    dir->enter();
    ASSERT_NO_FATAL_FAILURE(chooseDrive('D'));
    ASSERT_EQ(dir->folder(), "D:\\");

    ASSERT_NO_FATAL_FAILURE(chooseDrive('E'));
    ASSERT_EQ(shell.errorNumbers, std::vector<int>{71});
    EXPECT_EQ(shell.errors[0].operation, "Problem Trying to Change Drive");
    EXPECT_EQ(shell.errors[0].advice, "Drive not ready or your disk is corrupted");
    EXPECT_EQ(dir->drive(), 'C');
    EXPECT_EQ(dir->Drive1->currentText(), "C:");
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
    QDir(cRoot).removeRecursively();

    ASSERT_NO_FATAL_FAILURE(chooseDrive('E'));
    EXPECT_EQ(shell.errorNumbers, (std::vector<int>{71, 71}));
    EXPECT_EQ(dir->drive(), 'D');  // the drive list names the drive the folder list is on
    EXPECT_EQ(dir->folder(), "D:\\");
}

TEST_F(BrowseScreen, EnterOpensAFolderAndThenAFile) {
    startUp();
    state().CurrentSlot = 1;
    dir->enter();
    dir->Dir1->setCurrentItem(itemNamed(dir->Dir1, "Data"));
    QTest::keyClick(dir->Dir1, Qt::Key_Return);
    ASSERT_EQ(dir->folder(), "C:\\Data");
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
    const QString twins[] = {QString::fromUtf8("Twin-\xD0\x96"),
                             QString::fromUtf8("Twin-\xD0\xA9")};
    for (const QString& folder : {cyrillic, QStringLiteral("back\\slash"), twins[0], twins[1]}) {
        QDir(cRoot).mkpath(folder);
    }
    testing::writeNative(cRoot + '/' + cyrillic + "/other.txt", "data");
    testing::writeNative(cRoot + "/back\\slash/a\\b.txt", "data");
    startUp();
    state().CurrentSlot = 1;
    dir->enter();
    EXPECT_TRUE(texts(dir->Dir1).contains(cyrillic));
    EXPECT_FALSE(texts(dir->Dir1).contains(twins[0]));  // "Twin-?" could open either
    EXPECT_FALSE(texts(dir->Dir1).contains(twins[1]));

    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->Dir1, cyrillic));
    ASSERT_EQ(dir->folder(), "C:\\utf8-??????");
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->File1, "other.txt"));
    EXPECT_EQ(state().SlotPath[1], "C:\\UTF8-??????\\OTHER.TXT");
    EXPECT_EQ(shell.inputSamplesCalls, 1);
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_EQ(historyFile(), "C:\\UTF8-??????\r\n");

    dir->enter();
    dir->setFolder("C:\\");
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->Dir1, "back\\slash"));
    ASSERT_EQ(dir->folder(), "C:\\back?slash");
    ASSERT_NO_FATAL_FAILURE(doubleClick(dir->File1, "a\\b.txt"));
    EXPECT_EQ(state().SlotPath[1], "C:\\BACK?SLASH\\A?B.TXT");
    EXPECT_EQ(files::readAll(state().SlotPath[1]), "data");
    EXPECT_TRUE(shell.errors.empty());
}

TEST(BrowseFresh, AFreshScreenStandsAtTheWorkingFolderShowingAllFiles) {
    WorkFolder work;
    work.write("TessaranSettings.txt", "");
    work.write("store.txt", "");
    QDir parent(work.path());
    parent.cdUp();
    DriveMap::setCurrent(DriveMap::parse("C=" + work.driveRoot('C').toStdString() +
                                         ",W=" + parent.path().toStdString()));
    FakeShell shell;
    TessaranDIR dir(shell);
    EXPECT_EQ(dir.drive(), 'W');
    EXPECT_EQ(dir.Drive1->currentText(), "W:");
    EXPECT_EQ(dir.folder(), "W:\\work");
    EXPECT_EQ(texts(dir.File1), (QStringList{"store.txt", "TessaranSettings.txt"}));
}

// ---- the history box ----

TEST_F(BrowseScreen, ChoosingAHistoryEntryGoesThereFromAnyDrive) {
    work.addDrive('D');
    startUp({"C:\\DATA", "C:\\DATA\\2004"});
    dir->enter();
    EXPECT_EQ(texts(dir->Combo1), (QStringList{"C:\\DATA", "C:\\DATA\\2004"}));
    EXPECT_EQ(dir->historyBoxText(), "C:\\");
    ASSERT_NO_FATAL_FAILURE(chooseDrive('D'));

    ASSERT_NO_FATAL_FAILURE(chooseHistoryEntry("C:\\DATA\\2004"));
    EXPECT_EQ(dir->drive(), 'C');
    EXPECT_EQ(dir->folder(), "C:\\Data\\2004");
    EXPECT_EQ(state().HistoryText, "C:\\DATA\\2004");
    EXPECT_EQ(state().DefaultFolder, "C:\\DATA\\2004");
    EXPECT_EQ(dir->historyBoxText(), "C:\\Data\\2004");  // the refresh shows the list's path
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(BrowseScreen, OnlyAnEntryChosenFromTheOpenListMovesTheLists) {
    work.addDrive('D');
    startUp({"C:\\DATA", "C:\\DATA\\2004"});
    dir->enter();
    ASSERT_NO_FATAL_FAILURE(chooseDrive('D'));
    // The box's text names an entry, as when the user typed it.
    dir->setHistoryBoxText("C:\\DATA\\2004");
    dir->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dir.get(); }));
    dir->Combo1->setFocus();
    ASSERT_TRUE(dir->Combo1->hasFocus());
    QAbstractItemView* list = dir->Combo1->view();
    auto unmoved = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(dir->drive(), 'D');
        EXPECT_EQ(dir->folder(), "D:\\");
        EXPECT_EQ(state().HistoryText, "C:\\");
        EXPECT_EQ(state().DefaultFolder, "C:\\");
        EXPECT_EQ(dir->historyBoxText(), "C:\\DATA\\2004");
    };

    dir->Combo1->showPopup();
    const int highlighted = list->currentIndex().row();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), highlighted + 1);
    unmoved("Down with the list open");
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    unmoved("Escape");
    dir->Text2->setFocus();
    unmoved("the focus leaving the box");
    dir->Combo1->setFocus();
    QTest::keyClick(dir->Combo1->lineEdit(), Qt::Key_Return);
    unmoved("Enter on the closed box");

    dir->Combo1->showPopup();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dir->folder(), "C:\\Data\\2004");
    EXPECT_EQ(state().HistoryText, "C:\\DATA\\2004");

    dir->Combo1->showPopup();
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseMove(list->viewport(), first.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(dir->folder(), "C:\\Data");
    EXPECT_EQ(state().HistoryText, "C:\\DATA");
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(BrowseScreen, AHistoryFolderThatHasGoneIsReportedAndNothingMoves) {
    work.addDrive('D');
    startUp({"C:\\DATA", "C:\\GONE"});
    dir->enter();
    ASSERT_NO_FATAL_FAILURE(chooseDrive('D'));
    ASSERT_NO_FATAL_FAILURE(chooseHistoryEntry("C:\\GONE"));
    ASSERT_EQ(shell.errorNumbers, std::vector<int>{76});
    EXPECT_EQ(shell.errors[0].operation, "C:\\GONE");
    EXPECT_EQ(dir->drive(), 'D');
    EXPECT_EQ(dir->folder(), "D:\\");
    EXPECT_EQ(state().HistoryText, "C:\\");
}

// ---- entry ----

TEST_F(BrowseScreen, FirstDirectoryClickPreparesTheScreenAndASecondOnlyShowsIt) {
    startUp({"C:\\data\\b", "C:\\DATA\\A"});
    state().HistoryText = "C:\\DATA\\A";
    dir->Combo1->clear();  // as after a fresh screen: the entry refills the box
    dir->enter();
    EXPECT_TRUE(dir->isVisible());
    EXPECT_EQ(state().FileFilter, "*.TXT");
    EXPECT_EQ(texts(dir->Combo1), (QStringList{"C:\\DATA\\A", "C:\\data\\b"}));
    EXPECT_EQ(dir->folder(), "C:\\");
    EXPECT_EQ(dir->filePattern(), "Tessaran *.TXT");
    EXPECT_EQ(dir->Text1->text(), "No File Selected Yet");
    EXPECT_EQ(state().BrowserSlot, 0);
    EXPECT_EQ(state().ShownFile, "No File Selected Yet");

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
    shell.dialogs_.answer({answer::Retry, answer::Cancel});
    dir->enter();
    ASSERT_EQ(shell.dialogs_.shown.size(), 2u);
    EXPECT_EQ(shell.dialogs_.shown[0].text, "Drive not ready for\rC:\\Missing");
    EXPECT_EQ(shell.dialogs_.shown[0].style, 53);
    EXPECT_EQ(state().SlotFolder[1], "C:\\");
    EXPECT_EQ(state().BrowserSlot, 2);  // the next click prepares the screen again
    EXPECT_TRUE(dir->isVisible());
    EXPECT_TRUE(shell.errors.empty());

    dir->enter();
    EXPECT_EQ(state().BrowserSlot, 1);
    EXPECT_EQ(dir->filePattern(), "*.TXT");
}

// A shell whose Retry/Cancel box lets the test act while it is up.
class ActingShell : public FakeShell {
  public:
    bool driveNotReady() override {
        if (whileAsked) {
            whileAsked();
        }
        return FakeShell::driveNotReady();
    }
    std::function<void()> whileAsked;
};

TEST(BrowseEntry, RetryGoesOnFromTheStepThatFailed) {
    WorkFolder work;
    ActingShell shell;
    TessaranDIR dir(shell);
    shell.state_.SlotFolder[0] = "C:\\Later";
    shell.whileAsked = [&] { QDir(work.driveRoot('C')).mkpath("Later"); };
    shell.dialogs_.answer({answer::Retry});
    dir.enter();
    EXPECT_EQ(shell.dialogs_.shown.size(), 1u);
    EXPECT_EQ(dir.folder(), "C:\\Later");
    EXPECT_EQ(shell.state_.BrowserSlot, 0);
    EXPECT_EQ(shell.state_.FolderHistory[1], "C:\\LATER");
}

TEST_F(BrowseScreen, EntryWithABadSlotReportsAndHides) {
    startUp();
    state().CurrentSlot = 7;
    dir->enter();
    EXPECT_EQ(shell.errorNumbers, std::vector<int>{9});
    EXPECT_FALSE(dir->isVisible());
}

// ---- exit ----

TEST_F(BrowseScreen, ExitSortsTheHistoryDropsRepeatsAndRewritesTheFile) {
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
        const int savesBefore = shell.saveDefaultsCalls;
        std::string boxWhenSaved;
        shell.onSaveDefaults = [&] { boxWhenSaved = dir->historyBoxText(); };

        QTest::mouseClick(dir->Quit, Qt::LeftButton);

        EXPECT_EQ(historyFile(), c.file);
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
        shell.onSaveDefaults = nullptr;
        state().HistoryCount = 0;
        state().FolderHistory = {};
    }
}

TEST_F(BrowseScreen, ExitFromAnotherDriveAddsNothingAndMakesTheBrowserSlotCurrent) {
    work.addDrive('D');
    startUp({"C:\\DATA"});
    state().BrowserSlot = 1;  // prepared for slot 1 earlier
    dir->setDrive("D:");
    dir->quit();
    EXPECT_EQ(historyFile(), "C:\\DATA\r\n");
    EXPECT_EQ(state().CurrentSlot, 1);
    EXPECT_EQ(state().DefaultFolder, "C:\\");
}

TEST_F(BrowseScreen, AHistoryFileThatCannotBeWrittenIsReportedAndStaysWhole) {
    startUp({"C:\\DATA"});
    dir->enter();
    {
        const testing::FaultHookGuard faults([](files::Operation operation, const QString& path) {
            return operation == files::Operation::Commit && path.endsWith("TessaranHistory.txt")
                       ? 61
                       : 0;
        });
        QTest::mouseClick(dir->Quit, Qt::LeftButton);
    }
    EXPECT_EQ(shell.errorNumbers, std::vector<int>{61});
    EXPECT_EQ(shell.errors[0].operation, "TessaranHistory.txt");
    EXPECT_EQ(historyFile(), "C:\\\r\n");
    EXPECT_EQ(shell.saveDefaultsCalls, 0);
    EXPECT_FALSE(dir->isVisible());
}

TEST_F(BrowseScreen, AnyFailureOfTheExitStillHidesTheScreenAndMakesTheBrowserSlotCurrent) {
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
        state().BrowserSlot = 1;
        shell.errorNumbers.clear();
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
    QSignalSpy discarded(dir.get(), &TessaranDIR::discarded);
    dir->close();
    EXPECT_EQ(discarded.count(), 1);
    EXPECT_EQ(historyFile(), "C:\\\r\n");
    EXPECT_EQ(state().HistoryCount, 2);     // kept for the next exit
    EXPECT_EQ(shell.saveDefaultsCalls, 1);  // only for entering C:\DATA\2004

    // A fresh screen: all files, no filter, an empty box that the entry refills.
    dir = std::make_unique<TessaranDIR>(shell);
    EXPECT_EQ(dir->filePattern(), "*");
    EXPECT_EQ(dir->Text1->text(), "Selected File - Nil");
    EXPECT_FALSE(dir->FilterBox->isChecked());
    EXPECT_TRUE(dir->historyListEmpty());
    dir->enter();
    EXPECT_EQ(texts(dir->Combo1), (QStringList{"C:\\DATA", "C:\\DATA\\2004"}));
    EXPECT_EQ(dir->filePattern(), "*");  // BrowserSlot is still the slot in use
    EXPECT_EQ(state().SlotFolder[0], "C:\\Data\\2004");
}

TEST_F(BrowseScreen, NotesOpensTheHelpTextOfTheWorkingFolder) {
    startUp();
    QTest::mouseClick(dir->Notes, Qt::LeftButton);
    EXPECT_EQ(shell.viewer_.opened, QStringList{work.pathOf("TessaranNotesDIR.TXT")});
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_EQ(state().OperationText, "");

    QFile::remove(work.pathOf("TessaranNotesDIR.TXT"));
    QTest::mouseClick(dir->Notes, Qt::LeftButton);
    EXPECT_EQ(shell.errorNumbers, std::vector<int>{53});
    EXPECT_EQ(shell.errors[0].operation, "TessaranNotesDIR.TXT");
    EXPECT_EQ(shell.viewer_.opened.size(), 1);

    // Without a copy in the working folder, the one installed beside the program opens.
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath("TessaranNotesDIR.TXT");
    testing::writeNative(beside, "notes\r\n");
    QTest::mouseClick(dir->Notes, Qt::LeftButton);
    QFile::remove(beside);
    EXPECT_EQ(shell.viewer_.opened.size(), 2);
    EXPECT_EQ(shell.viewer_.opened.back(), beside);
    EXPECT_EQ(shell.errorNumbers.size(), 1u);
}

// ---- layout ----

TEST_F(BrowseScreen, EveryControlStandsWhereTheLayoutPutsIt) {
    startUp();
    EXPECT_EQ(dir->windowTitle(), "Tessaran  Drive, Folder and Directory File Selection");
    EXPECT_EQ(dir->size(), QSize(390, 395));
    EXPECT_FALSE(dir->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dir->windowFlags() & Qt::WindowMaximizeButtonHint);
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
    const auto colourOf = [](QWidget* w, QPalette::ColorRole role) {
        return w->palette().color(role);
    };
    EXPECT_EQ(colourOf(dir->PrefixLabel, QPalette::Window), QColor(255, 255, 192));
    EXPECT_EQ(colourOf(dir->RefreshA, QPalette::Button), QColor(0, 255, 255));
    EXPECT_EQ(colourOf(dir->Notes, QPalette::Button), QColor(0, 255, 255));
    EXPECT_EQ(colourOf(dir->Quit, QPalette::Button), QColor(0, 255, 0));
    EXPECT_EQ(dir->FilterBox->layoutDirection(), Qt::RightToLeft);
}

}  // namespace
}  // namespace tessaran
