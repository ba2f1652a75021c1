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
#include "history/HistoryWindow.h"
#include "persist/Settings.h"
#include "platform/Colours.h"
#include "platform/DocumentDialogs.h"
#include "platform/Files.h"
#include "platform/SerialDevice.h"
#include "platform/Text.h"
#include "report/DayByDayReport.h"

namespace tessaran {

namespace {

using colour::kBlue;
using colour::kCyan;
using colour::kGreen;
using colour::kMagenta;
using colour::kNavy;
using colour::kRed;
using colour::kYellow;

QLabel* makeLabel(QWidget* parent, const char* caption, const QColor& background = QColor(),
                  const QColor& text = QColor(), bool centred = false) {
    auto* label = new FittedLabel(toQString(caption), parent);
    setColours(label, background, text);
    label->setAlignment(centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

}  // namespace

namespace {

// The program's palette must be the application's before the first window comes into being: a
// window not yet shown keeps the palette it was made with.
QWidget* withProgramPalette(QWidget* parent) {
    keepProgramPalette();
    return parent;
}

}  // namespace

Tessaran::Tessaran(Services services, QWidget* parent)
    : QWidget(withProgramPalette(parent)), services_(services) {
    setWindowTitle(kCaption);
    setWindowIcon(programIcon());
    setFont(msSansSerif(8.25));
    setFixedSize(785, 565);
    buildControls();
    setToolTips();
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
    delete history_;
    delete report_;
    delete errorScreen_;
    delete downloader_;
    delete browser_;
}

void Tessaran::buildControls() {
    Shape3 = new RoundedFrame(kBlue, 2, this);
    place(Shape3, 8, 8, 769, 97);

    Label1 = makeLabel(this, "Orv TESSARAN MK2 V1.0", QColor(), kRed, true);
    Label1->setFont(msSansSerif(18, true));
    place(Label1, 24, 9, 361, 25);

    Label4 = makeLabel(this, "Currency");
    place(Label4, 408, 16, 49, 17);
    SaveIt = new ClickableLabel(toQString("Save"), this);
    setColours(SaveIt, kGreen);
    SaveIt->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    place(SaveIt, 400, 16, 57, 17);
    SaveIt->hide();

    Text1 = new QLineEdit(toQString(persist::kDefaultCurrencySymbol), this);
    // A symbol the settings file cannot hold is refused, not saved as "?".
    Text1->setValidator(new Cp1252Validator(Text1));
    place(Text1, 456, 13.3, 25, 19);

    const char* ports[] = {"Port COM 1", "Port COM 2"};
    auto* portGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        Option1[i] = new FittedRadioButton(ports[i], this);
        place(Option1[i], 496, 16 + 16 * i, 81, 17);
        portGroup->addButton(Option1[i], i);
    }
    Option1[0]->setChecked(true);

    const struct {
        CommandButton** button;
        const char* caption;
        QColor colour;
        double left;
        double width;
    } buttons[] = {
        {&Notes, "Notes", kCyan, 16, 49},
        {&Replot, " Refresh Screen", kMagenta, 72, 57},
        {&SerialInput, "Download Data ", kGreen, 136, 57},
        {&ViewData, "View Data as Text ", kCyan, 200, 57},
        {&ExcelIt, " Excel Format", kGreen, 264, 57},
        {&Directory, "Directory", kCyan, 328, 57},
    };
    for (const auto& b : buttons) {
        *b.button = new CommandButton(b.caption, b.colour, this);
        place(*b.button, b.left, 40, b.width, 33);
    }
    DayByDay = new CommandButton("Day by Day", kCyan, this);
    place(DayByDay, 680, 540, 97, 21);
    History = new CommandButton("History", kCyan, this);
    place(History, 578, 540, 97, 21);

    UnitCost = makeLabel(this,
                         " Cost per kWh  \xA3"
                         "00.00:00",
                         kYellow, QColor(), true);
    place(UnitCost, 408, 40, 73, 41);

    Frame1 = new QFrame(this);
    Frame1->setFrameShape(QFrame::NoFrame);
    place(Frame1, 488, 48, 89, 41);
    const char* volts[] = {"230Vac", "110Vac"};
    const double voltsWidth[] = {57, 73};
    auto* voltsGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        Option2[i] = new FittedRadioButton(volts[i], Frame1);
        place(Option2[i], 8, 8 + 16 * i, voltsWidth[i], 17);
        voltsGroup->addButton(Option2[i], i);
    }
    Option2[0]->setChecked(true);

