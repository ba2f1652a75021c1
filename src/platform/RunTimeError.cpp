/*
 * Gives run-time errors their wording and turns errno values into the program's error numbers. The
 * number from errorNumberForErrno can go straight into a RunTimeError, which takes its text from
 * errorDescription. Both lookups end in a fallback, so an unlisted value still gets a number or a
 * text.
 */
#include "platform/RunTimeError.h"

#include <cerrno>
#include <utility>

namespace tessaran {

std::string errorDescription(int number) {
    switch (number) {
        case err::InvalidArgument:
            return "Invalid procedure call or argument";
        case err::Overflow:
            return "Overflow";
        case err::IndexOutOfRange:
            return "Subscript out of range";
        case err::BadFileName:
            return "Bad file name or number";
        case err::FileNotFound:
            return "File not found";
        case err::DeviceIo:
            return "Device I/O error";
        case err::DiskFull:
            return "Disk full";
        case err::PastEndOfFile:
            return "Input past end of file";
        case err::DeviceUnavailable:
            return "Device unavailable";
        case err::PermissionDenied:
            return "Permission denied";
        case err::DiskNotReady:
            return "Disk not ready";
        case err::PathFileAccess:
            return "Path/File access error";
        case err::PathNotFound:
            return "Path not found";
        default:
            return "Application-defined or object-defined error";
    }
}

// The same text goes to the base and to the member, so what() and description() agree.
RunTimeError::RunTimeError(int number)
    : std::runtime_error(errorDescription(number)),
      number_(number),
      description_(errorDescription(number)) {}

// The base copies the text before the member moves it away, because C++ initialises bases first;
// the other way round what() would lose its words.
RunTimeError::RunTimeError(int number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

int errorNumberForErrno(int osError, bool folderExists) {
    struct Row {
        int osError;
        int number;
    };
    // One table for every file operation of the program.
    static constexpr Row table[] = {
        {EACCES, err::PermissionDenied},
        {EPERM, err::PermissionDenied},
        {EROFS, err::PermissionDenied},
        {ENOSPC, err::DiskFull},
        {EDQUOT, err::DiskFull},
        {EFBIG, err::DiskFull},
        {EIO, err::DeviceIo},
        {ENXIO, err::DeviceUnavailable},
        {ENODEV, err::DeviceUnavailable},
        {ENOMEDIUM, err::DiskNotReady},
        {ENOTDIR, err::PathNotFound},
        {ENAMETOOLONG, err::BadFileName},
        {EINVAL, err::BadFileName},
        {EISDIR, err::PathFileAccess},
        {EBUSY, err::PathFileAccess},
        {ETXTBSY, err::PathFileAccess},
        {ELOOP, err::PathFileAccess},  // a link where a plain file must be
    };
    // ENOENT stands outside the table because its number depends on the folder as well; for the
    // other codes folderExists has no effect.
    if (osError == ENOENT) {
        return folderExists ? err::FileNotFound : err::PathNotFound;
    }
    for (const Row& row : table) {
        if (row.osError == osError) {
            return row.number;
        }
    }
    // Any code not listed ends here, even 0, so the result is 75 and not "no error": call this
    // only after an operation has failed.
    return err::PathFileAccess;
}

}  // namespace tessaran
