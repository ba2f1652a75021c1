#include "tariff/TariffChooser.h"

#include <QDir>
#include <QFileInfo>

#include "platform/RunTimeError.h"
#include "platform/Text.h"
#include "tariff/TariffList.h"

namespace tessaran::tariff {

namespace {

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
    setToolTip(QStringLiteral(
        "Prices the days under a tariff file and compares it with the logger's price"));
    Menu = new QMenu(this);
    setMenu(Menu);
    connect(Menu, &QMenu::aboutToShow, this, [this] { fillMenu(); });
    fillMenu();
}

void TariffChooser::fillMenu() {
    Menu->clear();
    for (const QString& path : rememberedTariffs()) {
        QAction* action = Menu->addAction(path, this, [this, path] { choose(path); });
        action->setCheckable(true);
        action->setChecked(path == file_);
    }
    if (!Menu->isEmpty()) {
        Menu->addSeparator();
    }
    Menu->addAction(QStringLiteral("Open a tariff file") + ellipsis(), this,
                    [this] { openFile(); });
    QAction* none =
        Menu->addAction(QString::fromLatin1(kLoggersPriceOnly), this, [this] { chooseNone(); });
    none->setCheckable(true);
    none->setChecked(file_.isEmpty());
}

void TariffChooser::openFile() {
    QString last = file_;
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
    const QStringList paths =
        documents_.openFileNames(this, QStringLiteral("Tariff file"), folder,
                                 QStringLiteral("Tariff files (*.json);;All files (*)"));
    if (!paths.isEmpty()) {
        choose(paths.front());  // one tariff at a time
    }
}

void TariffChooser::choose(const QString& path) {
    try {
        tariff_ = readTariffFile(path);
    } catch (const Refusal& refusal) {
        dialogs_.beep();
        dialogs_.messageBox(toCp1252(QString::fromStdString(refusal.what())), box::Exclamation);
        return;
    }
    file_ = path;
    try {
        rememberTariff(path);
    } catch (const RunTimeError& error) {
        dialogs_.messageBox("The list of tariff files could not be saved: " + error.description(),
                            box::Exclamation);
    }
    emit changed();
}

void TariffChooser::chooseNone() {
    tariff_.reset();
    file_.clear();
    emit changed();
}

QColor bandColour(std::size_t band) {
    static const QColor kColours[] = {
        QColor(40, 70, 160),  QColor(240, 170, 30), QColor(60, 150, 90),  QColor(200, 60, 60),
        QColor(130, 90, 180), QColor(90, 170, 200), QColor(160, 110, 60), QColor(220, 120, 180)};
    return kColours[band % std::size(kColours)];
}

}  // namespace tessaran::tariff
