#pragma once
// The "Voltage" window: the mains voltage of a data file or of an archive stretch against the
// supply's limits. The figures come from the core (VoltageReport, VoltageTexts); this window
// lays them out (buildControls) and runs the controls (the _Click handlers).

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QWidget>
#include <QtCharts/QChartView>

#include "datafile/ClockTime.h"
#include "datafile/Records.h"
#include "platform/Dialogs.h"
#include "platform/DocumentDialogs.h"
#include "voltage/VoltageDocument.h"
#include "voltage/VoltageReport.h"

namespace tessaran::voltage {

// What the window reports on.
struct VoltageInput {
    ReportSource source;  // "File" or "Logger", and its name
    datafile::Records records;
    datafile::ClockTime clock;
    QString pdfSuggestion;  // where Save as PDF offers to write
};

class VoltageWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kTitle = "Voltage";

    VoltageWindow(Dialogs& dialogs, DocumentDialogs& documents, QWidget* parent = nullptr);

    // Shows the report of `input` under the limits chosen.
    void refresh(VoltageInput input);
    const VoltageReport& report() const { return report_; }

    // Handlers, as the controls run them.
    void LimitsChooser_Click(int index);
    void SavePdf_Click();
    void CopyTable_Click();

    QLabel* Header;
    QComboBox* LimitsChooser;  // EN 50160, the UK's, or the user's own
    QChartView* Chart;         // each day's lowest, mean and highest
    QTabWidget* Tabs;
    QTableWidget* Weeks;
    QTableView* Events;  // rows made as they are shown: a failing supply has thousands
    QChartView* Histogram;
    QPushButton* SavePdf;
    QPushButton* CopyTable;  // the table of the tab shown

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildControls();
    void setAccessibleNames();
    void rebuild();
    void showHeader();
    void showCharts();
    void showTables();

    class EventRows;
    EventRows* eventRows_;
    Dialogs& dialogs_;
    DocumentDialogs& documents_;
    VoltageInput input_;
    Limits limits_ = euLimits();
    std::optional<Limits> ownLimits_;
    VoltageReport report_;
};

}  // namespace tessaran::voltage
