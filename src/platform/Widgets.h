#pragma once
// Small widgets and looks shared by the program's screens.

#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QValidator>
#include <QWidget>

namespace tessaran {

// "MS Sans Serif" where the system has it, else the system's sans-serif font, at the same size.
QFont msSansSerif(double pointSize, bool bold = false);

// The program's window icon, drawn from the same picture as its installed theme icons.
QIcon programIcon();

// The program's own light palette: button face and window (240,240,240), black text, white
// text boxes. The screens' fixed yellow, navy and button-face colours were designed together
// on it, so a dark desktop theme must never replace it.
QPalette programPalette();

// Gives the application the program's palette, and gives it back whenever a platform theme
// later sets a palette of its own (for the application or for a kind of widget).
void keepProgramPalette();

// A push button that Enter and Return press, as Space does, when it has the focus: Qt's own
// buttons take Enter only inside a dialog, and the program's windows are none.
class PushButton : public QPushButton {
    Q_OBJECT
  public:
    using QPushButton::QPushButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A command button drawn in its own background colour (the palette's button colour), its
// caption centred and wrapped.
class CommandButton : public PushButton {
    Q_OBJECT
  public:
    CommandButton(const QString& caption, const QColor& background, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label whose text shrinks until it fits the label's fixed size (the stand-in font is wider
// than the one the layout was drawn for).
class FittedLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label that reports mouse presses: the program uses some labels as buttons.
class ClickableLabel : public FittedLabel {
    Q_OBJECT
  public:
    using FittedLabel::FittedLabel;
  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// An option button or check box whose caption shrinks until it fits beside the indicator, as
// FittedLabel does.
template <class Button>
class FittedCaption : public Button {
  public:
    using Button::Button;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
using FittedRadioButton = FittedCaption<QRadioButton>;
using FittedCheckBox = FittedCaption<QCheckBox>;
extern template class FittedCaption<QRadioButton>;
extern template class FittedCaption<QCheckBox>;

// Lets a text box take only what the program's Windows-1252 text can hold; a key that would
// put in any other character is refused (the box reports it through inputRejected()).
class Cp1252Validator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// A rounded-rectangle outline that lets mouse presses through to what lies beneath.
class RoundedFrame : public QWidget {
    Q_OBJECT
  public:
    RoundedFrame(const QColor& border, int width, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor border_;
    int width_;
};

// A report window's chart over its tables, the chart taking three fifths of what the window
// gains in height; neither can be pushed out of sight.
QSplitter* chartOverTables(QWidget* chart, QWidget* tables, int chartHeight, int tablesHeight);

// The keys of the program's document windows: Ctrl+S saves, Ctrl+P prints, Escape and Ctrl+W
// close (keypad keys alike); any other key is none of them.
enum class DocumentKey { None, Save, Print, Close };
DocumentKey documentKeyOf(const QKeyEvent& event);

// Centres a window on the screen, frame included.
void centreOnScreen(QWidget& window);

// Places a widget at a layout position given in pixels at 96 dots per inch (fractions round).
void place(QWidget* widget, double left, double top, double width, double height);

// Label looks: background and text colours (an invalid colour leaves the default).
void setColours(QWidget* widget, const QColor& background, const QColor& text = QColor());

// Cuts every signal of the screen's controls off from the handlers bound to the screen. A
// screen calls it first in its destructor: the controls outlive the screen's own members and
// still emit while the base class takes them down (a line edit that loses the focus finishes
// its editing, a combo box then chooses the entry its text names), and no handler may run on
// a screen that is half gone.
void detachHandlers(QWidget& screen);

}  // namespace tessaran
