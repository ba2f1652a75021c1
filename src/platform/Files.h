#pragma once
// The program's file operations, on Windows paths resolved through the drive map. Every
// failure is thrown as a RunTimeError with its number; files are closed by RAII, so "close
// every file" needs nothing more.

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LocalPath.h"

namespace tessaran::files {

// The native path of a Windows path or bare name (see DriveMap::toNative).
QString nativePath(std::string_view path);

// Opens the file for reading and closes it again: the existence test of the program.
void probe(std::string_view path);
// Whether probe() would succeed.
bool canRead(std::string_view path);

std::int64_t length(std::string_view path);
std::string readAll(std::string_view path);
// The same for a path the command line names, opened by its own bytes.
std::string readAll(const LocalPath& path);

// Whether the two paths name one existing file (through links and other names).
bool sameFile(const LocalPath& a, const LocalPath& b);

// Lines of a text: CR LF, a bare LF or a bare CR ends a line; the ends are dropped. A last
// line without an end counts; an end at the very end adds no empty line.
std::vector<std::string> splitLines(std::string_view text);

// Reads a text file line by line, as splitLines cuts it, holding only the line asked for: a
// line is measured first and then read into a string of its own size.
class LineReader {
  public:
    explicit LineReader(std::string_view path);
    explicit LineReader(const LocalPath& path);
    ~LineReader();
    LineReader(LineReader&&) noexcept;
    LineReader& operator=(LineReader&&) noexcept;
    bool atEnd() const { return next_ >= size_; }
    // The next line; error 62 when the file has no more.
    std::string readLine();

  private:
    void seekTo(std::int64_t offset);
    std::int64_t readSome(char* into, std::int64_t most);

    QString native_;
    std::unique_ptr<QFile> file_;
    std::int64_t size_ = 0;
    std::int64_t next_ = 0;  // offset of the next line
};

// Replaces the file at `path` with `bytes` atomically: a failure leaves the previous file whole.
void writeAtomically(std::string_view path, std::string_view bytes);
void writeAtomically(const LocalPath& path, std::string_view bytes);

// writeAtomically in pieces, for output too large to hold whole (a CSV of a long record): the
// pieces go to a temporary file beside `path`, and commit() puts it in place. Until commit()
// succeeds the previous file stays whole; a writer destroyed without it removes its temporary
// file. Every failure throws RunTimeError, with the numbers writeAtomically gives.
//
// The program's own files (settings, history, data files, copies) never follow a symbolic link
// at their name nor replace anything but a plain file there: error 75, with a text naming the
// file. An output the user names (a dialog's choice, -o OUT) that is a device, a FIFO or a
// socket, such as /dev/null or /dev/stdout, is opened and written in place instead, never
// replaced; a link the user names is followed.
class AtomicWriter {
  public:
    // A native path, for a file the user names in a dialog (a saved report) or on the command
    // line, not a Windows one.
    using Native = LocalPath;
    enum class Target { ProgramFile, UserNamed };

    explicit AtomicWriter(std::string_view path);
    explicit AtomicWriter(const Native& path, Target target = Target::ProgramFile);
    ~AtomicWriter();
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;
    void write(std::string_view bytes);
    void commit();  // flushes and syncs, then replaces the file
    // The file being written, for a writer that takes a device (the PDF writer). Check what it
    // wrote with checkWritten() before commit().
    QIODevice& device() { return output(); }
    void checkWritten();  // throws when a write to device() failed
    // Whether the output is a device or a FIFO written where it is, not a file put in place.
    bool inPlace() const { return inPlace_; }

  private:
    void open(Target target);
    bool openInPlace();
    QFileDevice& output();

    QString nativePath_;
    std::unique_ptr<QSaveFile> file_;
    // A name that is no UTF-8, which QSaveFile cannot name: the same replacement by hand.
    std::unique_ptr<QFile> byBytes_;
    QByteArray target_;
    QByteArray temporary_;
    bool inPlace_ = false;  // a device or FIFO the user named, written where it is
};

// Throws error 75 naming `nativePath` when a symbolic link or anything but a plain file stands
// at that name: where the program's own files are never written.
void refuseAnythingButAPlainFile(const QString& nativePath);

// A file created afresh and written directly, for the working files of a download. A symbolic
// link at the file's own name is never followed, and only a plain file is written (error 75).
class Writer {
  public:
    explicit Writer(std::string_view path);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    void write(std::string_view bytes);
    void close();  // flushes; throws on failure
    // Closes the file and removes it, quietly: for a file that should not be left behind.
    void discard();

  private:
    QString nativePath_;
    std::unique_ptr<QFile> file_;
};

// Lets tests fail an operation with an error number (0 lets it run). The operations:
enum class Operation { OpenRead, Create, Write, Commit };
using FaultHook = std::function<int(Operation, const QString& nativePath)>;
void setFaultHook(FaultHook hook);  // an empty hook removes it

}  // namespace tessaran::files
