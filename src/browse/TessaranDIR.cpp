#include "browse/TessaranDIR.h"

#include "persist/Settings.h"
#include "platform/Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "browse/FolderHistory.h"
#include "browse/Folders.h"
#include "errors/ErrorReport.h"
#include "platform/DriveMap.h"
#include "platform/Files.h"
#include "platform/ProgramData.h"
#include "platform/Text.h"

namespace tessaran {

namespace browse {

void ListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (QListWidgetItem* item = currentItem()) {
            emit entered(item);
        }
        event->accept();
        return;
    }
    QListWidgetItem* before = currentItem();
    QListWidget::keyPressEvent(event);
    if (currentItem() != nullptr && currentItem() != before) {
        emit movedByKeyboard(currentItem());
    }
}

void ClickableText::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

}  // namespace browse

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndent = 10;
constexpr const char* kChangeDrive = "Problem Trying to Change Drive";
constexpr const char* kChangeFolder = "Problem Trying to Change Directory Path";
constexpr const char* kNotesFile = "TessaranNotesDIR.TXT";

// Draws the folder list's entries indented by their depth below the drive's root.
class IndentDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.adjust(kIndent * index.data(kDepthRole).toInt(), 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += kIndent * index.data(kDepthRole).toInt();
        return size;
    }
};

void setBackground(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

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

constexpr const char* kDoubleClickHint =
    "Double-click on file name to select and exit. Clicking on Exit or Windows' X button closes "
    "screen without selection";

// The point size at which the tightest captions fit their controls: the font's own size when
// they fit (the usual case), else a little smaller, for a fallback font wider than the original.
qreal fittingPointSize(QFont font) {
    const std::pair<const char*, qreal> tightest[] = {
        {"History:", 41},
        {"Hard Drive = C:", 81},
        {"Prefix 'Tessaran '", 97},
        {"Filter On/Off", 81 - 18},  // the check box takes the rest
    };
    auto fits = [&](const QFont& candidate) {
        const QFontMetricsF metrics(candidate);
        for (const auto& [caption, width] : tightest) {
            if (metrics.horizontalAdvance(QString::fromLatin1(caption)) > width) {
                return false;
            }
        }
        const QRectF hint =
            metrics.boundingRect(QRectF(0, 0, 193, 1000), Qt::AlignCenter | Qt::TextWordWrap,
                                 QString::fromLatin1(kDoubleClickHint));
        return hint.height() / metrics.lineSpacing() <
               3.5;  // three lines, as the label has room for
    };
    while (!fits(font) && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
    }
    return font.pointSizeF();
}

}  // namespace

