#pragma once
// The main window: owns the application state, runs start-up and shutdown, and holds the
// graph panels, readouts and the commands of the program.

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/LaterWindows.h"
#include "display/DisplayControls.h"
#include "display/GraphPanel.h"
#include "history/HistoryStretch.h"
#include "platform/Widgets.h"
#include "state/AppState.h"
#include "state/Shell.h"

namespace tessaran {

class TessaranDIR;
class TessaranOCX;
class TessaranShowError;
namespace report {
class DayByDayReport;
}
namespace history {
class HistoryWindow;
}

// The platform services the window uses; tests pass doubles.
struct Services {
    Dialogs& dialogs;
    const Clock& clock;
    TextViewer& viewer;
};

// The Windows path through which the window reaches the native file `nativePath` (absolute):
// none when no drive holds it or its name cannot be told apart from another's.
std::optional<std::string> windowsPathOf(const QString& nativePath);

class Tessaran : public QWidget, public Shell {
    Q_OBJECT
  public:
    static constexpr const char* kCaption = "Orv TESSARAN Mk2 Logger  V1.0  21MAY04";

    explicit Tessaran(Services services, QWidget* parent = nullptr);
    ~Tessaran() override;

    // Start-up, run once when the window loads. False when it met a non-recoverable error and
    // the program must end.
    bool startUp();
    // After start-up: puts the data file named on the command line (a Windows path, as
    // windowsPathOf() gives it) in the current slot, then loads and draws it, as a double-click
    // in the file selection screen does. Nothing is saved.
    void openStartFile(const std::string& windowsPath);

    // Shell
    AppState& state() override { return state_; }
    Dialogs& dialogs() override { return services_.dialogs; }
    const Clock& clock() override { return services_.clock; }
    TextViewer& viewer() override { return services_.viewer; }
    void saveDefaults() override;
    void inputSamples() override;
    void reportError(const RunTimeError& error) override;
    bool driveNotReady() override;
    void showLoadedName() override;
    void repaintMainWindow() override;
    void addToArchive(const std::string& dataName, std::int64_t momentMs) override;

    // The other screens, made at their first use (the file selection screen again after the
    // user has closed it).
    TessaranDIR& browser();
    TessaranOCX& downloader();
    TessaranShowError& errorScreen();
    bool browserExists() const { return !browser_.isNull(); }
    bool errorScreenExists() const { return !errorScreen_.isNull(); }

    // The command handlers, as the controls run them.
    void Option1_Click(int index);
    void Option2_Click();
    void Slider1_Change();
    void Text1_Click();
    void SaveIt_Click();
    void Replot_Click();
    void SerialInput_Click();
    void ViewData_Click();
    void Notes_Click();
    void ExcelIt_Click();
    void Directory_Click();
    void DayByDay_Click();
    void History_Click();

    // The day-by-day report window, once it has been opened. (Defined where the later windows
    // are linked in, as in the tests.)
    report::DayByDayReport* reportWindow() const;
    // The history window, once it has been opened. (The same.)
    history::HistoryWindow* historyWindow() const;
    // Draws a stretch of the archive in the panels, in place of the current slot's file, until
    // a file is loaded again (the file selection screen, a download). Refresh and the slider
    // reload it.
    void showStretch(const history::StretchChoice& choice);
    // The stretch the panels show; none while they show a file.
    const std::optional<history::StretchChoice>& shownStretch() const { return stretch_; }

    // The notes message, exactly as shown.
    static std::string notesText();

    // Controls, named as the program knows them.
    RoundedFrame* Shape3;
    QLabel* Label1;
    ClickableLabel* SaveIt;
    QLabel* Label4;
    QLineEdit* Text1;
    std::array<QRadioButton*, 2> Option1;
    CommandButton* Notes;
    CommandButton* Replot;
    CommandButton* SerialInput;
    CommandButton* ViewData;
    CommandButton* ExcelIt;
    CommandButton* Directory;
    CommandButton* DayByDay;
    CommandButton* History;
    QLabel* ArchiveNotice;
    QLabel* UnitCost;
    QFrame* Frame1;
    std::array<QRadioButton*, 2> Option2;
    QLabel* Label5;
    QLabel* Label9;
    QLabel* Label2;
    QLabel* CostChan1;
    QLabel* Label3;
    QLabel* CostChan2;
    QLabel* Label6;
    std::array<QLabel*, 3> Label8;
    std::array<QLabel*, 6> Value;
    std::array<QLabel*, 2> Timing;
    QSlider* Slider1;
    std::array<GraphPanel*, 6> Picture1;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The controls, in the steps of their places on the window.
    void buildControls();
    void buildHeader();
    void buildCommandButtons();
    void buildPriceAndVolts();
    void buildLoadedFileLabels();
    void buildCostLabels();
    void buildReadouts();
    void buildAmpsSlider();
    void buildGraphPanels();
    void setToolTips();
    void setAccessibleNames();
    void showPortDevice(int index);  // the tip of a port option, naming its device now
    void connectControls();

    // Runs a handler, reporting any run-time error on the error screen: no failure of a
    // command ends the program.
    void guarded(const std::function<void()>& handler);

    // A program step that selects an option: true when it was not selected, and the caller
    // then runs the group's click handler, as a user's click does.
    static bool selectOption(const std::array<QRadioButton*, 2>& group, int index);
    void applyVoltsRange();
    // The current slot's path; none after telling the user, with a beep, that none is selected.
    std::optional<std::string> selectedPathOrSayNone();
    // The data file of what the panels show: the current slot's, or a stretch written as one
    // in the working folder; none after telling the user that none is selected.
    std::optional<std::string> loadedDataPath();
    // Reloads what the panels show: the stretch, or the current slot's file.
    void redraw();
    // Forgets the stretch, if one is shown: the panels show files again.
    void returnToFiles();
    // The report, the history window and the archive, loaded at their first use.
    LaterWindows& later();
    LaterWindows* laterIfLoaded() const { return later_.get(); }

    // Start-up phases.
    void startUpDefaults();
    void ensureHistoryFile();
    void applySettingsFile();
    bool pointBrowserAtDefaults();
    void firstRun();
    void settingsFallback();
    // Shows the loaded file in the report window, when there is one.
    void refreshReport();
    // What the report shows: the current slot's file, or the stretch the panels show.
    report::ReportInput reportInput();
    // A write of start-up that fails is reported once; the program then runs on its defaults.
    void startUpWrite(const std::string& what, const std::function<void()>& write);

    Services services_;
    AppState state_;
    DisplayControls display_;
    // The other screens are this window's children, which own them; a screen that goes
    // clears its pointer.
    QPointer<TessaranDIR> browser_;
    QPointer<TessaranOCX> downloader_;
    QPointer<TessaranShowError> errorScreen_;
    std::unique_ptr<LaterWindows> later_;
    std::optional<history::StretchChoice> stretch_;
    bool startingUp_ = false;
    bool startUpWriteFailed_ = false;
};

}  // namespace tessaran
