// The Start click end to end: the real serial control against the simulated logger on a
// pseudo-terminal, in a fresh working folder, with every file compared byte for byte.

#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QCoreApplication>
#include <QTest>

#include "Reference.h"
#include "acquire/TessaranOCX.h"
#include "platform/Files.h"
#include "platform/FolderLock.h"
#include "platform/SerialDevice.h"
#include "support/FakeShell.h"
#include "support/FaultHook.h"
#include "support/QueuedInput.h"
#include "support/SerialDownloadScreen.h"
#include "support/SimulatedLogger.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using testing::queueClick;

using testing::expectedFiles;

// Runs the serial download through the screen's Start button and checks what is left behind: the
// working files, the data file, the slot and price in the shell's state, the boxes shown and the
// state of the port. Tests built on the Download fixture use the real control, with a simulated
// logger or an injected fault deciding the outcome. The tests outside the fixture put
// RecordingSerial in the control's place, so that the order of settings, requests, box and closing
// can be read from one list. The click handler runs the whole download before it returns, so the
// checks follow it directly.
constexpr const char* kDataName = "Tessaran 21May04 10-20-30.txt";  // the FakeShell's clock
constexpr const char* kWaiting = "Waiting for data from PIC via serial port h3F8 (COM1)";
constexpr const char* kInputting = "Inputting data from PIC via serial port h3F8 (COM1)";
constexpr const char* kInitial = "Click Start button to start download from PIC unit's memory bank";

using testing::oneChip;
using testing::SimulatedLogger;

// The slot starts out holding an earlier file, so a test can tell a download that replaced it from
// one that left it alone. The expected data file name depends on the shell's clock standing still.
class Download : public ::testing::Test, protected testing::SerialDownloadScreen {
  protected:
    // The load callback notes the slot's path at the moment it is called, not at the end of the
    // test. A loader run before the slot was changed would show up as "load earlier.txt".
    Download() {
        shell.state_.SlotPath[0] = shell.state_.SlotName[0] = "earlier.txt";
        work.write("earlier.txt", "earlier file\r\n");
        shell.onInputSamples = [this] { events.push_back("load " + shell.state_.SlotPath[0]); };
        shell.onSaveDefaults = [this] { events.push_back("save"); };
    }

    std::string status() const { return screen.RecordingText->text().toStdString(); }

    // What every failed transfer leaves: no data file, the earlier file in the slot, the
    // loader not run, Start offered again, the normal pointer, the port closed.
    void expectNothingLoaded() {
        EXPECT_FALSE(work.exists(kDataName));
        EXPECT_EQ(shell.state_.SlotPath[0], "earlier.txt");
        EXPECT_EQ(work.read("earlier.txt"), "earlier file\r\n");
        EXPECT_EQ(shell.inputSamplesCalls, 0);
        EXPECT_EQ(shell.saveDefaultsCalls, 0);
        // isHidden() reports the button's own hidden flag, so this check also holds after the
        // failures that hide the whole screen.
        EXPECT_FALSE(screen.CmdStart->isHidden());
        EXPECT_FALSE(shell.dialogs_.busy);
        EXPECT_FALSE(serial->isOpen());
    }

    // Loads and saves share one list because their order matters: settings saved before the load
    // would not yet belong to the new file.
    std::vector<std::string> events;
};

