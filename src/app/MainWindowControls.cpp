// The main window's controls: their places, captions, colours, tool tips and the names a screen
// reader says.

#include "app/MainWindow.h"
#include "persist/Settings.h"
#include "platform/Colours.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

using colour::kBlue;
using colour::kCyan;
using colour::kGreen;
using colour::kMagenta;
using colour::kNavy;
using colour::kRed;
using colour::kYellow;

// A default QColor() is invalid and stands for a colour not given. The parent owns the label.
// Wrapping is on for each label made here, so one that must stay on a single line has to turn it
// off afterwards.
QLabel* makeLabel(QWidget* parent, const char* caption, const QColor& background = QColor(),
                  const QColor& text = QColor(), bool centred = false) {
    auto* label = new FittedLabel(toQString(caption), parent);
    setColours(label, background, text);
    label->setAlignment(centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// By default Qt moves the Tab key through controls in the order they were made, so reordering
// these calls also changes keyboard navigation. setAccessibleNames() comes after the builders
// because it uses the panels, the currency box and the slider.
void Tessaran::buildControls() {
    buildHeader();
    buildCommandButtons();
    buildPriceAndVolts();
    buildLoadedFileLabels();
    buildCostLabels();
    buildReadouts();
    buildAmpsSlider();
    buildGraphPanels();
    setAccessibleNames();

    // The outline lies beneath the controls it frames.
    Shape3->lower();
    // Save lies over the word Currency: it spans 400 to 457 across and Label4 408 to 457, both
    // from 16 to 33 down. It must be on top to cover the word and receive the click.
    SaveIt->raise();
}

// The outlined top band's title, currency symbol and port options.
void Tessaran::buildHeader() {
    Shape3 = new RoundedFrame(kBlue, 2, this);
    // The band leaves a margin of 8 at each side of the fixed width: 8 + 769 = 777, and 785 - 777
    // = 8.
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
    // Hidden until Text1_Click() shows it; SaveIt_Click() hides it again when there is a symbol to
    // save.
    SaveIt->hide();

    Text1 = new QLineEdit(toQString(persist::kDefaultCurrencySymbol), this);
    // A symbol the settings file cannot hold is refused, not saved as "?".
    Text1->setValidator(new Cp1252Validator(Text1));
    place(Text1, 456, 13.3, 25, 19);

    const char* ports[] = {"Port COM 1", "Port COM 2"};
    // The group makes the two options exclusive, and each id equals the index that Option1_Click()
    // gets.
    auto* portGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        Option1[i] = new FittedRadioButton(ports[i], this);
        place(Option1[i], 496, 16 + 16 * i, 81, 17);
        portGroup->addButton(Option1[i], i);
    }
    // No handler is connected yet, so this only marks the button; it does not set state_.ComPort.
    Option1[0]->setChecked(true);
}

void Tessaran::buildCommandButtons() {
    // The table holds the addresses of the member pointers, so the loop can store each new button
    // in its field as well as place it. A new row needs a left edge that clears the one before:
    // Replot ends at 72 + 57 = 129 and SerialInput starts at 136.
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
    // The bottom row is shared by three controls that must not overlap: the notice ends at 8 + 565
    // = 573, History runs from 578 to 675, and Day by Day starts at 680.
    DayByDay = new CommandButton("Day by Day", kCyan, this);
    place(DayByDay, 680, 540, 97, 21);
    History = new CommandButton("History", kCyan, this);
    place(History, 578, 540, 97, 21);
    // Empty but while a download's import into a shared archive waits for another machine's.
    ArchiveNotice = makeLabel(this, "", QColor(), kNavy);
    // Undoes the wrapping set by makeLabel(): the notice has room for one line only, and a second
    // would be cut off.
    ArchiveNotice->setWordWrap(false);
    ArchiveNotice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    place(ArchiveNotice, 8, 540, 565, 21);
}

// The logger's price and the volts range options in their frame.
void Tessaran::buildPriceAndVolts() {
    // The caption is split after \xA3, the pound sign in code page 1252, because a hex escape
    // takes in every hex digit that follows. Joined to the next piece, it would swallow the zeros
    // of the price.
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
        // These options are children of Frame1, so their places count from its corner: 488 + 8 =
        // 496 across, which lines them up under the port options.
        Option2[i] = new FittedRadioButton(volts[i], Frame1);
        place(Option2[i], 8, 8 + 16 * i, voltsWidth[i], 17);
        voltsGroup->addButton(Option2[i], i);
    }
    // Agrees with the height of 100 that buildGraphPanels() gives the volts panels. Changing the
    // default here means changing it there too, since applyVoltsRange() does not run during
    // building.
    Option2[0]->setChecked(true);
}

void Tessaran::buildLoadedFileLabels() {
    Label5 = makeLabel(this, "Loaded Disk File", QColor(), kNavy, true);
    Label5->setFont(msSansSerif(9.75, true));
    place(Label5, 584, 24, 177, 17);
    // Starts with the same text that marks an empty slot; showLoadedName() replaces it. The height
    // of 49 leaves a long name room to wrap.
    Label9 = makeLabel(this, kNoFileSelected, QColor(), kNavy, true);
    Label9->setFont(msSansSerif(9.75, true));
    place(Label9, 584, 48, 177, 49);
}

// Each channel's energy and cost between the cursors, and the time between them.
void Tessaran::buildCostLabels() {
    // Each label in this row starts one unit before the last one ends, so the yellow runs on
    // without a gap: 16 + 49 = 65 and the next starts at 64, then 64 + 153 = 217 and the next
    // starts at 216.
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
}

