/*
 * now() returns the stored moment until a test assigns another, so time stands still between
 * assignments.
 */
#pragma once

#include "platform/Clock.h"

namespace tessaran::testing {

class FixedClock final : public Clock {
  public:
    explicit FixedClock(QDateTime moment = QDateTime(QDate(2004, 5, 21), QTime(10, 20, 30)))
        : moment(std::move(moment)) {}
    QDateTime now() const override { return moment; }
    QDateTime moment;
};

}  // namespace tessaran::testing
