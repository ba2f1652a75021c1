#pragma once
// The date and time of day, behind an interface so that tests can fix the moment.

#include <QDateTime>

namespace tessaran {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
  public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

}  // namespace tessaran
