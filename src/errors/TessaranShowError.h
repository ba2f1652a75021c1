#pragma once
// The error screen: a modeless window that reports a run-time error, the step that was under
// way and advice for the user.

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "errors/ErrorReport.h"

namespace tessaran {

class TessaranShowError : public QWidget {
    Q_OBJECT
public:
    explicit TessaranShowError(QWidget* parent = nullptr);

    // Fills the labels from `texts` and shows the window (the caller has beeped).
    void showTexts(const ErrorScreenTexts& texts);

    QLabel* Label1;  // advice
    QLabel* Label2;  // description
    QLabel* Label3;  // number line
    QLabel* Label7;  // operation
    QPushButton* Exit;
};

}  // namespace tessaran