TessaranDIR::TessaranDIR(Shell& shell, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      shell_(shell) {
    setWindowTitle(QStringLiteral("Tessaran  Drive, Folder and Directory File Selection"));
    setFixedSize(390, 395);
    // The wider stand-in for "MS Sans Serif" is made a little smaller where the screen's
    // tightest captions would not fit their controls.
    QFont font = msSansSerif(8.25);
    font.setPointSizeF(fittingPointSize(font));
    setFont(font);
    setWindowIcon(programIcon());
    buildControls();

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

void TessaranDIR::buildControls() {
    const QColor menu = QApplication::palette("QMenu").color(QPalette::Window);
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    const QColor cyan(0, 255, 255);

    Shape1 = new RoundedFrame(QColor(0, 0, 192), 2, this);
    Shape1->setGeometry(8, 336, 209, 49);
    Shape3 = new RoundedFrame(Qt::black, 2, this);
    Shape3->setGeometry(181, 95, 41, 33);

    Label14 = new QLabel(QStringLiteral("History:"), this);
    Label14->setGeometry(8, 8, 41, 17);
    Label14->setToolTip(QStringLiteral("Click on the Notes button for details"));

    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setCompleter(nullptr);  // what the user types stays as typed
    // Only an entry chosen from the open list is a choice. The box would also choose the entry
    // its text names whenever its line edit finishes editing: when the list opens (so that an
    // Escape had already moved the lists), when the focus leaves it, on Enter in the text.
    disconnect(Combo1->lineEdit(), &QLineEdit::editingFinished, Combo1, nullptr);
    disconnect(Combo1->lineEdit(), &QLineEdit::returnPressed, Combo1, nullptr);
    Combo1->setGeometry(48, 8, 337, 21);
    setBackground(Combo1, QPalette::Base, menu);

    PrefixLabel = new QLabel(QStringLiteral("Prefix 'Tessaran '"), this);
    PrefixLabel->setGeometry(8, 33, 97, 14);
    PrefixLabel->setAlignment(Qt::AlignCenter);
    PrefixLabel->setAutoFillBackground(true);
    setBackground(PrefixLabel, QPalette::Window, QColor(255, 255, 192));
    PrefixLabel->setToolTip(QStringLiteral("Search filter is prefixed by this sequence"));

    FilterBox = new FittedCheckBox(QStringLiteral("Filter On/Off"), this);
    FilterBox->setLayoutDirection(Qt::RightToLeft);  // the box to the right of its caption
    FilterBox->setGeometry(112, 32, 81, 17);
    FilterBox->setToolTip(QStringLiteral("Turns your prefix sequence on/off"));

    Text2 = new QLineEdit(this);
    Text2->setGeometry(200, 32, 113, 19);
    setBackground(Text2, QPalette::Base, menu);
    Text2->setToolTip(QStringLiteral("Enter you prefix sequence here"));

    RefreshA = new CommandButton(QStringLiteral("Refresh"), cyan, this);
    RefreshA->setGeometry(320, 31, 65, 20);
    RefreshA->setToolTip(QStringLiteral("Refreshes files list display"));

    Defaultharddrive = new QLabel(QStringLiteral("Hard Drive = C"), this);
    Defaultharddrive->setGeometry(8, 56, 81, 17);

    Drive1 = new QComboBox(this);
    Drive1->setGeometry(96, 56, 65, 21);
    setBackground(Drive1, QPalette::Button, buttonFace);
    setBackground(Drive1, QPalette::Base, buttonFace);
    for (const DriveMap::Drive& d : DriveMap::current().drives()) {
        QString text = toQString(driveText(d.letter));
        if (!d.label.isEmpty()) {
            text += QStringLiteral(" [") + d.label + ']';
        }
        Drive1->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), text, QChar(d.letter));
    }
    Drive1->setCurrentIndex(-1);

    Notes = new CommandButton(QStringLiteral("NOTES"), cyan, this);
    Notes->setGeometry(168, 56, 49, 17);
    Notes->setToolTip(QStringLiteral("Detailed notes about this screen"));

    File1 = new browse::ListBox(this);
    File1->setGeometry(224, 56, 161, 331);
    setBackground(File1, QPalette::Base, buttonFace);

    Dir1 = new browse::ListBox(this);
    Dir1->setGeometry(8, 80, 169, 216);
    setBackground(Dir1, QPalette::Base, buttonFace);
    Dir1->setItemDelegate(new IndentDelegate(Dir1));

    Label19 = new QLabel(QStringLiteral("EXT ="), this);
    Label19->setGeometry(176, 96, 49, 17);
    Label19->setAlignment(Qt::AlignCenter);
    Label19->setToolTip(QStringLiteral("File extension currently in use"));

    Label20 = new QLabel(QStringLiteral("TXT"), this);
    Label20->setGeometry(184, 112, 33, 17);
    Label20->setAlignment(Qt::AlignCenter);
    Label20->setToolTip(QStringLiteral("File extension currently in use"));

    Quit = new CommandButton(QStringLiteral("EXIT"), QColor(0, 255, 0), this);
    Quit->setGeometry(184, 168, 33, 33);
    Quit->setToolTip(QStringLiteral("Return to main screen"));

    Text1 = new browse::ClickableText(QStringLiteral("Selected File - Nil"), this);
    Text1->setReadOnly(true);
    Text1->setGeometry(8, 304, 209, 19);
    setBackground(Text1, QPalette::Base, buttonFace);
    Text1->setToolTip(QStringLiteral("Double-click to show full path name"));

    Label13 = new QLabel(QString::fromLatin1(kDoubleClickHint), this);
    Label13->setGeometry(16, 339, 193, 41);
    Label13->setAlignment(Qt::AlignCenter);
    Label13->setWordWrap(true);

    Label12 = new QLabel(QStringLiteral("Click on file name to view details"), this);
    Label12->setGeometry(8, 352, 209, 17);
    Label12->setAlignment(Qt::AlignCenter);
    Label12->setToolTip(QStringLiteral("Click on the Notes button for details"));
    // The two hints share their place; the double-click hint lies on top and hides the other
    // where they overlap, so that neither is drawn through the other.
    Label13->setAutoFillBackground(true);
    Label13->raise();

    connect(RefreshA, &QPushButton::clicked, this, [this] { refreshTriggered(); });
    connect(FilterBox, &QCheckBox::clicked, this, [this] { refreshTriggered(); });
    connect(Text2, &QLineEdit::textEdited, this, [this] { refreshTriggered(); });
    connect(Drive1, &QComboBox::activated, this, [this](int index) { userChoseDrive(index); });
    connect(Dir1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { userOpenedFolder(item); });
    connect(Dir1, &browse::ListBox::entered, this,
            [this](QListWidgetItem* item) { userOpenedFolder(item); });
    connect(File1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { file1Click(item); });
    connect(File1, &browse::ListBox::movedByKeyboard, this,
            [this](QListWidgetItem* item) { file1Click(item); });
    connect(File1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { file1DblClick(item); });
    connect(File1, &browse::ListBox::entered, this, [this](QListWidgetItem* item) {
        // Enter opens the file as a double click does, whose single click comes first.
        file1Click(item);
        file1DblClick(item);
    });
    connect(Text1, &browse::ClickableText::doubleClicked, this, [this] { text1DblClick(); });
    connect(Combo1, &QComboBox::activated, this, [this] { combo1Click(); });
    connect(Notes, &QPushButton::clicked, this, [this] { notesClick(); });
    connect(Quit, &QPushButton::clicked, this, [this] { quit(); });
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
    drive1Change();
}

