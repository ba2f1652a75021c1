/*
 * Shows one voltage report as header text, two charts and two tables, and lets the user change the
 * limits, save a PDF or copy a table. refresh() stores the input and rebuild() analyses it into
 * report_, from which the header, charts and tables are refilled; choosing other limits runs
 * rebuild() again on the stored input. The PDF and clipboard handlers read the same report_, so
 * they work from the figures on screen. The events table holds no cells of its own: its model
 * points at report_ and must be told after each new analysis.
 */
#include "voltage/VoltageWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <array>

#include "platform/Text.h"
#include "platform/Widgets.h"
#include "voltage/VoltageChart.h"
#include "voltage/VoltageTexts.h"

namespace tessaran::voltage {

namespace {

// Positions in LimitsChooser, so they must follow the order of the addItem calls in
// buildControls().
enum LimitsEntry { kEu = 0, kUk = 1, kOwn = 2 };

QString ellipsis() {
    return QString::fromUtf8("\xE2\x80\xA6");
}

// Shared by the weeks table, which stores its items, and the events view, which has a model. The
// result has no parent yet; adding it to the tab widget gives it one.
template <typename View>
View* newTable(int minimumHeight) {
    auto* table = new View;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    // The hidden vertical header still sets the row height: a font 16 pixels high gives rows of
    // 24.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    table->setMinimumHeight(minimumHeight);
    table->setAlternatingRowColors(true);
    return table;
}

// The cells of `table`, figures to the right.
void fillTable(QTableWidget* widget, const Table& table, const std::vector<bool>& right) {
    // clear() drops the items and titles but keeps the dimensions, so both counts are set anew.
    // The column count must come before the titles, since labels beyond it are not applied.
    widget->clear();
    widget->setColumnCount(static_cast<int>(table.columns.size()));
    widget->setRowCount(static_cast<int>(table.rows.size()));
    QStringList titles;
    for (const std::string& column : table.columns) {
        titles << toQString(column);
    }
    widget->setHorizontalHeaderLabels(titles);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(toQString(table.rows[r][c]));
            // Columns past the end of right fall back to left alignment.
            const bool toRight = c < right.size() && right[c];
            item->setTextAlignment((toRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            // The widget takes ownership of the item, and the next clear() deletes it.
            widget->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    widget->resizeColumnsToContents();
}

}  // namespace

// The events of the report as table rows, each made when the view asks for it.
class VoltageWindow::EventRows final : public QAbstractTableModel {
  public:
    explicit EventRows(QObject* parent) : QAbstractTableModel(parent) {}

    // Keeps the pointer, not a copy, so the report must outlive its use here. The window
    // overwrites its report in place, so this has to be called again even though the address is
    // the same: the reset makes the view drop its old row count and cells.
    void show(const VoltageReport* report) {
        beginResetModel();
        report_ = report;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent means the children of a cell, and a table has none. Before the first
        // show() there is no report, hence no rows.
        return parent.isValid() || report_ == nullptr ? 0
                                                      : static_cast<int>(report_->events.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(kEventColumns.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= columnCount()) {
            return {};
        }
        return QString::fromLatin1(kEventColumns[static_cast<std::size_t>(section)]);
    }
    // The view calls this for one cell and one role at a time. Alignment and the other roles are
    // answered first, so the strings of a row are built only when text is wanted.
    QVariant data(const QModelIndex& index, int role) const override {
        if (report_ == nullptr || !index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        const int column = index.column();
        if (role == Qt::TextAlignmentRole) {
            // Columns 3 and 4 are Minutes and Extreme, the two figures.
            return QVariant::fromValue((column >= 3 ? Qt::AlignRight : Qt::AlignLeft) |
                                       Qt::AlignVCenter);
        }
        if (role != Qt::DisplayRole) {
            return {};
        }
        const std::vector<std::string> cells =
            eventCells(report_->events[static_cast<std::size_t>(index.row())]);
        return toQString(cells[static_cast<std::size_t>(column)]);
    }

  private:
    const VoltageReport* report_ = nullptr;
};

// The controls must be built first, as naming and connecting them use the widget pointers. The
// chooser is connected by activated, which Qt sends only for a user's choice: setCurrentIndex() in
// the handler does not call it again, and picking "Your own" a second time still opens the
// question.
VoltageWindow::VoltageWindow(Dialogs& dialogs, DocumentDialogs& documents, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), documents_(documents) {
    setWindowTitle(QString::fromLatin1(kTitle));
    buildControls();
    setAccessibleNames();
    connect(LimitsChooser, &QComboBox::activated, this,
            [this](int index) { LimitsChooser_Click(index); });
    connect(SavePdf, &QPushButton::clicked, this, [this] { SavePdf_Click(); });
    connect(CopyTable, &QPushButton::clicked, this, [this] { CopyTable_Click(); });
    resize(900, 820);
}

void VoltageWindow::buildControls() {
    Header = new QLabel;
    Header->setWordWrap(true);
    // The header includes the source's name; as plain text, characters such as "<" in it are not
    // taken for markup.
    Header->setTextFormat(Qt::PlainText);
    Header->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Header->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    auto* limitsLabel = new QLabel(QStringLiteral("&Limits"));
    LimitsChooser = new QComboBox;
    LimitsChooser->addItem(QStringLiteral("EN 50160 (Europe): 207.0-253.0 V"));
    LimitsChooser->addItem(QStringLiteral("UK: 216.2-253.0 V"));
    LimitsChooser->addItem(QStringLiteral("Your own") + ellipsis());
    LimitsChooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    limitsLabel->setBuddy(LimitsChooser);

    Chart = new QChartView;
    Chart->setRenderHint(QPainter::Antialiasing);
    Chart->setMinimumHeight(260);

    Weeks = newTable<QTableWidget>(120);
    Events = newTable<QTableView>(120);
    // A view does not own its model, so the window is made the parent and deletes it.
    eventRows_ = new EventRows(this);
    Events->setModel(eventRows_);
    Events->setWordWrap(false);
    // Each cell measured goes through data(), which builds the whole row's strings, so a low
    // precision matters when there are many events.
    Events->horizontalHeader()->setResizeContentsPrecision(40);  // the first rows tell
    Histogram = new QChartView;
    Histogram->setRenderHint(QPainter::Antialiasing);
    Histogram->setMinimumHeight(220);
    Tabs = new QTabWidget;
    // The order counts: showTables() rewrites the title of tab 1, Events.
    Tabs->addTab(Weeks, QStringLiteral("&Weeks"));
    Tabs->addTab(Events, QStringLiteral("&Events"));
    Tabs->addTab(Histogram, QStringLiteral("&Histogram"));

    SavePdf = new PushButton(QStringLiteral("Save as PDF") + ellipsis());
    SavePdf->setToolTip(QStringLiteral(
        "Writes an A4 report to send to your network operator: the limits, each week's "
        "verdict, the events and the chart"));
    CopyTable = new PushButton(QStringLiteral("Copy table"));
    CopyTable->setToolTip(QStringLiteral(
        "Copies the table shown as tab-separated text, to paste into a spreadsheet"));

    QSplitter* split = chartOverTables(Chart, Tabs, 380, 320);

    auto* chooser = new QHBoxLayout;
    chooser->addWidget(limitsLabel);
    chooser->addWidget(LimitsChooser);
    chooser->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CopyTable);
    buttons->addWidget(SavePdf);

    // Constructing the layout on this window makes it the parent of the widgets placed in it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Header);
    layout->addLayout(chooser);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
}

void VoltageWindow::setAccessibleNames() {
    // The header's name is its own text, which a screen reader reads whole.
    LimitsChooser->setAccessibleName(QStringLiteral("Limits"));
    LimitsChooser->setAccessibleDescription(
        QStringLiteral("The supply limits the readings are held to"));
    Chart->setAccessibleName(
        QStringLiteral("Chart of each day's lowest, mean and highest reading"));
    Chart->setAccessibleDescription(
        QStringLiteral("The same figures are in the Weeks and Events tables"));
    Weeks->setAccessibleName(QStringLiteral("Weeks and their verdicts"));
    Events->setAccessibleName(QStringLiteral("Events outside the limits"));
    Histogram->setAccessibleName(QStringLiteral("Histogram of the readings per whole volt"));
    Tabs->setAccessibleName(QStringLiteral("Tables"));
}

// The input is kept whole because a change of limits analyses the same records again. limits_ is
// left alone, so new data is judged by the limits last chosen.
void VoltageWindow::refresh(VoltageInput input) {
    input_ = std::move(input);
    setWindowTitle(QString::fromLatin1(kTitle) + QStringLiteral(" - ") +
                   toQString(input_.source.name));
    rebuild();
}

void VoltageWindow::rebuild() {
    // Must come first: the three steps below read report_, not the input.
    report_ = analyse(input_.records, input_.clock, limits_);
    showHeader();
    showCharts();
    showTables();
}

void VoltageWindow::showHeader() {
    // What was read, when and against what on a line each; the counts, then the extremes, two
    // lines more, so the chart keeps its room.
    constexpr std::size_t kLinesAlone = 3;
    constexpr std::size_t kExtremes = 2;
    const std::vector<HeaderLine> lines =
        headerLines(report_, input_.source.label, input_.source.name);
    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool newLine = i <= kLinesAlone || i == lines.size() - kExtremes;
        text += (i == 0    ? QString()
                 : newLine ? QStringLiteral("\n")
                           : QStringLiteral("; ")) +
                toQString(lines[i].label + ": " + lines[i].value);
    }
    Header->setText(text);
}

void VoltageWindow::showCharts() {
    for (auto [view, chart] : {std::pair{Chart, makeDayChart(report_)},
                               std::pair{Histogram, makeHistogramChart(report_)}}) {
        QChart* previous = view->chart();
        view->setChart(chart);
        // setChart() hands the view the new chart and releases the old one to the caller, so it is
        // deleted here, once the view no longer uses it. The first time this is the empty chart a
        // QChartView starts with.
        delete previous;
    }
}

void VoltageWindow::showTables() {
    const bool wide = report_.limits.everyMeanInWideRange;
    // One flag for each column of weeksTable(): the counts and percentages go right, the week,
    // date and verdict left. The wide form has one more percentage before the verdict.
    fillTable(Weeks, weeksTable(report_),
              wide ? std::vector<bool>{false, false, true, true, true, false}
                   : std::vector<bool>{false, false, true, true, false});
    // Needed after every analysis, even though the pointer is always the same.
    eventRows_->show(&report_);
    Events->resizeColumnsToContents();  // measured on the rows in view, not on every row
    Tabs->setTabText(1, QStringLiteral("&Events (%1)").arg(report_.events.size()));
}

void VoltageWindow::LimitsChooser_Click(int index) {
    // Stays empty when the question is cancelled or the answer refused; the limits then remain as
    // they were.
    std::optional<Limits> chosen;
    if (index == kEu) {
        chosen = euLimits();
    } else if (index == kUk) {
        chosen = ukLimits();
    } else {
        // Offers the user's last accepted limits for editing, or an example the first time.
        const QString offered =
            ownLimits_ ? QString::fromStdString(ownLimits_->name) : QStringLiteral("220-245");
        const std::optional<QString> answer = documents_.askText(
            this, QStringLiteral("Your own limits"),
            QStringLiteral("Low and high limit in volts, such as 220-245"), offered);
        std::string why;
        if (answer) {
            chosen = parseLimits(answer->trimmed().toStdString(), why);
        }
        // Cancelling gives no answer and passes silently; only an answer that parseLimits()
        // rejects is reported.
        if (answer && !chosen) {
            dialogs_.beep();
            dialogs_.messageBox("The limits are not changed: " + why, box::Exclamation);
        }
        if (chosen) {
            ownLimits_ = chosen;
            // The entry shows the accepted range but keeps its ellipsis, since choosing it still
            // opens the question.
            LimitsChooser->setItemText(
                kOwn, QStringLiteral("Your own: ") + toQString(rangeText(*chosen)) + ellipsis());
        }
    }
    if (!chosen) {
        // Cancelled or refused: the chooser shows the limits still in force.
        const int shown = limits_ == euLimits() ? kEu : limits_ == ukLimits() ? kUk : kOwn;
        LimitsChooser->setCurrentIndex(shown);
        return;
    }
    // Checked only after the user's own entry has been updated, so its label changes even when no
    // new analysis is needed.
    if (*chosen == limits_) {
        return;
    }
    limits_ = *chosen;
    rebuild();
}

void VoltageWindow::SavePdf_Click() {
    std::optional<QString> path =
        documents_.saveFileName(this, QStringLiteral("Save as PDF"), input_.pdfSuggestion,
                                QStringLiteral("PDF files (*.pdf)"));
    if (!path) {
        return;
    }
    // Any case of the ending is accepted: "mains.PDF" stays as it is, while "mains" becomes
    // "mains.pdf".
    if (!path->endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        *path += QStringLiteral(".pdf");
    }
    // Writes the report already on screen, under the limits in force, without analysing again.
    if (!writeVoltagePdf(*path, report_, input_.source)) {
        dialogs_.beep();
        dialogs_.messageBox("The report could not be written to " + toCp1252(*path),
                            box::Exclamation);
    }
}

void VoltageWindow::CopyTable_Click() {
    // The table is made afresh from report_ rather than read from the widgets, so all events are
    // copied, not just the rows in view. The histogram tab, which shows a chart, is copied as
    // volts and readings.
    const Table table = Tabs->currentWidget() == Events      ? eventsTable(report_)
                        : Tabs->currentWidget() == Histogram ? histogramTable(report_)
                                                             : weeksTable(report_);
    QGuiApplication::clipboard()->setText(toQString(tabSeparated(table)));
}

// The keys of a document window: Ctrl+S saves, Escape and Ctrl+W close.
void VoltageWindow::keyPressEvent(QKeyEvent* event) {
    switch (documentKeyOf(*event)) {
        case DocumentKey::Save:
            SavePdf_Click();
            break;
        case DocumentKey::Close:
            close();
            break;
        case DocumentKey::Print:  // nothing to print here
        case DocumentKey::None:
            // Keys not handled go to the base class, which lets them travel on to others. The
            // return skips accept() below, which would mark them as used.
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

}  // namespace tessaran::voltage
