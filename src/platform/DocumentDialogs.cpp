#include "platform/DocumentDialogs.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace tessaran {

std::optional<QString> QtDocumentDialogs::saveFileName(QWidget* parent, const QString& caption,
                                                       const QString& suggested,
                                                       const QString& filter) {
    const QString chosen = QFileDialog::getSaveFileName(parent, caption, suggested, filter);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen;
}

std::optional<QString> QtDocumentDialogs::openFileName(QWidget* parent, const QString& caption,
                                                       const QString& folder,
                                                       const QString& filter) {
    const QString chosen = QFileDialog::getOpenFileName(parent, caption, folder, filter);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen;
}

bool QtDocumentDialogs::choosePrinter(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tessaran
