/*
 * Turns a tariff's JSON, and the CSV slot files it names, into a Tariff ready for pricing, or
 * throws a Refusal that says where the rule is broken. readTariffFile reads the bytes and gives
 * parseTariff a reader for the slot files; parseTariff works down through periodOf and rateOf,
 * each level lengthening the `where` text that its refusals begin with. A period with rates then
 * has its minutes mapped to bands by assignBands, after collectBands has made the bands. The
 * lookups by date and moment are binary searches that rely on the order the parser has enforced.
 */
#include "tariff/Tariff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace tessaran::tariff {

namespace {

// A tariff is a few hundred bytes; anything near this is not one.
constexpr qint64 kLargestFile = 1 << 20;
constexpr std::size_t kMostPeriods = 1000;
constexpr std::size_t kMostRates = 1000;
constexpr qint64 kLargestSlotFile = 16 << 20;
constexpr std::size_t kMostSlots = 500'000;  // over ten years of half-hours
constexpr std::size_t kMostHolidays = 1000;
constexpr qint64 kMSecsPerMinute = 60'000;
// Marks a minute that no rate has claimed yet. A parsed period has at most kMostRates rates, so no
// band's index comes near it.
constexpr std::uint16_t kNoBand = 0xFFFF;
// The order matters: a name's place here is its bit in a rate's days (Mon bit 0, Hol bit 7) and
// one less than the day number that assignBands counts with.
constexpr std::array<const char*, kDayKinds> kDayNames{"Mon", "Tue", "Wed", "Thu",
                                                       "Fri", "Sat", "Sun", "Hol"};

// Being noreturn, it can end a function that must return a value, as in clockKindOf.
[[noreturn]] void refuse(const std::string& rule) {
    throw Refusal(rule);
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string clockText(int minute) {
    const auto two = [](int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); };
    return two(minute / 60) + ":" + two(minute % 60);
}

// The two separators are named because Unicode gives them categories of their own, neither control
// nor format, though they break a line too.
bool isInvisible(QChar c) {
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
           c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A text of the file shown in a refusal: a character that could break its one line is "?".
std::string visible(QString text) {
    std::replace_if(text.begin(), text.end(), isInvisible, QChar(u'?'));
    return text.toStdString();
}

// A field that the file may not leave out or misspell: every key must be one of `known`.
void checkKeys(const QJsonObject& object, const std::string& where,
               std::initializer_list<const char*> known) {
    // Without this check a misspelt optional field, say "holiday" for "holidays", would read as
    // absent and silently take its default.
    for (const QString& key : object.keys()) {
        if (std::none_of(known.begin(), known.end(),
                         [&](const char* k) { return key == QLatin1String(k); })) {
            refuse(where + " has an unknown field " + quoted(visible(key)));
        }
    }
}

// Hands back the same reference it was given, so the result is good only as long as the caller's
// value lives.
const QJsonValue& required(const QJsonValue& value, const std::string& where) {
    if (value.isUndefined()) {
        refuse(where + " is missing");
    }
    return value;
}

// A name: a text of at least one character and no control characters, so that every line
// that names it stays one line.
std::string nameOf(const QJsonValue& value, const std::string& where) {
    // A value that is not a text reads as an empty one here, so the test for control characters
    // can run before the kind is checked.
    const QString text = required(value, where).toString();
    const bool control = std::any_of(text.begin(), text.end(), isInvisible);
    if (!value.isString() || text.trimmed().isEmpty() || control) {
        refuse(where + " must be a text of visible characters");
    }
    return text.toStdString();
}

// A whole amount of money from 0 (or, where a price may be negative, -kMoneyMax) to kMoneyMax;
// absent gives 0 when allowed.
long long moneyOf(const QJsonValue& value, const std::string& where, bool optional,
                  bool mayBeNegative = false) {
    if (optional && value.isUndefined()) {
        return 0;
    }
    const double least = mayBeNegative ? -static_cast<double>(kMoneyMax) : 0.0;
    // Anything but a number reads as one less than the least amount allowed, and so falls outside
    // the range.
    const double amount = required(value, where).toDouble(least - 1.0);
    if (!value.isDouble() || !(amount >= least) || amount > static_cast<double>(kMoneyMax) ||
        std::floor(amount) != amount) {
        refuse(where + " must be a whole number from " + (mayBeNegative ? "-" : "") +
               std::to_string(mayBeNegative ? kMoneyMax : 0) + " to " + std::to_string(kMoneyMax) +
               " (hundredths of the minor unit)");
    }
    return static_cast<long long>(amount);
}

// A tax from 0 to 100 percent with at most two decimals, in hundredths of a percent.
long long taxOf(const QJsonValue& value, const std::string& where) {
    if (value.isUndefined()) {
        return 0;
    }
    const double percent = value.toDouble(-1.0);
    // Binary fractions can miss a whole number by a hair, so a tiny difference is let through:
    // 0.07 gives about 7.000000000000001, taken as 7. A third decimal is far outside it: 5.555
    // gives about 555.5, half a unit from any whole number, and is refused.
    const double basisPoints = std::round(percent * 100.0);
    if (!value.isDouble() || !(percent >= 0.0) || percent > 100.0 ||
        std::fabs(percent * 100.0 - basisPoints) > 1e-6) {
        refuse(where + " must be a number from 0 to 100 with at most two decimals");
    }
    return static_cast<long long>(basisPoints);
}

QDate dateOf(const QJsonValue& value, const std::string& where) {
    const QString text = required(value, where).toString();
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // The length is checked as well because Qt can accept a date with more text after it.
    if (!value.isString() || text.size() != 10 || !date.isValid()) {
        refuse(where + " must be a date as YYYY-MM-DD");
    }
    return date;
}

// "HH:MM" on the 24-hour clock as a minute of the day; "24:00" is taken as the end of a day.
int clockOf(const QJsonValue& value, const std::string& where, bool end) {
    const QString text = required(value, where).toString();
    // A character that is no digit counts as -100, enough to pull the number below 0 from either
    // place: "9x" gives 90 - 100 = -10, which the range check refuses.
    const auto digit = [&](int i) { return text[i].isDigit() ? text[i].digitValue() : -100; };
    const int hours = text.size() == 5 && text[2] == ':' ? digit(0) * 10 + digit(1) : -1;
    const int minutes = text.size() == 5 ? digit(3) * 10 + digit(4) : -1;
    const bool midnightEnd = end && hours == 24 && minutes == 0;
    if (!value.isString() ||
        ((hours < 0 || hours > 23 || minutes < 0 || minutes > 59) && !midnightEnd)) {
        refuse(where + " must be a clock time as HH:MM, from 00:00 to " +
               (end ? "24:00" : "23:59"));
    }
    // The end of the day becomes minute 0, so a rate from 00:00 to 24:00 has equal ends, which
    // assignBands takes as the whole day.
    return midnightEnd ? 0 : hours * 60 + minutes;
}

std::uint8_t daysOf(const QJsonValue& value, const std::string& where) {
    if (value.isUndefined()) {
        return kEveryDay;
    }
    const std::string rule =
        where + " must be a list of days, each one of Mon Tue Wed Thu Fri Sat Sun Hol, none twice";
    if (!value.isArray() || value.toArray().isEmpty()) {
        refuse(rule);
    }
    std::uint8_t days = 0;
    for (const QJsonValue& day : value.toArray()) {
        const auto it = std::find_if(kDayNames.begin(), kDayNames.end(), [&](const char* name) {
            return day.toString().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        });
        // The bit is computed before the name is known to be found; an unknown name is refused
        // below, before its bit could be stored.
        const auto bit = static_cast<std::uint8_t>(1U << (it - kDayNames.begin()));
        if (!day.isString() || it == kDayNames.end() || (days & bit) != 0) {
            refuse(rule);
        }
        days |= bit;
    }
    return days;
}

// Callers can count on at least one entry, since an empty list is refused; Tariff::periodOn needs
// this when it falls back on the first period.
QJsonArray listOf(const QJsonValue& value, const std::string& where, std::size_t most) {
    const QJsonArray list = required(value, where).toArray();
    if (!value.isArray() || list.isEmpty() || static_cast<std::size_t>(list.size()) > most) {
        refuse(where + " must be a list of 1 to " + std::to_string(most) + " entries");
    }
    return list;
}

QJsonObject objectOf(const QJsonValue& value, const std::string& where) {
    if (!value.isObject()) {
        refuse(where + " must be an object");
    }
    return value.toObject();
}

// Only `days` may be left out, which means every day. A refusal names the field by its full place,
// such as periods[0].rates[2].per_kwh.
Rate rateOf(const QJsonValue& value, const std::string& where) {
    const QJsonObject object = objectOf(value, where);
    checkKeys(object, where, {"name", "from", "to", "per_kwh", "days"});
    Rate rate;
    rate.name = nameOf(object["name"], where + ".name");
    rate.from = clockOf(object["from"], where + ".from", false);
    rate.to = clockOf(object["to"], where + ".to", true);
    rate.perKwh = moneyOf(object["per_kwh"], where + ".per_kwh", false, true);
    rate.days = daysOf(object["days"], where + ".days");
    return rate;
}

// The rates of one name are one band with one price.
void collectBands(Period& period, const std::string& where) {
    // Bands stand in the order their names first appear. Night at 500, Day at 2000 and Night at
    // 500 again give two bands, Night and Day; a second Night at 600 is refused.
    for (const Rate& rate : period.rates) {
        const auto band = std::find_if(period.bands.begin(), period.bands.end(),
                                       [&](const Band& b) { return b.name == rate.name; });
        if (band == period.bands.end()) {
            period.bands.push_back({rate.name, rate.perKwh});
        } else if (band->perKwh != rate.perKwh) {
            refuse(where + ": the rates named " + quoted(rate.name) + " must have one per_kwh");
        }
    }
}

Clock clockKindOf(const QJsonValue& value, const std::string& where) {
    if (value.isUndefined() || value == QJsonValue(QStringLiteral("local"))) {
        return Clock::Local;
    }
    if (value == QJsonValue(QStringLiteral("standard"))) {
        return Clock::Standard;
    }
    refuse(where + " must be \"local\" or \"standard\"");
}

std::vector<QDate> holidaysOf(const QJsonValue& value, const std::string& where) {
    std::vector<QDate> holidays;
    if (value.isUndefined()) {
        return holidays;
    }
    const QJsonArray list = listOf(value, where, kMostHolidays);
    for (qsizetype h = 0; h < list.size(); ++h) {
        holidays.push_back(dateOf(list[h], where + "[" + std::to_string(h) + "]"));
    }
    // Sorting puts equal dates side by side for the test below, and Period::dayKind later searches
    // this list by halves.
    std::sort(holidays.begin(), holidays.end());
    const auto twice = std::adjacent_find(holidays.begin(), holidays.end());
    if (twice != holidays.end()) {
        refuse(where + " lists " + twice->toString(Qt::ISODate).toStdString() + " twice");
    }
    return holidays;
}

// A period priced by the slots of a CSV file: the slots' minutes each at its slot's price, the
// rest not priced.
void readSlots(Period& period, const QJsonValue& value, const std::string& where,
               const SlotFiles& slotFiles) {
    const QString name = value.toString();
    if (!value.isString() || name.isEmpty()) {
        refuse(where + " must name a CSV file");
    }
    // A caller may pass no reader; tariffs with rates still parse then, and one that names a slot
    // file is refused.
    if (!slotFiles) {
        refuse(where + ": the slot file " + quoted(visible(name)) + " cannot be read here");
    }
    try {
        // Refusals from the reader and from parseSlots do not know the file's name or its place in
        // the tariff, so both are put before their text here.
        period.timeSlots = parseSlots(slotFiles(name));
    } catch (const Refusal& refusal) {
        refuse(where + ": " + visible(name) + " " + refusal.what());
    }
    // Neither band carries a price, as each slot has its own per_kwh.
    period.bands = {{kSlotsBand, 0}, {kNotPricedBand, 0}};
}

Period periodOf(const QJsonValue& value, const std::string& where, const SlotFiles& slotFiles) {
    const QJsonObject object = objectOf(value, where);
    checkKeys(
        object, where,
        {"from", "tax_percent", "standing_charge_per_day", "rates", "slots", "clock", "holidays"});
    Period period;
    period.from = dateOf(object["from"], where + ".from");
    period.taxBasisPoints = taxOf(object["tax_percent"], where + ".tax_percent");
    period.standingChargePerDay =
        moneyOf(object["standing_charge_per_day"], where + ".standing_charge_per_day", true);
    period.clock = clockKindOf(object["clock"], where + ".clock");
    period.holidays = holidaysOf(object["holidays"], where + ".holidays");
    const bool hasSlots = !object["slots"].isUndefined();
    // The two flags are equal when both fields are given or neither is, and either case is
    // refused.
    if (hasSlots == !object["rates"].isUndefined()) {
        refuse(where + " must give either \"rates\" or \"slots\"");
    }
    if (hasSlots) {
        readSlots(period, object["slots"], where + ".slots", slotFiles);
        // A slot period must leave before assignBands, which would find no rates and report a gap
        // on Mon at 00:00.
        return period;
    }
    const QJsonArray rates = listOf(object["rates"], where + ".rates", kMostRates);
    for (qsizetype r = 0; r < rates.size(); ++r) {
        period.rates.push_back(rateOf(rates[r], where + ".rates[" + std::to_string(r) + "]"));
    }
    const std::string named =
        where + " (from " + period.from.toString(Qt::ISODate).toStdString() + ")";
    // The bands must be complete before assignBands, which looks up each rate's name among them; a
    // name not found would give an index past the last band.
    collectBands(period, named);
    const std::string broken = period.assignBands(named);
    if (!broken.empty()) {
        refuse(broken);
    }
    return period;
}

}  // namespace

// Fills the table of the band in force at each minute of each kind of day, and returns the first
// overlap or gap as text, or an empty text when every minute has exactly one rate. Each rate's
// band is looked up once up front, so the loop over minutes only copies a number.
std::string Period::assignBands(const std::string& where) {
    std::vector<std::uint16_t> bandOfRate;
    for (const Rate& rate : rates) {
        bandOfRate.push_back(static_cast<std::uint16_t>(
            std::find_if(bands.begin(), bands.end(),
                         [&](const Band& b) { return b.name == rate.name; }) -
            bands.begin()));
    }
    // Holidays need rates of their own only where the period lists some.
    const int kinds = holidays.empty() ? 7 : kDayKinds;
    // Days count from 1 for Monday, as QDate::dayOfWeek does. Where the holiday table is skipped,
    // dayKind cannot answer kHoliday either, because the list it searches is empty.
    for (int day = 1; day <= kinds; ++day) {
        auto& minutes = bandOfMinute_[static_cast<std::size_t>(day - 1)];
        minutes.fill(kNoBand);
        // Overlaps are judged by rate and not by band, so two rates of the same name that share a
        // minute are refused as well.
        std::vector<const Rate*> owner(kMinutesPerDay, nullptr);
        for (std::size_t r = 0; r < rates.size(); ++r) {
            const Rate& rate = rates[r];
            if (!rate.appliesOn(day)) {
                continue;
            }
            const std::uint16_t band = bandOfRate[r];
            // A rate may run past midnight: 22:00 to 06:00 is (360 - 1320 + 1440) % 1440 = 480
            // minutes. Equal ends would come out as 0 by this sum, so they are set apart to mean
            // the whole day.
            const int length = rate.from == rate.to
                                   ? kMinutesPerDay
                                   : (rate.to - rate.from + kMinutesPerDay) % kMinutesPerDay;
            for (int i = 0; i < length; ++i) {
                // Minutes past midnight wrap to the start of the same kind of day, not into the
                // next one: a Mon rate from 22:00 to 06:00 covers Monday's first six hours and its
                // last two.
                const int m = (rate.from + i) % kMinutesPerDay;
                if (owner[static_cast<std::size_t>(m)] != nullptr) {
                    return where + ": the rates " +
                           quoted(owner[static_cast<std::size_t>(m)]->name) + " and " +
                           quoted(rate.name) + " overlap on " +
                           kDayNames[static_cast<std::size_t>(day - 1)] + " at " + clockText(m);
                }
                owner[static_cast<std::size_t>(m)] = &rate;
                minutes[static_cast<std::size_t>(m)] = band;
            }
        }
        const auto gap = std::find(minutes.begin(), minutes.end(), kNoBand);
        if (gap != minutes.end()) {
            return where + ": no rate covers " + kDayNames[static_cast<std::size_t>(day - 1)] +
                   " at " + clockText(static_cast<int>(gap - minutes.begin()));
        }
    }
    return {};
}

long long Period::withTax(long long amount) const {
    if (amount < 0) {
        return -withTax(-amount);  // a half away from zero either side
    }
    // amount x (10000 + tax) / 10000, split so that it cannot overflow.
    const long long factor = 10000 + taxBasisPoints;
    // The whole ten thousands are exact, so only the remainder is rounded. At 20 percent the
    // factor is 12000, and 12345 gives 1 x 12000 + (2345 x 12000 + 5000) / 10000 = 12000 + 2814 =
    // 14814.
    return amount / 10000 * factor + (amount % 10000 * factor + 5000) / 10000;
}

// A listed holiday hides the weekday it falls on, so the Hol rates apply instead of that day's
// own. The date must be valid, as an invalid one gives 0, which is no kind of day.
int Period::dayKind(const QDate& date) const {
    return std::binary_search(holidays.begin(), holidays.end(), date) ? kHoliday : date.dayOfWeek();
}

// The index of the slot that holds the moment, or -1 before the first slot, in a gap or after the
// last. A start belongs to its slot and an end does not: with slots 0-30 and 60-90, moment 30
// gives -1 and moment 60 gives slot 1.
std::ptrdiff_t Period::slotAt(qint64 moment) const {
    const auto after = std::upper_bound(timeSlots.begin(), timeSlots.end(), moment,
                                        [](qint64 m, const Slot& s) { return m < s.start; });
    if (after == timeSlots.begin() || moment >= (after - 1)->end) {
        return -1;
    }
    return after - 1 - timeSlots.begin();
}

// The last period that starts on or before the date, so a period applies from its own first day. A
// date before them all takes the first period. There must be at least one period, in rising order
// of start.
const Period& Tariff::periodOn(const QDate& date) const {
    auto later = std::upper_bound(periods.begin(), periods.end(), date,
                                  [](const QDate& d, const Period& p) { return d < p.from; });
    return later == periods.begin() ? periods.front() : *(later - 1);
}

// Whole kilowatt-hours are priced apart from the rest, which keeps the products small and rounds
// once. 1500 Wh at 2345 gives 2345 + (2345 x 500 + 500) / 1000 = 2345 + 1173 = 3518, the half
// rounded up. A negative price gives the same figure with its sign turned, and energy of 0 or less
// costs nothing.
long long energyCost(long long wattHours, long long perKwh) {
    if (wattHours <= 0 || perKwh == 0) {
        return 0;
    }
    if (perKwh < 0) {
        return -energyCost(wattHours, -perKwh);
    }
    return perKwh * (wattHours / 1000) + (perKwh * (wattHours % 1000) + 500) / 1000;
}

namespace {

// A key of an object, as JSON text with its quotes, read as the text it stands for.
QString keyText(const QByteArray& token) {
    return QJsonDocument::fromJson("[" + token + "]").array().at(0).toString();
}

// The first key that some object of `json` (valid JSON) gives twice: Qt would keep the last.
std::optional<QString> repeatedKey(const QByteArray& json) {
    // One object or array still open. `atKey` holds from an object's opening brace or a comma
    // until the next string is read, which tells a key from a text value. Keys are kept per level,
    // so two rates may each have a "name".
    struct Level {
        bool object = false;
        bool atKey = false;
        QSet<QString> keys;
    };
    std::vector<Level> levels;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < json.size() && json[end] != '"') {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the text.
                end += json[end] == '\\' ? 2 : 1;
            }
            if (!levels.empty() && levels.back().object && levels.back().atKey) {
                const QString key = keyText(json.mid(i, end - i + 1));
                if (levels.back().keys.contains(key)) {
                    return key;
                }
                levels.back().keys.insert(key);
                levels.back().atKey = false;
            }
            // Jumping to the closing quote keeps braces, brackets and commas inside a text from
            // being taken for structure.
            i = end;
        } else if (c == '{' || c == '[') {
            levels.push_back({c == '{', c == '{', {}});
        } else if ((c == '}' || c == ']') && !levels.empty()) {
            levels.pop_back();
        } else if (c == ',' && !levels.empty() && levels.back().object) {
            levels.back().atKey = true;
        }
    }
    return std::nullopt;
}

