#pragma once
// The records of a data line with every field read once by its numeric value, for the code that
// reads many records many times (drawing, sums, readouts, the command line's summaries).

#include <cstddef>
#include <string_view>
#include <vector>

namespace tessaran::datafile {

enum class Field { StartFlag = 0, Volts = 1, AmpsC1 = 2, AmpsC2 = 3 };

class Records {
  public:
    Records() = default;
    // Reads the records of `dataLine` (as many as recordCount gives); a field past the end of
    // the line reads 0, as valueAt reads it.
    explicit Records(std::string_view dataLine);

    std::size_t size() const { return values_.size() / 4; }
    bool empty() const { return values_.empty(); }

    // Record r (from 0): a field's value by the numeric-value rule, exactly as valueAt gives it.
    double value(std::size_t r, Field field) const {
        return values_[r * 4 + static_cast<std::size_t>(field)];
    }
    double startFlag(std::size_t r) const { return value(r, Field::StartFlag); }
    double volts(std::size_t r) const { return value(r, Field::Volts); }
    double ampsC1(std::size_t r) const { return value(r, Field::AmpsC1); }  // hundredths of an A
    double ampsC2(std::size_t r) const { return value(r, Field::AmpsC2); }

  private:
    std::vector<double> values_;
};

}  // namespace tessaran::datafile
