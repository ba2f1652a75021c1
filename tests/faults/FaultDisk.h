#pragma once
// A real small disk that a test can fill or make read-only: a tmpfs mounted inside the test
// program's own mount namespace, so nothing of it is seen outside the program and it goes
// away with it. Tests run as root, and chmod cannot stop root from writing; a full tmpfs and
// a read-only bind mount can.

#include <QString>
#include <QTemporaryDir>
#include <string>

namespace tessaran::testing {

class FaultDisk {
  public:
    // Why no disk can be mounted here (no private mount namespace, mounting not allowed);
    // empty when it can.
    static std::string unavailable();

    // Mounts a tmpfs of `bytes` (whole pages) on a fresh folder. Check unavailable() first.
    explicit FaultDisk(long long bytes = 1 << 20);
    ~FaultDisk();
    FaultDisk(const FaultDisk&) = delete;
    FaultDisk& operator=(const FaultDisk&) = delete;

    QString root() const { return root_; }
    QString pathOf(const QString& relative) const { return root_ + '/' + relative; }
    long long freeBytes() const;

    // Takes up the disk's space with a filler file until no more than `leave` bytes are free.
    void fill(long long leave = 0);
    void removeFiller();

    // Binds `folder` (inside the disk) read-only over itself, and back.
    void makeReadOnly(const QString& folder);
    void makeWritable();

  private:
    QTemporaryDir mountPoint_;
    QString root_;
    QString readOnly_;
};

// A fresh working folder on a FaultDisk, as WorkFolder gives one on the ordinary disk: the
// process's working folder moves into it and drive C: lies beside it on the same disk.
class FaultWorkFolder {
  public:
    explicit FaultWorkFolder(FaultDisk& disk);
    ~FaultWorkFolder();
    FaultWorkFolder(const FaultWorkFolder&) = delete;
    FaultWorkFolder& operator=(const FaultWorkFolder&) = delete;

    QString path() const { return work_; }
    void write(const QString& relative, std::string_view bytes) const;
    std::string read(const QString& relative) const;
    bool exists(const QString& relative) const;
    // The names in the working folder, sorted: a failed write must leave no stray file.
    QStringList names() const;

    void fill(long long leave = 0) { disk_.fill(leave); }
    void makeReadOnly() { disk_.makeReadOnly(work_); }
    // Lifts either fault.
    void repair();

  private:
    FaultDisk& disk_;
    QString work_;
    QString previousCurrent_;
};

}  // namespace tessaran::testing
