#include "browse/TessaranDIR.h"

#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <cctype>
#include <exception>
#include <span>

#include "browse/FolderHistory.h"
#include "browse/Folders.h"
#include "errors/ErrorReport.h"
#include "persist/Settings.h"
#include "platform/DriveMap.h"
#include "platform/Files.h"
#include "platform/ProgramData.h"
#include "platform/Text.h"
#include "platform/Widgets.h"

namespace tessaran {

namespace {

constexpr const char* kChangeDrive = "Problem Trying to Change Drive";
constexpr const char* kChangeFolder = "Problem Trying to Change Directory Path";
constexpr const char* kNotesFile = "TessaranNotesDIR.TXT";

std::string driveText(char letter) {
    return std::string(1, letter) + ":";
}

// The drive a text names by its first character, upper case; 0 when it begins with no letter.
char firstLetterOf(const std::string& text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return 0;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

}  // namespace

TessaranDIR::TessaranDIR(Shell& shell, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      shell_(shell) {
    buildControls();
    connectHandlers();

    // A fresh screen stands at the process's working folder, or at the first drive that is
    // there when the working folder lies on none of them.
    std::vector<std::string> starts;
    const DriveMap& map = DriveMap::current();
    if (const std::string here = map.toWindows(QDir::currentPath()); !here.empty()) {
        starts.push_back(here);
    }
    for (const DriveMap::Drive& d : map.drives()) {
        starts.push_back(driveText(d.letter) + "\\");
    }
    for (const std::string& start : starts) {
        try {
            moveFolderList(start);
            setFileFolder(folderPath_);
            break;
        } catch (const RunTimeError&) {
        }
    }
}

TessaranDIR::~TessaranDIR() {
    detachHandlers(*this);
}

void TessaranDIR::connectHandlers() {
    connect(RefreshA, &QPushButton::clicked, this, [this] { RefreshA_Click(); });
    connect(FilterBox, &QCheckBox::clicked, this, [this] { FilterBox_Click(); });
    connect(Text2, &QLineEdit::textEdited, this, [this] { Text2_Change(); });
    connect(Drive1, &QComboBox::activated, this, [this](int index) { userChoseDrive(index); });
    connect(Dir1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { userOpenedFolder(item); });
    connect(Dir1, &browse::ListBox::entered, this,
            [this](QListWidgetItem* item) { userOpenedFolder(item); });
    connect(File1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { File1_Click(item); });
    connect(File1, &browse::ListBox::movedByKeyboard, this,
            [this](QListWidgetItem* item) { File1_Click(item); });
    connect(File1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { File1_DblClick(item); });
    connect(File1, &browse::ListBox::entered, this, [this](QListWidgetItem* item) {
        // Enter opens the file as a double click does, whose single click comes first.
        File1_Click(item);
        File1_DblClick(item);
    });
    connect(Text1, &browse::ClickableText::doubleClicked, this, [this] { Text1_DblClick(); });
    // Only an entry chosen from the open list is a choice. The box would also choose the entry
    // its text names whenever its line edit finishes editing: when the list opens (so that an
    // Escape had already moved the lists), when the focus leaves it, on Enter in the text.
    disconnect(Combo1->lineEdit(), &QLineEdit::editingFinished, Combo1, nullptr);
    disconnect(Combo1->lineEdit(), &QLineEdit::returnPressed, Combo1, nullptr);
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(Notes, &QPushButton::clicked, this, [this] { Notes_Click(); });
    connect(Quit, &QPushButton::clicked, this, [this] { Quit_Click(); });
}

// ---- the program's steps on the lists ----

void TessaranDIR::setDrive(const std::string& drive) {
    const char letter = firstLetterOf(drive);
    if (letter == 0 || Drive1->findData(QChar(letter)) < 0) {
        throw RunTimeError(err::DeviceUnavailable);
    }
    if (letter == driveLetter_) {
        return;
    }
    showDrive(letter);
    Drive1_Change();
}

void TessaranDIR::setFolder(const std::string& folder) {
    const std::string previous = folderPath_;
    if (!moveFolderList(folder)) {
        return;
    }
    try {
        Dir1_Change();
    } catch (const RunTimeError&) {
        // The file list could not follow: the folder list goes back to the last good folder.
        if (fileFolder_ != folderPath_ && !previous.empty()) {
            try {
                moveFolderList(previous);
            } catch (const RunTimeError&) {
            }
        }
        throw;
    }
}

bool TessaranDIR::moveFolderList(const std::string& folder) {
    const browse::Folder resolved = browse::resolveTarget(
        DriveMap::current(), browse::folderTarget(folder, folderPath_, driveFolders_));
    const QStringList subs = browse::subfolders(resolved.native);
    if (resolved.path == folderPath_) {
        return false;
    }
    folderPath_ = resolved.path;
    folderNative_ = resolved.native;
    folderNames_ = resolved.names;
    folderSubs_ = subs;
    driveFolders_[resolved.drive] = resolved.path;
    showFolderList();
    showDrive(resolved.drive);
    return true;
}

void TessaranDIR::setFileFolder(const std::string& folder) {
    if (folder == fileFolder_) {
        return;
    }
    const browse::Folder resolved = browse::resolveFolder(DriveMap::current(), folder);
    const QStringList names = browse::matchingFiles(resolved.native, filePattern_);
    fileFolder_ = resolved.path;
    fileNative_ = resolved.native;
    const QSignalBlocker block(File1);
    File1->clear();
    File1->addItems(names);
}

void TessaranDIR::readFiles() {
    const QSignalBlocker block(File1);
    if (fileNative_.isEmpty()) {
        File1->clear();
        return;
    }
    QStringList names;
    try {
        names = browse::matchingFiles(fileNative_, filePattern_);
    } catch (const RunTimeError&) {
        File1->clear();  // a folder that cannot be read shows no files
        throw;
    }
    File1->clear();
    File1->addItems(names);
}

// ---- handlers ----

void TessaranDIR::report(const std::exception& error) {
    shell_.reportError(asRunTimeError(error));
}

void TessaranDIR::dirshow() {
    AppState& s = state();
    try {
        Defaultharddrive->setText(toQString("Hard Drive = " + leftOf(s.DefaultDrive, 2)));
        s.FilterExtension = rightOf(s.FileFilter, 4);
        Label20->setText(toQString(rightOf(s.FileFilter, 3)));
        if (!folderPath_.empty() && leftOf(folderPath_, 3) == s.DefaultDrive) {
            setHistoryBoxText(folderPath_);
        }
        QString prefix = FilterBox->isChecked() ? Text2->text() : QString();
        if (s.CurrentSlot == 0) {
            prefix.prepend(QStringLiteral("Tessaran "));
        }
        // Every refresh reads the folder again, even for the pattern it already has.
        filePattern_ = prefix + toQString(s.FileFilter);
        readFiles();
        Text1->setText(toQString(checkedAt(s.SlotName, s.CurrentSlot)));
    } catch (const std::exception& error) {
        report(error);
    }
}

void TessaranDIR::RefreshA_Click() {
    dirshow();
}

void TessaranDIR::FilterBox_Click() {
    dirshow();
}

void TessaranDIR::Text2_Change() {
    dirshow();
}

void TessaranDIR::userChoseDrive(int index) {
    const QVariant data = Drive1->itemData(index);
    if (!data.isValid()) {
        return;
    }
    const char letter = static_cast<char>(data.toChar().toLatin1());
    if (letter == driveLetter_) {
        return;
    }
    driveLetter_ = letter;
    Drive1_Change();
}

void TessaranDIR::Drive1_Change() {
    AppState& s = state();
    const char letter = driveLetter_;
    s.OperationText = kChangeDrive;
    try {
        const char defaultLetter = firstLetterOf(s.DefaultDrive);
        if (letter != defaultLetter) {
            s.FileFilter = "*" + s.FilterExtension;
            setFolder(driveText(letter));
        } else {
            // Back on the default drive: the folder the history box shows, when it names a
            // folder of this drive; one that has gone is reported and the drive's own folder
            // taken, so that the drive can always be reached.
            const std::string boxText = historyBoxText();
            if (browse::driveLetterOf(boxText) == letter) {
                try {
                    setFolder(boxText);
                } catch (const RunTimeError& error) {
                    if (error.number() != err::PathNotFound) {
                        throw;
                    }
                    report(error);
                    s.OperationText = kChangeDrive;
                    setFolder(driveText(letter));
                }
            } else {
                setFolder(driveText(letter));
            }
            s.FileFilter = "*" + s.FilterExtension;
        }
        dirshow();
        s.OperationText.clear();
    } catch (const std::exception& error) {
        report(error);
        if (!revertingDrive_) {
            revertingDrive_ = true;
            try {
                setDrive(s.DefaultDrive);
            } catch (const std::exception& again) {
                report(again);
            }
            revertingDrive_ = false;
        }
        // Whatever failed, the drive list names the drive the folder list is on.
        if (const char shown = browse::driveLetterOf(folderPath_); shown != 0) {
            showDrive(shown);
        }
    }
}

void TessaranDIR::Dir1_Change() {
    AppState& s = state();
    s.OperationText = kChangeFolder;
    setFileFolder(folderPath_);
    const std::string upper = upperCase(folderPath_);
    if (browse::isBelowDriveRoot(upper, s.DefaultDrive)) {
        setHistoryBoxText(upper);
        if (history::add(s.FolderHistory, s.HistoryCount, upper)) {
            addHistoryItem(upper);
            shell_.saveDefaults();
        }
    }
    if (leftOf(upper, 3) == s.DefaultDrive) {
        s.DefaultFolder = upper;
    }
    s.OperationText.clear();
}

void TessaranDIR::userOpenedFolder(QListWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    AppState& s = state();
    const std::string path = toCp1252(item->data(kFolderPathRole).toString());
    s.OperationText = path;  // names the folder should it not open
    try {
        setFolder(path);
        s.OperationText.clear();
    } catch (const std::exception& error) {
        report(error);
        // The list stays at the last good folder, read again so that a folder gone is gone.
        try {
            folderSubs_ = browse::subfolders(folderNative_);
        } catch (const RunTimeError&) {
        }
        showFolderList();
    }
}

void TessaranDIR::File1_Click(QListWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    AppState& s = state();
    try {
        const std::string name = windowsName(item->text());
        s.SelectedFile = browse::selectedFilePath(fileFolder_, name);
        s.OperationText = s.SelectedFile;
        files::probe(s.SelectedFile);
        s.OperationText.clear();
        Text1->setText(item->text());
        s.ShownFile = s.SelectedFile;
    } catch (const std::exception& error) {
        report(error);
    }
}

void TessaranDIR::File1_DblClick(QListWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    AppState& s = state();
    try {
        const std::string name = windowsName(item->text());
        checkedAt(s.SlotFolder, s.CurrentSlot) = folderPath_;
        s.SelectedFile = browse::selectedFilePath(fileFolder_, name);
        checkedAt(s.SlotPath, s.CurrentSlot) = s.SelectedFile;
        checkedAt(s.SlotName, s.CurrentSlot) = name;
        s.OperationText = s.SelectedFile;
        files::probe(s.SelectedFile);
        s.OperationText.clear();
        hide();
        shell_.repaintMainWindow();
        shell_.inputSamples();
        exitPath();
    } catch (const std::exception& error) {
        report(error);
    }
}

void TessaranDIR::Text1_DblClick() {
    shell_.dialogs().beep();
    shell_.dialogs().messageBox("Full path name = \r\r" + state().ShownFile, box::Information);
    File1->setFocus();
}

void TessaranDIR::Combo1_Click() {
    AppState& s = state();
    const std::string text = historyBoxText();
    // A folder of the history that has gone is reported before any list moves.
    s.OperationText = text;
    try {
        browse::resolveFolder(DriveMap::current(), text);
    } catch (const std::exception& error) {
        report(error);
        return;
    }
    s.OperationText.clear();
    try {
        setDrive(s.DefaultDrive);
        setFolder(text);
        s.HistoryText = text;
        s.DefaultFolder = text;
        dirshow();
    } catch (const std::exception& error) {
        report(error);
    }
}

void TessaranDIR::Notes_Click() {
    AppState& s = state();
    s.OperationText = kNotesFile;
    try {
        // A copy of the help text in the working folder comes first, then the program's own.
        QString notes;
        if (files::canRead(kNotesFile)) {
            notes = files::nativePath(kNotesFile);
        } else {
            notes = files::programDataFile(QString::fromLatin1(kNotesFile));
            if (notes.isEmpty()) {
                files::probe(kNotesFile);  // reports the missing file
            }
        }
        if (!shell_.viewer().open(notes)) {
            throw RunTimeError(err::FileNotFound);  // no viewer could be started
        }
        s.OperationText.clear();
    } catch (const std::exception& error) {
        report(error);
    }
}

// ---- entry and exit ----

void TessaranDIR::useTextFiles() {
    state().FileFilter = "*.TXT";
}

void TessaranDIR::refillEmptyHistoryBox() {
    AppState& s = state();
    if (historyListEmpty()) {
        {
            const QSignalBlocker block(Combo1);
            Combo1->clear();
        }
        for (int i = 1; i <= s.HistoryCount; ++i) {
            addHistoryItem(checkedAt(s.FolderHistory, i));
        }
        setHistoryBoxText(s.HistoryText);
    }
}

void TessaranDIR::giveTheSlotAFolder() {
    AppState& s = state();
    if (checkedAt(s.SlotFolder, s.CurrentSlot).empty()) {
        checkedAt(s.SlotFolder, s.CurrentSlot) = s.DefaultDrive;
    }
}

void TessaranDIR::nameTheSlotFolder() {
    AppState& s = state();
    s.OperationText = checkedAt(s.SlotFolder, s.CurrentSlot);
}

void TessaranDIR::showScreen() {
    if (isVisible()) {
        raise();
    }
    show();
    activateWindow();
}

void TessaranDIR::goToTheSlotFolder() {
    AppState& s = state();
    if (checkedAt(s.SlotFolder, s.CurrentSlot) != s.DefaultDrive) {
        setFolder(checkedAt(s.SlotFolder, s.CurrentSlot));
    }
}

void TessaranDIR::refreshFiles() {
    dirshow();
}

void TessaranDIR::recordPreparedSlot() {
    state().BrowserSlot = state().CurrentSlot;
}

void TessaranDIR::recordShownFile() {
    state().ShownFile = checkedAt(state().SlotPath, state().CurrentSlot);
}

void TessaranDIR::enter() {
    static constexpr EntryStep kShow[] = {
        &TessaranDIR::useTextFiles,       &TessaranDIR::refillEmptyHistoryBox,
        &TessaranDIR::giveTheSlotAFolder, &TessaranDIR::nameTheSlotFolder,
        &TessaranDIR::showScreen,
    };
    static constexpr EntryStep kPrepare[] = {
        &TessaranDIR::goToTheSlotFolder,
        &TessaranDIR::refreshFiles,
        &TessaranDIR::recordPreparedSlot,
        &TessaranDIR::recordShownFile,
    };
    // Prepared for this slot already, the screen keeps its lists and texts from last time.
    if (runEntrySteps(kShow) && state().BrowserSlot != state().CurrentSlot) {
        runEntrySteps(kPrepare);
    }
}

bool TessaranDIR::runEntrySteps(std::span<const EntryStep> steps) {
    for (auto step = steps.begin(); step != steps.end();) {
        try {
            (this->*(*step))();
            ++step;
        } catch (const RunTimeError& error) {
            if (!isDriveNotReady(error.number())) {
                report(error);
                hide();
                return false;
            }
            if (!shell_.driveNotReady()) {
                return false;  // Cancel; Retry runs the failed step once more, then on from it
            }
        } catch (const std::exception& error) {
            report(error);
            hide();
            return false;
        }
    }
    return true;
}

void TessaranDIR::exitPath() {
    AppState& s = state();
    std::exception_ptr failure;
    try {
        const std::string upper = upperCase(folderPath_);
        if (browse::isBelowDriveRoot(upper, s.DefaultDrive)) {
            setHistoryBoxText(upper);
            if (history::add(s.FolderHistory, s.HistoryCount, upper)) {
                addHistoryItem(upper);
            }
            s.DefaultFolder = upper;
        }
        history::shellSort(s.FolderHistory, s.HistoryCount);
        const std::string boxText = historyBoxText();
        {
            const QSignalBlocker block(Combo1);
            Combo1->clear();
            Combo1->setEditText(QString());
        }
        const std::vector<std::string> kept = history::dropRepeats(s.FolderHistory, s.HistoryCount);
        for (const std::string& folder : kept) {
            addHistoryItem(folder);
        }
        setHistoryBoxText(boxText);
        s.OperationText = persist::kHistoryFile;
        // Written under the name start-up reads: should both spellings of the name lie in the
        // folder, the exact one decides.
        persist::writeHistory(kept);
        s.OperationText.clear();
        shell_.saveDefaults();
    } catch (...) {
        failure = std::current_exception();
    }
    hide();
    s.CurrentSlot = s.BrowserSlot;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void TessaranDIR::Quit_Click() {
    try {
        exitPath();
    } catch (const std::exception& error) {
        report(error);
    }
}

// Escape leaves the screen as its EXIT does. The lists and the boxes pass it on to here; an
// open history list takes it first, to close.
void TessaranDIR::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Quit_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TessaranDIR::closeEvent(QCloseEvent* event) {
    event->accept();
    emit discarded();
}

}  // namespace tessaran
