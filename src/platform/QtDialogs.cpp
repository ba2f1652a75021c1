/*
 * Shows a modal message box described by a numeric style and switches the wait pointer. Bits 4 to
 * 7 of the style choose the icon, the low four bits the buttons, and the pressed button comes back
 * as an `answer` value. The two halves meet in busy_: a box opened while it is set takes the wait
 * pointer off and puts it back once closed.
 */
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/Text.h"

namespace tessaran {

int QtDialogs::messageBox(const std::string& text, int style, const std::string& title) {
    QMessageBox message;
    message.setWindowTitle(title.empty() ? programTitle_ : toQString(title));
    message.setText(boxText(text));
    switch (style & 0xF0) {
        case box::Critical:
            message.setIcon(QMessageBox::Critical);
            break;
        case box::Exclamation:
            message.setIcon(QMessageBox::Warning);
            break;
        case box::Information:
            message.setIcon(QMessageBox::Information);
            break;
        // This constant carries button bits too, so it is masked to match the icon bits alone.
        case box::OkCancelQuestion & 0xF0:
            message.setIcon(QMessageBox::Question);
            break;
        default:
            message.setIcon(QMessageBox::NoIcon);
            break;
    }
    const bool retryCancel = (style & 0x0F) == 5;
    const bool okCancel = (style & 0x0F) == 1;
    if (retryCancel) {
        message.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        message.setDefaultButton(QMessageBox::Retry);
    } else if (okCancel) {
        message.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // Enter cancels here, while in the box above it retries.
        message.setDefaultButton(QMessageBox::Cancel);
    } else {
        message.setStandardButtons(QMessageBox::Ok);
    }
    // A modal box shows the normal pointer even during a long operation.
    const bool wasBusy = busy_;
    if (wasBusy) {
        setBusyPointer(false);
    }
    const int pressed = message.exec();
    if (wasBusy) {
        setBusyPointer(true);
    }
    if (retryCancel) {
        return pressed == QMessageBox::Cancel ? answer::Cancel : answer::Retry;
    }
    if (okCancel) {
        return pressed == QMessageBox::Ok ? answer::Ok : answer::Cancel;
    }
    return answer::Ok;
}

void QtDialogs::beep() {
    QApplication::beep();
}

void QtDialogs::setBusyPointer(bool busy) {
    // Qt stacks override cursors: a second push for the same state would outlast the single
    // restore.
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace tessaran