    Label5 = makeLabel(this, "Loaded Disk File", QColor(), kNavy, true);
    Label5->setFont(msSansSerif(9.75, true));
    place(Label5, 584, 24, 177, 17);
    Label9 = makeLabel(this, kNoFileSelected, QColor(), kNavy, true);
    Label9->setFont(msSansSerif(9.75, true));
    place(Label9, 584, 48, 177, 49);

    Label2 = makeLabel(this, " Chan 1 ", kYellow);
    place(Label2, 16, 80, 49, 17);
    CostChan1 = makeLabel(this, "", kYellow);
    place(CostChan1, 64, 80, 153, 17);
    Label3 = makeLabel(this, " Chan 2", kYellow);
    place(Label3, 216, 80, 49, 17);
    CostChan2 = makeLabel(this, "", kYellow);
    place(CostChan2, 264, 80, 153, 17);
    Label6 = makeLabel(this, "", kYellow, QColor(), true);
    place(Label6, 416, 80, 65, 17);

    const char* quantities[] = {" MAINS VOLTS", "CHAN 1 AMPS", "CHAN 2 AMPS"};
    const double quantityTop[] = {112, 288, 432};
    const double quantityHeight[] = {33, 32, 29};
    for (int i = 0; i < 3; ++i) {
        Label8[i] = makeLabel(this, quantities[i], kYellow, QColor(), true);
        place(Label8[i], 8, quantityTop[i], 49, quantityHeight[i]);
    }

    const double valueTop[] = {144, 160, 328, 344, 472, 488};
    for (int i = 0; i < 6; ++i) {
        Value[i] =
            makeLabel(this, i < 2 ? "0Vac" : "0.0A", kYellow, i % 2 == 0 ? kRed : kBlue, true);
        place(Value[i], 8, valueTop[i], 49, 17);
    }
    for (int i = 0; i < 2; ++i) {
        Timing[i] = makeLabel(this, "0h 0m", kYellow, i == 0 ? kRed : kBlue, true);
        place(Timing[i], 8, 184 + 16 * i, 49, 17);
    }

    Slider1 = new QSlider(Qt::Horizontal, this);
    Slider1->setRange(0, 2);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(1);
    Slider1->setTracking(false);  // a drag reloads once, where it is let go
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setTickInterval(1);
    place(Slider1, 0, 384, 57, 25);

    for (int i = 0; i < 6; ++i) {
        Picture1[i] = new GraphPanel(i, this);
        Picture1[i]->setScaleHeight(i < 2 ? 100 : 256);
        Picture1[i]->move(56, 112 + 72 * i);
    }

    setAccessibleNames();

    // The outline lies beneath the controls it frames.
    Shape3->lower();
    SaveIt->raise();
}

// What a screen reader says for the controls whose look alone tells what they are.
void Tessaran::setAccessibleNames() {
    const char* quantities[] = {"Mains volts", "Channel 1 amps", "Channel 2 amps"};
    const char* halves[] = {"graph 1, the first half of the record",
                            "graph 2, the second half of the record"};
    for (int i = 0; i < 6; ++i) {
        Picture1[i]->setAccessibleName(QStringLiteral("%1, %2").arg(
            QLatin1String(quantities[i / 2]), QLatin1String(halves[i % 2])));
        Picture1[i]->setKeyHelp(QStringLiteral(
            "Left and Right move the red cursor a record, with Shift the blue one; Page Up and "
            "Page Down a tenth of the view; Home and End to the first and the last record; "
            "+ and - zoom in and out"));
    }
    Text1->setAccessibleName(QStringLiteral("Currency symbol"));
    Slider1->setAccessibleName(QStringLiteral("Amps display multiplier"));
    Slider1->setAccessibleDescription(QStringLiteral("x1, x10 or x100"));
}

void Tessaran::setToolTips() {
    auto tip = [](QWidget* widget, const char* text) { widget->setToolTip(toQString(text)); };
    tip(ExcelIt,
        "Creates a file from the current named file suited to input by Excel having prefix "
        "\"TessaranXCL\"");
    for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Label4)}) {
        tip(w,
            "Set your own currency symbol via text box if you wish, then click Save when visible");
    }
    tip(SaveIt, "Click to save currency symbol");
    tip(Notes, "Click this for a few notes");
    tip(Slider1, "Changes amps display amplitude multiplier x1, x10, x100");
    tip(Option2[0], "Sets volts range based on 230Vac average value");
    tip(Option2[1], "Sets volts range based on 110Vac average value");
    tip(Replot, "Redraws display");
    // The port tips name the device, which takes a walk through the system's serial ports:
    // they are built when they are about to show (eventFilter), never at start-up.
    for (QRadioButton* option : Option1) {
        option->installEventFilter(this);
    }
    tip(ViewData, "Calls in loaded data for viewing via Notepad/Wordpad");
    tip(SerialInput, "Calls up PIC data download screen");
    tip(Directory, "Calls up file selection screen");
    tip(DayByDay, "Energy and cost of each day of the loaded file");
    tip(History, "The archive of every download: days, months, and any stretch in the graphs");
    const char* chan1 =
        "Shows Channel 1 kilowatt hours and cost (e.g. pounds, pence, fractions) for selected "
        "period between red & blue vertical lines";
    const char* chan2 =
        "Shows Channel 2 kilowatt hours and cost (e.g. pounds, pence, fractions) for selected "
        "period between red & blue vertical lines";
    tip(Label2, chan1);
    tip(CostChan1, chan1);
    tip(Label3, chan2);
    tip(CostChan2, chan2);
    tip(UnitCost,
        "Cost per kWh in your currency (e.g. pence or cents, etc, whatever you choose) to the "
        "nearest 2 decimal places, as set within PIC");
    const char* graphs =
        " - graph 1, oldest sample at left (0h 0m), to midway sample, then graph 2, midway to "
        "newest at right";
    const char* quantities[] = {"Volts", "Amps Channel 1", "Amps Channel 2"};
    for (int i = 0; i < 3; ++i) {
        tip(Label8[i], (std::string(quantities[i]) + graphs).c_str());
    }
    const char* valueTips[] = {
        "Voltage at red vertical line when mouse left button clicked",
        "Voltage at blue vertical line when mouse right button clicked",
        "Amps Channel 1 at red vertical line when mouse left button clicked",
        "Amps Channel 1 at blue vertical line when mouse right button clicked",
        "Amps Channel 2 at red vertical line when mouse left button clicked",
        "Amps Channel 2 at blue vertical line when mouse right button clicked",
    };
    for (int i = 0; i < 6; ++i) {
        tip(Value[i], valueTips[i]);
    }
    tip(Timing[0], "Timing at red vertical line when mouse left button clicked");
    tip(Timing[1], "Timing at blue vertical line when mouse right button clicked");
    tip(Label5, "Current loaded file name");
    tip(Label9, "Current loaded file name");
}

