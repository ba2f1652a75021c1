#pragma once
// The day-by-day report window: the loaded file's header, a bar chart of each day's energy and
// a table of each day with the whole-record total, saved as a PDF, printed or copied.
// The figures come from the core (DayReport); this window lays them out and runs the buttons.

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <QtCharts/QChartView>

#include "platform/Dialogs.h"
#include "platform/DocumentDialogs.h"
#include "report/DayReport.h"
#include "tariff/TariffChooser.h"

class QSplitter;

namespace tessaran::voltage {
class VoltageWindow;
}

namespace tessaran::report {

class DayByDayReport : public QWidget {
    Q_OBJECT
  public:
    DayByDayReport(Dialogs& dialogs, DocumentDialogs& documents, QWidget* parent = nullptr);

    // Shows the report of `input`; `dataFile` is the native path of the data file, beside
    // which the PDF is offered.
    void refresh(const ReportInput& input, const QString& dataFile);
    const DayReport& report() const { return report_; }
    // The size the report opens at: wide enough for every column of its table, 820 pixels high;
    // its first showing places it beside the main window and cuts it to the screen.
    QSize preferredSize() const;

    // Handlers, as the buttons run them.
    void SavePdf_Click();
    void Print_Click();
    void CopyTable_Click();
    void Voltage_Click();

    QLabel* Header;
    QChartView* Chart;
    QTableWidget* Table;
    QTableWidget* TariffTable;  // shown under tariffs: their bands and costs by day
    QSplitter* Tables;          // the day table, and the tariff's beside it
    QPushButton* SavePdf;
    QPushButton* Print;
    QPushButton* CopyTable;
    QPushButton* Voltage;                 // "Voltage…": the supply voltage of the same records
    tariff::TariffChooser* TariffButton;  // "Tariff…": the report under tariffs, or none
    // Whether the tariffs' table gives each band a row (too many bands for a column each).
    bool bandRows() const { return bandRows_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildControls();
    void showHeader();
    void showChart();
    void showTable();
    void rebuild();
    void placeOnFirstShow();
    void failed(const std::string& what, const QString& path);
    // The chart's tooltip over day `index`'s bars.
    QString barToolTip(int index) const;

    Dialogs& dialogs_;
    DocumentDialogs& documents_;
    DayReport report_;
    QString pdfSuggestion_;
    ReportInput input_;  // what the report was last refreshed with
    // The records and clock time the figures were last made of, to know a refresh that would
    // make them again as they are (a reload of an unchanged file).
    datafile::Records shownRecords_;
    datafile::ClockTime shownClock_;
    energy::PriceRuns shownPrices_;
    bool refreshed_ = false;
    bool placed_ = false;
    bool bandRows_ = false;
    int hoveredDay_ = -1;                        // the day whose bars the pointer is on, or -1
    voltage::VoltageWindow* voltage_ = nullptr;  // made at the first "Voltage…"
};

}  // namespace tessaran::report
