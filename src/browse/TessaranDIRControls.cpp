// The file selection screen's controls: their places, captions, colours and tips, and what the
// lists and the history box show. The handlers are in TessaranDIR.cpp.

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

#include "browse/Folders.h"
#include "browse/TessaranDIR.h"
#include "platform/Colours.h"
#include "platform/DriveMap.h"
#include "platform/Text.h"
#include "platform/Widgets.h"

namespace tessaran {

namespace browse {

// Builds the file selection screen and fills its lists, turning a user's key presses and
// double-clicks into signals of the screen's own. Everything after buildControls works on the
// widgets it creates, so it has to run first. The folder list is redrawn from folderPath_,
// folderNames_ and folderSubs_, while driveLetter_ remembers the drive last shown. Methods that
// change a list or box from code block that widget's signals meanwhile, so such a change is not
// taken for the user's choice.
void ListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (QListWidgetItem* item = currentItem()) {
            emit entered(item);
        }
        // Accepted even when there is no current item, so Return never travels on to the parent
        // window.
        event->accept();
        return;
    }
    // Remembered before the base class moves the selection, so that only a real change is
    // reported: Down on the last row emits nothing. The pointer is only compared, never followed.
    QListWidgetItem* before = currentItem();
    QListWidget::keyPressEvent(event);
    if (currentItem() != nullptr && currentItem() != before) {
        emit movedByKeyboard(currentItem());
    }
}

void ClickableText::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class goes first, so its own double-click selection is already made when listeners
    // hear the signal.
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

}  // namespace browse

namespace {

constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndent = 10;

// Draws the folder list's entries indented by their depth below the drive's root.
class IndentDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The option is const, so a copy is shifted. Only the left edge moves: an entry at depth 2
        // starts 20 pixels further right and keeps its right edge. An entry without a stored depth
        // reads as 0.
        QStyleOptionViewItem indented = option;
        indented.rect.adjust(kIndent * index.data(kDepthRole).toInt(), 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    // Widens the hint by the same amount as paint() shifts the entry; without it a deep folder's
    // name would be cut off instead of widening the scrollable area.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += kIndent * index.data(kDepthRole).toInt();
        return size;
    }
};

// The role has to suit the widget: Base for text fields and lists, Window for labels, and a label
// shows its Window colour only when it also fills its background.
void setBackground(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

constexpr const char* kDoubleClickHint =
    "Double-click on file name to select and exit. Clicking on Exit or Windows' X button closes "
    "screen without selection";

// The point size at which the tightest captions fit their controls: the font's own size when
// they fit (the usual case), else a little smaller, for a fallback font wider than the original.
qreal fittingPointSize(QFont font) {
    // These widths repeat the ones given to setGeometry in buildControls, as does the 193 used for
    // the hint below; change both together. The drive caption is measured with its colon, one
    // character more than the label starts with.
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
        // The height of 1000 leaves the wrapped text unlimited, so the measured height tells how
        // many lines the font really needs.
        const QRectF hint =
            metrics.boundingRect(QRectF(0, 0, 193, 1000), Qt::AlignCenter | Qt::TextWordWrap,
                                 QString::fromLatin1(kDoubleClickHint));
        // Half a line of tolerance absorbs rounding: three lines measure about 3 and pass, four
        // measure about 4 and fail.
        return hint.height() / metrics.lineSpacing() <
               3.5;  // three lines, as the label has room for
    };
    // Goes down in quarter points, 8.25, 8.0, 7.75 and so on, and gives up at 6 even if a caption
    // is still too wide, so the loop always ends.
    while (!fits(font) && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
    }
    return font.pointSizeF();
}

}  // namespace

// The controls are made in the order of the design: it is their order of stacking (the outlines
// lie beneath the rest) and of the Tab key.
void TessaranDIR::buildControls() {
    setUpWindow();
    const QColor menu = QApplication::palette("QMenu").color(QPalette::Window);
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    buildOutlines();
    buildHistoryBox(menu);
    buildFilterRow(menu);
    buildDriveRow(buttonFace);
    buildLists(buttonFace);
    buildExtensionAndExit();
    buildSelectionLine(buttonFace);
}

void TessaranDIR::setUpWindow() {
    setWindowTitle(QStringLiteral("Tessaran  Drive, Folder and Directory File Selection"));
    setFixedSize(390, 395);
    // The wider stand-in for "MS Sans Serif" is made a little smaller where the screen's
    // tightest captions would not fit their controls.
    QFont font = msSansSerif(8.25);
    font.setPointSizeF(fittingPointSize(font));
    setFont(font);
    setWindowIcon(programIcon());
}

void TessaranDIR::buildOutlines() {
    Shape1 = new RoundedFrame(QColor(0, 0, 192), 2, this);
    Shape1->setGeometry(8, 336, 209, 49);
    Shape3 = new RoundedFrame(Qt::black, 2, this);
    Shape3->setGeometry(181, 95, 41, 33);
}

void TessaranDIR::buildHistoryBox(const QColor& menu) {
    Label14 = new QLabel(QStringLiteral("History:"), this);
    Label14->setGeometry(8, 8, 41, 17);
    Label14->setToolTip(QStringLiteral("Click on the Notes button for details"));

    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setCompleter(nullptr);  // what the user types stays as typed
    Combo1->setGeometry(48, 8, 337, 21);
    setBackground(Combo1, QPalette::Base, menu);
}

void TessaranDIR::buildFilterRow(const QColor& menu) {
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

    RefreshA = new CommandButton(QStringLiteral("Refresh"), colour::kCyan, this);
    RefreshA->setGeometry(320, 31, 65, 20);
    RefreshA->setToolTip(QStringLiteral("Refreshes files list display"));
}

