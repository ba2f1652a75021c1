/*
 * Shows an archive's days as a folded table and a bar chart, and runs the buttons that rename,
 * import, price or report on them. refresh() is the hub: it opens the archive, fills logger_,
 * months_ and underTariff_, redraws the table and the chart from them, and then notes a stamp of
 * the archive's files. A new selection redraws the chart alone. Handlers that write to the archive
 * finish with it before they call refresh(). The constructor reads nothing, so the window stays
 * empty until refresh() runs, by a call or by the window's activation.
 */
#include "history/HistoryWindow.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <set>

#include "archive/ArchiveAddress.h"
#include "energy/Energy.h"
#include "history/ArchiveFigures.h"
#include "history/ColumnWidths.h"
#include "history/DownloadsView.h"
#include "history/HistoryTariffView.h"
#include "history/ImportFiles.h"
#include "platform/InputGate.h"
#include "platform/OffThread.h"
#include "platform/Text.h"
#include "platform/Widgets.h"
#include "tariff/ChartAxes.h"
#include "voltage/VoltageWindow.h"

namespace tessaran::history {

namespace {

const QColor kChannel1Colour(0, 90, 200);
const QColor kChannel2Colour(230, 120, 0);
// Both roles sit on column 0 of every row. Selection, double click and dayItem() read the dates
// from there, never from the cell texts.
constexpr int kFirstDay = Qt::UserRole;  // the first and last day a row covers
constexpr int kLastDay = Qt::UserRole + 1;

const char* const kNoArchiveText =
    "There is no archive yet. It comes into being with the first download (\"Download Data\" on "
    "the main window, or tessaran download), or from the command line with\n"
    "    tessaran archive add FILE...\n"
    "Data files you already have can be added here with \"Add data files...\".";

// Makes one table row, for a month or for a day; a day passes the same date twice. The item has no
// parent yet, so the caller must add it to the tree or to a month.
QTreeWidgetItem* rowItem(const std::vector<std::string>& cells, const QDate& first,
                         const QDate& last) {
    auto* item = new QTreeWidgetItem;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        item->setText(static_cast<int>(c), toQString(cells[c]));
        // The first and the last column keep the default alignment: of 7 cells, those at 1 to 5 go
        // to the right.
        if (c > 0 && c + 1 < cells.size()) {
            item->setTextAlignment(static_cast<int>(c), Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    item->setData(0, kFirstDay, first);
    item->setData(0, kLastDay, last);
    return item;
}

// One bar set for the plain chart, with a value for each bar of `chart` in its order, so that the
// values line up with the axis labels. `channel` counts from 0, its name from 1.
QBarSet* channelBars(const Chart& chart, std::size_t channel, const QColor& colour) {
    auto* bars = new QBarSet(QStringLiteral("Channel %1").arg(channel + 1));
    bars->setColor(colour);
    bars->setBorderColor(colour.darker(130));
    for (const Bar& bar : chart.bars) {
        // Watt-hours become kWh for the axis: 1500 gives 1.5.
        bars->append(static_cast<double>(bar.wattHours[channel]) / 1000.0);
    }
    return bars;
}

QString chartTitle(BarSpan span) {
    switch (span) {
        case BarSpan::Day:
            return QStringLiteral("Energy per day");
        case BarSpan::Week:
            return QStringLiteral("Energy per week");
        case BarSpan::Month:
            return QStringLiteral("Energy per month");
    }
    return {};
}

QString ellipsis() {
    // The three bytes are the UTF-8 form of the single character "…", spelled out so that the
    // source file's encoding does not matter.
    return QString::fromUtf8("\xE2\x80\xA6");
}

}  // namespace

HistoryWindow::HistoryWindow(Dialogs& dialogs, DocumentDialogs& documents, Host host,
                             QString location, QWidget* parent)
    : QWidget(parent, Qt::Window),
      dialogs_(dialogs),
      documents_(documents),
      host_(std::move(host)),
      location_(std::move(location)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    // Must come before the connections, which use the widgets made here.
    buildControls();
    // `activated` comes only from the user's choice, also when the same entry is chosen again;
    // Logger_Click() filters that case out.
    connect(Logger, &QComboBox::activated, this, [this](int index) { Logger_Click(index); });
    connect(Rename, &QPushButton::clicked, this, [this] { Rename_Click(); });
    connect(Days, &QTreeWidget::itemSelectionChanged, this, [this] { Days_SelectionChange(); });
    connect(Days, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { Days_DoubleClick(item); });
    connect(ShowInGraphs, &QPushButton::clicked, this, [this] { ShowInGraphs_Click(); });
    connect(AddFiles, &QPushButton::clicked, this, [this] { AddFiles_Click(); });
    connect(Voltage, &QPushButton::clicked, this, [this] { Voltage_Click(); });
    connect(Downloads, &QPushButton::clicked, this, [this] { Downloads_Click(); });
    resize(760, 720);
}

void HistoryWindow::keyPressEvent(QKeyEvent* event) {
    // A closing key is accepted and goes no further; every other key gets QWidget's usual
    // handling.
    if (documentKeyOf(*event) == DocumentKey::Close) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The widgets are made without a parent. They get this window as parent when the layouts at the
// end are put together, so a new widget has to be added to one of those layouts.
void HistoryWindow::buildControls() {
    ArchiveLine = new QLabel(QStringLiteral("Archive: ") + archive::Archive::describe(location_));
    ArchiveLine->setTextFormat(Qt::PlainText);
    ArchiveLine->setTextInteractionFlags(Qt::TextSelectableByMouse);

    NoArchive = new QLabel(QString::fromLatin1(kNoArchiveText));
    NoArchive->setWordWrap(true);
    NoArchive->setTextFormat(Qt::PlainText);
    NoArchive->setAlignment(Qt::AlignCenter);
    NoArchive->setContentsMargins(40, 0, 40, 0);

    LoggerLabel = new QLabel(QStringLiteral("Logger"));
    Logger = new QComboBox;
    Logger->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Rename = new QPushButton(QStringLiteral("Rename") + ellipsis());
    Rename->setToolTip(QStringLiteral("Gives the logger a name of your choice"));
    Tools = new QHBoxLayout;
    Tools->addWidget(LoggerLabel);
    Tools->addWidget(Logger);
    Tools->addWidget(Rename);
    Downloads = new QPushButton(QStringLiteral("Downloads") + ellipsis());
    Downloads->setToolTip(
        QStringLiteral("The logger's downloads: take one out, file it under another logger or "
                       "correct its time"));
    Tools->addWidget(Downloads);
    Tools->addStretch();
    TariffButton = new tariff::TariffChooser(dialogs_, documents_, {});
    // A change of tariffs reads the archive again, because pricing may need the single records,
    // which the window does not keep.
    connect(TariffButton, &tariff::TariffChooser::changed, this, [this] { refresh(); });
    Tools->addWidget(TariffButton);

    Days = new QTreeWidget;
    QStringList titles;
    for (const std::string& title : columnTitles()) {
        titles << toQString(title);
    }
    Days->setHeaderLabels(titles);
    Days->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Lets the view take one row's height for all of them instead of measuring each, which counts
    // with years of days.
    Days->setUniformRowHeights(true);
    Days->setExpandsOnDoubleClick(false);  // a double click shows the row in the graphs
    Days->setAlternatingRowColors(true);
    Days->header()->setStretchLastSection(false);
    Days->setMinimumHeight(200);
    Days->setToolTip(QStringLiteral(
        "Double-click a day or a month to see it in the graphs; select days to chart them"));

    Chart = new QChartView;
    Chart->setRenderHint(QPainter::Antialiasing);
    Chart->setMinimumHeight(220);
    tariff::keepDayLabelsFitting(Chart);

    Status = new QLabel;
    Comparison = new QLabel;
    Comparison->setWordWrap(true);
    Comparison->setTextFormat(Qt::PlainText);
    Comparison->hide();
    Progress = new QProgressBar;
    Progress->hide();
    AddFiles = new QPushButton(QStringLiteral("Add data files") + ellipsis());
    AddFiles->setToolTip(QStringLiteral("Adds data files you already have to the archive"));
    ShowInGraphs = new QPushButton(QStringLiteral("Show in graphs"));
    Voltage = new QPushButton(QStringLiteral("Voltage") + ellipsis());
    Voltage->setToolTip(QStringLiteral(
        "The mains voltage of the selected days (all days without a selection) against the "
        "supply's limits"));
    ShowInGraphs->setToolTip(
        QStringLiteral("Shows the selected days in the main window's graphs, as one stretch"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Status, 1);
    buttons->addWidget(Progress, 1);
    buttons->addWidget(AddFiles);
    buttons->addWidget(Voltage);
    buttons->addWidget(ShowInGraphs);

    // The numbers are shares of the spare height. The table and the chart split it 3 to 2; when
    // both are hidden, the notice takes their place.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ArchiveLine);
    layout->addLayout(Tools);
    layout->addWidget(NoArchive, 1);
    layout->addWidget(Days, 3);
    layout->addWidget(Chart, 2);
    layout->addWidget(Comparison);
    layout->addLayout(buttons);
}

// Switches between the notice and the normal view. "Add data files" is not among the widgets
// hidden, so an archive can be started from the empty window. With `none` false the logger's
// chooser and label are left alone: showLoggers() has to follow and decide on them.
void HistoryWindow::showNoArchive(bool none, const std::string& why) {
    NoArchive->setText(why.empty() ? QString::fromLatin1(kNoArchiveText)
                                   : QStringLiteral("The archive cannot be read: ") +
                                         QString::fromStdString(why));
    NoArchive->setVisible(none);
    // The casts give the list a single element type; pointers to different widget classes would
    // not form one.
    for (QWidget* w : {static_cast<QWidget*>(Days), static_cast<QWidget*>(Chart),
                       static_cast<QWidget*>(ShowInGraphs), static_cast<QWidget*>(Rename),
                       static_cast<QWidget*>(Voltage), static_cast<QWidget*>(Downloads)}) {
        w->setVisible(!none);
    }
    if (none) {
        LoggerLabel->hide();
        Logger->hide();
        // The rows go together with the table's items, so that months() and the selection cannot
        // still offer days of an archive that is no longer shown.
        months_.clear();
        Days->clear();
        Status->clear();
    }
}

namespace {

// What changes when anything writes to an SQLite archive: its file and its write-ahead log.
QString archiveStamp(const QString& location) {
    QString stamp;
    // Size and time of change of both files are joined into one text, such as "4096@5000 " for
    // each. The log is included because a write can reach it while the main file stays as it was.
    for (const QString& path : {location, location + QStringLiteral("-wal")}) {
        const QFileInfo file(path);
        stamp += QString::number(file.size()) + QLatin1Char('@') +
                 QString::number(file.lastModified().toMSecsSinceEpoch()) + QLatin1Char(' ');
    }
    return stamp;
}

}  // namespace

void HistoryWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Activation changes are reported on gaining and on losing it; only gaining counts here. A
    // server has no local file to compare, so such an archive is not read again on activation. At
    // the first activation readStamp_ is still empty and differs from any stamp, which makes a
    // local archive load by itself.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        !archive::ArchiveAddress::isServerAddress(location_) &&
        archiveStamp(location_) != readStamp_) {
        refresh();
    }
}

void HistoryWindow::refresh() {
    readArchive();
    // A stamp taken before the reading could differ from the files right after it, and every
    // activation would then read the archive again.
    readStamp_ = archiveStamp(location_);  // after the reading, which may touch the log
}

// Fills the members from the archive and shows them. It ends in one of three ways: the notice for
// a missing or empty archive, the notice with an error's text, or the table and the chart. The
// archive is open only within the try block.
void HistoryWindow::readArchive() {
    // An archive that is not there is not made by looking at it.
    const bool exists =
        archive::ArchiveAddress::isServerAddress(location_) || QFileInfo::exists(location_);
    if (!exists) {
        // Without a logger's name, a later import falls back on the default one.
        logger_.clear();
        showNoArchive(true);
        return;
    }
    try {
        archive::Archive archive(location_, archive::Access::ReadOnly);
        std::vector<std::string> names;
        for (const archive::LoggerInfo& info : archive.loggers()) {
            names.push_back(info.name);
        }
        if (names.empty()) {
            logger_.clear();
            showNoArchive(true);
            return;
        }
        // The logger chosen before stays chosen across readings. The first one is taken when none
        // was chosen yet or when its name is gone from the archive.
        if (std::find(names.begin(), names.end(), logger_) == names.end()) {
            logger_ = names.front();
        }
        // Goes before showLoggers(), which alone brings the logger's chooser and label back into
        // view.
        showNoArchive(false);
        showLoggers(names);
        // The days come from the day totals; the records only where a tariff prices each
        // minute, or where this time zone's days are not those the totals were made in.
        const std::optional<std::vector<archive::DayPiece>> totals = archive.dayTotals(logger_);
        std::optional<archive::Stretch> history;
        if (totals) {
            months_ = monthRows(summarizeTotals(*totals));
            markUndated(months_, archive::dayIndexOf(*totals));
        } else {
            archive::HistoryOverview overview = archive.overview(logger_);
            months_ = monthRows(summarizeStretch(overview.stretch));
            markUndated(months_, overview.days);
            // Moved only now, after the month rows were made from it. Keeping it spares a second
            // reading if tariffs are chosen.
            history = std::move(overview.stretch);
        }
        // Emptied at each reading, so that taking the tariffs away also removes their columns and
        // bars.
        underTariff_.reset();
        if (!TariffButton->chosen().empty()) {
            // Still empty when the days came from the totals; then all the logger's records are
            // read, with no limit at either end.
            if (!history) {
                history = archive.stretch(logger_, std::nullopt, std::nullopt);
            }
            underTariff_.emplace(TariffButton->tariffs(), TariffButton->channel2Tariff(), *history);
        }
    } catch (const std::exception& error) {
        failed(error);
        // Clears the rows too, so nothing stale stays beside the error. logger_ is kept, and the
        // next reading that succeeds returns to the same logger if it is still there.
        showNoArchive(true, error.what());
        return;
    }
    // The table comes first, because the chart takes its days from the table's selection.
    showDays();
    showChart();
}

void HistoryWindow::showLoggers(const std::vector<std::string>& names) {
    // Refilling the box changes its current entry, and none of that should reach listeners as a
    // choice.
    const QSignalBlocker quiet(Logger);
    Logger->clear();
    for (const std::string& name : names) {
        Logger->addItem(QString::fromStdString(name));
    }
    Logger->setCurrentText(QString::fromStdString(logger_));
    // One logger needs no chooser; its name stays in view, with the way to rename it.
    const bool several = names.size() > 1;
    Logger->setVisible(several);
    LoggerLabel->setVisible(true);
    LoggerLabel->setText(several ? QStringLiteral("Logger")
                                 : QStringLiteral("Logger: ") + QString::fromStdString(logger_));
}

// Rebuilds the table from months_. The old items go, and the selection with them, so the chart
// drawn afterwards covers all days. Every month must hold at least one day, as its date range is
// taken from its first and last.
void HistoryWindow::showDays() {
    const std::string symbol = host_.currencySymbol ? host_.currencySymbol() : std::string();
    // Clearing the table can change the selection; without the block the chart could be drawn in
    // the middle of the rebuilding, and then once more by readArchive().
    const QSignalBlocker quiet(Days);
    Days->clear();
    QList<QTreeWidgetItem*> items;
    for (const MonthRow& month : months_) {
        QTreeWidgetItem* monthItem =
            rowItem(monthCells(month, symbol), month.days.back().date, month.days.front().date);
        QFont bold = monthItem->font(0);
        bold.setBold(true);
        for (int c = 0; c < Days->columnCount(); ++c) {
            monthItem->setFont(c, bold);
        }
        for (const DayRow& day : month.days) {
            monthItem->addChild(rowItem(dayCells(day, symbol), day.date, day.date));
        }
        items << monthItem;
    }
    const auto tariffColumn = static_cast<int>(columnTitles().size());
    // Cuts off tariff columns of an earlier reading; showTariffColumns() then widens the table
    // again if tariffs are chosen.
    Days->setColumnCount(tariffColumn);
    Days->addTopLevelItems(items);
    if (underTariff_) {
        showTariffColumns(*Days, tariffColumn, *underTariff_, months_, symbol);
    }
    if (!items.isEmpty()) {
        items.front()->setExpanded(true);  // the newest month open, the others folded
    }
    // Runs last, when the tariff columns have their texts too.
    fitColumnsToEveryRow(*Days);
    std::size_t days = 0;
    for (const MonthRow& month : months_) {
        days += month.days.size();
    }
    Status->setText(QString::fromStdString(countText(days, months_.size())));
}

// Turns the selected rows into dates and picks the matching days out of months_. The result is
// contiguous only if the selection was.
std::vector<DayRow> HistoryWindow::selectedDays() const {
    const QList<QTreeWidgetItem*> selected = Days->selectedItems();
    // A set, so that a day selected together with its month counts once.
    std::set<QDate> dates;
    for (const QTreeWidgetItem* item : selected) {
        const QDate first = item->data(0, kFirstDay).toDate();
        const QDate last = item->data(0, kLastDay).toDate();
        // A day's row gives one date, a month's row every date from its first to its last. Dates
        // without data are put in as well but match no row below.
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            dates.insert(d);
        }
    }
    std::vector<DayRow> days;
    for (const MonthRow& month : months_) {
        for (const DayRow& day : month.days) {
            if (selected.isEmpty() || dates.count(day.date) != 0) {
                days.push_back(day);
            }
        }
    }
    // months_ runs newest first; the chart and the callers that take front() as the start need the
    // oldest first.
    std::reverse(days.begin(), days.end());
    return days;
}

void HistoryWindow::showChart() {
    const std::vector<DayRow> shownDays = selectedDays();
    // The type is qualified because the member named Chart hides it inside this class.
    const history::Chart bars = chartOf(shownDays);
    auto* chart = new QChart;
    chart->setTitle(chartTitle(bars.span));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Tops the energy axis, in kWh. tariffBars() sets it under tariffs; otherwise the loop over
    // the bars below does.
    double highest = 0.0;
    QAbstractBarSeries* series = nullptr;
    if (underTariff_) {
        series = tariffBars(*underTariff_, bars, shownDays, highest);
        chart->setTitle(chart->title() + QStringLiteral(" of both channels, by band"));
    } else {
        auto* channels = new QBarSeries;
        channels->append(channelBars(bars, 0, kChannel1Colour));
        channels->append(channelBars(bars, 1, kChannel2Colour));
        series = channels;
    }
    Comparison->setVisible(underTariff_.has_value());
    Comparison->setText(underTariff_ ? toQString(underTariff_->comparison(
                                           shownDays, host_.currencySymbol ? host_.currencySymbol()
                                                                           : std::string()))
                                     : QString());
    // The chart now owns the series. Series and axes have to belong to the same chart before they
    // can be attached to each other, which fixes the order of the calls that follow.
    chart->addSeries(series);
    QStringList labels;
    for (const Bar& bar : bars.bars) {
        labels << toQString(bar.label);
        if (!underTariff_) {
            // The channels stand side by side, so the taller one counts, not their sum: 1200 and
            // 3400 Wh give 3.4.
            highest = std::max({highest, bar.wattHours[0] / 1000.0, bar.wattHours[1] / 1000.0});
        }
    }
    QAbstractAxis* axis = tariff::dayAxis(
        labels, underTariff_ ? tariff::barsPerDay(underTariff_->tariffs().size()) : 1,
        Chart->width());
    chart->addAxis(axis, Qt::AlignBottom);
    series->attachAxis(axis);
    auto* energy = new QValueAxis;
    energy->setTitleText(QStringLiteral("kWh"));
    chart->addAxis(energy, Qt::AlignLeft);
    series->attachAxis(energy);
    tariff::setEnergyRange(energy, highest);
    if (underTariff_) {
        tariff::fitBandLegend(chart, series, bandCount(*underTariff_));
    }
    // The view does not delete a chart it is made to give up, so the old one is fetched first and
    // deleted once the new one is in place. Without that every selection would leave a chart
    // behind.
    QChart* old = Chart->chart();
    Chart->setChart(chart);
    delete old;
}

QTreeWidgetItem* HistoryWindow::dayItem(const QDate& date) const {
    for (int m = 0; m < Days->topLevelItemCount(); ++m) {
        QTreeWidgetItem* month = Days->topLevelItem(m);
        for (int d = 0; d < month->childCount(); ++d) {
            // Only the days are compared, not the month rows, whose first day can be the very date
            // looked for.
            if (month->child(d)->data(0, kFirstDay).toDate() == date) {
                return month->child(d);
            }
        }
    }
    return nullptr;
}

void HistoryWindow::Logger_Click(int index) {
    const std::string chosen = Logger->itemText(index).toStdString();
    // Choosing the logger already shown costs no reading.
    if (chosen == logger_) {
        return;
    }
    logger_ = chosen;
    refresh();
}

void HistoryWindow::Rename_Click() {
    const std::optional<QString> answer =
        documents_.askText(this, QStringLiteral("Rename logger"),
                           QStringLiteral("New name of ") + QString::fromStdString(logger_),
                           QString::fromStdString(logger_));
    if (!answer) {
        return;
    }
    const std::string name = answer->trimmed().toStdString();
    // Blanks at the ends do not count: " Garage " becomes "Garage", and if that is the present
    // name nothing is written.
    if (name.empty() || name == logger_) {
        return;
    }
    try {
        // Opened without ReadOnly, since the name is written. It is closed at the end of the try
        // block, before refresh() opens the archive again.
        archive::Archive archive(location_);
        archive.renameLogger(logger_, name);
        // Set only once the renaming has succeeded. With the old name left here, the next reading
        // would not find it and would jump to the first logger.
        logger_ = name;
    } catch (const std::exception& error) {
        failed(error);
        return;
    }
    refresh();
}

void HistoryWindow::Days_SelectionChange() {
    showChart();
}

void HistoryWindow::Days_DoubleClick(QTreeWidgetItem* item) {
    if (item != nullptr) {
        // A month's row carries its whole range, so one call serves both kinds of row.
        showStretch(item->data(0, kFirstDay).toDate(), item->data(0, kLastDay).toDate());
    }
}

void HistoryWindow::ShowInGraphs_Click() {
    const std::vector<DayRow> days = selectedDays();
    // selectedDays() gives all days when nothing is selected, so the selection itself has to be
    // checked as well.
    if (Days->selectedItems().isEmpty() || days.empty()) {
        dialogs_.beep();
        dialogs_.messageBox("Select the days to show first", box::Exclamation);
        return;
    }
    // With the 3rd and the 10th selected, the graphs get everything from the 3rd to the 10th.
    showStretch(days.front().date, days.back().date);
}

void HistoryWindow::showStretch(const QDate& from, const QDate& to) {
    // The host may leave this function out; then nothing happens.
    if (host_.showInGraphs && from.isValid() && to.isValid()) {
        host_.showInGraphs(StretchChoice{location_, logger_, from, to});
    }
}

void HistoryWindow::AddFiles_Click() {
    const QStringList files =
        documents_.openFileNames(this, QStringLiteral("Add data files to the archive"),
                                 host_.addFolder ? host_.addFolder() : QString(),
                                 QStringLiteral("Data files (*.txt *.TXT);;All files (*)"));
    if (files.isEmpty()) {
        return;
    }
    // No logger is known while the archive is missing or empty; the files then go to the default
    // one.
    const std::string logger = logger_.empty() ? archive::kDefaultLoggerName : logger_;
    std::vector<std::string> lines;
    try {
        // Lives until the end of the try block, so it is gone before a message box has to be
        // answered.
        InputGate gate;  // the windows keep painting; clicks meanwhile are thrown away
        Progress->setRange(0, static_cast<int>(files.size()));
        Progress->setValue(0);
        Progress->show();
        Status->clear();
        // Off the GUI thread: a wait for another machine's import, said in the status text,
        // leaves the windows painting.
        const QPointer<QProgressBar> progress = Progress;
        const QPointer<QLabel> status = Status;
        // The work captures local variables by reference and `lines` is read afterwards, so this
        // call must not return before the import is over.
        runOffThread([&](const ToCaller& toCaller) {
            lines = importFiles(
                location_, logger, files,
                [&](int done) {
                    // The value and the guarded pointer are copied in, as the message may run
                    // after this callback has returned. The pointer turns null if the bar is
                    // destroyed first.
                    toCaller([progress, done] {
                        if (progress) {
                            progress->setValue(done);
                        }
                    });
                },
                [&](const std::string& notice) {
                    // The notice is converted and kept as a copy of its own, since the reference
                    // is only good during the callback.
                    toCaller([status, text = QString::fromStdString(notice)] {
                        if (status) {
                            status->setText(text);
                        }
                    });
                });
        });
        Progress->hide();
    } catch (const std::exception& error) {
        Progress->hide();
        // Files imported before the failure may have changed the archive, so it is shown afresh
        // before the error is reported.
        refresh();
        failed(error);
        return;
    }
    // Also writes the count of days back into the status text, which was cleared and may hold a
    // notice of waiting.
    refresh();
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\r\n") + line;
    }
    dialogs_.messageBox(text, box::Information);
}

void HistoryWindow::failed(const std::exception& error) {
    dialogs_.beep();
    dialogs_.messageBox(toCp1252(QString::fromStdString(error.what())), box::Exclamation);
}

// The voltage of the days the chart shows: those selected, or all of them.
void HistoryWindow::Voltage_Click() {
    const std::vector<DayRow> days = selectedDays();
    if (days.empty()) {
        dialogs_.beep();
        dialogs_.messageBox("The archive holds no days to report on", box::Exclamation);
        return;
    }
    // Days come oldest first, so front and back are the start and the end of the stretch.
    const StretchChoice choice{location_, logger_, days.front().date, days.back().date};
    voltage::VoltageInput input;
    try {
        archive::Archive archive(location_, archive::Access::ReadOnly);
        // The rows hold only figures per day; the report works on the records, so they are read
        // here.
        const archive::Stretch stretch = archive.stretch(logger_, choice.from, choice.to);
        input.records = stretch.fieldRecords();
        input.clock = stretch.clock();
    } catch (const std::exception& error) {
        failed(error);
        return;
    }
    input.source = {"Logger", toCp1252(QString::fromStdString(logger_)) + ", " + rangeText(choice)};
    const QString folder = host_.addFolder ? host_.addFolder() : QString();
    QString name = QString::fromStdString(stretchFileName(choice));
    // Turns a name such as "a.txt" into "a voltage.pdf".
    name.replace(QStringLiteral(".txt"), QStringLiteral(" voltage.pdf"));
    input.pdfSuggestion = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
    // Made once and then used again: a further click gives the same window new input and brings it
    // to the front.
    if (voltage_ == nullptr) {
        voltage_ = new voltage::VoltageWindow(dialogs_, documents_, this);
    }
    voltage_->refresh(std::move(input));
    voltage_->show();
    voltage_->raise();
    voltage_->activateWindow();
}

void HistoryWindow::Downloads_Click() {
    if (downloads_ == nullptr) {
        downloads_ = new DownloadsView(
            dialogs_, documents_, location_, [this] { refresh(); }, this);
    }
    // Passed at each click, because another logger may have been chosen since the view was made.
    downloads_->showLogger(logger_);
    downloads_->show();
    downloads_->raise();
    downloads_->activateWindow();
}

}  // namespace tessaran::history
