#pragma once
// The one place the archive's tests get an archive from: each call hands out a fresh, empty
// one. Today an SQLite file in the test's own temporary folder; the same tests run on any
// engine the fixture can hand out.

#include <gtest/gtest.h>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "archive/Archive.h"

namespace tessaran::testing {

class ArchiveFixture : public ::testing::Test {
  protected:
    // The location of an archive no one has opened yet.
    QString freshLocation() {
        return folder_.filePath(QStringLiteral("archive-%1.sqlite").arg(++count_));
    }
    std::unique_ptr<archive::Archive> freshArchive() {
        return std::make_unique<archive::Archive>(freshLocation());
    }
    // Opens an archive again at a location freshLocation gave.
    std::unique_ptr<archive::Archive> reopen(const QString& location) {
        return std::make_unique<archive::Archive>(location);
    }
    // A folder for the test's own files.
    QString folder() const { return folder_.path(); }

  private:
    QTemporaryDir folder_;
    int count_ = 0;
};

}  // namespace tessaran::testing
