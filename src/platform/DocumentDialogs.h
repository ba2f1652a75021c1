#pragma once
// The file dialogs, the print dialog and the one-line text question, behind one interface so
// that tests answer them from a script instead of a modal box.

#include <QString>
#include <QStringList>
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
    // Asks for files to open, several at once, starting in `folder`; none when the user cancels.
    virtual QStringList openFileNames(QWidget* parent, const QString& caption,
                                      const QString& folder, const QString& filter) = 0;
    // Asks for one line of text, offering `text`; none when the user cancels.
    virtual std::optional<QString> askText(QWidget* parent, const QString& caption,
                                           const QString& label, const QString& text) = 0;
};

// Qt's own file and print dialogs.
class QtDocumentDialogs final : public DocumentDialogs {
  public:
    std::optional<QString> saveFileName(QWidget* parent, const QString& caption,
                                        const QString& suggested, const QString& filter) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& folder,
                              const QString& filter) override;
    std::optional<QString> askText(QWidget* parent, const QString& caption, const QString& label,
                                   const QString& text) override;
};

}  // namespace tessaran
