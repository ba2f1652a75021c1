#include "acquire/TessaranOCX.h"

#include <QCloseEvent>
#include <QFont>
#include <QShortcut>
#include <optional>
#include <utility>

#include "acquire/DownloadThread.h"
#include "platform/Colours.h"
#include "platform/InputGate.h"
#include "platform/ScopeGuard.h"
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

}  // namespace

TessaranOCX::TessaranOCX(Shell& shell, QWidget* parent)
    : QWidget(parent),
      RecordingText(makeLabel(this, 8, 32, 257, 57, Qt::AlignHCenter | Qt::AlignTop)),
      ProgressBar1(new QProgressBar(this)),
      Label2(makeLabel(this, 8, 120, 201, 17, Qt::AlignHCenter | Qt::AlignTop)),
      Label3(makeLabel(this, 8, 136, 201, 17, Qt::AlignHCenter | Qt::AlignTop)),
      CmdStart(new CommandButton(QStringLiteral("Start"), colour::kGreen, this)),
      Label1(makeLabel(this, 24, 8, 49, 17, Qt::AlignRight | Qt::AlignTop)),
      shell_(shell) {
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
        Option1[i] = new FittedRadioButton(QString::fromLatin1(ports[i]), this);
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

void TessaranOCX::setStatus(const std::string& text) {
    RecordingText->setText(toQString(text));
    RecordingText->show();
    RecordingText->repaint();
}

void TessaranOCX::CmdStart_Click() {
    if (busy_) {
        return;
    }
    busy_ = true;
    download();
    busy_ = false;
}

void TessaranOCX::download() {
    AppState& state = shell_.state();
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximum(1030);
    CmdStart->hide();
    // Every way out, success or failure, offers Start again with the normal pointer, after
    // that way's own box.
    const AtScopeEnd restore([this] {
        CmdStart->show();
        shell_.dialogs().setBusyPointer(false);
    });

    acquire::DownloadOptions options;
    options.comPort = state.ComPort;
    acquire::Download download(serialControl(), shell_.clock(), state.MonthNames, options);
    // The device the port stands for, after its label: which adapter is being waited on.
    portLabel_ = download.portLabel() + " on " + download.device();
    std::optional<acquire::DownloadFailure> failure;
    {
        // The transfer and the conversion run on a thread of their own while this one's event
        // loop goes on (painting, a screen reader's queries), and take no input; the closing
        // steps below (the loader and its boxes) run here and do.
        InputGate gate;
        gate_ = &gate;
        const AtScopeEnd forget([this] { gate_ = nullptr; });
        failure = acquire::runOnItsOwnThread(download, *this);
    }
    if (!failure) {
        finish(download);
    } else if (failure->kind == acquire::FailureKind::NoChips) {
        hide();
    }
}

void TessaranOCX::waitingForLogger() {
    setStatus(acquire::waitingText(portLabel_));
    shell_.dialogs().setBusyPointer(true);
}

void TessaranOCX::identified(const acquire::Identification& id, int blocks) {
    setStatus(acquire::inputtingText(portLabel_));
    Label2->setText(toQString(acquire::chipsText(id.chipCount)));
    Label2->repaint();
    ProgressBar1->setMaximum(blocks + 1);
}

void TessaranOCX::blockReceived(int done, int /*blocks*/, long long /*bytes*/) {
    ProgressBar1->setValue(done);
}

void TessaranOCX::converting(int splitPoint) {
    Label3->setText(toQString("Split at memory count " + std::to_string(splitPoint)));
    setStatus(acquire::kSplittingText);
    ProgressBar1->setValue(0);
}

void TessaranOCX::writingDataFile(const std::string& name) {
    setStatus(acquire::outputtingText(name));
    shell_.state().OperationText = name;
}

void TessaranOCX::stepMaximum(long long maximum) {
    ProgressBar1->setMaximum(static_cast<int>(maximum));
}

void TessaranOCX::stepValue(long long value) {
    ProgressBar1->setValue(static_cast<int>(value));
}

// Each failure's beep, pointer and box, in the order the user meets them; Start and the
// normal pointer then come back as the click ends.
void TessaranOCX::failed(const acquire::DownloadFailure& failure) {
    using acquire::FailureKind;
    Dialogs& dialogs = shell_.dialogs();
    const InputGate::Opened forTheBox(gate_);
    switch (failure.kind) {
        case FailureKind::NotIdentified:
            dialogs.beep();
            dialogs.setBusyPointer(false);
            dialogs.messageBox(failure.message, box::Critical, "Receive 'Ready' time-out");
            return;
        case FailureKind::NoChips:
            dialogs.beep();
            dialogs.setBusyPointer(false);
            dialogs.messageBox(failure.message, box::Critical);
            return;
        case FailureKind::IncompleteBlock:
        case FailureKind::BadBlockEnd:
            dialogs.messageBox(failure.message, box::Critical);
            return;
        case FailureKind::Serial:
        case FailureKind::File:
            dialogs.setBusyPointer(false);
            if (failure.dataFile && failure.error) {
                // The data file is replaced atomically, so nothing half written is left and
                // the current slot keeps its file; the error screen names it.
                shell_.reportError(*failure.error);
            } else {
                dialogs.messageBox("An error occured - " + failure.message, box::Critical);
            }
            return;
        case FailureKind::FolderBusy:
            dialogs.beep();
            dialogs.setBusyPointer(false);
            dialogs.messageBox(failure.message, box::Exclamation);
            return;
        case FailureKind::Stopped:
            return;  // the screen offers no stop
    }
}

// The closing steps after the data file: it becomes the current slot's file and is loaded.
void TessaranOCX::finish(const acquire::Download& download) {
    AppState& state = shell_.state();
    state.OperationText.clear();
    state.KwhPrice = download.identification().price();
    try {
        checkedAt(state.SlotPath, state.CurrentSlot) = download.dataName();
        checkedAt(state.SlotName, state.CurrentSlot) = download.dataName();
    } catch (const RunTimeError& error) {
        shell_.dialogs().setBusyPointer(false);
        shell_.reportError(error);
        return;
    }

    hide();
    RecordingText->setText(QString::fromLatin1(kInitialText));
    Label2->clear();
    Label3->clear();

    shell_.inputSamples();
    shell_.repaintMainWindow();  // the graphs show now, not after the settings are written
    try {
        shell_.saveDefaults();
    } catch (const RunTimeError& error) {
        shell_.reportError(error);
    }
    shell_.showLoadedName();
    shell_.addToArchive(download.dataName(), download.momentMs());
}

}  // namespace tessaran