// A moment of a slot: ISO 8601 with its offset from UTC, on a whole minute.
qint64 slotMoment(const QByteArray& field, const std::string& which) {
    const QString text = QString::fromLatin1(field.trimmed());
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    // Without an offset Qt would read the time in the computer's own zone, and one file would mean
    // different moments on different machines. Accepted are a final Z or a sign and colon placed
    // as in +01:00.
    const bool offset =
        text.endsWith(QLatin1Char('Z')) ||
        (text.size() > 6 && (text[text.size() - 6] == u'+' || text[text.size() - 6] == u'-') &&
         text[text.size() - 3] == u':');
    // Seventeen characters is the shortest full form, minutes and a Z without seconds. The length
    // is tested before text[10] is read, so a short field is refused without reaching past its
    // end.
    if (!moment.isValid() || !offset || text.size() < 17 || text[10] != u'T') {
        refuse("the " + which +
               " must be a time in ISO 8601 with its offset from UTC, as "
               "2026-10-30T00:30:00Z or 2026-10-30T01:30+01:00");
    }
    const qint64 msecs = moment.toMSecsSinceEpoch();
    if (msecs % kMSecsPerMinute != 0) {
        refuse("the " + which + " must be on a whole minute");
    }
    return msecs;
}

long long slotPrice(const QByteArray& field) {
    const QByteArray text = field.trimmed();
    long long price = 0;
    // The number must use up the whole field: "12.5" stops at the point and is refused, and a
    // number too large for the type sets the error. A leading plus sign is not accepted either.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), price);
    if (text.isEmpty() || error != std::errc() || end != text.data() + text.size() ||
        price < -kMoneyMax || price > kMoneyMax) {
        refuse("per_kwh must be a whole number from -" + std::to_string(kMoneyMax) + " to " +
               std::to_string(kMoneyMax) + " (hundredths of the minor unit)");
    }
    return price;
}

}  // namespace

