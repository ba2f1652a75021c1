/*
 * Gives the program its fonts, icon, colours and self-drawn widgets, with small helpers for keys,
 * placement and connections. One table of role colours both builds the palette and tests whether
 * it is in force; a filter on the application repeats that test when the application's palette
 * changes, so keepProgramPalette needs the application object to exist. Labels, check boxes, radio
 * buttons and command buttons share one routine that shrinks the font until the text fits. It runs
 * at each paint and stores nothing, so a new size, font or text needs no other call.
 */
#include "platform/Widgets.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>
#include <vector>

#include "platform/Colours.h"
#include "platform/Text.h"

namespace tessaran {

QFont msSansSerif(double pointSize, bool bold) {
    // "MS Sans Serif" where it is installed, else the system's font: the families are tried in
    // turn when the font is first drawn. Asking the font database here would have it read the
    // configuration of every font while the first window is still being built.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamilies({QStringLiteral("MS Sans Serif"), font.family()});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

namespace {

// The installed scalable icon, rendered at 48 and 256 pixels when building and compiled in as a
// resource, each read when a size first asks for it. The window system takes the one size it
// is offered at start-up (each size offered is drawn and sent to it); a larger one, as a task
// switcher may ask for, comes from the larger rendering. Read by Qt's own PNG reader: a reader
// that may detect the format first asks every image format plug-in, loading each.
class ProgramIconEngine final : public QIconEngine {
  public:
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(48, 48)}; }
    // Mode and state are ignored, so a disabled icon looks like a normal one. One side over 48 is
    // enough for the large rendering: 64 by 64 is scaled down from it, 32 by 32 from the small
    // one.
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const bool large = size.width() > 48 || size.height() > 48;
        QImage& image = large ? large_ : small_;
        // A failed read leaves the image null, so the next request tries again.
        if (image.isNull()) {
            QImageReader reader(
                large ? QStringLiteral(":/icons/256.png") : QStringLiteral(":/icons/48.png"),
                "png");
            reader.setAutoDetectImageFormat(false);
            image = reader.read();
        }
        return QPixmap::fromImage(
            image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    // The copy shares the pixels of the renderings already read, as QImage copies do, so they are
    // not decoded again.
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }

  private:
    QImage small_;
    QImage large_;
};

}  // namespace

QIcon programIcon() {
    // The icon takes ownership of the engine. No image is read here; that waits for the first
    // pixmap.
    return QIcon(new ProgramIconEngine);
}

namespace {

struct RoleColour {
    QPalette::ColorRole role;
    QColor colour;
};

// The colours of one group of the program's palette, as the classic light desktop had them.
std::vector<RoleColour> programColours(QPalette::ColorGroup group) {
    const QColor black = colour::kBlack;
    const QColor white = colour::kWhite;
    const QColor buttonFace = colour::kButtonFace;
    const QColor grayText(109, 109, 109);
    // Active and Inactive get the same colours, so a window that loses the focus does not change
    // its look. Disabled differs in its texts, its Base, which falls back to the button face, and
    // its highlight.
    const bool disabled = group == QPalette::Disabled;
    const QColor text = disabled ? grayText : black;
    return {
        {QPalette::Window, buttonFace},
        {QPalette::WindowText, text},
        {QPalette::Base, disabled ? buttonFace : white},
        {QPalette::AlternateBase, QColor(245, 245, 245)},
        {QPalette::ToolTipBase, QColor(255, 255, 225)},
        {QPalette::ToolTipText, black},
        {QPalette::PlaceholderText, grayText},
        {QPalette::Text, text},
        {QPalette::Button, buttonFace},
        {QPalette::ButtonText, text},
        {QPalette::BrightText, white},
        {QPalette::Light, white},
        {QPalette::Midlight, QColor(227, 227, 227)},
        {QPalette::Mid, colour::kMid},
        {QPalette::Dark, colour::kMid},
        {QPalette::Shadow, colour::kShadow},
        {QPalette::Highlight, disabled ? QColor(204, 204, 204) : QColor(0, 120, 215)},
        {QPalette::HighlightedText, disabled ? grayText : white},
        {QPalette::Link, colour::kBlue},
        {QPalette::LinkVisited, QColor(128, 0, 128)},
    };
}

// Both the building of the palette and the check of it walk this list, so they cover the same
// groups.
constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive,
                                            QPalette::Disabled};

// Widget kinds whose palette a platform theme may set apart from the application's.
constexpr const char* kThemedKinds[] = {
    "QAbstractButton",  "QToolButton",  "QCheckBox",
    "QRadioButton",     "QHeaderView",  "QAbstractItemView",
    "QMessageBoxLabel", "QTabBar",      "QLabel",
    "QGroupBox",        "QMenu",        "QMenuBar",
    "QTextEdit",        "QTextControl", "QLineEdit",
    "QComboBox",
};

