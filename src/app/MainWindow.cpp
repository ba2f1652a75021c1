/*
 * Connects the main window's controls to its commands and opens the other screens when they are
 * first wanted. A signal goes through guarded() to a handler, which changes state_ and then saves
 * the defaults, redraws or shows a screen; an exception on the way ends on the error screen. The
 * display code works on the same widgets through the pointers copied into display_. The controls
 * must therefore be built before they are copied or connected. Shutdown is shared between
 * closeEvent() and the destructor, so both cope with screens that were never made or have already
 * gone.
 */
#include "app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

#include "acquire/TessaranOCX.h"
#include "app/ExcelCommand.h"
#include "browse/TessaranDIR.h"
#include "display/Cursors.h"
#include "display/InputSamples.h"
#include "display/Panels.h"
#include "errors/ErrorReport.h"
#include "errors/TessaranShowError.h"
#include "persist/Settings.h"
#include "platform/Colours.h"
#include "platform/Files.h"
#include "platform/SerialDevice.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

// The program's palette must be the application's before the first window comes into being: a
// window not yet shown keeps the palette it was made with.
QWidget* withProgramPalette(QWidget* parent) {
    keepProgramPalette();
    return parent;
}

}  // namespace

// withProgramPalette() runs while the argument for the QWidget base is worked out, so the palette
// is in place before any part of the window exists. The constructor's body would be too late for
// that.
Tessaran::Tessaran(Services services, QWidget* parent)
    : QWidget(withProgramPalette(parent)), services_(services) {
    setWindowTitle(kCaption);
    setWindowIcon(programIcon());
    setFont(msSansSerif(8.25));
    setFixedSize(785, 565);
    // The control pointers hold nothing usable until this call, and each step after it
    // dereferences or copies them.
    buildControls();
    setToolTips();
    // Connecting after buildControls() keeps the options it checks there from running their click
    // handlers, which would save defaults before any had been read.
    connectControls();
    display_.Picture1 = Picture1;
    display_.Value = Value;
    display_.Timing = Timing;
    display_.Label9 = Label9;
    display_.Label6 = Label6;
    display_.UnitCost = UnitCost;
    display_.CostChan1 = CostChan1;
    display_.CostChan2 = CostChan2;
    display_.Text1 = Text1;
    display_.Option2_0 = Option2[0];
}

Tessaran::~Tessaran() {
    detachHandlers(*this);
    // The screens reach this window's state and services, which go before QWidget deletes
    // its children: the screens go first.
    if (later_) {
        later_->closeWindows();
    }
    // These pointers are null when a screen was never made or closeEvent() has already deleted it,
    // and deleting null does nothing.
    delete errorScreen_;
    delete downloader_;
    delete browser_;
}

void Tessaran::connectControls() {
    for (int i = 0; i < 2; ++i) {
        // A change of option sends two signals, and only the one that switches on is acted on.
        // Going from COM 1 to COM 2, Option1[0] sends false and is ignored, then Option1[1] sends
        // true and Option1_Click(1) runs once.
        connect(Option1[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) {
                guarded([&] { Option1_Click(i); });
            }
        });
        connect(Option2[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                guarded([&] { Option2_Click(); });
            }
        });
    }
    connect(Slider1, &QSlider::valueChanged, this, [this] { guarded([&] { Slider1_Change(); }); });
    // The filter lets eventFilter() see mouse presses in the box, for which QLineEdit has no
    // signal. The beep answers a character that the box's validator refuses.
    Text1->installEventFilter(this);
    connect(Text1, &QLineEdit::inputRejected, this, [this] { dialogs().beep(); });
    connect(SaveIt, &ClickableLabel::clicked, this, [this] { guarded([&] { SaveIt_Click(); }); });
    connect(Replot, &QPushButton::clicked, this, [this] { guarded([&] { Replot_Click(); }); });
    connect(SerialInput, &QPushButton::clicked, this,
            [this] { guarded([&] { SerialInput_Click(); }); });
    connect(ViewData, &QPushButton::clicked, this, [this] { guarded([&] { ViewData_Click(); }); });
    connect(Notes, &QPushButton::clicked, this, [this] { guarded([&] { Notes_Click(); }); });
    connect(ExcelIt, &QPushButton::clicked, this, [this] { guarded([&] { ExcelIt_Click(); }); });
    connect(Directory, &QPushButton::clicked, this,
            [this] { guarded([&] { Directory_Click(); }); });
    connect(DayByDay, &QPushButton::clicked, this, [this] { guarded([&] { DayByDay_Click(); }); });
    connect(History, &QPushButton::clicked, this, [this] { guarded([&] { History_Click(); }); });
    // Each panel passes its own index, so all of them share the same handlers. The height of a
    // mouse press is dropped; only its place across the panel is passed on.
    for (GraphPanel* panel : Picture1) {
        connect(panel, &GraphPanel::mousePressed, this,
                [this](int index, int button, double x, double) {
                    guarded([&] { Picture1_MouseDown(*this, display_, index, button, x); });
                });
        connect(panel, &GraphPanel::wheelTurned, this,
                [this](int index, int notches, bool pan, int column) {
                    guarded([&] { Picture1_MouseWheel(display_, index, notches, pan, column); });
                });
        connect(panel, &GraphPanel::keyPressed, this,
                [this](int index, display::PanelKey key, bool blue) {
                    guarded([&] { Picture1_KeyDown(*this, display_, index, key, blue); });
                });
        panel->setToolTipSource(
            [this](int index, int column) { return Picture1_ToolTip(display_, index, column); });
    }
}