// Returns the slots in file order, which the checks below keep rising and free of overlap;
// Period::slotAt's binary search depends on that. Gaps between slots are allowed, and their
// minutes belong to no slot.
std::vector<Slot> parseSlots(const QByteArray& csv) {
    std::vector<Slot> timeSlots;
    const QList<QByteArray> lines = csv.split('\n');
    bool header = false;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Files with Windows line ends leave a carriage return on each line after the split.
        const QByteArray line = lines[n].endsWith('\r') ? lines[n].chopped(1) : lines[n];
        if (line.trimmed().isEmpty()) {
            continue;
        }
        try {
            const QList<QByteArray> fields = line.split(',');
            if (!header) {
                if (line.trimmed().toLower() != "start,end,per_kwh") {
                    refuse("must begin with the header start,end,per_kwh");
                }
                header = true;
                continue;
            }
            if (fields.size() != 3) {
                refuse("must hold start,end,per_kwh");
            }
            // Braces fix the order from left to right, so a line with several faults is refused
            // for the leftmost.
            const Slot slot{slotMoment(fields[0], "start"), slotMoment(fields[1], "end"),
                            slotPrice(fields[2])};
            if (slot.end <= slot.start) {
                refuse("the end must come after the start");
            }
            // A slot may start exactly where the one before ends, since the end is not part of a
            // slot.
            if (!timeSlots.empty() && slot.start < timeSlots.back().end) {
                refuse("the slot must start at or after the end of the slot before it");
            }
            if (timeSlots.size() == kMostSlots) {
                refuse("is one slot too many (at most " + std::to_string(kMostSlots) + ")");
            }
            timeSlots.push_back(slot);
        } catch (const Refusal& refusal) {
            // Blank lines are skipped but still counted, so the number matches the one an editor
            // shows.
            refuse("line " + std::to_string(n + 1) + ": " + refusal.what());
        }
    }
    // Reached by an empty file and by one with only the header.
    if (timeSlots.empty()) {
        refuse("holds no slot");
    }
    return timeSlots;
}