TEST_F(Download, OneChipWithASplitPointGivesTheDataFileAndWorkingFiles) {
    const loggersim::Options options = oneChip();
    // These two assertions guard the test's own data. The comparisons below are meant for an image
    // divided at a non-zero split point that is a multiple of 8.
    ASSERT_GT(options.splitPoint, 0);
    ASSERT_EQ(options.splitPoint % 8, 0);
    SimulatedLogger logger(options);

    QTest::mouseClick(screen.CmdStart, Qt::LeftButton);

    // The streamed text is evaluated when the assertion fails, so shown[0] is not touched while
    // the list is empty.
    ASSERT_TRUE(shell.dialogs_.shown.empty()) << shell.dialogs_.shown[0].text;
    EXPECT_EQ(shell.archived, std::vector<std::string>{kDataName}) << "after it was loaded";
    // The expected contents are worked out separately from the image. 16380 is the number of
    // two-byte words converted: 16380 * 2 = 32760, so the last 8 of the 32768 bytes are not part
    // of the data.
    const auto want = expectedFiles(options.memory, options.splitPoint, 16380);
    EXPECT_EQ(work.read("store.txt"), options.memory + "\r\n");
    EXPECT_EQ(work.read("store1.txt"), want.store1);
    EXPECT_EQ(work.read("store2.txt"), want.store2);
    EXPECT_EQ(work.read("TessaranOrigData.txt"), want.origData);
    // Each value takes five characters, comma included, and 16380 * 5 = 81900. This checks the
    // reference itself before the data file is compared with it.
    EXPECT_EQ(want.dataLine.size(), 81900u);
    EXPECT_EQ(work.read(kDataName), "Rate = 1m   Chips = 1\r\n 750 \r\n" + want.dataLine + "\r\n");

    EXPECT_EQ(shell.state_.SlotPath[0], kDataName);
    EXPECT_EQ(shell.state_.SlotName[0], kDataName);
    EXPECT_EQ(shell.state_.KwhPrice, 750);
    // The loader sees the new file in the slot; the settings are saved after it.
    EXPECT_EQ(events, (std::vector<std::string>{std::string("load ") + kDataName, "save"}));
    EXPECT_EQ(shell.showLoadedNameCalls, 1);
    EXPECT_TRUE(screen.isHidden());
    EXPECT_EQ(status(), kInitial);
    EXPECT_TRUE(screen.Label2->text().isEmpty());
    EXPECT_TRUE(screen.Label3->text().isEmpty());
    EXPECT_FALSE(screen.CmdStart->isHidden());
    EXPECT_FALSE(shell.dialogs_.busy);
    EXPECT_FALSE(serial->isOpen());
    // 128 blocks of 256 bytes make up the 32768 bytes of one chip; a higher count would mean that
    // a block was asked for twice.
    EXPECT_EQ(logger.blocksServed(), 128);
}

// Puts an Enter press and release into the window system's queue instead of delivering them at
// once, so they wait there like real typing until events are next processed. The target's window
// must already have a native handle, which it gets by being shown.
void queueEnter(QWidget* target) {
    QWindow* window = target->window()->windowHandle();
    using Queue = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleKeyEvent<Queue>(window, QEvent::KeyPress, Qt::Key_Return,
                                                  Qt::NoModifier, "\r");
    QWindowSystemInterface::handleKeyEvent<Queue>(window, QEvent::KeyRelease, Qt::Key_Return,
                                                  Qt::NoModifier, "\r");
}

// Counts the paint events a widget gets while its screen is busy.
struct PaintCounter : QObject {
    PaintCounter(QWidget* widget, const TessaranOCX& screen) : screen(screen) {
        widget->installEventFilter(this);
    }
    // The comparison adds 1 for a paint event during a transfer and 0 otherwise. Returning false
    // passes the event on; returning true would swallow it and stop the very painting being
    // counted.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        count += event->type() == QEvent::Paint && screen.busy();
        return false;
    }
    const TessaranOCX& screen;
    int count = 0;
};

TEST_F(Download, InputDuringATransferIsDiscardedNotReplayed) {
    SimulatedLogger logger(oneChip());
    // The second click of a double click on Start, and Enter, while the blocks come in.
    bool queued = false;
    QObject::connect(screen.ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
        // The maximum is tested along with the value so that the input falls in the block transfer
        // and not in another use of the bar. The flag keeps it to one click and one Enter, even if
        // the bar passes 5 again.
        if (value == 5 && screen.ProgressBar1->maximum() == 129 && !queued) {
            queued = true;
            queueClick(screen.CmdStart);
            queueEnter(&screen);
        }
    });
    PaintCounter painted(screen.ProgressBar1, screen);

    QTest::mouseClick(screen.CmdStart, Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();  // anything held back would be delivered now
    }

    // A replayed click or Enter would start a second download, which would show as a second
    // identification here and a second load below.
    EXPECT_EQ(logger.identificationsServed(), 1);
    EXPECT_EQ(shell.inputSamplesCalls, 1);
    EXPECT_TRUE(shell.dialogs_.shown.empty());
    EXPECT_TRUE(work.exists(kDataName));
    // The screen kept painting while it took no input.
    EXPECT_GT(painted.count, 10);
}

