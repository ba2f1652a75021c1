#pragma once
// The port under the serial control: Qt's serial port in the program, a double in tests that
// must see what the control does when the port refuses something. It holds only what the
// control uses, with waits to the microsecond.

#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <chrono>
#include <memory>

namespace tessaran {

class SerialPort {
  public:
    virtual ~SerialPort() = default;
    // Opens `device` for reading and writing; false with error() telling why.
    virtual bool open(const QString& device) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Each line setting: false with error() set when the port refuses it.
    virtual bool setBaudRate(qint32 rate) = 0;
    virtual bool setDataBits(QSerialPort::DataBits bits) = 0;
    virtual bool setStopBits(QSerialPort::StopBits bits) = 0;
    virtual bool setParity(QSerialPort::Parity parity) = 0;
    virtual bool setFlowControl(QSerialPort::FlowControl flow) = 0;

    virtual QSerialPort::SerialPortError error() const = 0;
    virtual QString errorString() const = 0;
    virtual void clearError() = 0;

    // Queues bytes; they leave inside waitForBytesWritten. -1 when the port refuses them.
    virtual qint64 write(const char* data, qint64 size) = 0;
    virtual qint64 bytesToWrite() const = 0;
    // Both waits return false when the time ran out (error() stays NoError or TimeoutError)
    // or the line failed (any other error).
    virtual bool waitForBytesWritten(std::chrono::microseconds timeout) = 0;
    // True once bytes are ready for readAll().
    virtual bool waitForReadyRead(std::chrono::microseconds timeout) = 0;
    virtual QByteArray readAll() = 0;
    // Drops what has arrived and not been read.
    virtual void clearInput() = 0;
};

// Qt's serial port, waiting on the device itself so that a wait ends at its microsecond.
std::unique_ptr<SerialPort> makeQtSerialPort();

}  // namespace tessaran
