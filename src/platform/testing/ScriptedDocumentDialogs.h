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

    QStringList openFileNames(QWidget*, const QString& caption, const QString& folder,
                              const QString&) override {
        captions << caption + " | " + folder;
        return openAnswer;
    }
    std::optional<QString> askText(QWidget*, const QString& caption, const QString& label,
                                   const QString& text) override {
        captions << caption + " | " + label;
        offered << text;
        return textAnswer;
    }

    std::optional<QString> saveAnswer;   // none: the user cancels
    std::optional<QString> printAnswer;  // none: the user cancels
    QStringList openAnswer;              // empty: the user cancels
    std::optional<QString> textAnswer;   // none: the user cancels
    QStringList offered;
    QStringList captions;
    int printDialogs = 0;
};

}  // namespace tessaran::testing
