#pragma once
// A FIFO with a reader at its other end, for tests of what the program writes into one: the
// reader takes everything written until the writer closes.

#include <QFile>
#include <QString>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaran::testing {

class FifoReader {
  public:
    // Makes the FIFO at `path` (which must not exist) and starts reading it.
    explicit FifoReader(const QString& path) : path_(path) {
        made_ = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (made_) {
            reader_ = std::thread([this] {
                QFile in(path_);
                if (in.open(QIODevice::ReadOnly)) {
                    read_ = in.readAll().toStdString();
                }
            });
        }
    }
    ~FifoReader() { finish(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool made() const { return made_; }
    // What was read, once the writer has closed. Should the writer never have come, the reader
    // is let go rather than left waiting.
    const std::string& finish() {
        if (reader_.joinable()) {
            if (const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
                fd >= 0) {
                ::close(fd);
            }
            reader_.join();
        }
        return read_;
    }

  private:
    QString path_;
    bool made_ = false;
    std::string read_;
    std::thread reader_;
};

}  // namespace tessaran::testing
