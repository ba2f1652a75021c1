/*
 * The process moves into a mount namespace of its own before main runs and keeps any problem as
 * text, which FaultDisk::unavailable() later reports together with the result of one trial mount.
 * A FaultDisk then mounts a small tmpfs on a temporary folder and breaks it in two ways: a filler
 * file that uses up the space, or a read-only bind mount over one folder. FaultWorkFolder moves
 * the process's working folder and drive C: onto such a disk. It holds a reference to the disk, so
 * it must go first.
 */
#include "FaultDisk.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/DriveMap.h"
#include "support/WorkFolder.h"

namespace tessaran::testing {

namespace {

// Reads errno, so it must be called straight after the call that failed, before another one can
// change the value.
std::string failed(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The kernel lists one numbered entry for each thread; names that start with a dot are the
// folder's own links. Gives 0 when the list cannot be opened, which the caller lets pass.
int threadCount() {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            count += entry->d_name[0] != '.';
        }
        ::closedir(tasks);
    }
    return count;
}

// Gives empty text on success and the reason otherwise. It runs while statics are initialised,
// where an exception would end the program, so a failure is returned rather than thrown.
std::string enterPrivateMountNamespace() {
    if (threadCount() > 1) {
        return "the test program has more than one thread before main";
    }
    if (::unshare(CLONE_NEWNS) != 0) {
        return failed("unshare(CLONE_NEWNS)");
    }
    // Nothing mounted here may reach the machine's own mount table.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return failed("making / private");
    }
    return {};
}

// Entered before main, while the program has one thread: unshare() gives a new mount
// namespace only to the thread that calls it, and the tests' threads must all share it.
const std::string namespaceProblem = enterPrivateMountNamespace();

void mountTmpfs(const QString& at, long long bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tessaran-faults", QFile::encodeName(at).constData(), "tmpfs", 0,
                options.c_str()) != 0) {
        throw std::runtime_error(failed("mounting a tmpfs"));
    }
}

// MNT_DETACH takes the mount out of the tree at once, even while a file or working folder on it is
// still in use. The result is ignored, as destructors call this.
void unmount(const QString& at) {
    ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
}

// Mounts what the tests mount, once: a tmpfs and a read-only bind mount inside it.
std::string trialMount() {
    // Declared before the mounts, so the folder is removed after they are gone.
    QTemporaryDir trial;
    try {
        mountTmpfs(trial.path(), 4096 * 4);
    } catch (const std::exception& error) {
        return error.what();
    }
    const QByteArray inside = QFile::encodeName(trial.path() + "/inside");
    std::string problem;
    // Two steps are needed: Linux does not apply MS_RDONLY while it makes a bind mount, so the
    // bind comes first and a remount then makes it read-only.
    if (::mkdir(inside.constData(), 0755) != 0 ||
        ::mount(inside.constData(), inside.constData(), nullptr, MS_BIND, nullptr) != 0) {
        problem = failed("binding a folder");
    } else if (::mount(nullptr, inside.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                       nullptr) != 0) {
        problem = failed("making a bind mount read-only");
    }
    ::umount2(inside.constData(), MNT_DETACH);
    unmount(trial.path());
    return problem;
}

}  // namespace

// Worked out at the first call and kept for later ones. The trial runs only inside the private
// namespace, so it cannot touch the machine's own mounts.
std::string FaultDisk::unavailable() {
    static const std::string reason = [] {
        const std::string problem = namespaceProblem.empty() ? trialMount() : namespaceProblem;
        return problem.empty() ? problem
                               : "no private mount namespace with a tmpfs here (" + problem +
                                     "): the file-system fault tests need root and mounting";
    }();
    return reason;
}

// root_ is read from mountPoint_, which is declared before it. If the mount throws, the destructor
// does not run, but mountPoint_ still removes its folder.
FaultDisk::FaultDisk(long long bytes) : root_(mountPoint_.path()) {
    mountTmpfs(root_, bytes);
}

// The bind mount lies inside the tmpfs, so it goes first. mountPoint_ is destroyed after this
// body, when its folder is uncovered again.
FaultDisk::~FaultDisk() {
    if (!readOnly_.isEmpty()) {
        unmount(readOnly_);
    }
    unmount(root_);
}

