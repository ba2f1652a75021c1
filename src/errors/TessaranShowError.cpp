#include "errors/TessaranShowError.h"

#include "platform/Text.h"

namespace tessaran {

TessaranShowError::TessaranShowError(QWidget* parent)
    : QWidget(parent),
      Label1(new QLabel(this)),
      Label2(new QLabel(this)),
      Label3(new QLabel(this)),
      Label7(new QLabel(this)),
      Exit(new QPushButton("OK", this)) {}

void TessaranShowError::showTexts(const ErrorScreenTexts& texts) {
    Label1->setText(toQString(texts.advice));
    Label2->setText(toQString(texts.description));
    Label3->setText(toQString(texts.numberLine));
    Label7->setText(toQString(texts.operation));
    show();
}

}  // namespace tessaran