// Compares only the roles in the table, in each of the three groups; a role the table leaves out
// may differ without counting as a change.
bool showsProgramColours(const QPalette& palette) {
    for (const auto group : kGroups) {
        for (const RoleColour& r : programColours(group)) {
            if (palette.color(group, r.role) != r.colour) {
                return false;
            }
        }
    }
    return true;
}

// The application's palette alone does not settle it: a kind with a palette of its own would still
// draw in other colours. A kind without one reports the application's and passes.
bool programPaletteInForce() {
    if (!showsProgramColours(QApplication::palette())) {
        return false;
    }
    return std::all_of(std::begin(kThemedKinds), std::end(kThemedKinds), [](const char* kind) {
        return showsProgramColours(QApplication::palette(kind));
    });
}

// Setting a palette raises the very event that PaletteKeeper answers by calling this again. The
// flag turns away calls made during the work, and the test of what is in force ends any that come
// later, so the two cannot chase each other.
void applyProgramPalette() {
    static bool applying = false;  // each palette set below reports a change of its own
    if (applying || programPaletteInForce()) {
        return;
    }
    applying = true;
    const QPalette ours = programPalette();
    QApplication::setPalette(ours);
    // A kind's own palette goes only when the application's palette changes; where it did
    // not, the kind gets ours.
    for (const char* kind : kThemedKinds) {
        if (!showsProgramColours(QApplication::palette(kind))) {
            QApplication::setPalette(ours, kind);
        }
    }
    applying = false;
}

class PaletteKeeper final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application sees the events of other objects too, so both the receiver
        // and the type are tested.
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
            applyProgramPalette();
        }
        // The event is only observed: true would keep it from the application itself.
        return false;
    }
};

}  // namespace

QPalette programPalette() {
    QPalette palette;
    for (const auto group : kGroups) {
        for (const RoleColour& r : programColours(group)) {
            palette.setColor(group, r.role, r.colour);
        }
    }
    return palette;
}

// May be called repeatedly: the palette is checked each time, the filter installed once. The
// application owns the keeper, and the QPointer turns null when it is destroyed with it, so no
// stale pointer is tested.
void keepProgramPalette() {
    static QPointer<PaletteKeeper> keeper;
    applyProgramPalette();
    if (keeper == nullptr) {
        keeper = new PaletteKeeper(qApp);
        qApp->installEventFilter(keeper);
    }
}

void PushButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, which must be masked out or it would not count as
    // plain. Ctrl+Enter and the like go on to QPushButton.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Holding the key down clicks once; the repeats are still accepted below, so they do not
        // travel on to the parent.
        if (!event->isAutoRepeat()) {
            click();
        }
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

CommandButton::CommandButton(const QString& caption, const QColor& background, QWidget* parent)
    : PushButton(caption, parent) {
    // The paint routine takes its fill from the Button role, which setColours sets along with the
    // others.
    setColours(this, background, Qt::black);
}

namespace {

// The widget's font, made smaller until `text` wrapped in `area` fits it (6 points at least).
QFont fittedFont(const QFont& font, const QRect& area, int flags, const QString& text) {
    QFont fitted = font;
    // Steps down a quarter point at a time: 8.25 reaches 6.0 after nine steps, and is then
    // returned without being measured, so a very long text may still overflow. A font sized in
    // pixels reports -1 points, skips the loop and stays as it is.
    while (fitted.pointSizeF() > 6.0) {
        const QRect needed = QFontMetrics(fitted).boundingRect(area, flags, text);
        // Wrapping bounds the height at the cost of lines, but a single word wider than the area
        // cannot wrap; the width test catches it.
        if (needed.height() <= area.height() && needed.width() <= area.width()) {
            break;
        }
        fitted.setPointSizeF(fitted.pointSizeF() - 0.25);
    }
    return fitted;
}

}  // namespace

// Replaces QLabel's own painting and draws plain text only. Fitting and drawing must use the same
// area and flags, or the measured size would not hold for what is drawn.
void FittedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    painter.setFont(fittedFont(font(), area, flags, text()));
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, flags, text());
}

template <class Button>
void FittedCaption<Button>::paintEvent(QPaintEvent*) {
    constexpr bool kRadio = std::is_same_v<Button, QRadioButton>;
    QStylePainter painter(this);
    QStyleOptionButton option;
    this->initStyleOption(&option);
    // The style tells where the caption goes beside the indicator, so only the caption shrinks.
    // The text is measured without wrapping, so a long caption is fitted by its width.
    const QRect area = this->style()->subElementRect(
        kRadio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, this);
    const QFont fitted =
        fittedFont(this->font(), area, Qt::AlignLeft | Qt::AlignVCenter, option.text);
    // The style draws the caption with the painter's font, so this must come before drawControl.
    painter.setFont(fitted);
    option.fontMetrics = QFontMetrics(fitted);  // the focus frame follows the drawn caption
    painter.drawControl(kRadio ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, option);
}