void TessaranDIR::setFolder(const std::string& folder) {
    const std::string previous = folderPath_;
    if (!moveFolderList(folder)) {
        return;
    }
    try {
        dir1Change();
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
    const DriveMap& map = DriveMap::current();
    std::string target = folder;
    std::optional<browse::Folder> found;
    if (target.size() == 2 && browse::driveLetterOf(target) != 0) {
        // A drive alone: the folder last shown on it, or its root when that folder is gone.
        const char letter = browse::driveLetterOf(target);
        if (const auto it = driveFolders_.find(letter); it != driveFolders_.end()) {
            try {
                found = browse::resolveFolder(map, it->second);
            } catch (const RunTimeError&) {
            }
        }
        target = driveText(letter) + "\\";
    } else if (browse::driveLetterOf(target) == 0 && !folderPath_.empty()) {
        // A relative path starts at the folder shown; one that begins with "\" at its root.
        target = (!target.empty() && (target[0] == '\\' || target[0] == '/'))
                     ? leftOf(folderPath_, 2) + target
                     : folderPath_ + "\\" + target;
    }
    const browse::Folder resolved = found ? *found : browse::resolveFolder(map, target);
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

void TessaranDIR::showFolderList() {
    const QSignalBlocker block(Dir1);
    Dir1->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto addItem = [this](const QIcon& icon, const QString& text, const std::string& path,
                          int depth) {
        auto* item = new QListWidgetItem(icon, text, Dir1);
        item->setData(kPathRole, toQString(path));
        item->setData(kDepthRole, depth);
        return item;
    };
    std::string path = leftOf(folderPath_, 3);
    QListWidgetItem* current =
        addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), toQString(path), path, 0);
    int depth = 0;
    for (const std::string& name : folderNames_) {
        path += (depth == 0 ? "" : "\\") + name;
        current = addItem(open, toQString(name), path, ++depth);
    }
    for (const QString& sub : folderSubs_) {
        addItem(closed, sub, folderPath_ + (folderNames_.empty() ? "" : "\\") + toCp1252(sub),
                depth + 1);
    }
    Dir1->setCurrentItem(current);
}

