#pragma once
// The "Tariff…" button of the windows that price days: its menu offers the tariff files the
// user has used (remembered in TessaranTariffs.txt), another file, or the logger's price alone.
// A file that is refused is explained in a box and changes nothing.

#include <QColor>
#include <QMenu>
#include <QPushButton>
#include <functional>
#include <optional>

#include "platform/Dialogs.h"
#include "platform/DocumentDialogs.h"
#include "tariff/Tariff.h"

namespace tessaran::tariff {

class TariffChooser : public QPushButton {
    Q_OBJECT
  public:
    // The file dialog starts in the folder of the tariff chosen or last chosen, else in
    // `startFolder`'s (the working folder where it gives none).
    TariffChooser(Dialogs& dialogs, DocumentDialogs& documents,
                  std::function<QString()> startFolder, QWidget* parent = nullptr);

    // The tariff chosen, and its file; none and empty for the logger's price alone.
    const std::optional<Tariff>& tariff() const { return tariff_; }
    const QString& file() const { return file_; }

    // What the menu's entries run.
    void choose(const QString& path);
    void openFile();
    void chooseNone();

    // Rebuilt from the remembered files each time it opens.
    QMenu* Menu;

  signals:
    void changed();

  private:
    void fillMenu();

    Dialogs& dialogs_;
    DocumentDialogs& documents_;
    std::function<QString()> startFolder_;
    std::optional<Tariff> tariff_;
    QString file_;
};

inline constexpr const char* kLoggersPriceOnly = "The logger's price only";

// The colour of band `band` (from 0) in the windows' stacked charts; the energy no band prices
// (minutes without clock time) is grey.
QColor bandColour(std::size_t band);
inline const QColor kNoBandColour(170, 170, 170);

}  // namespace tessaran::tariff