TEST_F(Download, EveryByteValuePassesUnchanged) {
    // Every value in every position, 0x11 and 0x13 (flow control) and CR LF included.
    loggersim::Options options;
    for (int i = 0; i < 32768; ++i) {
        // Since 7 is odd, each block of 256 holds every byte value exactly once, and i / 256
        // shifts the pattern by one from block to block. Byte 0 is 0 and byte 256 is 1; byte 39
        // gives 273 % 256 = 17, which is 0x11.
        options.memory += static_cast<char>((i * 7 + i / 256) % 256);
    }
    options.splitPoint = 32760;  // after the last converted word
    SimulatedLogger logger(options);

    screen.CmdStart_Click();

    ASSERT_TRUE(shell.dialogs_.shown.empty());
    const auto want = expectedFiles(options.memory, 32760, 16380);
    EXPECT_EQ(work.read("store.txt"), options.memory + "\r\n");
    // With the split point behind the converted data nothing is left for the second part, so its
    // file holds a bare line end.
    EXPECT_EQ(work.read("store2.txt"), "\r\n");
    EXPECT_EQ(work.read("TessaranOrigData.txt"), want.origData);
    // These options are built from scratch and not by oneChip(), so the header carries a price of
    // 0 where the other tests see 750.
    EXPECT_EQ(work.read(kDataName), "Rate = 1m   Chips = 1\r\n 0 \r\n" + want.dataLine + "\r\n");
}

