/*
 * Builds one fixed-size error window and refills it for each error. The constructor creates the
 * frames, labels and button with the window as their parent, so Qt deletes them with it. showTexts
 * then replaces four label texts and brings the window up; OK only hides it, so the same object
 * can serve the next error.
 */
#include "errors/TessaranShowError.h"

#include "platform/Colours.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

QLabel* centredLabel(QWidget* parent, const char* text, double left, double top, double width,
                     double height) {
    auto* label = new FittedLabel(toQString(text), parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    place(label, left, top, width, height);
    return label;
}

}  // namespace

TessaranShowError::TessaranShowError(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle("Tessaran Error Message");
    setWindowIcon(programIcon());
    setFont(msSansSerif(8.25));
    setFixedSize(312, 306);

    Shape1 = new RoundedFrame(colour::kRed, 2, this);
    place(Shape1, 16, 8, 217, 97);
    Label4 = centredLabel(this, "SYSTEM MESSAGE", 32, 16, 185, 17);
    Label4->setFont(msSansSerif(9.75));
    Label2 = centredLabel(this, "", 32, 32, 185, 33);
    Label3 = centredLabel(this, "", 32, 64, 185, 33);
    Exit = new CommandButton("OK", colour::kGreen, this);
    place(Exit, 256, 16, 41, 33);
    Label6 = centredLabel(this, "Click OK to continue", 248, 64, 57, 33);
    Shape2 = new RoundedFrame(colour::kRed, 2, this);
    place(Shape2, 16, 112, 217, 185);
    Label5 = centredLabel(this, "TESSARAN MESSAGE", 32, 120, 185, 17);
    Label5->setFont(msSansSerif(9.75));
    Label7 = centredLabel(this, "", 24, 144, 201, 57);
    Label8 = centredLabel(this, "If you cannot see a full file name, double click on it", 240, 144,
                          65, 57);
    Label8->hide();
    Label1 = centredLabel(this, "", 32, 208, 185, 80);
    // Both frames go to the bottom of the sibling stack, so they cannot cover the labels placed
    // inside them, whatever order the children are created in.
    Shape1->lower();
    Shape2->lower();

    connect(Exit, &QPushButton::clicked, this, &QWidget::hide);

    centreOnScreen(*this);
}

TessaranShowError::~TessaranShowError() {
    // The child widgets still exist here; the QWidget destructor deletes them after this body has
    // run.
    detachHandlers(*this);
}

void TessaranShowError::showTexts(const ErrorScreenTexts& texts) {
    Label2->setText(toQString(texts.description));
    Label3->setText(toQString(texts.numberLine));
    Label7->setText(toQString(texts.operation));
    // The drive dialog's advice holds a lone CR: a line break on screen, as in its box.
    Label1->setText(boxText(texts.advice));
    // A window left open from an earlier error is already visible, so show alone would not bring
    // it in front of others; raise does.
    show();
    raise();
}

}  // namespace tessaran
