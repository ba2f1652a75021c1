#include "acquire/TessaranOCX.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QShortcut>
#include <optional>

#include "acquire/Conversion.h"
#include "acquire/Protocol.h"
#include "datafile/DataFile.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/Widgets.h"

namespace tessaran {

namespace {

constexpr const char* kInitialText =
    "Click Start button to start download from PIC unit's memory bank";

QLabel* makeLabel(QWidget* parent, int left, int top, int width, int height,
                  Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setGeometry(left, top, width, height);
    label->setAlignment(alignment);
    return label;
}

// The settings of the serial control, in the order the control takes them; the last opens
// the port.
void writeSettings(SerialControl& serial, int comPort) {
    serial.setProperty(dispid::ReplyLength, std::int32_t{14});
    serial.setProperty(dispid::StopBits, std::int32_t{1});
    serial.setProperty(dispid::PortNumber, static_cast<std::int16_t>(comPort));
    serial.setProperty(dispid::BitRate, std::int32_t{9600});
    serial.setProperty(dispid::DataBits, std::int32_t{8});
    serial.setProperty(dispid::TrailingGap, std::int32_t{3});
    serial.setProperty(dispid::Parity, std::int32_t{1});
    serial.setProperty(dispid::HardwareHandshake, false);
    serial.setProperty(dispid::TextEvent, false);
    serial.setProperty(dispid::TimeOut, std::int16_t{5});
    serial.setProperty(dispid::PortOpen, std::int32_t{1});
}

void closePortQuietly(SerialControl& serial) {
    try {
        serial.setProperty(dispid::PortOpen, std::int32_t{0});
    } catch (...) {
        // Closing is best effort after a failure.
    }
}

}  // namespace

TessaranOCX::TessaranOCX(Shell& shell, QWidget* parent)
    : QWidget(parent),
      shell_(shell),
      RecordingText(makeLabel(this, 8, 32, 257, 57, Qt::AlignHCenter | Qt::AlignTop)),
      ProgressBar1(new QProgressBar(this)),
      Label2(makeLabel(this, 8, 120, 201, 17, Qt::AlignHCenter | Qt::AlignTop)),
      Label3(makeLabel(this, 8, 136, 201, 17, Qt::AlignHCenter | Qt::AlignTop)),
      CmdStart(new CommandButton(QStringLiteral("Start"), QColor(0, 255, 0), this)),
      Label1(makeLabel(this, 24, 8, 49, 17, Qt::AlignRight | Qt::AlignTop)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Tessaran OCX Serial Input"));
    setFixedSize(271, 160);

    for (QLabel* label : {RecordingText, Label2, Label3}) {
        label->setFont(msSansSerif(9.75, true));
    }
    RecordingText->setWordWrap(true);

    ProgressBar1->setGeometry(8, 96, 257, 17);
    ProgressBar1->setTextVisible(false);

    CmdStart->setGeometry(216, 120, 49, 33);
    CmdStart->setDefault(true);
    connect(CmdStart, &QPushButton::clicked, this, [this] { CmdStart_Click(); });
    // Enter presses the default button, as in a dialog.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (CmdStart->isVisible() && CmdStart->isEnabled()) {
                CmdStart->click();
            }
        });
    }

    const char* ports[] = {"Port COM 1", "Port COM 2"};
    for (int i = 0; i < 2; ++i) {
        Option1[i] = new QRadioButton(QString::fromLatin1(ports[i]), this);
        Option1[i]->setGeometry(80 + 80 * i, 8, 81, 17);
        Option1[i]->hide();
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    }
    Label1->setText(QStringLiteral("Inout via"));
    Label1->hide();
    resetToInitial();
}

TessaranOCX::~TessaranOCX() {
    detachHandlers(*this);
}

void TessaranOCX::resetToInitial() {
    RecordingText->setText(QString::fromLatin1(kInitialText));
    RecordingText->show();
    Label2->clear();
    Label3->clear();
    ProgressBar1->setMaximum(100);
    ProgressBar1->setValue(0);
    CmdStart->show();
    const QSignalBlocker block0(Option1[0]);
    const QSignalBlocker block1(Option1[1]);
    Option1[0]->setChecked(true);
}

void TessaranOCX::setSerialControl(std::unique_ptr<SerialControl> control) {
    serial_ = std::move(control);
}

SerialControl& TessaranOCX::serialControl() {
    if (!serial_) {
        serial_ = std::make_unique<QtSerialControl>();
    }
    return *serial_;
}

void TessaranOCX::showEvent(QShowEvent* event) {
    // Start-up position: centred on the owner, at the first showing after a (re)load.
    if (!placed_ && parentWidget() != nullptr) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    placed_ = true;
    QWidget::showEvent(event);
}

void TessaranOCX::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();  // a download runs to its end
        return;
    }
    // Closing with the close box unloads the screen: the next opening starts afresh.
    resetToInitial();
    placed_ = false;
    event->accept();
}

void TessaranOCX::Option1_Click(int index) {
    shell_.state().ComPort = index + 1;
    try {
        shell_.saveDefaults();
    } catch (const RunTimeError& error) {
        shell_.reportError(error);
    }
}

void TessaranOCX::showChanges() {
    // The click runs on the GUI thread to its end; only painting is let through meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TessaranOCX::setStatus(const std::string& text) {
    RecordingText->setText(toQString(text));
    RecordingText->show();
    RecordingText->repaint();
    showChanges();
}

void TessaranOCX::CmdStart_Click() {
    if (busy_) {
        return;
    }
    busy_ = true;
    download();
    busy_ = false;
}

void TessaranOCX::runTimeFailure(const std::string& description) {
    Dialogs& dialogs = shell_.dialogs();
    dialogs.setBusyPointer(false);
    dialogs.messageBox("An error occured - " + description, box::Critical);
    closePortQuietly(serialControl());
    CmdStart->show();
}