// The left column: each quantity's caption, its readings at the cursors and their times.
void Tessaran::buildReadouts() {
    const char* quantities[] = {" MAINS VOLTS", "CHAN 1 AMPS", "CHAN 2 AMPS"};
    const double quantityTop[] = {112, 288, 432};
    const double quantityHeight[] = {33, 32, 29};
    for (int i = 0; i < 3; ++i) {
        Label8[i] = makeLabel(this, quantities[i], kYellow, QColor(), true);
        place(Label8[i], 8, quantityTop[i], 49, quantityHeight[i]);
    }

    const double valueTop[] = {144, 160, 328, 344, 472, 488};
    // The readings come in pairs for each quantity, red cursor first, then blue. For i = 3 that
    // gives "0.0A" in blue at 344, the Channel 1 amps at the blue line. The display code and the
    // tool tips rely on the same order.
    for (int i = 0; i < 6; ++i) {
        Value[i] =
            makeLabel(this, i < 2 ? "0Vac" : "0.0A", kYellow, i % 2 == 0 ? kRed : kBlue, true);
        place(Value[i], 8, valueTop[i], 49, 17);
    }
    for (int i = 0; i < 2; ++i) {
        Timing[i] = makeLabel(this, "0h 0m", kYellow, i == 0 ? kRed : kBlue, true);
        place(Timing[i], 8, 184 + 16 * i, 49, 17);
    }
}

void Tessaran::buildAmpsSlider() {
    Slider1 = new QSlider(Qt::Horizontal, this);
    // Three positions, for the multipliers x1, x10 and x100; Slider1_Change() turns the position
    // into the gain.
    Slider1->setRange(0, 2);
    Slider1->setSingleStep(1);
    // Qt's default page step is 10, which would carry a click in the groove past the middle
    // position, from one end to the other.
    Slider1->setPageStep(1);
    Slider1->setTracking(false);  // a drag reloads once, where it is let go
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setTickInterval(1);
    place(Slider1, 0, 384, 57, 25);
}

// The panels stand in one column, two for each quantity: i / 2 gives the quantity and i % 2 the
// half of the record. Panel 3 is thus the second half of Channel 1 and lies at 112 + 72 * 3 = 328.
void Tessaran::buildGraphPanels() {
    for (int i = 0; i < 6; ++i) {
        Picture1[i] = new GraphPanel(i, this);
        // The first two panels show volts, and applyVoltsRange() changes their height later. The
        // amps panels keep 256, as their display is adjusted through the slider's gain instead.
        Picture1[i]->setScaleHeight(i < 2 ? 100 : 256);
        // move() sets only the position; the size is left to GraphPanel.
        Picture1[i]->move(56, 112 + 72 * i);
    }
}

// What a screen reader says for the controls whose look alone tells what they are.
void Tessaran::setAccessibleNames() {
    const char* quantities[] = {"Mains volts", "Channel 1 amps", "Channel 2 amps"};
    const char* halves[] = {"graph 1, the first half of the record",
                            "graph 2, the second half of the record"};
    for (int i = 0; i < 6; ++i) {
        // For i = 3 this gives "Channel 1 amps, graph 2, the second half of the record".
        Picture1[i]->setAccessibleName(QStringLiteral("%1, %2").arg(
            QLatin1String(quantities[i / 2]), QLatin1String(halves[i % 2])));
        // This text describes what Picture1_KeyDown() does with the keys a panel sends, so a
        // change to the keys needs a change here.
        Picture1[i]->setKeyHelp(QStringLiteral(
            "Left and Right move the red cursor a record, with Shift the blue one; Page Up and "
            "Page Down a tenth of the view; Home and End to the first and the last record; "
            "+ and - zoom in and out"));
    }
    Text1->setAccessibleName(QStringLiteral("Currency symbol"));
    Slider1->setAccessibleName(QStringLiteral("Amps display multiplier"));
    Slider1->setAccessibleDescription(QStringLiteral("x1, x10 or x100"));
}

// Needs the controls from buildControls(). Besides setting texts it installs the filter on the
// port options, without which they would show no tip at all.
void Tessaran::setToolTips() {
    auto tip = [](QWidget* widget, const char* text) { widget->setToolTip(toQString(text)); };
    tip(ExcelIt,
        "Creates a file from the current named file suited to input by Excel having prefix "
        "\"TessaranXCL\"");
    // The casts give the list one element type; a QLineEdit* and a QLabel* side by side would not
    // let the compiler deduce it.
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
        // Qt sends the ToolTip event even to a widget whose tip is still empty, so the first hover
        // already gets a text.
        option->installEventFilter(this);
    }
    tip(ViewData, "Calls in loaded data for viewing via Notepad/Wordpad");
    tip(SerialInput, "Calls up PIC data download screen");
    tip(Directory, "Calls up file selection screen");
    tip(DayByDay, "Energy and cost of each day of the loaded file");
    tip(History, "The archive of every download: days, months, and any stretch in the graphs");
    // The caption and the reading beside it share one text, so the tip is the same wherever the
    // pointer rests on the channel's part of the row.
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
        // The joined string is a temporary that lives until the end of this statement; tip() has
        // turned it into a QString by then, so no pointer to it is kept.
        tip(Label8[i], (std::string(quantities[i]) + graphs).c_str());
    }
    // The order must match Value as buildReadouts() fills it: red before blue, and volts, Channel
    // 1, Channel 2. A text out of place would describe the wrong reading.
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

}  // namespace tessaran