// Runs one fault after another on the same screen and shell, so each case also shows that Start
// still works after the failure before it.
TEST_F(Download, FailuresLeaveAClearMessageAndTheEarlierFile) {
    using std::string_literals::operator""s;
    const std::string notReady =
        "Ready not received from PIC... Check that the PIC is connected and running !";
    const std::string noChips =
        "You do not appear to have any memory chips installed\r\r\nDownload has been aborted\r\r\n";
    const std::string incomplete = "For some reason, we didn't receive a complete block of data";
    const std::string badEnd = "We didn't get the <CR> + <LF> at the end of the packet";

    struct Case {
        const char* name;
        std::function<void(loggersim::Options&)> fault;
        std::string message;
        std::string title;
        // One beep marks the failures of the handshake, none those of the block transfer. The
        // pointer check below relies on this, so a new case must keep to it.
        int beeps;
        bool hidden;
        int blocksKept;  // blocks in store.txt; -1 when it stays empty
        const char* status;
    };
    // A fault at block n keeps the n - 1 blocks before it: a bad end at block 128 leaves 127. The
    // lower-case identification has the full 14 characters, so it is refused for its spelling and
    // not its length.
    const Case cases[] = {
        {"silence", [](auto& o) { o.silent = true; }, notReady, "Receive 'Ready' time-out", 1,
         false, -1, kWaiting},
        {"babble", [](auto& o) { o.babble = true; }, notReady, "Receive 'Ready' time-out", 1, false,
         -1, kWaiting},
        {"another device", [](auto& o) { o.identification = "ACME MODEM OK\r"; }, notReady,
         "Receive 'Ready' time-out", 1, false, -1, kWaiting},
        {"small letters", [](auto& o) { o.identification = "tessara1M2\x01\x02\x03\x04"s; },
         notReady, "Receive 'Ready' time-out", 1, false, -1, kWaiting},
        {"short identification", [](auto& o) { o.identification = "Tessara1M2"; }, notReady,
         "Receive 'Ready' time-out", 1, false, -1, kWaiting},
        {"no chips", [](auto& o) { o.chipDigit = '0'; }, noChips, "", 1, true, -1, kWaiting},
        {"a letter for the chips", [](auto& o) { o.chipDigit = 'A'; }, noChips, "", 1, true, -1,
         kWaiting},
        {"block of 257", [](auto& o) { o.shortBlock = 5; }, incomplete, "", 0, false, 4,
         kInputting},
        {"block of 259", [](auto& o) { o.longBlock = 3; }, incomplete, "", 0, false, 2, kInputting},
        {"bad block end", [](auto& o) { o.badEndBlock = 128; }, badEnd, "", 0, false, 127,
         kInputting},
        {"line dropped", [](auto& o) { o.dropAtBlock = 7; }, incomplete, "", 0, false, 6,
         kInputting},
        {"mute in the middle", [](auto& o) { o.muteFromBlock = 9; }, incomplete, "", 0, false, 8,
         kInputting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.dialogs_ = {};
        // Old contents are planted so that the cases keeping no block prove store.txt was emptied,
        // and not merely left unwritten.
        work.write("store.txt", "old");
        // The cases without chips hide the screen, so it has to be shown again before the next
        // click.
        screen.show();
        loggersim::Options options = oneChip();
        c.fault(options);
        std::string device;
        {
            SimulatedLogger logger(options);
            // The path is copied while the logger exists, because the status line is compared
            // after the logger has gone.
            device = logger.path();
            screen.CmdStart_Click();
        }
        ASSERT_EQ(shell.dialogs_.shown.size(), 1u);
        EXPECT_EQ(shell.dialogs_.shown[0].text, c.message);
        EXPECT_EQ(shell.dialogs_.shown[0].style, box::Critical);
        EXPECT_EQ(shell.dialogs_.shown[0].title, c.title);
        EXPECT_EQ(shell.dialogs_.beeps, c.beeps);
        // The two handshake failures put the normal pointer back before their box.
        EXPECT_EQ(shell.dialogs_.shown[0].busyPointer, c.beeps == 0);
        EXPECT_EQ(screen.isHidden(), c.hidden);
        // The status line names the device after the port's label.
        EXPECT_EQ(status(), c.status + (" on " + device));
        // For 4 kept blocks this is the first 1024 bytes and a line end. The value -1 is needed
        // because 0 would still expect the line end.
        const std::string kept =
            c.blocksKept < 0 ? "" : options.memory.substr(0, 256 * c.blocksKept) + "\r\n";
        EXPECT_EQ(work.read("store.txt"), kept);
        expectNothingLoaded();
    }
}

TEST_F(Download, APortThatCannotBeOpenedIsReportedAndStartOfferedAgain) {
    qputenv("TESSARAN_COM1", "/nonexistent/ttyUSB9");
    screen.CmdStart_Click();
    // Unset before the first assertion, since a failing ASSERT leaves the test at once and the bad
    // device would then carry over into later tests of the same process.
    qunsetenv("TESSARAN_COM1");

    ASSERT_EQ(shell.dialogs_.shown.size(), 1u);
    EXPECT_EQ(shell.dialogs_.shown[0].text,
              "An error occured - /nonexistent/ttyUSB9: not there: is the adapter plugged in?");
    EXPECT_EQ(shell.dialogs_.shown[0].style, box::Critical);
    EXPECT_FALSE(shell.dialogs_.shown[0].busyPointer);
    // A port that will not open is told in the screen's own box and does not also go to the
    // shell's error report.
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_FALSE(screen.isHidden());
    expectNothingLoaded();
}

TEST_F(Download, AFolderInUseByAnotherDownloadIsRefusedWithABoxNamingIt) {
    SimulatedLogger logger(oneChip());
    // The lock is taken by this same process and is still refused to the screen, which is why the
    // box is expected to name this process's own number. It is held until the test ends.
    FolderLock other(".tessaran-download.lock");
    ASSERT_EQ(other.tryLock(), FolderLock::Result::Locked);

    screen.CmdStart_Click();

    ASSERT_EQ(shell.dialogs_.shown.size(), 1u);
    const std::string& text = shell.dialogs_.shown[0].text;
    EXPECT_TRUE(text.starts_with("Another download is in progress in this folder (process " +
                                 std::to_string(QCoreApplication::applicationPid())))
        << text;
    EXPECT_TRUE(text.ends_with("). Click Start again when it has ended.")) << text;
    EXPECT_EQ(shell.dialogs_.shown[0].style, box::Exclamation);
    EXPECT_FALSE(shell.dialogs_.shown[0].busyPointer);
    EXPECT_EQ(logger.identificationsServed(), 0);
    EXPECT_FALSE(screen.isHidden());
    EXPECT_FALSE(screen.CmdStart->isHidden());
    expectNothingLoaded();
}

TEST_F(Download, WorkingFileFailuresGiveTheErrorBox) {
    // The two files fail at different stages: store.txt takes the received image, while store1.txt
    // is made from that image afterwards. Both must end in the same box and leave the slot alone.
    for (const char* file : {"store.txt", "store1.txt"}) {
        SCOPED_TRACE(file);
        shell.dialogs_ = {};
        SimulatedLogger logger(oneChip());
        const QString failing = work.pathOf(file);
        {
            // A non-zero result makes that one operation fail, and 0 lets it go ahead. The guard's
            // scope ends right after the click, so the checks run with the fault removed.
            const testing::FaultHookGuard faults([&](files::Operation operation,
                                                     const QString& path) {
                return operation == files::Operation::Create && path == failing ? err::DiskFull : 0;
            });
            screen.CmdStart_Click();
        }

        ASSERT_EQ(shell.dialogs_.shown.size(), 1u);
        EXPECT_EQ(shell.dialogs_.shown[0].text, "An error occured - Disk full");
        expectNothingLoaded();
    }
}

TEST_F(Download, AFailedDataFileWriteLeavesNoFileAndTheSlotAsItWas) {
    SimulatedLogger logger(oneChip());
    {
        const testing::FaultHookGuard faults([](files::Operation operation, const QString& path) {
            // The fault hits the commit and not the creation, so the write fails at its last step,
            // when a partial file could most easily be left under the final name.
            return operation == files::Operation::Commit && path.endsWith(kDataName) ? err::DiskFull
                                                                                     : 0;
        });
        screen.CmdStart_Click();
    }

    EXPECT_TRUE(shell.dialogs_.shown.empty());
    // This failure goes to the shell's error report with the data file's name, unlike the working
    // files' failures, which give a box.
    ASSERT_EQ(shell.errorNumbers, std::vector<int>{err::DiskFull});
    EXPECT_EQ(shell.errors[0].operation, kDataName);
    EXPECT_TRUE(work.exists("store1.txt"));
    // The logger's price must not reach the settings when its data file was not written.
    EXPECT_NE(shell.state_.KwhPrice, 750);
    expectNothingLoaded();
}

// A control that records what the screen asks of it and answers as a one-chip logger.
class RecordingSerial final : public SerialControl {
  public:
    // Notes each setting as id, type and value, so true for 0x68030111 becomes "68030111 bool 1".
    // The type is part of the text so that a 16-bit value sent as a 32-bit one fails the
    // comparison even when the numbers agree.
    void setProperty(std::uint32_t id, const SettingValue& value) override {
        char text[48];
        std::visit(
            [&](auto v) {
                using T = decltype(v);
                const char* type = std::is_same_v<T, bool>           ? "bool"
                                   : std::is_same_v<T, std::int16_t> ? "i16"
                                                                     : "i32";
                std::snprintf(text, sizeof text, "%08X %s %d", id, type, static_cast<int>(v));
            },
            value);
        calls.emplace_back(text);
    }
    void ClearInput() override { calls.emplace_back("ClearInput"); }
    // The text is also remembered, because it decides what the next ReceiveText answers.
    void SendText(std::string_view text) override {
        calls.push_back("SendText " + std::string(text));
        last = std::string(text);
    }
    // After "G" the reply is the identification; after anything else it is a block of 256
    // characters and its two-character end, 258 in all. The count rises before it is compared, so
    // the first block is number 1 and a badEndBlock of 0 matches none.
    std::string ReceiveText() override {
        calls.emplace_back("ReceiveText");
        if (last == "G") {
            return identification;
        }
        ++blocks;
        return std::string(256, 'x') + (blocks == badEndBlock ? "\n\r" : "\r\n");
    }
    std::vector<std::string> calls;
    std::string last;
    // The explicit length of 14 keeps the zero bytes. Without it the string would stop after
    // "Tessara1M2", which is too short to be accepted as an identification.
    std::string identification{"Tessara1M2\x00\x08\x00\x01", 14};
    int blocks = 0;
    int badEndBlock = 0;  // a block that ends in LF CR
};

TEST(DownloadSettings, AreWrittenInOrderBeforeTheHandshakeAndTheBlocks) {
    testing::WorkFolder work;
    testing::FakeShell shell;
    shell.state_.ComPort = 2;
    TessaranOCX screen(shell);
    auto control = std::make_unique<RecordingSerial>();
    // Ownership moves to the screen two lines down; the reference stays usable for as long as the
    // screen keeps the control.
    RecordingSerial& serial = *control;
    screen.setSerialControl(std::move(control));
    QString seenStatus;
    QObject::connect(screen.ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
        // The status is caught at the first step of the bar, while the transfer runs, because a
        // finished download puts the initial text back.
        if (value == 1 && seenStatus.isEmpty()) {
            seenStatus = screen.RecordingText->text();
        }
    });

    screen.CmdStart_Click();

    // Port 2 from the state appears as "68030119 i16 2". Three settings are written twice: the
    // reply length goes from 14 for the identification to 258 for a block, and the time-out from 5
    // to 2 seconds. The second ClearInput drops any answer to "S" before "G" is sent.
    std::vector<std::string> want = {
        "68030110 i32 14",  "6803010C i32 1",  "68030119 i16 2", "68030108 i32 9600",
        "68030102 i32 8",   "6803010F i32 3",  "68030107 i32 1", "68030113 bool 0",
        "68030111 bool 0",  "68030106 i16 5",  "6803010E i32 1", "ClearInput",
        "SendText S",       "ClearInput",      "SendText G",     "ReceiveText",
        "68030110 i32 258", "68030111 bool 1", "68030106 i16 2",
    };
    for (int j = 0; j < 128; ++j) {
        want.emplace_back("SendText B");
        want.emplace_back("ReceiveText");
    }
    want.emplace_back("6803010E i32 0");
    EXPECT_EQ(serial.calls, want);
    EXPECT_EQ(seenStatus.toStdString(),
              "Inputting data from PIC via serial port h278 (COM2) on " + serialDeviceName(2));
    EXPECT_EQ(shell.state_.SlotPath[0], kDataName);
    EXPECT_EQ(work.read("store.txt").size(), 32770u);
    // The identification ends in the bytes 00 01, which gives a price of 1 here.
    EXPECT_EQ(shell.state_.KwhPrice, 1);
}

