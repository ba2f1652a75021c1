#pragma once
// Test double of the text viewer: remembers what it was asked to open.

#include <QStringList>

#include "platform/TextViewer.h"

namespace tessaran::testing {

class RecordingViewer final : public TextViewer {
  public:
    bool open(const QString& nativePath) override {
        opened << nativePath;
        return true;
    }
    QStringList opened;
};

}  // namespace tessaran::testing
