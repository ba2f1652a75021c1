#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

#include "platform/DriveMap.h"
#include "platform/RunTimeError.h"

namespace tessaran::files {

namespace {

// The static lives inside the function, so the hook exists from its first use, whatever the order
// in which other static objects are built. It starts empty, and checkFault() then lets everything
// run.
FaultHook& faultHook() {
    static FaultHook hook;
    return hook;
}

// Called ahead of the real operation, so a simulated failure leaves the disk as it was at that
// point.
void checkFault(Operation operation, const QString& native) {
    if (faultHook()) {
        if (const int number = faultHook()(operation, native); number != 0) {
            throw RunTimeError(number);
        }
    }
}

// The system's name of a native path: its own bytes (see LocalPath.h).
QByteArray systemName(const QString& native) {
    return encodeLocalPath(native);
}

#ifdef Q_OS_UNIX
// stat() follows links, so a link to a folder counts as a folder. A failed stat(), for whatever
// reason, counts as no folder.
bool isFolder(const QString& native) {
    struct stat status {};
    return ::stat(systemName(native).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Tests the folder that holds the name, not the name itself: "/data/x.txt" asks for "/data",
// "/x.txt" for "/", and "x.txt" for ".", the working folder.
bool folderExists(const QString& native) {
    const qsizetype slash = native.lastIndexOf(QLatin1Char('/'));
    return isFolder(slash < 0    ? QStringLiteral(".")
                    : slash == 0 ? QStringLiteral("/")
                                 : native.left(slash));
}

// A link whose target is gone counts as absent, because stat() looks at the target.
bool exists(const QString& native) {
    struct stat status {};
    return ::stat(systemName(native).constData(), &status) == 0;
}
#else
bool isFolder(const QString& native) {
    return QFileInfo(native).isDir();
}

bool folderExists(const QString& native) {
    return QFileInfo(native).absoluteDir().exists();
}

bool exists(const QString& native) {
    return QFileInfo::exists(native);
}
#endif

// Picks the most exact cause at hand: the saved errno, else Qt's own error, else what the disk
// shows about the name. savedErrno is a value taken before the call because the stat() calls made
// here may overwrite errno. Pass 0 when errno says nothing about the failure.
[[noreturn]] void throwFor(const QFileDevice& file, const QString& native, int savedErrno) {
    if (savedErrno != 0) {
        throw RunTimeError(errorNumberForErrno(savedErrno, folderExists(native)));
    }
    switch (file.error()) {
        case QFileDevice::ResourceError:
            throw RunTimeError(err::DiskFull);
        case QFileDevice::PermissionsError:
            throw RunTimeError(err::PermissionDenied);
        case QFileDevice::ReadError:
            throw RunTimeError(err::DeviceIo);
        case QFileDevice::WriteError:
            throw RunTimeError(err::DeviceIo);
        default:
            break;
    }
    // Neither errno nor Qt gave a usable cause. A missing name in an existing folder is a missing
    // file; when the folder is missing too, the path is at fault.
    if (!exists(native)) {
        throw RunTimeError(folderExists(native) ? err::FileNotFound : err::PathNotFound);
    }
    throw RunTimeError(err::PathFileAccess);
}

RunTimeError notAPlainFileToRead(const QString& native) {
    return RunTimeError(err::PathFileAccess,
                        QDir::toNativeSeparators(native).toStdString() +
                            " is not a plain file; the program reads only plain files");
}

std::unique_ptr<QFile> openForReading(const QString& native) {
    checkFault(Operation::OpenRead, native);
    auto file = std::make_unique<QFile>(native);
    if (isFolder(native)) {
        throw RunTimeError(err::PathFileAccess);
    }
#ifdef Q_OS_UNIX
    // By the name's own bytes, which QFile cannot spell when they are no UTF-8. Without
    // blocking: opening a FIFO waits for a writer, and a device may wait for its line; only a
    // plain file is read, and it reads alike either way.
    errno = 0;
    const int fd = ::open(systemName(native).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throwFor(*file, native, errno);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw notAPlainFileToRead(native);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throwFor(*file, native, 0);
    }
#else
    errno = 0;
    if (!file->open(QIODevice::ReadOnly)) {
        throwFor(*file, native, errno);
    }
#endif
    return file;
}

// Writes, flushes and syncs, checking each step: a failed last write must never reach commit.
void writeChecked(QFileDevice& file, const QString& native, std::string_view bytes) {
    checkFault(Operation::Write, native);
    errno = 0;
    // A short write counts as a failure. On a buffered file success only means that Qt has taken
    // the bytes, so a full disk may show up as late as the flush.
    const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (written != static_cast<qint64>(bytes.size())) {
        throwFor(file, native, errno);
    }
}

// Flushes `file` and has the system put its bytes on the disk, checking both: what a safe
// replacement does before QSaveFile::commit().
void flushAndSync(QFileDevice& file, const QString& native) {
    // The order matters: flush() moves Qt's buffer to the system, and only then can the sync put
    // those bytes on the disk. Syncing first would miss what is still buffered.
    errno = 0;
    if (!file.flush()) {
        throwFor(file, native, errno);
    }
#ifdef Q_OS_UNIX
    errno = 0;
    if (::fsync(file.handle()) != 0) {
        throwFor(file, native, errno);
    }
#elif defined(Q_OS_WIN)
    if (::_commit(file.handle()) != 0) {
        throwFor(file, native, errno);
    }
#endif
}

RunTimeError linkRefused(const QString& native) {
    return RunTimeError(err::PathFileAccess,
                        QDir::toNativeSeparators(native).toStdString() +
                            " is a symbolic link; the program does not write through links");
}

RunTimeError notAPlainFile(const QString& native) {
    return RunTimeError(err::PathFileAccess,
                        QDir::toNativeSeparators(native).toStdString() +
                            " is not a plain file; the program writes only plain files");
}

#ifdef Q_OS_UNIX
// The descriptor a name stands for when it is one of the process's own open files
// (/dev/stdout, /dev/fd/3, /proc/self/fd/1): writing there means writing to that descriptor,
// where the shell's redirection put it, appending or not.
int descriptorNamed(const QString& native) {
    // The pattern is anchored at both ends, so "/dev/fd/3" matches and "/dev/fd/3/x" does not.
    // Being static, it is compiled once.
    static const QRegularExpression alias(
        QStringLiteral("^(?:/dev/(?:(stdout)|(stderr)|fd/(\\d+))|/proc/self/fd/(\\d+))$"));
    const QRegularExpressionMatch match = alias.match(native);
    if (!match.hasMatch()) {
        return -1;
    }
    if (!match.captured(1).isEmpty()) {
        return STDOUT_FILENO;
    }
    if (!match.captured(2).isEmpty()) {
        return STDERR_FILENO;
    }
    bool ok = false;
    // At most one of the two groups holds digits and the other is empty, so joining them yields
    // the one that matched: "/proc/self/fd/1" gives "" + "1", hence 1. A number too large for an
    // int clears `ok` and gives -1, as if the name were no alias.
    const int fd = (match.captured(3) + match.captured(4)).toInt(&ok);
    return ok ? fd : -1;
}
#endif

}  // namespace

void refuseAnythingButAPlainFile(const QString& native) {
#ifdef Q_OS_UNIX
    // lstat() looks at the link itself; stat() would report the plain file behind it and let the
    // link pass.
    struct stat status {};
    if (::lstat(systemName(native).constData(), &status) != 0) {
        return;  // nothing there yet; opening it says what else is wrong
    }
    if (S_ISLNK(status.st_mode)) {
        throw linkRefused(native);
    }
    // A folder at the name fails as it always did; a device, a FIFO or a socket is refused.
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        throw notAPlainFile(native);
    }
#else
    const QFileInfo info(native);
    if (info.isSymLink()) {
        throw linkRefused(native);
    }
    if (info.exists() && !info.isFile() && !info.isDir()) {
        throw notAPlainFile(native);
    }
#endif
}

QString nativePath(std::string_view path) {
    return DriveMap::current().toNative(path);
}

void probe(std::string_view path) {
    // The returned pointer is a temporary, so the file is closed again at the end of this
    // statement.
    openForReading(nativePath(path));
}

// Only a RunTimeError becomes false; an exception of another type passes through to the caller.
bool canRead(std::string_view path) {
    try {
        probe(path);
        return true;
    } catch (const RunTimeError&) {
        return false;
    }
}

std::int64_t length(std::string_view path) {
    return openForReading(nativePath(path))->size();
}

std::string readAll(std::string_view path) {
    const QString native = nativePath(path);
    auto file = openForReading(native);
    errno = 0;
    const QByteArray bytes = file->readAll();
    // readAll() returns whatever it got before a failure, so the length proves nothing and the
    // error state has to be asked.
    if (file->error() != QFileDevice::NoError) {
        throwFor(*file, native, errno);
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string readAll(const LocalPath& path) {
    auto file = openForReading(path.path);
    errno = 0;
    const QByteArray bytes = file->readAll();
    if (file->error() != QFileDevice::NoError) {
        throwFor(*file, path.path, errno);
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool sameFile(const LocalPath& a, const LocalPath& b) {
#ifdef Q_OS_UNIX
    struct stat first {};
    struct stat second {};
    // Device and inode number together identify a file, so hard links and symbolic links to it
    // compare equal. The inode number alone may repeat on another volume.
    return ::stat(systemName(a.path).constData(), &first) == 0 &&
           ::stat(systemName(b.path).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
#else
    const QFileInfo first(a.path);
    const QFileInfo second(b.path);
    // Both must exist: the canonical path of a missing file is empty, and two missing files would
    // otherwise compare equal.
    return first.exists() && second.exists() &&
           first.canonicalFilePath() == second.canonicalFilePath();
#endif
}

// Example: "a\r\n\nb" gives "a", "" and "b". The CR at 1 takes its LF along and the next line
// starts at 3; the LF there ends an empty line; "b" is the unended rest. An empty text gives no
// lines.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // The bounds test comes before text[i + 1], so a CR as the last character is a
            // complete line end by itself.
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

// The members are initialised in the order of their declaration, which this relies on: the file is
// opened by native_, and size_ is asked of the open file. The size is fixed here, so text appended
// later is not read.
LineReader::LineReader(std::string_view path)
    : native_(nativePath(path)), file_(openForReading(native_)), size_(file_->size()) {}

LineReader::LineReader(const LocalPath& path)
    : native_(path.path), file_(openForReading(native_)), size_(file_->size()) {}

LineReader::~LineReader() = default;
// Moving hands over the file and copies the offsets. The source has no file afterwards and must
// not be read from again.
LineReader::LineReader(LineReader&&) noexcept = default;
LineReader& LineReader::operator=(LineReader&&) noexcept = default;

void LineReader::seekTo(std::int64_t offset) {
    errno = 0;
    if (!file_->seek(offset)) {
        throwFor(*file_, native_, errno);
    }
}

// Returns between 1 and `most` bytes, possibly fewer than asked for, so callers that need an exact
// amount have to loop. `most` must be above 0, since a result of 0 is taken as the end of the
// file.
std::int64_t LineReader::readSome(char* into, std::int64_t most) {
    errno = 0;
    const qint64 got = file_->read(into, most);
    if (got < 0) {
        throwFor(*file_, native_, errno);
    }
    if (got == 0) {
        throw RunTimeError(err::PastEndOfFile);  // the file shrank while it was read
    }
    return got;
}

// Each line is passed over twice, once to find its length and once to fill a string of that size.
// next_ changes only after both passes, so a failure in either leaves the reader at the same line.
std::string LineReader::readLine() {
    if (atEnd()) {
        throw RunTimeError(err::PastEndOfFile);
    }
    // Measure the line: up to its first CR or LF, or the end of the file.
    seekTo(next_);
    std::int64_t end = next_;
    char ending = 0;
    char chunk[16384];
    while (end < size_ && ending == 0) {
        // Capped at size_, so the search stays within the size taken at opening. A line of 20000
        // bytes takes two rounds: the first finds no end in 16384 bytes, the second stops after
        // 3616.
        const std::int64_t got = readSome(chunk, std::min<std::int64_t>(sizeof chunk, size_ - end));
        const char* stop =
            std::find_if(chunk, chunk + got, [](char c) { return c == '\r' || c == '\n'; });
        end += stop - chunk;
        if (stop != chunk + got) {
            ending = *stop;
        }
    }
    std::string line(static_cast<std::size_t>(end - next_), '\0');
    // Measuring has read past the line's end, so the file must go back to the line's start.
    seekTo(next_);
    for (std::size_t done = 0; done < line.size();) {
        done += static_cast<std::size_t>(
            readSome(line.data() + done, static_cast<std::int64_t>(line.size() - done)));
    }
    next_ = end;
    if (ending != 0) {
        ++next_;  // the file stands at the line's end
        char pair[2] = {};
        // The file still stands on the CR, so the pair read is the CR and the byte after it. With
        // "ab\r\ncd", end is 2 and next_ becomes 3; the pair is CR LF, so next_ moves to 4, where
        // "cd" starts. When the CR is the last byte, next_ equals size_ and nothing is read.
        if (ending == '\r' && next_ < size_ && readSome(pair, 2) == 2 && pair[1] == '\n') {
            ++next_;
        }
    }
    return line;
}

// If write() or commit() throws, the writer is destroyed uncommitted and the old file stays.
void writeAtomically(std::string_view path, std::string_view bytes) {
    AtomicWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

// Uses the default target, ProgramFile, so links and special files are refused here too.
void writeAtomically(const LocalPath& path, std::string_view bytes) {
    AtomicWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

AtomicWriter::AtomicWriter(std::string_view path) : nativePath_(nativePath(path)) {
    open(Target::ProgramFile);
}

AtomicWriter::AtomicWriter(const Native& path, Target target) : nativePath_(path.path) {
    open(target);
}

// Returns true once byBytes_ writes straight to the named device, FIFO or descriptor, and false
// when open() should prepare a replacement. It throws when such an output exists but cannot be
// opened.
bool AtomicWriter::openInPlace() {
#ifdef Q_OS_UNIX
    const QByteArray name = systemName(nativePath_);
    int fd = -1;
    if (const int own = descriptorNamed(nativePath_); own >= 0) {
        // A duplicate is taken so that closing the writer leaves the process's own descriptor,
        // such as standard output, open. Both share one file position and append mode, so output
        // continues where the descriptor stands.
        fd = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
    } else {
        struct stat status {};
        if (::stat(name.constData(), &status) != 0 || S_ISREG(status.st_mode) ||
            S_ISDIR(status.st_mode)) {
            return false;  // nothing there, a plain file or a folder: the usual replacement
        }
        fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    }
    // Keeps the reason of a failed descriptor call, but clears errno when there is a descriptor,
    // so that a failure of the QFile open below is not blamed on an older error.
    errno = fd < 0 ? errno : 0;
    byBytes_ = std::make_unique<QFile>();
    // Unbuffered, so each write reaches the descriptor at once and reports its own failure.
    if (fd < 0 || !byBytes_->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                                  QFileDevice::AutoCloseHandle)) {
        const int savedErrno = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        throwFor(*byBytes_, nativePath_, savedErrno);
    }
    inPlace_ = true;
    return true;
#else
    return false;
#endif
}

// Afterwards exactly one of file_ and byBytes_ is set, which output() and commit() rely on. file_
// is the usual replacement; byBytes_ serves output written in place and names that Qt's encoding
// cannot reproduce.
void AtomicWriter::open(Target target) {
    checkFault(Operation::Create, nativePath_);
    if (target == Target::UserNamed) {
        if (openInPlace()) {
            return;
        }
    } else {
        refuseAnythingButAPlainFile(nativePath_);
    }
#ifdef Q_OS_UNIX
    // Differing bytes mean that QSaveFile would work on another name than the one meant.
    if (QFile::encodeName(nativePath_) != systemName(nativePath_)) {
        // What QSaveFile does, by the name's bytes: a new file beside the target, with the
        // target's permissions (or the usual ones), renamed over it once written and synced.
        target_ = systemName(nativePath_);
        // The temporary file sits in the target's own folder because rename() works only within
        // one file system. mkostemp() overwrites the X's in this buffer with the name it chose.
        temporary_ = target_ + ".XXXXXX";
        errno = 0;
        const int fd = ::mkostemp(temporary_.data(), O_CLOEXEC);
        if (fd < 0) {
            temporary_.clear();
            throwFor(QFile(), nativePath_, errno);
        }
        struct stat status {};
        mode_t mode = 0;
        if (::stat(target_.constData(), &status) == 0) {
            mode = status.st_mode & 07777;
        } else {
            // umask() can be read only by setting it, so it is set to 0 and put back at once. With
            // a mask of 022, a new file gets 0666 & ~022 = 0644.
            mode = ::umask(0);
            ::umask(mode);
            mode = 0666 & ~mode;
        }
        byBytes_ = std::make_unique<QFile>();
        // mkostemp() creates the file for its owner alone, so the mode has to be set explicitly.
        if (::fchmod(fd, mode) != 0 ||
            !byBytes_->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            const int savedErrno = errno;
            ::close(fd);
            throwFor(*byBytes_, nativePath_, savedErrno);
        }
        return;
    }
#endif
    file_ = std::make_unique<QSaveFile>(nativePath_);
    // Never let QSaveFile write in place when it cannot make its temporary file.
    file_->setDirectWriteFallback(false);
    errno = 0;
    if (!file_->open(QIODevice::WriteOnly)) {
        throwFor(*file_, nativePath_, errno);
    }
    if (target == Target::ProgramFile) {
        // A link planted while the temporary file was made: QSaveFile would replace its target.
        refuseAnythingButAPlainFile(nativePath_);
    }
}

AtomicWriter::~AtomicWriter() {
#ifdef Q_OS_UNIX
    // temporary_ is filled only while an uncommitted file made by mkostemp() may exist. QSaveFile
    // discards its own temporary file when destroyed.
    if (!temporary_.isEmpty()) {
        byBytes_.reset();
        ::unlink(temporary_.constData());
    }
#endif
}

QFileDevice& AtomicWriter::output() {
    return file_ ? static_cast<QFileDevice&>(*file_) : *byBytes_;
}

void AtomicWriter::write(std::string_view bytes) {
    writeChecked(output(), nativePath_, bytes);
}

// Bytes sent through device() bypass write() and its length test, so the device's error state is
// what tells of a failure.
void AtomicWriter::checkWritten() {
    if (output().error() != QFileDevice::NoError) {
        throwFor(output(), nativePath_, errno);
    }
}

void AtomicWriter::commit() {
    // Qt 6.4's commit() can put a truncated file in place when its last buffered write fails,
    // so everything is flushed and synced, and checked, first.
    if (inPlace_) {
        // A device or a FIFO: nothing to replace and nothing to sync, only every byte written.
        checkFault(Operation::Commit, nativePath_);
        errno = 0;
        if (!byBytes_->flush()) {
            throwFor(*byBytes_, nativePath_, errno);
        }
        byBytes_->close();
        return;
    }
    // The replacement must be complete on the disk before the name points to it; otherwise a crash
    // could leave the new name with missing contents.
    flushAndSync(output(), nativePath_);
    checkFault(Operation::Commit, nativePath_);
    errno = 0;
    if (!file_) {
        byBytes_->close();
        // rename() swaps the name in one step, so a reader finds either the old file or the new
        // one. If it fails, temporary_ stays set and the destructor removes the file.
        if (::rename(temporary_.constData(), target_.constData()) != 0) {
            throwFor(*byBytes_, nativePath_, errno);
        }
        // The temporary name is gone after the rename, and clearing it keeps the destructor from
        // unlinking whatever may take that name later.
        temporary_.clear();
        return;
    }
    if (!file_->commit()) {
        throwFor(*file_, nativePath_, errno);
    }
}

// Unlike AtomicWriter, this empties the existing file straight away, so its earlier contents are
// lost even if a later write fails.
Writer::Writer(std::string_view path)
    : nativePath_(nativePath(path)), file_(std::make_unique<QFile>(nativePath_)) {
    checkFault(Operation::Create, nativePath_);
#ifdef Q_OS_UNIX
    // A link or a special file planted at the working file's name must not redirect the
    // download's bytes into another file, nor block the program (a FIFO without a reader).
    errno = 0;
    // O_TRUNC is left out on purpose: what was opened is not known yet, and the file is emptied
    // only after the check below.
    const int fd = ::open(QFile::encodeName(nativePath_).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int savedErrno = errno;
        // ELOOP is how open() reports a link met under O_NOFOLLOW.
        if (savedErrno == ELOOP) {
            throw linkRefused(nativePath_);
        }
        if (savedErrno == ENXIO) {
            throw notAPlainFile(
                nativePath_);  // a FIFO without a reader refuses a non-blocking open
        }
        throwFor(*file_, nativePath_, savedErrno);
    }
    struct stat status {};
    // Checks the opened descriptor rather than the name, which could point elsewhere by now. This
    // also catches a FIFO that has a reader and therefore opened without ENXIO.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        ::close(fd);
        if (folder) {
            throw RunTimeError(err::PathFileAccess);
        }
        throw notAPlainFile(nativePath_);
    }
    if (::ftruncate(fd, 0) != 0) {
        const int savedErrno = errno;
        ::close(fd);
        throwFor(*file_, nativePath_, savedErrno);
    }
    if (!file_->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throwFor(*file_, nativePath_, 0);
    }
#else
    errno = 0;
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throwFor(*file_, nativePath_, errno);
    }
#endif
}

// Destroying an open QFile flushes it but reports no error, so call close() first to learn whether
// the last bytes were written.
Writer::~Writer() = default;

void Writer::write(std::string_view bytes) {
    checkFault(Operation::Write, nativePath_);
    errno = 0;
    if (file_->write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        throwFor(*file_, nativePath_, errno);
    }
}

// A second call does nothing. When the flush fails it throws with the file still open. The bytes
// are handed to the system but not synced to the disk.
void Writer::close() {
    if (!file_->isOpen()) {
        return;
    }
    errno = 0;
    if (!file_->flush()) {
        throwFor(*file_, nativePath_, errno);
    }
    file_->close();
}

void Writer::discard() {
    file_->close();
    QFile::remove(nativePath_);
}

// Replaces the hook for every later operation in the process, including those of writers that are
// already open.
void setFaultHook(FaultHook hook) {
    faultHook() = std::move(hook);
}

}  // namespace tessaran::files