// The template's body is in this source file, so each button type used elsewhere needs its
// instantiation here. The body treats whatever is not a QRadioButton as a check box.
template class FittedCaption<QRadioButton>;
template class FittedCaption<QCheckBox>;

void CommandButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QBrush fill(palette().color(QPalette::Button));
    qDrawWinButton(&painter, rect(), palette(), isDown(), &fill);
    painter.setPen(Qt::black);
    // While the button is down the caption moves one pixel right and down with the sunken edge.
    // The area keeps its size, so the fitted font does not change on a press.
    const QRect textArea =
        rect().adjusted(2, 1, -2, -1).translated(isDown() ? 1 : 0, isDown() ? 1 : 0);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    const QFont fitted = fittedFont(font(), textArea, flags, text());
    painter.setFont(fitted);
    painter.drawText(textArea, flags, text());
    if (hasFocus()) {
        QPen dotted(Qt::black, 1, Qt::DotLine);
        painter.setPen(dotted);
        // A one-pixel outline reaches one pixel past the rectangle's width and height, hence 5
        // against 4: on a button 100 wide it covers columns 4 to 95, four pixels clear on both
        // sides.
        painter.drawRect(rect().adjusted(4, 4, -5, -5));
    }
}

QValidator::State Cp1252Validator::validate(QString& input, int&) const {
    // Invalid, not Intermediate, makes an edit field refuse the input at once. "é" passes; a
    // character outside the code page comes back from the round trip as "?" and fails.
    return fitsCp1252(input) ? Acceptable : Invalid;
}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    FittedLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        // Sent on the press, not the release, and last, so the label is not touched here after the
        // handlers have run.
        emit clicked();
    }
}

RoundedFrame::RoundedFrame(const QColor& border, int width, QWidget* parent)
    : QWidget(parent), border_(border), width_(width) {
    // The frame can lie over other widgets: clicks pass through to them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RoundedFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border_, width_));
    // A pen straddles its path, so the path is drawn in by half the width: with 3 pixels, by 1.5.
    // Otherwise the outer half would be cut off at the widget's edge.
    const double half = width_ / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 8, 8);
}

QSplitter* chartOverTables(QWidget* chart, QWidget* tables, int chartHeight, int tablesHeight) {
    // Made without a parent: the caller must give it one or delete it. It takes over both widgets
    // as its children.
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(chart);
    split->addWidget(tables);
    // The factors go by index, so both widgets must have been added already.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({chartHeight, tablesHeight});
    split->setChildrenCollapsible(false);
    return split;
}

// Modifiers must match exactly, the keypad flag aside: Ctrl+Shift+S and Shift+Escape give None.
DocumentKey documentKeyOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    if (ctrl && event.key() == Qt::Key_S) {
        return DocumentKey::Save;
    }
    if (ctrl && event.key() == Qt::Key_P) {
        return DocumentKey::Print;
    }
    if ((ctrl && event.key() == Qt::Key_W) ||
        (modifiers == Qt::NoModifier && event.key() == Qt::Key_Escape)) {
        return DocumentKey::Close;
    }
    return DocumentKey::None;
}

void centreOnScreen(QWidget& window) {
    if (const QScreen* screen =
            window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
        // move() places the frame, title bar included, so the frame is what gets centred. In an
        // available area of 1920 by 1040 from the origin, a frame of 800 by 600 lands at 560, 220.
        // With no screen the window stays put.
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

// Each value is rounded on its own, halves away from zero: left 10.5 and width 20.5 become 11 and
// 21, so the right edge falls at 32, not 31.
void place(QWidget* widget, double left, double top, double width, double height) {
    widget->setGeometry(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
                        static_cast<int>(std::lround(width)),
                        static_cast<int>(std::lround(height)));
}

// An invalid colour leaves that part as it was. Each colour goes to several roles because widgets
// differ in the one they draw with, and to all groups, so a disabled widget keeps these colours
// too.
void setColours(QWidget* widget, const QColor& background, const QColor& text) {
    QPalette palette = widget->palette();
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::Base, background);
        palette.setColor(QPalette::Button, background);
        widget->setAutoFillBackground(true);
    }
    if (text.isValid()) {
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::ButtonText, text);
    }
    widget->setPalette(palette);
}

// Cuts the connections from all descendants to the screen, lambdas with the screen as context
// included, so signals they send later, as during teardown, no longer reach it. Connections to
// other receivers stay.
void detachHandlers(QWidget& screen) {
    for (QObject* control : screen.findChildren<QObject*>()) {
        QObject::disconnect(control, nullptr, &screen, nullptr);
    }
}

}  // namespace tessaran
