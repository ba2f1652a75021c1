#pragma once
// A fresh temporary working folder for one test: the process's working folder moves into it,
// and its drive map puts drive C: (and any others asked for) inside it.

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <string>
#include <string_view>

namespace tessaran::testing {

class WorkFolder {
  public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // The working folder (native) and a native path inside it.
    QString path() const { return work_; }
    QString pathOf(const QString& relative) const { return work_ + '/' + relative; }
    // The native root of drive `letter`; C: exists from the start, others once added.
    QString driveRoot(char letter) const;
    QString addDrive(char letter);  // makes the folder and puts it into the drive map

    // Whole files, as bytes.
    void write(const QString& relative, std::string_view bytes) const;
    std::string read(const QString& relative) const;
    bool exists(const QString& relative) const;
    void makeFolder(const QString& relative) const;  // relative to the working folder

  private:
    void applyDriveMap() const;
    QTemporaryDir temp_;
    QString work_;
    QString previousCurrent_;
    std::string drives_;
};

// Reads and writes native files as bytes.
std::string readNative(const QString& path);
void writeNative(const QString& path, std::string_view bytes);

}  // namespace tessaran::testing
