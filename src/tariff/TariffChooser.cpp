/*
 * Keeps the user's choice of tariffs behind a push button with a menu: a list in the order chosen,
 * plus an optional separate tariff for channel 2. Menu actions and file dialogs lead to the same
 * few methods, which read a file through one shared step, alter the choice and then emit
 * changed(), so listeners fetch the new state with tariffs() and channel2Tariff(). A channel 2
 * tariff needs at least one main tariff beside it, and goes when the last of those goes. Both
 * menus are rebuilt from this state and the remembered paths whenever they are about to show.
 */
#include "tariff/TariffChooser.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "platform/RunTimeError.h"
#include "platform/Text.h"
#include "tariff/TariffList.h"

namespace tessaran::tariff {

namespace {

// The three bytes are the UTF-8 form of one character, U+2026; read as Latin-1 they would become
// three.
QString ellipsis() {
    return QString::fromUtf8("\xE2\x80\xA6");
}

}  // namespace

TariffChooser::TariffChooser(Dialogs& dialogs, DocumentDialogs& documents,
                             std::function<QString()> startFolder, QWidget* parent)
    : QPushButton(QStringLiteral("Tariff") + ellipsis(), parent),
      dialogs_(dialogs),
      documents_(documents),
      startFolder_(std::move(startFolder)) {
    setToolTip(
        QStringLiteral("Prices the days under tariff files and compares them with each other, "
                       "or one with the logger's price"));
    Menu = new QMenu(this);
    Channel2Menu = new QMenu(QString::fromLatin1(kChannel2Menu), this);
    setMenu(Menu);
    connect(Menu, &QMenu::aboutToShow, this, [this] { fillMenu(); });
    connect(Channel2Menu, &QMenu::aboutToShow, this, [this] { fillChannel2Menu(); });
    fillMenu();
}

// Gives copies in the order chosen; empty means the logger's price alone.
std::vector<Tariff> TariffChooser::tariffs() const {
    std::vector<Tariff> tariffs;
    for (const ChosenTariff& chosen : chosen_) {
        tariffs.push_back(chosen.tariff);
    }
    return tariffs;
}

// No value means channel 2 is priced like channel 1.
std::optional<Tariff> TariffChooser::channel2Tariff() const {
    return channel2_ ? std::optional(channel2_->tariff) : std::nullopt;
}

void TariffChooser::fillMenu() {
    // Clearing deletes the actions the menu owns; the submenu's entry belongs to Channel2Menu, so
    // it survives and is added again below.
    Menu->clear();
    for (const QString& path : rememberedTariffs()) {
        // The path is captured by value because the action outlives this loop.
        QAction* action = Menu->addAction(path, this, [this, path] { toggle(path); });
        action->setCheckable(true);
        action->setChecked(std::any_of(chosen_.begin(), chosen_.end(),
                                       [&](const ChosenTariff& c) { return c.file == path; }));
    }
    if (!Menu->isEmpty()) {
        Menu->addSeparator();
    }
    Menu->addAction(QStringLiteral("Open tariff files") + ellipsis(), this,
                    [this] { openFiles(); });
    // Channel 2's own meter is priced beside a tariff of the whole supply, as on the command
    // line.
    Menu->addMenu(Channel2Menu)->setEnabled(!chosen_.empty());
    fillChannel2Menu();
    Menu->addSeparator();
    QAction* none =
        Menu->addAction(QString::fromLatin1(kLoggersPriceOnly), this, [this] { chooseNone(); });
    none->setCheckable(true);
    none->setChecked(chosen_.empty());
}

void TariffChooser::fillChannel2Menu() {
    Channel2Menu->clear();
    for (const QString& path : rememberedTariffs()) {
        QAction* action =
            Channel2Menu->addAction(path, this, [this, path] { chooseChannel2(path); });
        action->setCheckable(true);
        action->setChecked(channel2_ && channel2_->file == path);
    }
    if (!Channel2Menu->isEmpty()) {
        Channel2Menu->addSeparator();
    }
    Channel2Menu->addAction(QStringLiteral("Open a tariff file") + ellipsis(), this,
                            [this] { openChannel2File(); });
    QAction* same = Channel2Menu->addAction(QString::fromLatin1(kChannel2AsChannel1), this,
                                            [this] { channel2AsChannel1(); });
    same->setCheckable(true);
    same->setChecked(!channel2_);
}

// The dialog starts in the folder of the last chosen file, else of the first remembered one, else
// in startFolder_'s, else in the current directory. With /a/x.json and then /b/y.json chosen, it
// opens in /b.
QStringList TariffChooser::askForFiles() {
    QString last = chosen_.empty() ? QString() : chosen_.back().file;
    if (last.isEmpty()) {
        const QStringList remembered = rememberedTariffs();
        last = remembered.isEmpty() ? QString() : remembered.front();
    }
    QString folder = last.isEmpty() ? QString() : QFileInfo(last).path();
    if (folder.isEmpty() && startFolder_) {
        folder = startFolder_();
    }
    if (folder.isEmpty()) {
        folder = QDir::currentPath();
    }
    return documents_.openFileNames(this, QStringLiteral("Tariff file"), folder,
                                    QStringLiteral("Tariff files (*.json);;All files (*)"));
}

void TariffChooser::openFiles() {
    bool added = false;
    for (const QString& path : askForFiles()) {
        // addOne() must stand first: with `added` on the left, the short circuit would skip every
        // file after the first success. Several files opened together give a single changed().
        added = addOne(path) || added;
    }
    if (added) {
        emit changed();
    }
}

void TariffChooser::openChannel2File() {
    const QStringList paths = askForFiles();
    if (!paths.isEmpty()) {
        chooseChannel2(paths.front());  // one meter, one tariff
    }
}

// Reports a refused file to the user and returns nothing, so callers just leave their state as it
// was.
std::optional<ChosenTariff> TariffChooser::read(const QString& path) {
    std::optional<ChosenTariff> chosen;
    try {
        chosen = ChosenTariff{path, readTariffFile(path)};
    } catch (const Refusal& refusal) {
        dialogs_.beep();
        dialogs_.messageBox(toCp1252(QString::fromStdString(refusal.what())), box::Exclamation);
        return std::nullopt;
    }
    // Failing to save the list costs only the remembered entry: the tariff has been read and is
    // still returned.
    try {
        rememberTariff(path);
    } catch (const RunTimeError& error) {
        dialogs_.messageBox("The list of tariff files could not be saved: " + error.description(),
                            box::Exclamation);
    }
    return chosen;
}

bool TariffChooser::addOne(const QString& path) {
    // A path already in the list is turned down before reading, so it is neither read again nor
    // reported.
    if (std::any_of(chosen_.begin(), chosen_.end(),
                    [&](const ChosenTariff& c) { return c.file == path; })) {
        return false;
    }
    std::optional<ChosenTariff> chosen = read(path);
    if (!chosen) {
        return false;
    }
    chosen_.push_back(std::move(*chosen));
    return true;
}

void TariffChooser::add(const QString& path) {
    if (addOne(path)) {
        emit changed();
    }
}

void TariffChooser::toggle(const QString& path) {
    const auto found = std::find_if(chosen_.begin(), chosen_.end(),
                                    [&](const ChosenTariff& c) { return c.file == path; });
    if (found == chosen_.end()) {
        add(path);
        return;
    }
    chosen_.erase(found);
    // Without a main tariff channel 2 can't have its own, as chooseChannel2() also demands.
    if (chosen_.empty()) {
        channel2_.reset();
    }
    emit changed();
}

void TariffChooser::chooseChannel2(const QString& path) {
    if (chosen_.empty()) {
        return;
    }
    // The file is read even if it is already a main tariff; on refusal the former channel 2 choice
    // stays.
    std::optional<ChosenTariff> chosen = read(path);
    if (!chosen) {
        return;
    }
    channel2_ = std::move(chosen);
    emit changed();
}

void TariffChooser::channel2AsChannel1() {
    if (channel2_) {
        channel2_.reset();
        emit changed();
    }
}

void TariffChooser::chooseNone() {
    chosen_.clear();
    channel2_.reset();
    emit changed();
}

// Colours repeat after the eighth: band 9 gives 9 % 8 = 1, the same as band 1.
QColor bandColour(std::size_t band) {
    static const QColor kColours[] = {
        QColor(40, 70, 160),  QColor(240, 170, 30), QColor(60, 150, 90),  QColor(200, 60, 60),
        QColor(130, 90, 180), QColor(90, 170, 200), QColor(160, 110, 60), QColor(220, 120, 180)};
    return kColours[band % std::size(kColours)];
}

}  // namespace tessaran::tariff
