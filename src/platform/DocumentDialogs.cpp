/*
 * Puts each question to the user through Qt's ready-made dialogs and turns a cancel into the
 * interface's own answer: no value, false or an empty list.
 */
#include "platform/DocumentDialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

namespace tessaran {

std::optional<QString> QtDocumentDialogs::saveFileName(QWidget* parent, const QString& caption,
                                                       const QString& suggested,
                                                       const QString& filter) {
    const QString chosen = QFileDialog::getSaveFileName(parent, caption, suggested, filter);
    // Qt reports a cancel as an empty name.
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen;
}

bool QtDocumentDialogs::choosePrinter(QWidget* parent, QPrinter& printer) {
    // The dialog works on the caller's printer, so the settings chosen are in it on return.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QStringList QtDocumentDialogs::openFileNames(QWidget* parent, const QString& caption,
                                             const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

std::optional<QString> QtDocumentDialogs::askText(QWidget* parent, const QString& caption,
                                                  const QString& label, const QString& text) {
    // The flag, not the text, tells a cancel: an empty line confirmed with OK comes back as an
    // empty string.
    bool accepted = false;
    const QString answer =
        QInputDialog::getText(parent, caption, label, QLineEdit::Normal, text, &accepted);
    if (!accepted) {
        return std::nullopt;
    }
    return answer;
}

}  // namespace tessaran
