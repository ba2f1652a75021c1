#pragma once
// Opens a text file for reading in a viewer of its own, without waiting for it.

#include <QString>

namespace tessaran {

class TextViewer {
  public:
    virtual ~TextViewer() = default;
    // Starts the viewer on the native file; returns false when no viewer could be started.
    virtual bool open(const QString& nativePath) = 0;
};

// The program named by TESSARAN_VIEWER, else the desktop's default viewer. The file is passed
// as one argument, never through a shell.
class DesktopTextViewer final : public TextViewer {
  public:
    bool open(const QString& nativePath) override;
};

}  // namespace tessaran
