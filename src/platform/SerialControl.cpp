#include "platform/SerialControl.h"

#include <QSerialPort>
#include <algorithm>
#include <cstdlib>

#include "platform/RunTimeError.h"

namespace tessaran {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest single wait: the control looks at its own deadline at least this often.
constexpr milliseconds kWaitSlice{50};

std::int32_t asInteger(const SettingValue& value) {
    return std::visit([](auto v) { return static_cast<std::int32_t>(v); }, value);
}

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp(left, milliseconds{0}, kWaitSlice).count());
}

int errorNumberForOpen(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return err::DeviceUnavailable;
        case QSerialPort::PermissionError:
            return err::PermissionDenied;
        case QSerialPort::OpenError:
            return err::PathFileAccess;
        default:
            return err::DeviceIo;
    }
}

}  // namespace

std::string serialDeviceName(int portNumber) {
    const std::string variable = "TESSARAN_COM" + std::to_string(portNumber);
    if (const char* named = std::getenv(variable.c_str()); named != nullptr && *named != '\0') {
        return named;
    }
#ifdef _WIN32
    return "COM" + std::to_string(portNumber);
#else
    return "/dev/ttyS" + std::to_string(std::max(portNumber - 1, 0));
#endif
}

QtSerialControl::QtSerialControl() : port_(std::make_unique<QSerialPort>()) {}

QtSerialControl::~QtSerialControl() {
    close();
}

bool QtSerialControl::isOpen() const {
    return port_->isOpen();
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
            textEvent_ = number != 0;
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
    if (port_->isOpen()) {
        applyLineSettings();
    }
}

void QtSerialControl::applyLineSettings() {
    port_->setBaudRate(bitRate_);
    port_->setDataBits(dataBits_ >= 5 && dataBits_ <= 8 ? QSerialPort::DataBits(dataBits_)
                                                        : QSerialPort::Data8);
    port_->setStopBits(stopBits_ == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_->setParity(parity_ == 2   ? QSerialPort::OddParity
                     : parity_ == 3 ? QSerialPort::EvenParity
                                    : QSerialPort::NoParity);
    port_->setFlowControl(hardwareHandshake_ ? QSerialPort::HardwareControl
                                             : QSerialPort::NoFlowControl);
    // A pseudo-terminal refuses some line settings (parity, DTR/RTS); that is no failure.
    port_->clearError();
}

void QtSerialControl::open() {
    if (port_->isOpen()) {
        return;
    }
    port_->setPortName(QString::fromStdString(serialDeviceName(portNumber_)));
    port_->clearError();
    if (!port_->open(QIODevice::ReadWrite)) {
        const int number = errorNumberForOpen(port_->error());
        port_->clearError();
        throw RunTimeError(number);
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

void QtSerialControl::ClearInput() {
    if (!port_->isOpen()) {
        return;
    }
    port_->clear(QSerialPort::Input);
    port_->readAll();
    port_->clearError();
}

void QtSerialControl::SendText(std::string_view text) {
    if (!port_->isOpen() || text.empty()) {
        return;
    }
    const auto deadline = Clock::now() + timeOut_ * timeOutUnit_;
    if (port_->write(text.data(), static_cast<qint64>(text.size())) < 0) {
        close();
        return;
    }
    // Without an event loop the bytes leave only inside a wait.
    while (port_->bytesToWrite() > 0 && Clock::now() < deadline) {
        if (!port_->waitForBytesWritten(remainingMs(deadline))) {
            const auto error = port_->error();
            port_->clearError();
            if (error != QSerialPort::TimeoutError && error != QSerialPort::NoError) {
                close();
                return;
            }
        }
    }
}

bool QtSerialControl::waitForBytes(std::string& reply, Clock::time_point deadline) {
    if (!port_->waitForReadyRead(remainingMs(deadline))) {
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
    if (reply.size() < wanted) {
        return reply;
    }
    // The whole reply is here; wait for a quiet gap so that extra bytes are seen too.
    const auto gap = std::max(
        milliseconds{1}, std::chrono::duration_cast<milliseconds>(trailingGap_ * characterTime() +
                                                                  std::chrono::microseconds{500}));
    while (trailingGap_ > 0) {
        const auto gapEnd = std::min(Clock::now() + gap, deadline);
        const std::size_t before = reply.size();
        while (reply.size() == before && Clock::now() < gapEnd) {
            if (!waitForBytes(reply, gapEnd)) {
                return reply;
            }
        }
        if (reply.size() == before || Clock::now() >= deadline) {
            break;
        }
    }
    if (textEvent_ && onText) {
        onText();
    }
    return reply;
}

}  // namespace tessaran
