#pragma once
// The C library's locale set for a stretch of a test, as Qt sets it from the user's LANG at
// start-up, and put back afterwards.

#include <clocale>
#include <string>

namespace tessaran::testing {

// The locales whose numbers differ from the C locale's: a decimal comma, and in French a
// thousands separator that is a blank.
inline constexpr const char* kCommaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8"};

class LocaleGuard {
  public:
    explicit LocaleGuard(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        set_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, previous_.c_str()); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;
    // False when the system lacks the locale (the package locales-all provides them).
    bool set() const { return set_; }

  private:
    std::string previous_;
    bool set_ = false;
};

}  // namespace tessaran::testing
