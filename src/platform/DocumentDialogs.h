#pragma once
// The file dialog and the print dialog, behind one interface so that tests answer them from a
// script instead of a modal box.

#include <QString>
#include <optional>

class QPrinter;
class QWidget;

namespace tessaran {

class DocumentDialogs {
  public:
    virtual ~DocumentDialogs() = default;
    // Asks where to save a file, offering `suggested`; none when the user cancels.
    virtual std::optional<QString> saveFileName(QWidget* parent, const QString& caption,
                                                const QString& suggested,
                                                const QString& filter) = 0;
    // Lets the user choose and set up `printer`; false when the user cancels.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
    // Asks for a file to open, starting in `folder`; none when the user cancels.
    virtual std::optional<QString> openFileName(QWidget* parent, const QString& caption,
                                                const QString& folder, const QString& filter) = 0;
};

// Qt's own file and print dialogs.
class QtDocumentDialogs final : public DocumentDialogs {
  public:
    std::optional<QString> saveFileName(QWidget* parent, const QString& caption,
                                        const QString& suggested, const QString& filter) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    std::optional<QString> openFileName(QWidget* parent, const QString& caption,
                                        const QString& folder, const QString& filter) override;
};

}  // namespace tessaran
