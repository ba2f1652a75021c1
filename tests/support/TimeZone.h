#pragma once
// Puts the process into a fixed local time zone for one test: sets TZ and makes the C library
// (which Qt's local time goes through) read it again; the previous zone comes back at the end.

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace tessaran::testing {

// The United Kingdom's clocks as a POSIX rule (summer time from 01:00 UTC on the last Sunday of
// March to the last Sunday of October), so that no test depends on the zone database.
inline constexpr const char* kLondon = "GMT0BST,M3.5.0/1,M10.5.0";

class LocalTimeZone {
  public:
    // `zone` as TZ takes it: a zone name ("Europe/London") or a POSIX rule.
    explicit LocalTimeZone(const char* zone) : hadZone_(qEnvironmentVariableIsSet("TZ")) {
        if (hadZone_) {
            previous_ = qgetenv("TZ");
        }
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalTimeZone() {
        if (hadZone_) {
            qputenv("TZ", previous_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

  private:
    bool hadZone_;
    QByteArray previous_;
};

}  // namespace tessaran::testing
