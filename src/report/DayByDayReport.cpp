#include "report/DayByDayReport.h"

#include <QClipboard>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <algorithm>

#include "platform/Placement.h"
#include "platform/Text.h"
#include "platform/Widgets.h"
#include "report/ReportChart.h"
#include "report/ReportDocument.h"
#include "report/TariffReport.h"
#include "tariff/ChartAxes.h"
#include "voltage/VoltageWindow.h"

namespace tessaran::report {

namespace {
// The size the report asks for before it knows its table; never more than the screen has.
constexpr int kDefaultWidth = 980;
constexpr int kDefaultHeight = 820;
}  // namespace

DayByDayReport::DayByDayReport(Dialogs& dialogs, DocumentDialogs& documents, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), documents_(documents) {
    setWindowTitle(QStringLiteral("Day by Day"));
    buildControls();
    connect(SavePdf, &QPushButton::clicked, this, [this] { SavePdf_Click(); });
    connect(Print, &QPushButton::clicked, this, [this] { Print_Click(); });
    connect(CopyTable, &QPushButton::clicked, this, [this] { CopyTable_Click(); });
    connect(Voltage, &QPushButton::clicked, this, [this] { Voltage_Click(); });
    resize(kDefaultWidth, kDefaultHeight);
}

void DayByDayReport::buildControls() {
    Header = new QLabel;
    Header->setWordWrap(true);
    Header->setTextFormat(Qt::PlainText);
    Header->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Header->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    Chart = new QChartView;
    Chart->setRenderHint(QPainter::Antialiasing);
    Chart->setMinimumHeight(240);
    Chart->viewport()->installEventFilter(this);
    tariff::keepDayLabelsFitting(Chart);

    Table = new QTableWidget;
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->hide();
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 8);
    Table->setMinimumHeight(160);

    TariffTable = new QTableWidget;
    TariffTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TariffTable->verticalHeader()->hide();
    TariffTable->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 8);
    TariffTable->setMinimumHeight(120);
    TariffTable->hide();

    const QString ellipsis = QString::fromUtf8("\xE2\x80\xA6");
    SavePdf = new PushButton(QStringLiteral("Save as PDF") + ellipsis);
    Print = new PushButton(QStringLiteral("Print") + ellipsis);
    CopyTable = new PushButton(QStringLiteral("Copy table"));
    Voltage = new PushButton(QStringLiteral("Voltage") + ellipsis);
    Voltage->setToolTip(
        QStringLiteral("The mains voltage of these days against the supply's limits"));
    TariffButton = new tariff::TariffChooser(dialogs_, documents_, {});
    connect(TariffButton, &tariff::TariffChooser::changed, this, [this] { rebuild(); });
    SavePdf->setToolTip(QStringLiteral("Writes the header, the chart and the table to an A4 PDF"));
    CopyTable->setToolTip(
        QStringLiteral("Copies the table as tab-separated text, to paste into a spreadsheet"));

    // Under a tariff its table stands beside the day table.
    Tables = new QSplitter(Qt::Horizontal);
    Tables->addWidget(Table);
    Tables->addWidget(TariffTable);
    Tables->setChildrenCollapsible(false);
    QSplitter* split = chartOverTables(Chart, Tables, 440, 300);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(TariffButton);
    buttons->addWidget(Voltage);
    buttons->addStretch();
    buttons->addWidget(CopyTable);
    buttons->addWidget(Print);
    buttons->addWidget(SavePdf);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Header);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
}

void DayByDayReport::refresh(const ReportInput& input, const QString& dataFile) {
    const datafile::ClockTime clock =
        input.clock ? *input.clock : datafile::ClockTime::of(input.path, *input.records);
    const bool unchanged = refreshed_ && input.path == input_.path && input.name == input_.name &&
                           input.price == input_.price && input.symbol == input_.symbol &&
                           clock == shownClock_ && *input.records == shownRecords_ &&
                           input.recordPrices() == shownPrices_;
    input_ = input;
    refreshed_ = true;
    pdfSuggestion_ = pdfPathBeside(dataFile);
    setWindowTitle(QStringLiteral("Day by Day - ") + toQString(input.name));
    if (unchanged) {
        return;  // the figures, the chart and the table would come out as they are
    }
    shownRecords_ = *input.records;
    shownClock_ = clock;
    shownPrices_ = input.recordPrices();
    rebuild();
    if (voltage_ != nullptr && voltage_->isVisible()) {
        Voltage_Click();  // the voltage window follows the records shown
    }
}

namespace {

TariffFile fileOf(const tariff::ChosenTariff& chosen) {
    return {chosen.tariff, toCp1252(QFileInfo(chosen.file).fileName())};
}

TariffChoice choiceOf(const tariff::TariffChooser& chooser) {
    TariffChoice choice;
    for (const tariff::ChosenTariff& chosen : chooser.chosen()) {
        choice.tariffs.push_back(fileOf(chosen));
    }
    if (chooser.channel2()) {
        choice.channel2 = fileOf(*chooser.channel2());
    }
    return choice;
}

}  // namespace