long long FaultDisk::freeBytes() const {
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(root_).constData(), &disk) != 0) {
        throw std::runtime_error(failed("statvfs"));
    }
    return static_cast<long long>(disk.f_bavail) * static_cast<long long>(disk.f_frsize);
}

void FaultDisk::fill(long long leave) {
    const QByteArray filler = QFile::encodeName(pathOf("filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error(failed("creating the filler"));
    }
    static const std::string chunk(1 << 16, 'f');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
        // Short writes go on until the disk refuses the next byte.
    }
    // Kept now, since the calls below may change errno; it is put back before failed() reads it.
    const int writeErrno = errno;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // Cutting the end off the filler gives back the room asked for: with `leave` 12288, the file
    // ends 12288 bytes shorter than the size at which the disk was full.
    const bool trimmed = leave <= 0 || ::ftruncate(fd, size - leave) == 0;
    ::close(fd);
    if (writeErrno != ENOSPC || !trimmed) {
        errno = writeErrno;
        throw std::runtime_error(failed("filling the disk"));
    }
}

void FaultDisk::removeFiller() {
    QFile::remove(pathOf("filler"));
}

void FaultDisk::makeReadOnly(const QString& folder) {
    const QByteArray at = QFile::encodeName(folder);
    if (readOnly_.isEmpty()) {
        if (::mount(at.constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0) {
            throw std::runtime_error(failed("binding the folder"));
        }
        // Recorded before the remount, so the destructor unmounts the bind even if the remount
        // throws, and a later call does not bind a second time.
        readOnly_ = folder;
    }
    if (::mount(nullptr, at.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        throw std::runtime_error(failed("making the folder read-only"));
    }
    // A working folder inside stood on the mount below: enter it again from above.
    const QString current = QDir::currentPath();
    // The added slash keeps a neighbour such as "work2" from passing for a folder inside "work".
    if (current == folder || current.startsWith(folder + '/')) {
        QDir::setCurrent(current);
    }
}

// Does nothing when no folder was bound, so repair() can call it after a full disk too. readOnly_
// stays set because the bind mount is still there.
void FaultDisk::makeWritable() {
    if (readOnly_.isEmpty()) {
        return;
    }
    // Remounted rather than unmounted, so that a working folder inside stays where it is.
    if (::mount(nullptr, QFile::encodeName(readOnly_).constData(), nullptr, MS_BIND | MS_REMOUNT,
                nullptr) != 0) {
        throw std::runtime_error(failed("making the folder writable"));
    }
}

FaultWorkFolder::FaultWorkFolder(FaultDisk& disk)
    : disk_(disk), work_(disk.pathOf("work")), previousCurrent_(QDir::currentPath()) {
    QDir().mkpath(work_);
    QDir().mkpath(disk.pathOf("C"));
    QDir::setCurrent(work_);
    DriveMap::setCurrent(DriveMap::parse("C=" + disk.pathOf("C").toStdString()));
}

// Leaves the disk before its owner unmounts it. The drive map is read from the environment again,
// not put back from a saved copy.
FaultWorkFolder::~FaultWorkFolder() {
    QDir::setCurrent(previousCurrent_);
    DriveMap::setCurrent(DriveMap::fromEnvironment());
}

void FaultWorkFolder::write(const QString& relative, std::string_view bytes) const {
    writeNative(work_ + '/' + relative, bytes);
}

std::string FaultWorkFolder::read(const QString& relative) const {
    return readNative(work_ + '/' + relative);
}

bool FaultWorkFolder::exists(const QString& relative) const {
    return QFile::exists(work_ + '/' + relative);
}

QStringList FaultWorkFolder::names() const {
    // Hidden entries are listed too, so a temporary file whose name starts with a dot would also
    // show up as a stray.
    return QDir(work_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                 QDir::Name);
}

void FaultWorkFolder::repair() {
    disk_.makeWritable();
    disk_.removeFiller();
}

}  // namespace tessaran::testing
