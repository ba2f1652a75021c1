#pragma once
// The "Tariff…" button of the windows that price days: its menu offers the tariff files the
// user has used (remembered in TessaranTariffs.txt), each to add to or take from the tariffs
// compared, another file, a tariff of its own for channel 2 (a heat pump or a car charger on
// a meter of its own), or the logger's price alone. A file that is refused is explained in a
// box and changes nothing.

#include <QColor>
#include <QMenu>
#include <QPushButton>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/DocumentDialogs.h"
#include "tariff/Tariff.h"

namespace tessaran::tariff {

struct ChosenTariff {
    QString file;
    Tariff tariff;
};

class TariffChooser : public QPushButton {
    Q_OBJECT
  public:
    // The file dialog starts in the folder of the tariff chosen or last chosen, else in
    // `startFolder`'s (the working folder where it gives none).
    TariffChooser(Dialogs& dialogs, DocumentDialogs& documents,
                  std::function<QString()> startFolder, QWidget* parent = nullptr);

    // The tariffs compared, in the order they were chosen; none for the logger's price alone.
    const std::vector<ChosenTariff>& chosen() const { return chosen_; }
    std::vector<Tariff> tariffs() const;
    // Channel 2's own tariff, beside each of those; none: channel 2 is priced as channel 1.
    // Only while some tariff is chosen.
    const std::optional<ChosenTariff>& channel2() const { return channel2_; }
    std::optional<Tariff> channel2Tariff() const;

    // What the menu's entries run. `toggle` adds the file's tariff, or takes it out when it is
    // among those chosen.
    void toggle(const QString& path);
    void add(const QString& path);
    void openFiles();
    void chooseChannel2(const QString& path);
    void openChannel2File();
    void channel2AsChannel1();
    void chooseNone();

    // Rebuilt from the remembered files each time it opens.
    QMenu* Menu;
    QMenu* Channel2Menu;  // "Channel 2 on its own tariff"

  signals:
    void changed();

  private:
    void fillMenu();
    void fillChannel2Menu();
    // The tariff in `path`, remembered; none (and the refusal explained) where it is refused.
    std::optional<ChosenTariff> read(const QString& path);
    bool addOne(const QString& path);
    QStringList askForFiles();

    Dialogs& dialogs_;
    DocumentDialogs& documents_;
    std::function<QString()> startFolder_;
    std::vector<ChosenTariff> chosen_;
    std::optional<ChosenTariff> channel2_;
};

inline constexpr const char* kLoggersPriceOnly = "The logger's price only";
inline constexpr const char* kChannel2Menu = "Channel 2 on its own tariff";
inline constexpr const char* kChannel2AsChannel1 = "Channel 2 as channel 1";

// The colour of band `band` (from 0) in the windows' stacked charts; the energy no band prices
// (minutes without clock time) is grey.
QColor bandColour(std::size_t band);
inline const QColor kNoBandColour(170, 170, 170);

}  // namespace tessaran::tariff
