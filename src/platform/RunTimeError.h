#pragma once
// Run-time errors of file and device operations: a number and its standard description.
// Each operation catches them where its own rules say; nothing lets one crash the program.

#include <stdexcept>
#include <string>

namespace tessaran {

namespace err {
inline constexpr int InvalidArgument = 5;
inline constexpr int Overflow = 6;
inline constexpr int IndexOutOfRange = 9;
inline constexpr int BadFileName = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceIo = 57;
inline constexpr int DiskFull = 61;
inline constexpr int PastEndOfFile = 62;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
}  // namespace err

// The standard description of an error number ("File not found" for 53).
std::string errorDescription(int number);

class RunTimeError : public std::runtime_error {
  public:
    explicit RunTimeError(int number);
    // An error whose description says more than the standard one (which device, what to do).
    RunTimeError(int number, std::string description);
    int number() const { return number_; }
    const std::string& description() const { return description_; }

  private:
    int number_;
    std::string description_;
};

// The run-time error an exception stands for: itself, or error 5 for any other failure, so
// that every failure reaches the user the same way.
inline RunTimeError asRunTimeError(const std::exception& failure) {
    if (const auto* runTime = dynamic_cast<const RunTimeError*>(&failure)) {
        return *runTime;
    }
    return RunTimeError(err::InvalidArgument);
}

// The error number for an OS error code (errno) met while opening, reading or writing a file.
// `folderExists` tells whether the folder that should hold the file is there, which splits a
// missing file (53) from a missing folder (76).
int errorNumberForErrno(int osError, bool folderExists);

// Element i of a fixed-bound array, or error 9 when i lies outside its bounds.
template <class Array>
auto& checkedAt(Array& array, long long index) {
    if (index < 0 || static_cast<unsigned long long>(index) >= array.size()) {
        throw RunTimeError(err::IndexOutOfRange);
    }
    return array[static_cast<std::size_t>(index)];
}

}  // namespace tessaran