void TessaranDIR::showDrive(char letter) {
    if (letter == driveLetter_) {
        return;
    }
    const QSignalBlocker block(Drive1);
    Drive1->setCurrentIndex(Drive1->findData(QChar(letter)));
    driveLetter_ = letter;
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

void TessaranDIR::setFilePattern(const QString& pattern) {
    if (pattern == filePattern_) {
        return;
    }
    filePattern_ = pattern;
    readFiles();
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

// ---- the history box ----

std::string TessaranDIR::historyBoxText() const {
    return toCp1252(Combo1->currentText());
}

void TessaranDIR::setHistoryBoxText(const std::string& text) {
    const QSignalBlocker block(Combo1);
    Combo1->setEditText(toQString(text));
}

void TessaranDIR::addHistoryItem(const std::string& folder) {
    const QString text = toQString(folder);
    int at = Combo1->count();
    for (int i = 0; i < Combo1->count(); ++i) {
        if (Combo1->itemText(i).compare(text, Qt::CaseInsensitive) > 0) {
            at = i;
            break;
        }
    }
    const QSignalBlocker block(Combo1);
    const QString kept = Combo1->currentText();
    Combo1->insertItem(at, text);
    Combo1->setCurrentIndex(-1);  // the box's text is its own, not one of its entries
    Combo1->setEditText(kept);
}

bool TessaranDIR::historyListEmpty() const {
    return Combo1->count() == 0;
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

void TessaranDIR::refreshTriggered() {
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
    drive1Change();
}

void TessaranDIR::drive1Change() {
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

void TessaranDIR::dir1Change() {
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
    const std::string path = toCp1252(item->data(kPathRole).toString());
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

void TessaranDIR::file1Click(QListWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    AppState& s = state();
    try {
        const std::string name = toCp1252(item->text());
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

void TessaranDIR::file1DblClick(QListWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    AppState& s = state();
    try {
        const std::string name = toCp1252(item->text());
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

void TessaranDIR::text1DblClick() {
    shell_.dialogs().beep();
    shell_.dialogs().messageBox("Full path name = \r\r" + state().ShownFile, box::Information);
    File1->setFocus();
}

void TessaranDIR::combo1Click() {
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

void TessaranDIR::notesClick() {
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

bool TessaranDIR::entryStep(int step) {
    AppState& s = state();
    switch (step) {
        case 1:
            s.FileFilter = "*.TXT";
            break;
        case 2:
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
            break;
        case 3:
            if (checkedAt(s.SlotFolder, s.CurrentSlot).empty()) {
                checkedAt(s.SlotFolder, s.CurrentSlot) = s.DefaultDrive;
            }
            break;
        case 4:
            s.OperationText = checkedAt(s.SlotFolder, s.CurrentSlot);
            break;
        case 5:
            if (isVisible()) {
                raise();
            }
            show();
            activateWindow();
            break;
        case 6:
            return s.BrowserSlot != s.CurrentSlot;
        case 7:
            if (checkedAt(s.SlotFolder, s.CurrentSlot) != s.DefaultDrive) {
                setFolder(checkedAt(s.SlotFolder, s.CurrentSlot));
            }
            break;
        case 8:
            dirshow();
            break;
        case 9:
            s.BrowserSlot = s.CurrentSlot;
            break;
        case 10:
            s.ShownFile = checkedAt(s.SlotPath, s.CurrentSlot);
            break;
        default:
            break;
    }
    return true;
}

void TessaranDIR::enter() {
    int step = 1;
    for (;;) {
        try {
            for (; step <= 10; ++step) {
                if (!entryStep(step)) {
                    return;
                }
            }
            return;
        } catch (const RunTimeError& error) {
            if (isDriveNotReady(error.number())) {
                if (shell_.driveNotReady()) {
                    continue;  // Retry: the failed step once more, then on from it
                }
                return;
            }
            report(error);
            hide();
            return;
        } catch (const std::exception& error) {
            report(error);
            hide();
            return;
        }
    }
}

void TessaranDIR::exitPath() {
    AppState& s = state();
    std::optional<RunTimeError> failure;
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
        s.OperationText = "TessaranHistory.txt";
        // Written under the name start-up reads: should both spellings of the name lie in the
        // folder, the exact one decides.
        persist::writeHistory(kept);
        s.OperationText.clear();
        shell_.saveDefaults();
    } catch (const RunTimeError& error) {
        failure = error;
    }
    hide();
    s.CurrentSlot = s.BrowserSlot;
    if (failure) {
        throw *failure;
    }
}

void TessaranDIR::quit() {
    try {
        exitPath();
    } catch (const std::exception& error) {
        report(error);
    }
}

void TessaranDIR::closeEvent(QCloseEvent* event) {
    event->accept();
    emit discarded();
}

void TessaranDIR::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        centreOnScreen(*this);
    }
    QWidget::showEvent(event);
}

}  // namespace tessaran
