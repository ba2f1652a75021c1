#pragma once
// The history window: the archive's loggers, a logger's days newest first under their months,
// a chart of the chosen days, and the way to show any stretch of them in the main window's
// graphs. The figures come from the core (HistoryTable and HistoryStretch over the archive);
// this window lays them out and runs the buttons.

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QChartView>
#include <functional>
#include <string>
#include <vector>

#include "history/HistoryStretch.h"
#include "history/HistoryTable.h"
#include "history/HistoryTariff.h"
#include "platform/Dialogs.h"
#include "platform/DocumentDialogs.h"
#include "tariff/TariffChooser.h"

namespace tessaran::voltage {
class VoltageWindow;
}

namespace tessaran::history {

class DownloadsView;

class HistoryWindow : public QWidget {
    Q_OBJECT
  public:
    // What the window asks of the main window.
    struct Host {
        std::function<std::string()> currencySymbol;  // the main window's, for the costs
        std::function<void(const StretchChoice&)> showInGraphs;
        std::function<QString()> addFolder;  // where "Add data files..." starts
    };

    static constexpr const char* kTitle = "History of the archive";

    // `location` names the archive.
    HistoryWindow(Dialogs& dialogs, DocumentDialogs& documents, Host host, QString location,
                  QWidget* parent = nullptr);

    // Reads the archive afresh: its loggers, the chosen logger's days, the chart.
    void refresh();

    // The rows shown, newest month first.
    const std::vector<MonthRow>& months() const { return months_; }
    const std::string& logger() const { return logger_; }
    // The item of a day, or none.
    QTreeWidgetItem* dayItem(const QDate& date) const;

    // Handlers, as the controls run them.
    void Logger_Click(int index);
    void Rename_Click();
    void Days_SelectionChange();
    void Days_DoubleClick(QTreeWidgetItem* item);
    void ShowInGraphs_Click();
    void AddFiles_Click();
    void Voltage_Click();
    void Downloads_Click();

    QLabel* ArchiveLine;  // which archive is open: its file, or its server without the password
    QLabel* NoArchive;
    QLabel* LoggerLabel;
    QComboBox* Logger;
    QPushButton* Rename;
    QPushButton* Downloads;               // "Downloads…": the logger's kept downloads, to correct
    tariff::TariffChooser* TariffButton;  // "Tariff…": the days' costs under tariffs too
    QLabel* Comparison;                   // under tariffs: their comparison
    QHBoxLayout* Tools;  // the logger's row; the choosers of further views go at its end
    QTreeWidget* Days;
    QChartView* Chart;
    QLabel* Status;
    QProgressBar* Progress;
    QPushButton* AddFiles;
    QPushButton* ShowInGraphs;
    QPushButton* Voltage;  // "Voltage…": the supply voltage of the days shown

  protected:
    // Coming back to the window reads the archive again when it changed meanwhile (a download,
    // the command line).
    void changeEvent(QEvent* event) override;
    // Escape and Ctrl+W close it, as they close the day-by-day report; the table and the
    // buttons pass them on to here.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildControls();
    void readArchive();
    // `why`: the archive is there but cannot be read (the label says so, not "no archive yet").
    void showNoArchive(bool none, const std::string& why = {});
    void showLoggers(const std::vector<std::string>& names);
    void showDays();
    void showChart();
    // The days of the selection (of a month, all its days), oldest first; all without one.
    std::vector<DayRow> selectedDays() const;
    void showStretch(const QDate& from, const QDate& to);
    // Tells the user what went wrong with the archive.
    void failed(const std::exception& error);

    Dialogs& dialogs_;
    DocumentDialogs& documents_;
    Host host_;
    QString location_;
    std::string logger_;  // the logger shown, UTF-8
    std::vector<MonthRow> months_;
    QString readStamp_;  // the archive's files as the last refresh found them
    std::optional<HistoryTariffs> underTariff_;  // the days under the tariffs chosen, if any
    voltage::VoltageWindow* voltage_ = nullptr;  // made at the first "Voltage…"
    DownloadsView* downloads_ = nullptr;         // made at the first "Downloads…"
};

}  // namespace tessaran::history