// The device behind a port can change as adapters come and go, so its tip is built afresh.
void Tessaran::showPortDevice(int index) {
    // The index counts from 0 and the ports from 1: index 0 names COM1 and asks for the device of
    // port 1.
    const std::string text = "Selects port COM" + std::to_string(index + 1) + "  address (" +
                             serialDeviceName(index + 1) + ")";
    Option1[index]->setToolTip(toQString(text));
}

// The tip's text is replaced while the ToolTip event is still on its way to the option. The event
// is then passed on, not swallowed, so the same hover shows the new text, and a click in the
// currency box still places the caret.
bool Tessaran::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        for (int i = 0; i < 2; ++i) {
            if (watched == Option1[i]) {
                showPortDevice(i);
            }
        }
    }
    // Only a mouse click in the currency box offers its Save button; typing does not.
    if (watched == Text1 && event->type() == QEvent::MouseButtonPress) {
        guarded([&] { Text1_Click(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Qt does not support exceptions leaving a slot and crossing its event loop, so they are stopped
// here and the window goes on taking commands.
void Tessaran::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& failure) {
        // A handler that threw may not have reached its own reset of the busy pointer.
        dialogs().setBusyPointer(false);
        reportError(asRunTimeError(failure));
    }
}

// --- Shell ---------------------------------------------------------------------------------

void Tessaran::saveDefaults() {
    try {
        // Asking for the history box text makes the file selection screen if there is none, so a
        // save can construct that screen.
        persist::SaveDefaults(state_, {browser().historyBoxText(), Option2[0]->isChecked(),
                                       display_.currencySymbol()});
    } catch (const RunTimeError&) {
        // Name the file for the error screen when the caller's step names nothing else.
        if (state_.OperationText.empty()) {
            state_.OperationText = persist::kSettingsFile;
        }
        // The failure still goes to the caller, which decides how to report it; a click handler
        // leaves that to guarded().
        throw;
    }
}

void Tessaran::inputSamples() {
    // The stretch is forgotten first and the report refreshed last, because the report's input
    // depends on whether the panels show a stretch or a file.
    returnToFiles();
    InputSamples(*this, display_);
    refreshReport();
}

void Tessaran::reportError(const RunTimeError& error) {
    dialogs().beep();
    errorScreen().showTexts(waitresponse(state_, error));
}

bool Tessaran::driveNotReady() {
    return driveNotReadyDialog(state_, dialogs());
}

void Tessaran::showLoadedName() {
    Label9->setText(toQString(checkedAt(state_.SlotName, state_.CurrentSlot)));
    // repaint() draws at once, where update() would wait for the event loop, so the name is
    // visible even if long work follows in the same handler.
    Label9->repaint();
}

void Tessaran::repaintMainWindow() {
    repaint();
}

// Call this at each use and do not keep the reference: once the user closes the screen, the object
// behind it is deleted.
TessaranDIR& Tessaran::browser() {
    if (!browser_) {
        browser_ = new TessaranDIR(*this, this);
        connect(browser_, &TessaranDIR::discarded, this, [this] {
            // Discarded after its close event has been handled; the next use makes a fresh one.
            if (browser_) {
                browser_->deleteLater();
                // deleteLater() leaves the object alive until the event loop gets to it, so the
                // QPointer would not clear itself yet. Without this line browser() could hand out
                // the closed screen.
                browser_ = nullptr;
            }
        });
    }
    return *browser_;
}

TessaranOCX& Tessaran::downloader() {
    if (!downloader_) {
        downloader_ = new TessaranOCX(*this, this);
    }
    return *downloader_;
}

TessaranShowError& Tessaran::errorScreen() {
    if (!errorScreen_) {
        errorScreen_ = new TessaranShowError(this);
    }
    return *errorScreen_;
}

// --- Commands ------------------------------------------------------------------------------

void Tessaran::Option1_Click(int index) {
    state_.ComPort = index + 1;
    // While startingUp_ is set, the choice takes effect but is not written back to the settings.
    if (!startingUp_) {
        saveDefaults();
    }
}

// Only the first two panels show volts, so only their scale changes: 100 for the 230 option, 150
// for the 110 one.
void Tessaran::applyVoltsRange() {
    const bool range230 = Option2[0]->isChecked();
    state_.MainsNominal = range230 ? 230 : 110;
    for (int i = 0; i < 2; ++i) {
        Picture1[i]->setScaleHeight(range230 ? 100 : 150);
    }
}

void Tessaran::Option2_Click() {
    applyVoltsRange();
    if (!startingUp_) {
        saveDefaults();
    }
}

bool Tessaran::selectOption(const std::array<QRadioButton*, 2>& group, int index) {
    QRadioButton* option = checkedAt(group, index);
    if (option->isChecked()) {
        return false;
    }
    // Without the blocker, setChecked() would run the click handler through connectControls(), and
    // the caller would then run it a second time. The option that loses its mark still sends its
    // signal, but with false, which is ignored.
    const QSignalBlocker block(option);
    option->setChecked(true);
    return true;
}

void Tessaran::Slider1_Change() {
    // The gain must be set before redraw(), which loads the data again with it.
    state_.AmpsGain = display::ampsGainAt(Slider1->value());
    redraw();
}

void Tessaran::Text1_Click() {
    SaveIt->show();
}

void Tessaran::SaveIt_Click() {
    // With an empty box nothing is saved and Save stays visible, so the user can type a symbol and
    // click again.
    if (Text1->text().isEmpty()) {
        return;
    }
    SaveIt->hide();
    saveDefaults();
    Replot->setFocus();
}

void Tessaran::Replot_Click() {
    redraw();
}

void Tessaran::SerialInput_Click() {
    // The download screen is kept from one use to the next, so its bar may still show the last
    // download.
    downloader().ProgressBar1->setValue(0);
    downloader().show();
    downloader().raise();
    downloader().activateWindow();
}

std::optional<std::string> Tessaran::selectedPathOrSayNone() {
    const std::string& path = checkedAt(state_.SlotPath, state_.CurrentSlot);
    // kNoFileSelected serves both as the mark of an empty slot and as the message shown for it, so
    // the slot must hold exactly this text to count as empty.
    if (path == kNoFileSelected) {
        dialogs().beep();
        dialogs().messageBox(kNoFileSelected, box::Exclamation);
        return std::nullopt;
    }
    return path;
}

void Tessaran::ViewData_Click() {
    const std::optional<std::string> selected = loadedDataPath();
    if (!selected) {
        return;
    }
    const std::string& path = *selected;
    // Set before the file is touched: if probe() throws, the viewer is not started and the text is
    // still in state_ when reportError() passes it on.
    state_.OperationText = path;
    files::probe(path);
    if (!viewer().open(files::nativePath(path))) {
        dialogs().messageBox("No text viewer could be started for " + path, box::Exclamation);
    }
    // saveDefaults() keeps a text that is already set, so one left here would name this file for a
    // later failure to save.
    state_.OperationText.clear();
}

std::string Tessaran::notesText() {
    return "Vertical lines in graph area =\n\r\r"
           "White - Points at which PIC recording session started\n\r"
           "Red   - Timing point selected by left mouse click\n\r"
           "Blue  - Timing point selected by right mouse click\n\r\r"
           "Amps & volts values are at the respective points at red & blue lines\n\r"
           "Costs & kW hours are taken for period between red and blue lines\n\r"
           "Cost per kWh is set from within PIC unit\n\r\r"
           "Hover mouse over buttons & labels for info on their function";
}

void Tessaran::Notes_Click() {
    dialogs().messageBox(notesText(), box::Information);
}

void Tessaran::ExcelIt_Click() {
    if (const std::optional<std::string> path = loadedDataPath()) {
        // The namespace is needed: inside the class, plain ExcelIt is the button, not the function
        // that writes the file.
        tessaran::ExcelIt(*this, *path);
    }
}

void Tessaran::Directory_Click() {
    browser().enter();
}

// --- Shutdown ------------------------------------------------------------------------------

void Tessaran::closeEvent(QCloseEvent* event) {
    // A download runs to its end inside its click, which keeps the windows painting: a close
    // that arrives meanwhile would pull its screen from under it.
    if (downloader_ && downloader_->busy()) {
        // The close is dropped, not put off: no record of it is kept here, so the user has to
        // close the window again after the download.
        event->ignore();
        return;
    }
    // Every file is closed by its owner; the other screens go with the main window and
    // nothing is saved.
    delete browser_;
    delete downloader_;
    if (later_) {
        // later_ itself stays, and the destructor calls closeWindows() again, so an implementation
        // must accept a second call.
        later_->closeWindows();
    }
    if (errorScreen_) {
        errorScreen_->close();
    }
    event->accept();
    QCoreApplication::quit();
}

}  // namespace tessaran