void DayByDayReport::rebuild() {
    if (!refreshed_) {
        return;
    }
    report_ = buildReport(input_);
    addTariffs(report_, input_, choiceOf(*TariffButton));
    fitChart(report_);
    showHeader();
    showChart();
    showTable();
    layout()->activate();  // the header's new lines take their room before the next paint
    placeOnFirstShow();
}

void DayByDayReport::showHeader() {
    QStringList lines;
    for (const HeaderLine& line : report_.header) {
        lines << toQString(line.label + ": " + line.value);
    }
    Header->setText(lines.join(QLatin1Char('\n')));
}

void DayByDayReport::showChart() {
    QChart* previous = Chart->chart();
    QChart* chart = makeChart(report_, Chart->width());
    Chart->setChart(chart);
    delete previous;
    hoveredDay_ = -1;
    for (QAbstractSeries* series : chart->series()) {
        connect(static_cast<QAbstractBarSeries*>(series), &QAbstractBarSeries::hovered, Chart,
                [this](bool entered, int index, QBarSet*) {
                    // Under several tariffs a day has a bar for each.
                    hoveredDay_ = !entered ? -1
                                  : report_.tariff
                                      ? tariff::dayOfBar(index, report_.tariff->tariffs.size())
                                      : index;
                    if (entered) {
                        QToolTip::showText(QCursor::pos(), barToolTip(hoveredDay_), Chart);
                    } else {
                        QToolTip::hideText();
                    }
                });
    }
}

namespace {

// A column's title on two lines, split at the blank nearest its middle, so that a column is
// no wider than its figures need: "Ch 1 peak at" reads "Ch 1" over "peak at".
QString twoLineTitle(const std::string& title) {
    const QString text = toQString(title);
    qsizetype best = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Both distances are doubled to avoid halving an odd length. "Ch 1 peak at" has 12
        // characters and blanks at 2, 4 and 9, giving 8, 4 and 6, so it splits at 4. On a tie the
        // earlier blank stays.
        if (text[i] == QLatin1Char(' ') &&
            (best < 0 || std::abs(2 * i - text.size()) < std::abs(2 * best - text.size()))) {
            best = i;
        }
    }
    return best < 0 ? text : text.left(best) + QLatin1Char('\n') + text.mid(best + 1);
}

// The cells of `report` in `table`, its total row in bold.
void fillTable(QTableWidget* table, const DayReport& report) {
    table->clear();
    table->setColumnCount(static_cast<int>(report.columns.size()));
    table->setRowCount(static_cast<int>(report.rows.size()));
    QStringList titles;
    for (const std::string& column : report.columns) {
        titles << twoLineTitle(column);
    }
    table->setHorizontalHeaderLabels(titles);
    QFont bold = table->font();
    bold.setBold(true);
    for (std::size_t r = 0; r < report.rows.size(); ++r) {
        const std::vector<std::string>& cells = report.rows[r];
        for (std::size_t c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(toQString(cells[c]));
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                          : Qt::AlignRight | Qt::AlignVCenter);
            if (r == report.totalRow()) {
                item->setFont(bold);
            }
            table->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    // Comes after the cells are filled, since the bold total row can be the widest.
    // preferredSize() relies on the resulting header length.
    table->resizeColumnsToContents();
}

}  // namespace

void DayByDayReport::showTable() {
    fillTable(Table, report_);
    const int frame = 4 + Table->verticalScrollBar()->sizeHint().width();
    // A column a band while they fit the window's width; tariffs of more bands (half-hours)
    // give each band a row under its day, so that the table never scrolls sideways.
    fillTable(TariffTable, tariffTable(report_));
    bandRows_ = report_.tariff && TariffTable->horizontalHeader()->length() + frame >
                                      std::max(Tables->width(), Table->width());
    if (bandRows_) {
        fillTable(TariffTable, tariffTable(report_, true));
    }
    TariffTable->setVisible(report_.tariff.has_value());
    if (report_.tariff) {
        // A splitter gives a child shown again no room of its own: the tariff's table goes
        // beside the day table where both fit whole, else below it, so that neither scrolls
        // sideways (a laptop's 1366 pixels hold the day table alone).
        const int dayWidth = Table->horizontalHeader()->length() + frame;
        const int tariffWidth = TariffTable->horizontalHeader()->length() + frame;
        const bool beside = dayWidth + Tables->handleWidth() + tariffWidth <= Tables->width();
        Tables->setOrientation(beside ? Qt::Horizontal : Qt::Vertical);
        if (beside) {
            Tables->setSizes({Tables->width() - tariffWidth, tariffWidth});
        } else {
            Tables->setSizes({Tables->height() / 2, Tables->height() / 2});
        }
    }
}

