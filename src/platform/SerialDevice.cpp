/*
 * Turns a port number into a device name, and a failed opening into an error the user can act on.
 * A name from the environment wins before adapters are looked for; otherwise the sorted adapters
 * are counted off by port number, and a number beyond them falls to a fixed system name. The
 * failure side goes from the plainest cause to the vaguest: no node, mode bits that shut the user
 * out, a hold by another program, then the port's own words.
 */
#include "platform/SerialDevice.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <cstdlib>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tessaran {

namespace {

// Device names in the order a person counts them: ttyUSB2 before ttyUSB10.
bool comesBefore(const std::string& a, const std::string& b) {
    // Gives the index where the trailing digits start, or the name's length when it ends in none:
    // 11 for "/dev/ttyUSB10".
    const auto digitsFrom = [](const std::string& name) {
        std::size_t start = name.size();
        while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') {
            --start;
        }
        return start;
    };
    const std::size_t ia = digitsFrom(a);
    const std::size_t ib = digitsFrom(b);
    const std::string_view stemA(a.data(), ia);
    const std::string_view stemB(b.data(), ib);
    if (stemA != stemB || ia == a.size() || ib == b.size()) {
        return a < b;
    }
    const std::string_view numberA = std::string_view(a).substr(ia);
    const std::string_view numberB = std::string_view(b).substr(ib);
    // Without leading zeros the longer run of digits is the larger number, so "2" comes before
    // "10" with no conversion that could overflow. Runs of equal length compare correctly as text.
    if (numberA.size() != numberB.size()) {
        return numberA.size() < numberB.size();
    }
    return numberA < numberB;
}

std::string fixedDevice(int portNumber) {
#ifdef _WIN32
    return "COM" + std::to_string(portNumber);
#else
    // Port 1 is ttyS0 and port 2 is ttyS1; the lower bound keeps port 0 from giving a negative
    // number.
    return "/dev/ttyS" + std::to_string(std::max(portNumber - 1, 0));
#endif
}

#ifndef _WIN32
bool userMayOpen(const struct stat& node, const DeviceUser& user) {
    if (user.uid == 0) {
        return true;
    }
    constexpr auto readWrite = [](mode_t mode, mode_t r, mode_t w) {
        return (mode & r) != 0 && (mode & w) != 0;
    };
    // As the kernel decides: the owner's bits for the owner, whatever the group's say.
    if (node.st_uid == user.uid) {
        return readWrite(node.st_mode, S_IRUSR, S_IWUSR);
    }
    // Membership settles the matter: with mode 0606 a member of the group is refused although
    // everyone else may open the node.
    if (std::find(user.groups.begin(), user.groups.end(), node.st_gid) != user.groups.end()) {
        return readWrite(node.st_mode, S_IRGRP, S_IWGRP);
    }
    return readWrite(node.st_mode, S_IROTH, S_IWOTH);
}

// The group that opens the device: the node's own when its group may read and write it
// ("dialout" on Debian), else the one serial devices usually have.
std::string groupToJoin(const struct stat& node) {
    if ((node.st_mode & S_IRGRP) != 0 && (node.st_mode & S_IWGRP) != 0) {
        // A group id may have no entry, and group 0 is not one to tell a user to join; both fall
        // through to the usual name.
        if (const group* owner = ::getgrgid(node.st_gid); owner != nullptr && node.st_gid != 0) {
            return owner->gr_name;
        }
    }
    return "dialout";
}
#endif

}  // namespace

std::string chooseSerialDevice(int portNumber, std::string_view named,
                               std::vector<std::string> usbAdapters) {
    if (!named.empty()) {
        return std::string(named);
    }
    std::sort(usbAdapters.begin(), usbAdapters.end(), comesBefore);
    // The test for 1 comes first because a negative number cast to size_t would be huge. With two
    // adapters, port 2 takes the second and port 3 the fixed device.
    if (portNumber >= 1 && static_cast<std::size_t>(portNumber) <= usbAdapters.size()) {
        return usbAdapters[static_cast<std::size_t>(portNumber - 1)];
    }
    return fixedDevice(portNumber);
}

std::vector<std::string> usbSerialAdapters() {
    std::vector<std::string> devices;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        if (port.hasVendorIdentifier()) {
            // The full path is kept, not the bare port name, since openFailure passes the device
            // to stat.
            devices.push_back(port.systemLocation().toStdString());
        }
    }
    return devices;
}

std::string serialDeviceName(int portNumber) {
    const std::string variable = "TESSARAN_COM" + std::to_string(portNumber);
    const char* named = std::getenv(variable.c_str());
    // A variable that is set but empty counts as unset.
    if (named != nullptr && *named != '\0') {
        return named;  // no need to look for adapters
    }
    return chooseSerialDevice(portNumber, {}, usbSerialAdapters());
}

DeviceUser currentDeviceUser() {
    DeviceUser user;
#ifndef _WIN32
    user.uid = ::geteuid();
    // The effective group is added by itself because getgroups need not include it.
    user.groups.push_back(::getegid());
    // The first call only counts. If the second does not return the same count, the supplementary
    // groups are left out.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0 && ::getgroups(count, groups.data()) == count) {
        user.groups.insert(user.groups.end(), groups.begin(), groups.end());
    }
#endif
    return user;
}

RunTimeError openFailure(const std::string& device, QSerialPort::SerialPortError error,
                         const QString& errorString, const DeviceUser& user) {
    const RunTimeError missing(err::DeviceUnavailable,
                               device + ": not there: is the adapter plugged in?");
    if (error == QSerialPort::DeviceNotFoundError) {
        return missing;
    }
#ifndef _WIN32
    struct stat node {};
    if (::stat(device.c_str(), &node) != 0) {
        return missing;
    }
    // Qt reports PermissionError both for missing rights and for a device in use, so the mode bits
    // must be judged before that error is read.
    if (!userMayOpen(node, user)) {
        return RunTimeError(err::PermissionDenied,
                            device + ": you may not open it: add your user to the " +
                                groupToJoin(node) + " group and log in again");
    }
#else
    (void)user;
#endif
    // The user may open the node, so a refusal is another program's hold on it: Qt's lock
    // file, or the device's exclusive mode.
    if (error == QSerialPort::PermissionError) {
        return RunTimeError(err::PathFileAccess, device + ": in use by another program");
    }
    return RunTimeError(err::DeviceIo, device + ": cannot be opened as a serial port: " +
                                           errorString.toStdString());
}

}  // namespace tessaran
