#include "platform/SerialPort.h"

#include <cerrno>

#ifndef _WIN32
#include <poll.h>
#include <time.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace tessaran {

namespace {

using std::chrono::microseconds;

int wholeMsAtLeast(microseconds timeout) {
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(timeout).count());
}

// Qt's port is made by the thread that opens it and goes at its close: a download opens,
// uses and closes it on a thread of its own, and a Qt port (with its notifiers) belongs to the
// thread that made it. What a failed open said is kept until the next open.
class QtSerialPort final : public SerialPort {
  public:
    ~QtSerialPort() override { close(); }

    bool open(const QString& device) override {
        close();
        clearError();
        port_ = std::make_unique<QSerialPort>();
        port_->setPortName(device);
        if (!port_->open(QIODevice::ReadWrite)) {
            openError_ = port_->error();
            openErrorString_ = port_->errorString();
            port_.reset();
            return false;
        }
        preciseWaits();
        return true;
    }
    void close() override {
        if (port_) {
            port_->close();
            port_.reset();
            ordinaryWaits();
        }
    }
    bool isOpen() const override { return port_ && port_->isOpen(); }

    bool setBaudRate(qint32 rate) override { return port_ && port_->setBaudRate(rate); }
    bool setDataBits(QSerialPort::DataBits bits) override {
        return port_ && port_->setDataBits(bits);
    }
    bool setStopBits(QSerialPort::StopBits bits) override {
        return port_ && port_->setStopBits(bits);
    }
    bool setParity(QSerialPort::Parity parity) override {
        return port_ && port_->setParity(parity);
    }
    bool setFlowControl(QSerialPort::FlowControl flow) override {
        return port_ && port_->setFlowControl(flow);
    }

    QSerialPort::SerialPortError error() const override {
        if (hungUp_) {
            return QSerialPort::ResourceError;
        }
        return port_ ? port_->error() : openError_;
    }
    QString errorString() const override {
        if (hungUp_) {
            return QStringLiteral("The line hung up");
        }
        return port_ ? port_->errorString() : openErrorString_;
    }
    void clearError() override {
        hungUp_ = false;
        openError_ = QSerialPort::NoError;
        openErrorString_.clear();
        if (port_) {
            port_->clearError();
        }
    }

    qint64 write(const char* data, qint64 size) override {
        return isOpen() ? port_->write(data, size) : -1;
    }
    qint64 bytesToWrite() const override { return isOpen() ? port_->bytesToWrite() : 0; }
    bool waitForBytesWritten(microseconds timeout) override {
        // A request is a byte or two: it leaves at once, so whole milliseconds do.
        return isOpen() && port_->waitForBytesWritten(wholeMsAtLeast(timeout));
    }

    bool waitForReadyRead(microseconds timeout) override {
        if (!isOpen()) {
            return false;
        }
#ifndef _WIN32
        // Qt's own wait counts whole milliseconds; the device itself can be waited on to the
        // microsecond. Qt then reads what is there, or meets the failure of the line.
        pollfd device{static_cast<int>(port_->handle()), POLLIN, 0};
        const auto seconds = std::chrono::floor<std::chrono::seconds>(timeout);
        const timespec wait{static_cast<time_t>(seconds.count()),
                            static_cast<long>((timeout - seconds).count() * 1000)};
        const int ready = ::ppoll(&device, 1, &wait, nullptr);
        if (ready <= 0) {
            return false;  // the time ran out, or a signal came: the caller looks at the clock
        }
        if ((device.revents & POLLIN) == 0) {
            hungUp_ = true;  // Qt would only time out on it, again and again
            return false;
        }
        return port_->waitForReadyRead(0);
#else
        return port_->waitForReadyRead(wholeMsAtLeast(timeout));
#endif
    }
    QByteArray readAll() override {
        return isOpen() ? port_->readAll() : QByteArray();
    }
    void clearInput() override {
        if (isOpen()) {
            port_->clear(QSerialPort::Input);
            port_->readAll();
        }
    }

  private:
#ifdef __linux__
    // A thread's waits may end up to its timer slack (50 us unless set) after their deadline;
    // while the port is open, the quiet gap after each reply wants them at their microsecond.
    void preciseWaits() {
        slack_ = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
        ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
    }
    void ordinaryWaits() {
        if (slack_ > 0) {
            ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack_), 0, 0, 0);
        }
    }
    int slack_ = 0;
#else
    void preciseWaits() {}
    void ordinaryWaits() {}
#endif
    std::unique_ptr<QSerialPort> port_;
    QSerialPort::SerialPortError openError_ = QSerialPort::NoError;
    QString openErrorString_;
    bool hungUp_ = false;
};

}  // namespace

std::unique_ptr<SerialPort> makeQtSerialPort() {
    return std::make_unique<QtSerialPort>();
}

}  // namespace tessaran
