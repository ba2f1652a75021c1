/*
 * Builds a drive C with data files and a saved history in a work folder, and drives the screen
 * through its own widgets as a user would. SetUp only lays out the files; a test calls startUp to
 * make the screen and bring the shell's state, the drive and folder lists and the history box into
 * step. After that the helpers click, double-click or choose entries, and the test reads the
 * outcome from the widgets, the state or the files. Screen and tests share one AppState, the one
 * inside the fake shell.
 */
#pragma once
// The file selection screen on a real folder tree: the fixture and helpers its tests share.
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

// googletest finds PrintTo through the namespace of its argument, so it has to stand in Qt's,
// which may be a named one. Without it a failure would not show a QString as readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tessaran::testing {

inline QStringList texts(const QListWidget* list) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i) {
        all << list->item(i)->text();
    }
    return all;
}

inline QStringList texts(const QComboBox* box) {
    QStringList all;
    for (int i = 0; i < box->count(); ++i) {
        all << box->itemText(i);
    }
    return all;
}

// The name must match in letter case too. Null if the list has no such entry, and the first one if
// there are several.
inline QListWidgetItem* itemNamed(QListWidget* list, const QString& name) {
    const auto found = list->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

class BrowseScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        cRoot = work.driveRoot('C');
        QDir(cRoot).mkpath("Data/2004");
        // Held against "Tessaran *.TXT" ignoring case, the two 21May04 files with a time and the
        // 22MAY04 one match. The others miss by their beginning, their extension or the blank
        // after the first word.
        for (const char* name : {"Tessaran 21May04 10-20-30.txt", "TESSARAN 22MAY04 09-00-00.TXT",
                                 "Tessaran 21May04 11-00-00.Txt", "other.txt", "21May04 notes.txt",
                                 "Tessaran 21May04.csv", "Tessaran21May04.txt"}) {
            testing::writeNative(cRoot + "/Data/" + name, "data");
        }
        // A file directly in the root, where the path already ends in a backslash.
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
            // The count is raised first, so the first folder goes to index 1 and index 0 stays
            // empty.
            state().FolderHistory[static_cast<std::size_t>(++state().HistoryCount)] = folder;
            dir->addHistoryItem(folder);
        }
        dir->setHistoryBoxText(state().HistoryText);
        state().SlotFolder[0] = state().HistoryText;
        // Saves made while starting up are not counted, so a test sees only those its own actions
        // cause.
        shell.saveDefaultsCalls = 0;
    }

    // The user picks a drive in the drive list.
    void chooseDrive(char letter) {
        const int index = dir->Drive1->findData(QChar(letter));
        ASSERT_GE(index, 0);
        dir->Drive1->setCurrentIndex(index);
        // Qt emits activated only when a user chooses, not on setCurrentIndex, so the signal is
        // sent by hand.
        emit dir->Drive1->activated(index);
    }

    // The user double-clicks an entry of a list.
    void doubleClick(QListWidget* list, const QString& name) {
        QListWidgetItem* item = itemNamed(list, name);
        ASSERT_NE(item, nullptr) << name.toStdString() << " not in "
                                 << texts(list).join('|').toStdString();
        // The centre of an entry scrolled out of view lies outside the viewport, and a click there
        // would miss it.
        list->scrollToItem(item);
        // Taken before the first click, so the later events need only the point and not the item,
        // which a refilled list may have deleted.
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
    // Null until startUp. Declared after the shell it refers to, so it is destroyed before it.
    std::unique_ptr<TessaranDIR> dir;
};

}  // namespace tessaran::testing
