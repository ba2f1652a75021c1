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

class QSerialPort;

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
// 32-bit: the quiet gap, in character times at the bit rate, that ReceiveText waits after a
// whole reply for any further bytes, so that a reply that is too long is seen as too long.
inline constexpr std::uint32_t TrailingGap = 0x6803010F;
// 32-bit: parity, 1 none, 2 odd, 3 even.
inline constexpr std::uint32_t Parity = 0x68030107;
// Boolean: RTS/CTS handshake. Block data holds every byte value, so software flow control
// is never used.
inline constexpr std::uint32_t HardwareHandshake = 0x68030113;
// Boolean: whether the control raises its text event when a whole reply has arrived.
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
    // Puts one setting. Opening a port that cannot be opened throws RunTimeError; every other
    // setting is taken as it comes and used at the next opening (or at once while open).
    virtual void setProperty(std::uint32_t id, const SettingValue& value) = 0;
    // Drops whatever has arrived so far, so that the next receive does not return it.
    virtual void ClearInput() = 0;
    // Sends each character as one byte, with no terminator; returns once they are written.
    virtual void SendText(std::string_view text) = 0;
    // The reply: everything that arrived until the reply length was reached and the line
    // then stayed quiet for the trailing gap, or until the time-out, or until the line failed.
    // It always returns; a short or empty text means the reply was not whole.
    virtual std::string ReceiveText() = 0;
};

// The native device of a port number: TESSARAN_COM<n> when set, else /dev/ttyS<n-1> (COM<n>
// on Windows).
std::string serialDeviceName(int portNumber);

// The serial control over QSerialPort. It needs no event loop: every wait is a blocking wait
// with its own deadline, since the port can stall without reporting an error.
class QtSerialControl final : public SerialControl {
  public:
    QtSerialControl();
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
    // Called when a whole reply has arrived while the text event is on.
    std::function<void()> onText;

  private:
    void open();
    void close();
    void applyLineSettings();
    std::chrono::microseconds characterTime() const;
    // Reads what the port holds into `reply`; false once the line has failed (port closed).
    bool waitForBytes(std::string& reply, std::chrono::steady_clock::time_point deadline);

    std::unique_ptr<QSerialPort> port_;
    std::int32_t replyLength_ = 14;
    std::int32_t stopBits_ = 1;
    int portNumber_ = 1;
    std::int32_t bitRate_ = 9600;
    std::int32_t dataBits_ = 8;
    std::int32_t trailingGap_ = 3;
    std::int32_t parity_ = 1;
    bool hardwareHandshake_ = false;
    bool textEvent_ = false;
    int timeOut_ = 5;
    std::chrono::milliseconds timeOutUnit_{1000};
};

}  // namespace tessaran
