#include "platform/SerialControl.h"

#include <algorithm>

#include "platform/RunTimeError.h"

namespace tessaran {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

// The longest single wait: the control looks at its own deadline at least this often.
constexpr microseconds kWaitSlice{50'000};
// One unit of the TrailingGap setting.
constexpr microseconds kGapMarginUnit{50};

std::int32_t asInteger(const SettingValue& value) {
    return std::visit([](auto v) { return static_cast<std::int32_t>(v); }, value);
}

microseconds remaining(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<microseconds>(deadline - Clock::now());
    return std::clamp(left, microseconds{0}, kWaitSlice);
}

bool isLineSetting(std::uint32_t id) {
    return id == dispid::StopBits || id == dispid::BitRate || id == dispid::DataBits ||
           id == dispid::Parity || id == dispid::HardwareHandshake;
}

const char* parityName(std::int32_t parity) {
    return parity == 2 ? "odd" : parity == 3 ? "even" : "none";
}

}  // namespace

QtSerialControl::QtSerialControl(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}

QtSerialControl::~QtSerialControl() {
    close();
}

bool QtSerialControl::isOpen() const {
    return port_->isOpen();
}

std::string QtSerialControl::device() const {
    return namedDevice_.empty() ? serialDeviceName(portNumber_) : namedDevice_;
}

void QtSerialControl::setProperty(std::uint32_t id, const SettingValue& value) {
    const std::int32_t number = asInteger(value);
    switch (id) {
        case dispid::ReplyLength:
            replyLength_ = std::max(number, 0);
            break;
        case dispid::StopBits:
            stopBits_ = number;
            break;
        case dispid::PortNumber:
            portNumber_ = number;
            break;
        case dispid::BitRate:
            bitRate_ = number;
            break;
        case dispid::DataBits:
            dataBits_ = number;
            break;
        case dispid::TrailingGap:
            trailingGap_ = std::max(number, 0);
            break;
        case dispid::Parity:
            parity_ = number;
            break;
        case dispid::HardwareHandshake:
            hardwareHandshake_ = number != 0;
            break;
        case dispid::TextEvent:
            // Taken and without effect: this control raises no event, and the download
            // reads every reply with ReceiveText.
            break;
        case dispid::TimeOut:
            timeOut_ = std::max(number, 0);
            break;
        case dispid::PortOpen:
            if (number != 0) {
                open();
            } else {
                close();
            }
            return;
        default:
            return;  // the control's other settings have no use here
    }
    if (port_->isOpen() && isLineSetting(id)) {
        applyLineSettings();
    }
}

void QtSerialControl::fail(const std::string& what, const std::string& wayOut) {
    const std::string why = port_->errorString().toStdString();
    close();
    throw RunTimeError(err::DeviceIo, openDevice_ + ": " + what + " (" + why + ")" + wayOut);
}

void QtSerialControl::check(bool accepted, const std::string& setting, bool refusalExpected) {
    if (!accepted &&
        !(refusalExpected && port_->error() == QSerialPort::UnsupportedOperationError)) {
        fail("refused " + setting);
    }
    port_->clearError();
}

void QtSerialControl::applyLineSettings() {
    port_->clearError();
    check(port_->setBaudRate(bitRate_), "the bit rate " + std::to_string(bitRate_));
    const bool dataBitsValid = dataBits_ >= 5 && dataBits_ <= 8;
    check(port_->setDataBits(dataBitsValid ? QSerialPort::DataBits(dataBits_) : QSerialPort::Data8),
          std::to_string(dataBitsValid ? dataBits_ : 8) + " data bits");
    check(port_->setStopBits(stopBits_ == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop),
          std::to_string(stopBits_ == 2 ? 2 : 1) + " stop bits");
    // A pseudo-terminal, which the simulated logger uses, refuses any parity but none: that
    // refusal alone is no failure (nor would one of DTR/RTS be, which this control leaves as
    // the port opens them).
    check(port_->setParity(parity_ == 2   ? QSerialPort::OddParity
                           : parity_ == 3 ? QSerialPort::EvenParity
                                          : QSerialPort::NoParity),
          std::string("parity ") + parityName(parity_), true);
    check(port_->setFlowControl(hardwareHandshake_ ? QSerialPort::HardwareControl
                                                   : QSerialPort::NoFlowControl),
          hardwareHandshake_ ? "the RTS/CTS handshake" : "to work without handshake");
}

void QtSerialControl::open() {
    if (port_->isOpen()) {
        return;
    }
    openDevice_ = device();
    port_->clearError();
    if (!port_->open(QString::fromStdString(openDevice_))) {
        const RunTimeError failure =
            openFailure(openDevice_, port_->error(), port_->errorString(), user_);
        port_->clearError();
        throw failure;
    }
    applyLineSettings();
}

void QtSerialControl::close() {
    if (port_->isOpen()) {
        port_->close();
    }
    port_->clearError();
}

std::chrono::microseconds QtSerialControl::characterTime() const {
    // Start bit, data bits, stop bits, and a parity bit when there is one.
    const int bits = 1 + dataBits_ + (stopBits_ == 2 ? 2 : 1) + (parity_ == 2 || parity_ == 3);
    return std::chrono::microseconds(1'000'000LL * bits / std::max(bitRate_, 1));
}

std::chrono::microseconds QtSerialControl::quietGap() const {
    // A reply that goes on sends its next byte one character time after the last, back to
    // back (a UART or a USB adapter usually hands both over at once); the margin covers the
    // lateness of the sender's and this program's wake-ups. Each microsecond of the gap costs
    // a download about 1/270,000 of its time at 9600 bit/s.
    return characterTime() + trailingGap_ * kGapMarginUnit;
}

void QtSerialControl::ClearInput() {
    if (!port_->isOpen()) {
        return;
    }
    port_->clearInput();
    port_->clearError();
}

void QtSerialControl::SendText(std::string_view text) {
    if (!port_->isOpen() || text.empty()) {
        return;
    }
    const auto deadline = Clock::now() + timeOut_ * timeOutUnit_;
    if (port_->write(text.data(), static_cast<qint64>(text.size())) < 0) {
        fail("did not take the request", ": is the adapter still plugged in?");
    }
    // Without an event loop the bytes leave only inside a wait.
    while (port_->bytesToWrite() > 0 && Clock::now() < deadline) {
        if (!port_->waitForBytesWritten(remaining(deadline))) {
            const auto error = port_->error();
            if (error != QSerialPort::TimeoutError && error != QSerialPort::NoError) {
                fail("did not send the request", ": is the adapter still plugged in?");
            }
            port_->clearError();
        }
    }
}

bool QtSerialControl::waitForBytes(std::string& reply, Clock::time_point deadline) {
    if (!port_->waitForReadyRead(remaining(deadline))) {
        const auto error = port_->error();
        port_->clearError();
        if (error != QSerialPort::TimeoutError && error != QSerialPort::NoError) {
            // The peer is gone (a pulled cable, a closed pseudo-terminal): waits would fail
            // at once from now on, so stop here with what has arrived.
            close();
            return false;
        }
    }
    const QByteArray bytes = port_->readAll();
    reply.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

std::string QtSerialControl::ReceiveText() {
    std::string reply;
    if (!port_->isOpen()) {
        return reply;
    }
    const auto deadline = Clock::now() + timeOut_ * timeOutUnit_;
    const auto wanted = static_cast<std::size_t>(replyLength_);
    // A reply may be buffered already: take it before waiting.
    const QByteArray buffered = port_->readAll();
    reply.append(buffered.constData(), static_cast<std::size_t>(buffered.size()));
    while (reply.size() < wanted && Clock::now() < deadline) {
        if (!waitForBytes(reply, deadline)) {
            return reply;
        }
    }
    if (reply.size() < wanted || trailingGap_ == 0) {
        return reply;
    }
    // The whole reply is here; wait until the line has been quiet for the gap, so that a
    // reply that goes on is seen as too long.
    const auto gap = quietGap();
    auto quietUntil = std::min(Clock::now() + gap, deadline);
    while (Clock::now() < quietUntil) {
        const std::size_t before = reply.size();
        if (!waitForBytes(reply, quietUntil)) {
            return reply;
        }
        if (reply.size() != before) {
            quietUntil = std::min(Clock::now() + gap, deadline);
        }
    }
    return reply;
}

}  // namespace tessaran
