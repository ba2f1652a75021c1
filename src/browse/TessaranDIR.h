#pragma once
// The file selection screen: drive, folder and file lists, the prefix filter and the folder
// history box. Created hidden at start-up; shown and hidden by the program, discarded when the
// user closes it with the window's close button.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QWidget>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/Widgets.h"
#include "state/Shell.h"

namespace tessaran {

namespace browse {

// A list box that also reports Enter on its current item and moves made with the keyboard.
class ListBox : public QListWidget {
    Q_OBJECT
  public:
    using QListWidget::QListWidget;

  signals:
    void entered(QListWidgetItem* item);
    void movedByKeyboard(QListWidgetItem* item);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A read-only text box that reports a double click.
class ClickableText : public QLineEdit {
    Q_OBJECT
  public:
    using QLineEdit::QLineEdit;

  signals:
    void doubleClicked();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace browse

class TessaranDIR : public QWidget {
    Q_OBJECT
  public:
    explicit TessaranDIR(Shell& shell, QWidget* parent = nullptr);
    ~TessaranDIR() override;

    // Program steps that set a list: each runs the list's change handler at once when the value
    // changes, as a user's change does. Throw RunTimeError when the drive or folder cannot be set.
    // A drive is given by a text that begins with its letter ("C:\", "d:"); a folder by its
    // Windows path, or "D:" alone for the folder the list last showed on that drive.
    void setDrive(const std::string& drive);
    void setFolder(const std::string& folder);

    std::string historyBoxText() const;
    void setHistoryBoxText(const std::string& text);
    void addHistoryItem(const std::string& folder);  // the box keeps its list sorted
    bool historyListEmpty() const;

    // The main window's Directory click and this screen's Quit.
    void enter();
    void Quit_Click();

    // Refreshes the captions and the file list from the state.
    void dirshow();

    // What the lists stand at: the selected drive's letter, the folder list's path ("C:\",
    // "C:\Data"), the file list's folder and pattern.
    char drive() const { return driveLetter_; }
    const std::string& folder() const { return folderPath_; }
    const std::string& fileFolder() const { return fileFolder_; }
    const QString& filePattern() const { return filePattern_; }

    // The controls, by the names the program's documents use.
    QLabel* Label14;
    QComboBox* Combo1;
    QLabel* PrefixLabel;
    QCheckBox* FilterBox;
    QLineEdit* Text2;
    QPushButton* RefreshA;
    QLabel* Defaultharddrive;
    QComboBox* Drive1;
    QPushButton* Notes;
    browse::ListBox* File1;
    browse::ListBox* Dir1;
    RoundedFrame* Shape3;
    QLabel* Label19;
    QLabel* Label20;
    QPushButton* Quit;
    browse::ClickableText* Text1;
    RoundedFrame* Shape1;
    QLabel* Label13;
    QLabel* Label12;

  signals:
    // The user closed the screen with the window's close button: it is to be discarded.
    void discarded();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A list's icon; none until the screen is first shown.
    QIcon listIcon(QStyle::StandardPixmap icon) const;

  private:
    AppState& state() { return shell_.state(); }
    // The controls' places and looks (TessaranDIRControls.cpp), then their handlers.
    void buildControls();
    // The steps of buildControls, in the order they run.
    void setUpWindow();
    void buildOutlines();
    void buildHistoryBox(const QColor& menu);
    void buildFilterRow(const QColor& menu);
    void buildDriveRow(const QColor& buttonFace);
    void buildLists(const QColor& buttonFace);
    void buildExtensionAndExit();
    void buildSelectionLine(const QColor& buttonFace);
    void connectHandlers();

    // Handlers, named by control and event.
    void RefreshA_Click();
    void FilterBox_Click();
    void Text2_Change();
    void Drive1_Change();
    void Dir1_Change();
    void File1_Click(QListWidgetItem* item);
    void File1_DblClick(QListWidgetItem* item);
    void Text1_DblClick();
    void Combo1_Click();
    void Notes_Click();
    void userChoseDrive(int index);
    void userOpenedFolder(QListWidgetItem* item);

    // Moves the folder list to `folder` without running its handler; throws when it cannot.
    // Returns false when the list already stands there.
    bool moveFolderList(const std::string& folder);
    void showFolderList();
    // The file list's folder; a change re-reads the folder, as a refresh does.
    void setFileFolder(const std::string& folder);
    void readFiles();
    // The drive list shows `letter` without running its handler.
    void showDrive(char letter);
    // The steps of the entry: those that show the screen, then those that prepare it.
    void useTextFiles();
    void refillEmptyHistoryBox();
    void giveTheSlotAFolder();
    void nameTheSlotFolder();
    void showScreen();
    void goToTheSlotFolder();
    void refreshFiles();
    void recordPreparedSlot();
    void recordShownFile();
    // Runs entry steps in turn; false when one failed and the entry ends. After a drive that
    // is not ready, Retry runs the failed step again and the entry goes on from it.
    using EntryStep = void (TessaranDIR::*)();
    bool runEntrySteps(std::span<const EntryStep> steps);
    // Leaving the screen; throws the first failure, after which the screen is still hidden and
    // the slot in use still set, whatever failed.
    void exitPath();
    void report(const std::exception& error);

    static constexpr int kFolderPathRole = Qt::UserRole;  // a folder list entry's Windows path

    Shell& shell_;
    char driveLetter_ = 0;
    std::string folderPath_;
    QString folderNative_;
    std::vector<std::string> folderNames_;  // below the root, as on disk
    QStringList folderSubs_;
    std::string fileFolder_;
    QString fileNative_;
    QString filePattern_ = QStringLiteral("*");
    std::map<char, std::string> driveFolders_;  // the folder last shown on each drive
    bool revertingDrive_ = false;
    bool placed_ = false;
};

}  // namespace tessaran