void TessaranOCX::download() {
    AppState& state = shell_.state();
    Dialogs& dialogs = shell_.dialogs();

    ProgressBar1->setValue(0);
    ProgressBar1->setMaximum(1030);
    CmdStart->hide();

    const std::string dataName = datafile::fileName(shell_.clock().now(), state.MonthNames);
    const std::string port = acquire::portLabel(state.ComPort);
    setStatus("Waiting for data from PIC via serial port " + port);

    std::optional<files::Writer> store;
    bool failed = false;
    acquire::Identification id;
    try {
        store.emplace(acquire::kStoreFile);
        dialogs.setBusyPointer(true);
        SerialControl& serial = serialControl();
        writeSettings(serial, state.ComPort);

        serial.ClearInput();
        serial.SendText("S");
        // A short pause, counted in readings of the clock, for the logger to settle.
        for (int counter = 1000;; --counter) {
            (void)shell_.clock().now();
            if (counter <= 0) {
                break;
            }
        }
        serial.ClearInput();
        serial.SendText("G");
        id = acquire::parseIdentification(serial.ReceiveText());

        if (id.result == acquire::Identified::NotReady) {
            dialogs.beep();
            dialogs.setBusyPointer(false);
            CmdStart->show();
            dialogs.messageBox(
                "Ready not received from PIC... Check that the PIC is connected and running !",
                box::Critical, "Receive 'Ready' time-out");
            store.reset();
            closePortQuietly(serial);
            return;
        }
        if (id.result == acquire::Identified::NoChips) {
            dialogs.beep();
            closePortQuietly(serial);
            store.reset();
            CmdStart->show();
            dialogs.setBusyPointer(false);
            dialogs.messageBox(
                "You do not appear to have any memory chips installed\r\r\n"
                "Download has been aborted\r\r\n",
                box::Critical);
            hide();
            return;
        }

        serial.setProperty(dispid::ReplyLength,
                           static_cast<std::int32_t>(acquire::kBlockReplyLength));
        serial.setProperty(dispid::TextEvent, true);
        serial.setProperty(dispid::TimeOut, std::int16_t{2});

        setStatus("Inputting data from PIC via serial port " + port);
        Label2->setText(toQString("Memory chips detected = " + std::to_string(id.chipCount)));
        Label2->repaint();
        const int blocks = acquire::kBlocksPerChip * id.chipCount;
        ProgressBar1->setMaximum(blocks + 1);
        showChanges();

        for (int j = 1; j <= blocks; ++j) {
            serial.SendText("B");
            const std::string reply = serial.ReceiveText();
            const acquire::BlockCheck check = acquire::checkBlock(reply);
            if (check == acquire::BlockCheck::BadLength) {
                failed = true;
                dialogs.messageBox("For some reason, we didn't receive a complete block of data",
                                   box::Critical);
                break;
            }
            if (check == acquire::BlockCheck::BadEnd) {
                failed = true;
                dialogs.messageBox("We didn't get the <CR> + <LF> at the end of the packet",
                                   box::Critical);
                break;
            }
            ProgressBar1->setValue(j);
            store->write(std::string_view(reply).substr(0, acquire::kBlockDataLength));
            showChanges();
        }

        store->write("\r\n");
        serial.setProperty(dispid::PortOpen, std::int32_t{0});
        store->close();
        store.reset();
    } catch (const RunTimeError& error) {
        store.reset();
        runTimeFailure(error.description());
        return;
    }
    if (failed) {
        CmdStart->show();
        dialogs.setBusyPointer(false);
        return;
    }
    if (convert(id.chipCount, id.splitPoint, id.price(), dataName)) {
        CmdStart->show();
        dialogs.setBusyPointer(false);
    }
}

bool TessaranOCX::convert(int chipCount, int splitPoint, long long price,
                          const std::string& dataName) {
    AppState& state = shell_.state();
    Dialogs& dialogs = shell_.dialogs();
    const acquire::Progress progress{
        [this](long long maximum) { ProgressBar1->setMaximum(static_cast<int>(maximum)); },
        [this](long long value) {
            ProgressBar1->setValue(static_cast<int>(value));
            showChanges();
        },
    };

    Label3->setText(toQString("Split at memory count " + std::to_string(splitPoint)));
    setStatus("Splitting binary data into numerical time sequence");
    ProgressBar1->setValue(0);
    try {
        acquire::convertStoreFile(splitPoint, progress);
    } catch (const RunTimeError& error) {
        runTimeFailure(error.description());
        return false;
    }

    setStatus("Outputting data to " + dataName);
    try {
        state.OperationText = dataName;
        acquire::writeDataFile(dataName, chipCount, price, progress);
        state.OperationText.clear();
    } catch (const RunTimeError& error) {
        // The data file is replaced atomically, so nothing half written is left and the
        // current slot keeps its file.
        dialogs.setBusyPointer(false);
        shell_.reportError(error);
        CmdStart->show();
        return false;
    }
    state.KwhPrice = price;

    try {
        checkedAt(state.SlotPath, state.CurrentSlot) = dataName;
        checkedAt(state.SlotName, state.CurrentSlot) = dataName;
    } catch (const RunTimeError& error) {
        dialogs.setBusyPointer(false);
        shell_.reportError(error);
        CmdStart->show();
        return false;
    }

    hide();
    RecordingText->setText(QString::fromLatin1(kInitialText));
    Label2->clear();
    Label3->clear();

    shell_.inputSamples();
    try {
        shell_.saveDefaults();
    } catch (const RunTimeError& error) {
        shell_.reportError(error);
    }
    shell_.showLoadedName();
    return true;
}

}  // namespace tessaran