QSize DayByDayReport::preferredSize() const {
    // The table's columns and what lies around its view: the window's margins, the table's frame
    // and a vertical scroll bar.
    const int around = width() - Table->viewport()->width() +
                       (Table->verticalScrollBar()->isVisible()
                            ? 0
                            : Table->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    return {std::max(kDefaultWidth, Table->horizontalHeader()->length() + around), kDefaultHeight};
}

// Runs after every rebuild but acts once, at the first one that finds the window visible, so later
// refreshes leave the window where the user moved it.
void DayByDayReport::placeOnFirstShow() {
    if (placed_ || !isVisible()) {
        return;
    }
    placed_ = true;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QSize preferred = preferredSize();
    const QWidget* owner = parentWidget();
    // The placing works on whole frames while setGeometry() takes the inside only, so the margins
    // are added to the preferred size and taken off the result.
    const QMargins frame(geometry().left() - frameGeometry().left(),
                         geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    // Without a parent the window is placed relative to its own frame.
    const QRect ownerFrame = owner ? owner->frameGeometry() : frameGeometry();
    const QRect placed =
        frameBesideOrOver(screen->availableGeometry(), ownerFrame, preferred.grownBy(frame));
    setGeometry(placed.marginsRemoved(frame));
}

bool DayByDayReport::eventFilter(QObject* watched, QEvent* event) {
    // A resting pointer makes the chart's scene show its items' own tooltips, and the bars have
    // none: left to it, that would hide the bar's tooltip a moment after it appeared.
    if (event->type() == QEvent::ToolTip && watched == Chart->viewport() && hoveredDay_ >= 0) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), barToolTip(hoveredDay_),
                           Chart);
        // Returning true keeps the event from the scene.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString DayByDayReport::barToolTip(int index) const {
    // The negative test must come first, as the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= report_.chart.size()) {
        return {};
    }
    return toQString(report_.chart[static_cast<std::size_t>(index)].toolTip);
}

void DayByDayReport::failed(const std::string& what, const QString& path) {
    dialogs_.beep();
    // The path follows directly, so `what` has to end in a blank.
    dialogs_.messageBox(what + toCp1252(path), box::Exclamation);
}

// The keys of a document window: Ctrl+S saves, Ctrl+P prints, Escape and Ctrl+W close. The
// table, the chart and the buttons pass them on to here.
void DayByDayReport::keyPressEvent(QKeyEvent* event) {
    switch (documentKeyOf(*event)) {
        case DocumentKey::Save:
            SavePdf_Click();
            break;
        case DocumentKey::Print:
            Print_Click();
            break;
        case DocumentKey::Close:
            close();
            break;
        case DocumentKey::None:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void DayByDayReport::SavePdf_Click() {
    std::optional<QString> path = documents_.saveFileName(
        this, QStringLiteral("Save as PDF"), pdfSuggestion_, QStringLiteral("PDF files (*.pdf)"));
    if (!path) {
        return;
    }
    // "day" becomes "day.pdf" and "day.txt" becomes "day.txt.pdf", while "Day.PDF" stays as it is.
    if (!path->endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        *path += QStringLiteral(".pdf");
    }
    if (!writePdf(*path, report_)) {
        failed("The report could not be written to ", *path);
    }
}

void DayByDayReport::Print_Click() {
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog is called, so that it receives a printer already on upright A4.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(windowTitle());
    if (!documents_.choosePrinter(this, printer)) {
        return;
    }
    // An output file name means the printing went to a file, and the message then names that file
    // instead of the printer.
    if (!paintReport(printer, report_)) {
        failed("The report could not be printed on ", printer.outputFileName().isEmpty()
                                                          ? printer.printerName()
                                                          : printer.outputFileName());
    }
}

void DayByDayReport::CopyTable_Click() {
    // Taken from the report and not from the widget, so the selection and the line breaks in the
    // column titles have no effect.
    QGuiApplication::clipboard()->setText(toQString(tabSeparated(report_)));
}

void DayByDayReport::Voltage_Click() {
    if (!refreshed_) {
        return;
    }
    if (voltage_ == nullptr) {
        voltage_ = new voltage::VoltageWindow(dialogs_, documents_, this);
    }
    // An archive stretch names its logger and days; a file its name.
    const bool stretch = shownClock_.origin() == datafile::ClockTime::Origin::Stretch;
    std::string name = input_.name;
    const std::string archivePrefix = "Archive: ";
    if (stretch && name.starts_with(archivePrefix)) {
        name.erase(0, archivePrefix.size());
    }
    QString pdf = pdfSuggestion_;
    pdf.insert(pdf.size() - 4, QStringLiteral(" voltage"));  // before ".pdf"
    voltage_->refresh({{stretch ? "Archive" : "File", name}, shownRecords_, shownClock_, pdf});
    voltage_->show();
    voltage_->raise();
    voltage_->activateWindow();
}

}  // namespace tessaran::report
