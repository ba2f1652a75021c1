#pragma once
// Which device a port number stands for, and why a device would not open, in words that tell
// the user which device and what to do. The screens and the command line share these rules.

#include <QSerialPort>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RunTimeError.h"

namespace tessaran {

// The device of port 1 or 2: the one TESSARAN_COM<n> names; else the n-th USB serial adapter
// plugged in; else /dev/ttyS<n-1> (COM<n> on Windows).
std::string serialDeviceName(int portNumber);

// The rule behind serialDeviceName, given what it looks at: `named` is the variable's value
// (empty when unset), `usbAdapters` the devices of the adapters plugged in, in any order.
std::string chooseSerialDevice(int portNumber, std::string_view named,
                               std::vector<std::string> usbAdapters);

// The devices of the USB serial adapters plugged in (those with a USB vendor id).
std::vector<std::string> usbSerialAdapters();

// Who opens a device: the user and every group the process holds.
struct DeviceUser {
    unsigned uid = 0;
    std::vector<unsigned> groups;
};
DeviceUser currentDeviceUser();

// The run-time error for `device` that the serial port would not open with `error`: a device
// that is not there (68), one `user` may not open by the node's owner, group and mode (70), one
// that another program holds, which Qt's lock or the device's exclusive mode tells (75), and
// anything else with the port's own words (57). The description names the device first, then
// the cause and the way out ("/dev/ttyUSB0: in use by another program").
RunTimeError openFailure(const std::string& device, QSerialPort::SerialPortError error,
                         const QString& errorString, const DeviceUser& user);

}  // namespace tessaran