void Tessaran::connectControls() {
    for (int i = 0; i < 2; ++i) {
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
    const std::string text = "Selects port COM" + std::to_string(index + 1) + "  address (" +
                             serialDeviceName(index + 1) + ")";
    Option1[index]->setToolTip(toQString(text));
}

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

void Tessaran::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& failure) {
        dialogs().setBusyPointer(false);
        reportError(asRunTimeError(failure));
    }
}

// --- Shell ---------------------------------------------------------------------------------

void Tessaran::saveDefaults() {
    try {
        persist::SaveDefaults(state_, {browser().historyBoxText(), Option2[0]->isChecked(),
                                       display_.currencySymbol()});
    } catch (const RunTimeError&) {
        // Name the file for the error screen when the caller's step names nothing else.
        if (state_.OperationText.empty()) {
            state_.OperationText = persist::kSettingsFile;
        }
        throw;
    }
}

void Tessaran::inputSamples() {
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
    Label9->repaint();
}

void Tessaran::repaintMainWindow() {
    repaint();
}

TessaranDIR& Tessaran::browser() {
    if (!browser_) {
        browser_ = new TessaranDIR(*this, this);
        connect(browser_, &TessaranDIR::discarded, this, [this] {
            // Discarded after its close event has been handled; the next use makes a fresh one.
            if (browser_) {
                browser_->deleteLater();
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
    if (!startingUp_) {
        saveDefaults();
    }
}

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
    const QSignalBlocker block(option);
    option->setChecked(true);
    return true;
}

void Tessaran::Slider1_Change() {
    state_.AmpsGain = display::ampsGainAt(Slider1->value());
    redraw();
}

void Tessaran::Text1_Click() {
    SaveIt->show();
}

void Tessaran::SaveIt_Click() {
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
    downloader().ProgressBar1->setValue(0);
    downloader().show();
    downloader().raise();
    downloader().activateWindow();
}

std::optional<std::string> Tessaran::selectedPathOrSayNone() {
    const std::string& path = checkedAt(state_.SlotPath, state_.CurrentSlot);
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
    state_.OperationText = path;
    files::probe(path);
    if (!viewer().open(files::nativePath(path))) {
        dialogs().messageBox("No text viewer could be started for " + path, box::Exclamation);
    }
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
        event->ignore();
        return;
    }
    // Every file is closed by its owner; the other screens go with the main window and
    // nothing is saved.
    delete browser_;
    delete downloader_;
    delete history_;
    delete report_;
    if (errorScreen_) {
        errorScreen_->close();
    }
    event->accept();
    QCoreApplication::quit();
}

}  // namespace tessaran
