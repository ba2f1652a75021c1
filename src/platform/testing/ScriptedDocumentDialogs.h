#pragma once
// Test double of the file and print dialogs: records what was offered and answers as set.

#include <QPrinter>
#include <QStringList>
#include <optional>

#include "platform/DocumentDialogs.h"

namespace tessaran::testing {

class ScriptedDocumentDialogs final : public DocumentDialogs {
  public:
    std::optional<QString> saveFileName(QWidget*, const QString& caption, const QString& suggested,
                                        const QString& filter) override {
        offered << suggested;
        captions << caption + " | " + filter;
        return saveAnswer;
    }
    // Accepting prints to `printAnswer` as a PDF file, so a test can read what was printed.
    bool choosePrinter(QWidget*, QPrinter& printer) override {
        ++printDialogs;
        if (!printAnswer) {
            return false;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*printAnswer);
        return true;
    }

    std::optional<QString> openFileName(QWidget*, const QString& caption, const QString&,
                                        const QString& filter) override {
        captions << caption + " | " + filter;
        return openAnswer;
    }

    std::optional<QString> saveAnswer;   // none: the user cancels
    std::optional<QString> openAnswer;   // none: the user cancels
    std::optional<QString> printAnswer;  // none: the user cancels
    QStringList offered;
    QStringList captions;
    int printDialogs = 0;
};

}  // namespace tessaran::testing
