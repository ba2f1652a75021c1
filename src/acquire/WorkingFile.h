#pragma once
// The working files of a download, which name themselves in their errors: a run-time error met
// on one of them (or on the data file) carries that file's name, so the message says which.

#include <string>
#include <string_view>
#include <utility>

#include "platform/Files.h"
#include "platform/RunTimeError.h"

namespace tessaran::acquire {

// A run-time error met on one working file or on the data file, with that file's name.
class FileError : public RunTimeError {
  public:
    FileError(const RunTimeError& error, std::string file)
        : RunTimeError(error), file_(std::move(file)) {}
    const std::string& file() const { return file_; }

  private:
    std::string file_;
};

// Runs one operation on `file`, naming the file in any run-time error it throws.
template <class Operation>
auto onFile(const char* file, Operation&& operation) {
    try {
        return operation();
    } catch (const FileError&) {
        throw;
    } catch (const RunTimeError& error) {
        throw FileError(error, file);
    }
}

// A working file written directly, naming itself in its errors.
class WorkingFile {
  public:
    explicit WorkingFile(const char* name)
        : name_(name), writer_(onFile(name, [name] { return files::Writer(name); })) {}
    void write(std::string_view text) {
        onFile(name_, [&] { writer_.write(text); });
    }
    void close() {
        onFile(name_, [&] { writer_.close(); });
    }
    void discard() { writer_.discard(); }

  private:
    const char* name_;
    files::Writer writer_;
};

}  // namespace tessaran::acquire