Tariff parseTariff(const QByteArray& json, const SlotFiles& slotFiles) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        refuse("is not JSON (" + error.errorString().toStdString() + " at byte " +
               std::to_string(error.offset) + ")");
    }
    if (!document.isObject()) {
        refuse("must be one JSON object, the tariff");
    }
    // The scan relies on well-formed JSON, so it must come after the parse has succeeded. It reads
    // the raw bytes because the parsed document no longer shows a repeated key.
    if (const std::optional<QString> key = repeatedKey(json)) {
        refuse("gives the field " + quoted(visible(*key)) + " twice in one object");
    }
    const QJsonObject object = document.object();
    checkKeys(object, "the tariff", {"name", "periods"});
    Tariff tariff;
    tariff.name = nameOf(object["name"], "name");
    const QJsonArray periods = listOf(object["periods"], "periods", kMostPeriods);
    for (qsizetype p = 0; p < periods.size(); ++p) {
        const std::string where = "periods[" + std::to_string(p) + "]";
        tariff.periods.push_back(periodOf(periods[p], where, slotFiles));
        // Starts must rise strictly, so two periods from the same day are refused;
        // Tariff::periodOn searches the list by halves and needs this order.
        if (p > 0 && !(tariff.periods[p - 1].from < tariff.periods[p].from)) {
            refuse(where + ".from must come after periods[" + std::to_string(p - 1) + "].from");
        }
    }
    return tariff;
}

