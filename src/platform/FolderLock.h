#pragma once
// One holder at a time of the working folder, across processes: a lock file in the folder,
// held for as long as the object holds it. A lock left by a process that ended without
// releasing it (killed, a power cut) is taken over.

#include <QLockFile>
#include <chrono>
#include <string>
#include <string_view>

namespace tessaran {

class FolderLock {
  public:
    // `name` is a bare name in the working folder, resolved as the program's own files are.
    explicit FolderLock(std::string_view name);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    enum class Result {
        Locked,         // this object holds the folder
        HeldByAnother,  // another holds it
        CannotLock,     // the folder takes no lock file (read-only, full): nobody can write there
    };
    // Takes the lock, waiting up to `wait` for its holder to let it go.
    Result tryLock(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    void unlock() { file_.unlock(); }

    // The holder, for a message: "process 4242 (tessaran) on host, since 10:20:31".
    std::string holder() const;
    // The lock file's native path.
    const QString& path() const { return path_; }

  private:
    QString path_;
    QLockFile file_;
};

}  // namespace tessaran
