#pragma once
// The tariff the tests price by: night and day rates that change on 23 October 2026.

namespace tessaran::testing {

inline constexpr const char* kNightAndDay = R"({ "name": "Night and day",
  "periods": [
    { "from": "2026-01-01", "tax_percent": 5, "standing_charge_per_day": 0,
      "rates": [ { "name": "night", "from": "00:30", "to": "07:30", "per_kwh": 1350 },
                 { "name": "day",   "from": "07:30", "to": "00:30", "per_kwh": 2703 } ] },
    { "from": "2026-10-23", "tax_percent": 5, "standing_charge_per_day": 0,
      "rates": [ { "name": "night", "from": "00:30", "to": "07:30", "per_kwh": 1500 },
                 { "name": "day",   "from": "07:30", "to": "00:30", "per_kwh": 2900 } ] } ] })";

}  // namespace tessaran::testing