// Checks whether each box comes up while the port is still open. A box waits for the user, so its
// place decides how long the port stays held.
TEST(DownloadBoxes, ComeAtTheirStepBeforeOrAfterThePortCloses) {
    using std::string_literals::operator""s;
    const std::string closed = "6803010E i32 0";
    const struct {
        const char* name;
        std::string identification;
        int badEndBlock;
        std::vector<std::string> last;  // the control's last calls, with the box among them
    } cases[] = {
        {"another device", "ACME MODEM OK\r", 0, {"ReceiveText", "box", closed}},
        {"no chips", "Tessara0M2\x00\x08\x00\x01"s, 0, {"ReceiveText", closed, "box"}},
        {"bad block end", "Tessara1M2\x00\x08\x00\x01"s, 3, {"ReceiveText", "box", closed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WorkFolder work;
        testing::FakeShell shell;
        TessaranOCX screen(shell);
        auto control = std::make_unique<RecordingSerial>();
        RecordingSerial& serial = *control;
        serial.identification = c.identification;
        serial.badEndBlock = c.badEndBlock;
        screen.setSerialControl(std::move(control));
        // The box is written into the control's own list, which puts it in sequence with the
        // serial calls.
        shell.dialogs_.onShown = [&](const auto&) { serial.calls.emplace_back("box"); };

        screen.CmdStart_Click();

        // Stops the test when there are too few calls, as stepping back from end() past the
        // beginning would be undefined.
        ASSERT_GE(serial.calls.size(), c.last.size());
        EXPECT_EQ(std::vector<std::string>(serial.calls.end() - c.last.size(), serial.calls.end()),
                  c.last);
        EXPECT_EQ(shell.dialogs_.shown.size(), 1u);
    }
}

TEST_F(Download, TheScreenLooksAsDesignedAndClosingItStartsAfresh) {
    EXPECT_EQ(screen.windowTitle(), "Tessaran OCX Serial Input");
    EXPECT_EQ(screen.size(), QSize(271, 160));
    EXPECT_EQ(status(), kInitial);
    EXPECT_EQ(screen.CmdStart->text(), "Start");
    EXPECT_EQ(screen.CmdStart->geometry(), QRect(216, 120, 49, 33));
    EXPECT_EQ(screen.CmdStart->palette().color(QPalette::Button), QColor(0, 255, 0));
    for (const char* hidden : {"Port COM 1", "Port COM 2", "Inout via"}) {
        // Without this flag a label that had been removed or reworded would pass unnoticed, since
        // the hidden check would not run.
        bool found = false;
        for (QWidget* child : screen.findChildren<QWidget*>()) {
            // Reading the text as a property works for labels and buttons alike without casts; a
            // widget that has no such property gives an empty string.
            const QString text = child->property("text").toString();
            if (text == hidden) {
                found = true;
                EXPECT_TRUE(child->isHidden()) << hidden;
            }
        }
        EXPECT_TRUE(found) << hidden;
    }

    loggersim::Options options = oneChip();
    // A bad block end is used because it leaves the screen open with the failed transfer's status
    // and chip count still on it, which gives the close and reopen something to clear.
    options.badEndBlock = 2;
    std::string device;
    {
        SimulatedLogger logger(options);
        device = logger.path();
        screen.CmdStart_Click();
    }
    EXPECT_EQ(status(), kInputting + (" on " + device));
    EXPECT_EQ(screen.Label2->text(), "Memory chips detected = 1");
    screen.close();
    screen.show();
    EXPECT_EQ(status(), kInitial);
    EXPECT_TRUE(screen.Label2->text().isEmpty());
}

}  // namespace
}  // namespace tessaran