void TessaranDIR::buildDriveRow(const QColor& buttonFace) {
    Defaultharddrive = new QLabel(QStringLiteral("Hard Drive = C"), this);
    Defaultharddrive->setGeometry(8, 56, 81, 17);

    Drive1 = new QComboBox(this);
    Drive1->setGeometry(96, 56, 65, 21);
    setBackground(Drive1, QPalette::Button, buttonFace);
    setBackground(Drive1, QPalette::Base, buttonFace);
    for (const DriveMap::Drive& d : DriveMap::current().drives()) {
        QString text = QString(QChar(d.letter)) + ':';
        if (!d.label.isEmpty()) {
            text += QStringLiteral(" [") + d.label + ']';
        }
        Drive1->addItem(listIcon(QStyle::SP_DriveHDIcon), text, QChar(d.letter));
    }
    Drive1->setCurrentIndex(-1);

    Notes = new CommandButton(QStringLiteral("NOTES"), colour::kCyan, this);
    Notes->setGeometry(168, 56, 49, 17);
    Notes->setToolTip(QStringLiteral("Detailed notes about this screen"));
}

void TessaranDIR::buildLists(const QColor& buttonFace) {
    File1 = new browse::ListBox(this);
    File1->setGeometry(224, 56, 161, 331);
    setBackground(File1, QPalette::Base, buttonFace);

    Dir1 = new browse::ListBox(this);
    Dir1->setGeometry(8, 80, 169, 216);
    setBackground(Dir1, QPalette::Base, buttonFace);
    Dir1->setItemDelegate(new IndentDelegate(Dir1));
}

void TessaranDIR::buildExtensionAndExit() {
    Label19 = new QLabel(QStringLiteral("EXT ="), this);
    Label19->setGeometry(176, 96, 49, 17);
    Label19->setAlignment(Qt::AlignCenter);
    Label19->setToolTip(QStringLiteral("File extension currently in use"));

    Label20 = new QLabel(QStringLiteral("TXT"), this);
    Label20->setGeometry(184, 112, 33, 17);
    Label20->setAlignment(Qt::AlignCenter);
    Label20->setToolTip(QStringLiteral("File extension currently in use"));

    Quit = new CommandButton(QStringLiteral("EXIT"), colour::kGreen, this);
    Quit->setGeometry(184, 168, 33, 33);
    Quit->setToolTip(QStringLiteral("Return to main screen"));
}

void TessaranDIR::buildSelectionLine(const QColor& buttonFace) {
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
}

void TessaranDIR::showFolderList() {
    const QSignalBlocker block(Dir1);
    Dir1->clear();
    const QIcon open = listIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = listIcon(QStyle::SP_DirClosedIcon);
    auto addItem = [this](const QIcon& icon, const QString& text, const std::string& path,
                          int depth) {
        auto* item = new QListWidgetItem(icon, text, Dir1);
        item->setData(kFolderPathRole, toQString(path));
        item->setData(kDepthRole, depth);
        return item;
    };
    std::string path = leftOf(folderPath_, 3);
    QListWidgetItem* current = addItem(listIcon(QStyle::SP_DriveHDIcon), toQString(path), path, 0);
    int depth = 0;
    for (const std::string& name : folderNames_) {
        path = browse::joinedPath(path, name);
        current = addItem(open, toQString(name), path, ++depth);
    }
    for (const QString& sub : folderSubs_) {
        addItem(closed, sub, browse::joinedPath(folderPath_, windowsName(sub)), depth + 1);
    }
    Dir1->setCurrentItem(current);
}

// The lists' icons cost the style's image readers, which load every image format plug-in: the
// screen is made hidden at start-up, so they come when it is first shown.
QIcon TessaranDIR::listIcon(QStyle::StandardPixmap icon) const {
    return placed_ ? style()->standardIcon(icon) : QIcon();
}

void TessaranDIR::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        for (int i = 0; i < Drive1->count(); ++i) {
            Drive1->setItemIcon(i, listIcon(QStyle::SP_DriveHDIcon));
        }
        if (Dir1->count() > 0) {
            showFolderList();
        }
        centreOnScreen(*this);
    }
    QWidget::showEvent(event);
}

void TessaranDIR::showDrive(char letter) {
    // Leaves the box alone when the drive is already the one shown.
    if (letter == driveLetter_) {
        return;
    }
    const QSignalBlocker block(Drive1);
    // A letter that is not in the list gives index -1, which leaves the box without a selection;
    // driveLetter_ still takes the letter.
    Drive1->setCurrentIndex(Drive1->findData(QChar(letter)));
    driveLetter_ = letter;
}

// The history box.

std::string TessaranDIR::historyBoxText() const {
    return toCp1252(Combo1->currentText());
}

void TessaranDIR::setHistoryBoxText(const std::string& text) {
    const QSignalBlocker block(Combo1);
    Combo1->setEditText(toQString(text));
}

// Inserts before the first entry that sorts after the folder, ignoring case, which relies on the
// list being in that order already. With C:\A and C:\C present, c:\b goes to index 1. An equal
// entry is not replaced: the new one goes in after it.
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
    // Saved before the insertion, because adding to an empty box selects the new entry and
    // clearing the index below empties the text. Restoring it last keeps what the user was typing.
    const QString kept = Combo1->currentText();
    Combo1->insertItem(at, text);
    Combo1->setCurrentIndex(-1);  // the box's text is its own, not one of its entries
    Combo1->setEditText(kept);
}

bool TessaranDIR::historyListEmpty() const {
    return Combo1->count() == 0;
}

}  // namespace tessaran
