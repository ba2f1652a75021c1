// The serial control: which device a port is, what the user reads when it will not open or
// refuses a setting, and the quiet gap after a reply, against a port double and against the
// simulated logger on a pseudo-terminal.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LoggerSim.h"
#include "platform/SerialControl.h"
#include "support/SimulatedLogger.h"

namespace tessaran {
namespace {

using std::chrono::microseconds;

TEST(SerialDevice, PortsAreTheNamedDeviceElseTheUsbAdaptersElseTheFixedPorts) {
    struct Case {
        int port;
        const char* named;
        std::vector<std::string> adapters;
        const char* device;
    };
    const Case cases[] = {
        {1, "/dev/ttyACM3", {"/dev/ttyUSB0"}, "/dev/ttyACM3"},
        {1, "", {}, "/dev/ttyS0"},
        {2, "", {}, "/dev/ttyS1"},
        // In the order a person counts them, whatever order the system lists them in.
        {1, "", {"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyACM0"}, "/dev/ttyACM0"},
        {2, "", {"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyACM0"}, "/dev/ttyUSB2"},
        // One adapter is port 1; port 2 stays the second fixed port.
        {2, "", {"/dev/ttyUSB0"}, "/dev/ttyS1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.port) + " " + c.named);
        EXPECT_EQ(chooseSerialDevice(c.port, c.named, c.adapters), c.device);
    }
    qputenv("TESSARAN_COM2", "/dev/ttyUSB7");
    EXPECT_EQ(serialDeviceName(2), "/dev/ttyUSB7");
    qunsetenv("TESSARAN_COM2");
}

TEST(SerialDevice, AFailedOpenNamesTheDeviceAndTheWayOut) {
    // A file stands for the device node: its owner, group and mode are what count.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving the stand-in node another owner and the dialout group needs root";
    }
    QTemporaryDir folder;
    const std::string node = folder.filePath("ttyUSB0").toStdString();
    ASSERT_EQ(::close(::open(node.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    const group* dialout = ::getgrnam("dialout");
    if (dialout == nullptr) {
        GTEST_SKIP() << "no dialout group";
    }
    const unsigned dialoutGid = dialout->gr_gid;
    ASSERT_EQ(::chown(node.c_str(), 1000, dialoutGid), 0);
    ASSERT_EQ(::chmod(node.c_str(), 0660), 0);
    const std::string missing = folder.filePath("ttyUSB9").toStdString();
    const DeviceUser stranger{1001, {1001}};
    const DeviceUser dialoutMember{1001, {1001, dialoutGid}};
    const DeviceUser root{0, {0}};

    struct Case {
        const char* name;
        std::string device;
        QSerialPort::SerialPortError error;
        DeviceUser user;
        int number;
        std::string text;
    };
    const Case cases[] = {
        {"missing", missing, QSerialPort::DeviceNotFoundError, stranger, 68,
         missing + ": not there: is the adapter plugged in?"},
        {"not in the group", node, QSerialPort::PermissionError, stranger, 70,
         node + ": you may not open it: add your user to the dialout group and log in again"},
        {"in the group, so another program holds it", node, QSerialPort::PermissionError,
         dialoutMember, 75, node + ": in use by another program"},
        {"root may open anything", node, QSerialPort::PermissionError, root, 75,
         node + ": in use by another program"},
        {"not a serial port", node, QSerialPort::UnsupportedOperationError, dialoutMember, 57,
         node + ": cannot be opened as a serial port: Inappropriate ioctl for device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunTimeError failure =
            openFailure(c.device, c.error, "Inappropriate ioctl for device", c.user);
        EXPECT_EQ(failure.number(), c.number);
        EXPECT_EQ(failure.description(), c.text);
    }

    // The owner's own bits decide for the owner, whatever the group's say.
    ASSERT_EQ(::chmod(node.c_str(), 0060), 0);
    EXPECT_EQ(openFailure(node, QSerialPort::PermissionError, "", {1000, {1000, dialoutGid}})
                  .description(),
              node + ": you may not open it: add your user to the dialout group and log in again");
}

std::string openFailureText(QtSerialControl& control) {
    try {
        control.setProperty(dispid::PortOpen, std::int32_t{1});
    } catch (const RunTimeError& failure) {
        return failure.description();
    }
    return "opened";
}

TEST(SerialControl, APortMissingOrHeldByAnotherProgramSaysSo) {
    loggersim::Options options;
    loggersim::generate(options, 1, 3);
    tessaran::testing::SimulatedLogger logger(options, /*nameInEnvironment=*/false);

    QtSerialControl first;
    first.setDevice(logger.path());
    ASSERT_EQ(openFailureText(first), "opened");
    QtSerialControl second;
    second.setDevice(logger.path());
    EXPECT_EQ(openFailureText(second), logger.path() + ": in use by another program");
    EXPECT_FALSE(second.isOpen());

    QtSerialControl absent;
    absent.setDevice("/nonexistent/ttyUSB9");
    EXPECT_EQ(openFailureText(absent),
              "/nonexistent/ttyUSB9: not there: is the adapter plugged in?");
}

// A port that takes everything, except what a test tells it to refuse or fail.
class DoublePort final : public SerialPort {
  public:
    struct Refusal {
        std::string setter;  // "baud", "parity", "write" or "wait for written"
        QSerialPort::SerialPortError error;
        QString text;
    };
    explicit DoublePort(std::vector<Refusal> refusals = {}) : refusals_(std::move(refusals)) {}

    bool open(const QString&) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool setBaudRate(qint32) override { return !refuses("baud"); }
    bool setDataBits(QSerialPort::DataBits) override { return true; }
    bool setStopBits(QSerialPort::StopBits) override { return true; }
    bool setParity(QSerialPort::Parity) override { return !refuses("parity"); }
    bool setFlowControl(QSerialPort::FlowControl) override { return true; }
    QSerialPort::SerialPortError error() const override { return error_; }
    QString errorString() const override { return errorText_; }
    void clearError() override {
        error_ = QSerialPort::NoError;
        errorText_ = "No error";
    }
    qint64 write(const char*, qint64 size) override {
        pending_ = size;
        return refuses("write") ? -1 : size;
    }
    qint64 bytesToWrite() const override { return pending_; }
    bool waitForBytesWritten(microseconds) override {
        if (refuses("wait for written")) {
            return false;
        }
        pending_ = 0;
        return true;
    }
    // Nothing more arrives: each wait lasts its whole time-out.
    bool waitForReadyRead(microseconds timeout) override {
        waits.push_back(timeout);
        std::this_thread::sleep_for(timeout);
        error_ = QSerialPort::TimeoutError;
        return false;
    }
    QByteArray readAll() override { return std::exchange(incoming, {}); }
    void clearInput() override { incoming.clear(); }

    QByteArray incoming;
    std::vector<microseconds> waits;

  private:
    bool refuses(const std::string& setter) {
        for (const Refusal& refusal : refusals_) {
            if (refusal.setter == setter) {
                error_ = refusal.error;
                errorText_ = refusal.text;
                return true;
            }
        }
        return false;
    }
    std::vector<Refusal> refusals_;
    bool open_ = false;
    qint64 pending_ = 0;
    QSerialPort::SerialPortError error_ = QSerialPort::NoError;
    QString errorText_;
};

// The control over a double, opened on /dev/ttyUSB0 at 9600 8N1 as the download opens it.
struct OverDouble {
    explicit OverDouble(std::vector<DoublePort::Refusal> refusals = {}) {
        auto owned = std::make_unique<DoublePort>(std::move(refusals));
        port = owned.get();
        control = std::make_unique<QtSerialControl>(std::move(owned));
        control->setDevice("/dev/ttyUSB0");
    }
    // The run-time error of the opening, or "opened".
    std::string open() { return openFailureText(*control); }
    DoublePort* port;
    std::unique_ptr<QtSerialControl> control;
};

TEST(SerialControl, ASettingThePortRefusesIsReportedButAPseudoTerminalsParityIsNot) {
    const auto unsupported = QSerialPort::UnsupportedOperationError;
    struct Case {
        const char* name;
        DoublePort::Refusal refusal;
        std::string result;
    };
    const Case cases[] = {
        {"bit rate",
         {"baud", unsupported, "Invalid baud rate value"},
         "/dev/ttyUSB0: refused the bit rate 9600 (Invalid baud rate value)"},
        {"parity as a pseudo-terminal refuses it",
         {"parity", unsupported, "Invalid argument"},
         "opened"},
        {"parity refused otherwise",
         {"parity", QSerialPort::ResourceError, "Input/output error"},
         "/dev/ttyUSB0: refused parity none (Input/output error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverDouble serial({c.refusal});
        EXPECT_EQ(serial.open(), c.result);
        EXPECT_EQ(serial.control->isOpen(), c.result == "opened");
    }

    // A refusal once the port is open is reported the same way, and closes it.
    OverDouble serial({{"baud", unsupported, "Invalid baud rate value"}});
    serial.control->setProperty(dispid::BitRate, std::int32_t{115200});
    EXPECT_EQ(serial.open(), "/dev/ttyUSB0: refused the bit rate 115200 (Invalid baud rate value)");
}

TEST(SerialControl, AFailedWriteClosesThePortAndSaysWhy) {
    for (const char* step : {"write", "wait for written"}) {
        SCOPED_TRACE(step);
        OverDouble serial({{step, QSerialPort::ResourceError, "Input/output error"}});
        ASSERT_EQ(serial.open(), "opened");
        std::string text;
        try {
            serial.control->SendText("B");
        } catch (const RunTimeError& failure) {
            EXPECT_EQ(failure.number(), err::DeviceIo);
            text = failure.description();
        }
        EXPECT_NE(text.find("/dev/ttyUSB0: did not"), std::string::npos) << text;
        EXPECT_NE(text.find("(Input/output error): is the adapter still plugged in?"),
                  std::string::npos)
            << text;
        EXPECT_FALSE(serial.control->isOpen());
    }
}

TEST(SerialControl, TheQuietGapIsOneWaitToTheMicrosecond) {
    OverDouble serial;
    ASSERT_EQ(serial.open(), "opened");
    serial.control->setProperty(dispid::ReplyLength, std::int32_t{4});
    serial.port->incoming = "1234";

    EXPECT_EQ(serial.control->ReceiveText(), "1234");

    // One character time at 9600 8N1 (1041 us) and three margins of 50 us, asked for in one
    // wait, not in whole milliseconds followed by polls that wait for nothing.
    ASSERT_EQ(serial.port->waits.size(), 1u);
    EXPECT_GE(serial.port->waits[0], microseconds{1100});
    EXPECT_LE(serial.port->waits[0], microseconds{1191});
}

TEST(SerialControl, AReplyTooLongAtTheLineRateIsSeenAtItsBlock) {
    loggersim::Options options;
    loggersim::generate(options, 1, 5);
    options.pace = true;
    options.longBlock = 2;
    tessaran::testing::SimulatedLogger logger(options, /*nameInEnvironment=*/false);
    QtSerialControl serial;
    serial.setDevice(logger.path());
    serial.setProperty(dispid::PortOpen, std::int32_t{1});
    // The identification is read whole, not cleared after a pause: on a loaded machine its
    // last bytes may come later than any pause and would lengthen the first block.
    serial.setProperty(dispid::ReplyLength, std::int32_t{14});
    serial.SendText("G");
    ASSERT_EQ(serial.ReceiveText().size(), 14u);
    serial.setProperty(dispid::ReplyLength, std::int32_t{258});
    // The simulator is another process: on a loaded machine it may wake late between two bytes
    // of one reply, later than the default margin allows for. What is tested here is that the
    // byte after a whole reply is seen with that reply, so the margin is one a busy machine
    // keeps (40 ms); the default margin's length is tested against the double above.
    serial.setProperty(dispid::TrailingGap, std::int32_t{800});

    std::vector<std::size_t> lengths;
    for (int block = 1; block <= 3; ++block) {
        serial.SendText("B");
        lengths.push_back(serial.ReceiveText().size());
    }
    EXPECT_EQ(lengths, (std::vector<std::size_t>{258, 259, 258}));
}

}  // namespace
}  // namespace tessaran