Tariff readTariffFile(const QString& path) {
    const std::string named = path.toStdString();
    // A path that does not exist passes this test and is refused by the open below, whose error
    // text gives the reason.
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile()) {
        throw Refusal(named + ": is not a plain file");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Refusal(named + ": cannot be read (" + file.errorString().toStdString() + ")");
    }
    // Asking for one byte over the limit tells a file of exactly the limit, which passes, from a
    // larger one, without reading all of a huge file.
    const QByteArray bytes = file.read(kLargestFile + 1);
    if (bytes.size() > kLargestFile) {
        throw Refusal(named + ": is too large for a tariff file");
    }
    const QDir folder = QFileInfo(path).dir();
    // Holds `folder` by reference, which is sound because the reader is used only during the
    // parseTariff call below.
    const SlotFiles besideIt = [&folder](const QString& name) {
        // A relative name is taken from the tariff file's folder, not from the working folder.
        const QString slotPath = folder.filePath(name);
        if (QFileInfo(slotPath).exists() && !QFileInfo(slotPath).isFile()) {
            refuse("is not a plain file");
        }
        QFile slotFile(slotPath);
        if (!slotFile.open(QIODevice::ReadOnly)) {
            refuse("cannot be read (" + slotFile.errorString().toStdString() + ")");
        }
        const QByteArray csv = slotFile.read(kLargestSlotFile + 1);
        if (csv.size() > kLargestSlotFile) {
            refuse("is too large for a slot file");
        }
        return csv;
    };
    try {
        return parseTariff(bytes, besideIt);
    } catch (const Refusal& refusal) {
        throw Refusal(named + ": " + refusal.what());
    }
}

}  // namespace tessaran::tariff
