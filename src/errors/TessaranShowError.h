#pragma once
// The error screen: a modeless window that reports a run-time error, the step that was under
// way and advice for the user. Hidden, not closed, by its OK button and its close button.

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "errors/ErrorReport.h"
#include "platform/Widgets.h"

namespace tessaran {

class TessaranShowError : public QWidget {
    Q_OBJECT
  public:
    explicit TessaranShowError(QWidget* parent = nullptr);
    ~TessaranShowError() override;

    // Fills the labels from `texts` and shows the window (the caller has beeped).
    void showTexts(const ErrorScreenTexts& texts);

    RoundedFrame* Shape1;
    QLabel* Label4;
    QLabel* Label2;  // description
    QLabel* Label3;  // number line
    CommandButton* Exit;
    QLabel* Label6;
    RoundedFrame* Shape2;
    QLabel* Label5;
    QLabel* Label7;  // operation
    QLabel* Label8;
    QLabel* Label1;  // advice
};

}  // namespace tessaran
