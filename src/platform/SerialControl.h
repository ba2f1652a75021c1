#pragma once
// The serial control of the download screen: settings put through their dispatch identifiers,
// then three operations, ClearInput, SendText and ReceiveText. The logger's maker shipped it as
// a closed control reached only by these identifiers; the program relies on nothing else, so
// the interface below is the whole contract, and tests put a double in its place.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/SerialDevice.h"
#include "platform/SerialPort.h"

namespace tessaran {

// The dispatch identifiers of the settings, with the meaning this program gives each.
namespace dispid {
// 32-bit: the number of bytes ReceiveText waits for (a whole reply).
inline constexpr std::uint32_t ReplyLength = 0x68030110;
// 32-bit: stop bits, 1 or 2.
inline constexpr std::uint32_t StopBits = 0x6803010C;
// 16-bit: the port number, 1 for COM1, 2 for COM2 (devices named by TESSARAN_COM1, ...).
inline constexpr std::uint32_t PortNumber = 0x68030119;
// 32-bit: bit rate in bit/s.
inline constexpr std::uint32_t BitRate = 0x68030108;
// 32-bit: data bits, 5 to 8.
inline constexpr std::uint32_t DataBits = 0x68030102;
// 32-bit: the quiet gap after a whole reply, in which ReceiveText takes any further bytes so
// that a reply that is too long is seen as too long: one character time at the bit rate plus
// this many 50-microsecond margins; 0 takes a whole reply at once.
inline constexpr std::uint32_t TrailingGap = 0x6803010F;
// 32-bit: parity, 1 none, 2 odd, 3 even.
inline constexpr std::uint32_t Parity = 0x68030107;
// Boolean: RTS/CTS handshake. Block data holds every byte value, so software flow control
// is never used.
inline constexpr std::uint32_t HardwareHandshake = 0x68030113;
// Boolean: the control's text event on a whole reply. This control raises none (the download
// never waits for an event), so the setting has no effect.
inline constexpr std::uint32_t TextEvent = 0x68030111;
// 16-bit: the time-out of one reply, in seconds, counted from the start of ReceiveText.
inline constexpr std::uint32_t TimeOut = 0x68030106;
// 32-bit: 1 opens the port with the settings above, 0 closes it.
inline constexpr std::uint32_t PortOpen = 0x6803010E;
}  // namespace dispid

// A setting's value as the dispatch interface types it.
using SettingValue = std::variant<std::int32_t, std::int16_t, bool>;

class SerialControl {
  public:
    virtual ~SerialControl() = default;
    // Puts one setting, used at the next opening (or at once while open). Opening a port that
    // cannot be opened, or a line setting the open port refuses, throws RunTimeError.
    virtual void setProperty(std::uint32_t id, const SettingValue& value) = 0;
    // A device named outright (a command line's choice) in place of the one the port number
    // names, from the next opening on; empty goes back to the port number's device. A control
    // that stands for no real device ignores it.
    virtual void setDevice(std::string device) { (void)device; }
    // Drops whatever has arrived so far, so that the next receive does not return it.
    virtual void ClearInput() = 0;
    // Sends each character as one byte, with no terminator; returns once they are written.
    // A write the port fails throws RunTimeError.
    virtual void SendText(std::string_view text) = 0;
    // The reply: everything that arrived until the reply length was reached and the line
    // then stayed quiet for the trailing gap, or until the time-out, or until the line failed.
    // It always returns; a short or empty text means the reply was not whole.
    virtual std::string ReceiveText() = 0;
};

// The serial control over a serial port (Qt's unless a test gives another). It needs no event
// loop: every wait is a blocking wait with its own deadline, since the port can stall without
// reporting an error. Whatever the port refuses or fails at throws RunTimeError naming the
// device, after the port is closed.
class QtSerialControl final : public SerialControl {
  public:
    explicit QtSerialControl(std::unique_ptr<SerialPort> port = makeQtSerialPort());
    ~QtSerialControl() override;
    QtSerialControl(const QtSerialControl&) = delete;
    QtSerialControl& operator=(const QtSerialControl&) = delete;

    void setProperty(std::uint32_t id, const SettingValue& value) override;
    void ClearInput() override;
    void SendText(std::string_view text) override;
    std::string ReceiveText() override;

    bool isOpen() const;
    // The length of one second of the TimeOut setting; tests shorten it so that a silent
    // logger does not cost whole seconds.
    void setTimeOutUnit(std::chrono::milliseconds unit) { timeOutUnit_ = unit; }
    void setDevice(std::string device) override { namedDevice_ = std::move(device); }
    // Who opens the device, for telling a missing permission from a port in use.
    void setDeviceUser(DeviceUser user) { user_ = std::move(user); }

  private:
    void open();
    void close();
    std::string device() const;
    void applyLineSettings();
    void check(bool accepted, const std::string& setting, bool refusalExpected = false);
    [[noreturn]] void fail(const std::string& what, const std::string& wayOut = "");
    std::chrono::microseconds characterTime() const;
    std::chrono::microseconds quietGap() const;
    // Reads what the port holds into `reply`; false once the line has failed (port closed).
    bool waitForBytes(std::string& reply, std::chrono::steady_clock::time_point deadline);

    std::unique_ptr<SerialPort> port_;
    std::string namedDevice_;
    std::string openDevice_;
    DeviceUser user_ = currentDeviceUser();
    std::int32_t replyLength_ = 14;
    std::int32_t stopBits_ = 1;
    int portNumber_ = 1;
    std::int32_t bitRate_ = 9600;
    std::int32_t dataBits_ = 8;
    std::int32_t trailingGap_ = 3;
    std::int32_t parity_ = 1;
    bool hardwareHandshake_ = false;
    int timeOut_ = 5;
    std::chrono::milliseconds timeOutUnit_{1000};
};

}  // namespace tessaran
