// The merge of downloads into a logger's history. The input plays a small logger (a ring of 64
// records): it samples, restarts, is switched off and is downloaded at chosen moments, some
// downloads renamed (no clock time) or cut short at their oldest end. The downloads are merged
// in the order they were taken, in an order the input chooses and newest first; each history
// must hold every downloaded record once, dated exactly where a download's last session held
// it and less than a minute before it was taken, one time line per session, and be the same
// whatever the order. Every record of the logger is distinct, so its fields name it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Property.h"
#include "archive/Chunk.h"
#include "archive/Merge.h"

namespace {

using namespace tessaran;
using archive::Fields;

constexpr std::size_t kRing = 64;
constexpr std::int64_t kMinute = archive::kMinuteMs;

struct Truth {
    std::int64_t takenMs;
    int session;
};

struct Played {
    archive::Download download;
    std::size_t firstSerial = 0;
};

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    unsigned next() { return at_ < size_ ? data_[at_++] : 0; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

Fields fieldsOf(std::size_t serial, bool starts) {
    Fields fields;
    fields.values[0] = starts ? 1 : 0;
    fields.values[1] = static_cast<std::uint16_t>(1 + serial % 9000);
    fields.values[2] = static_cast<std::uint16_t>(serial / 9000);
    fields.values[3] = static_cast<std::uint16_t>((serial * 7) % 1500);
    return fields;
}

std::size_t serialOf(const Fields& fields) {
    return (fields.values[1] - 1) + std::size_t{fields.values[2]} * 9000;
}

std::string describe(const archive::LoggerHistory& history) {
    std::string text;
    for (const auto& island : history.islands) {
        // Piece by piece: GCC 12 at -O3 warns falsely of "[" + std::string.
        text += '[';
        text += std::to_string(serialOf(island.front().fields));
        text += "..";
        text += std::to_string(serialOf(island.back().fields));
        text += "] ";
    }
    return text;
}

// The same records, dated alike, at the same prices unless `prices` is false.
bool sameHistory(const archive::LoggerHistory& a, const archive::LoggerHistory& b,
                 bool prices = true) {
    if (a.islands.size() != b.islands.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.islands.size(); ++i) {
        const auto& x = a.islands[i];
        const auto& y = b.islands[i];
        if (x.size() != y.size()) {
            return false;
        }
        for (std::size_t p = 0; p < x.size(); ++p) {
            if (!(x[p].fields == y[p].fields) || x[p].dated != y[p].dated ||
                (x[p].dated && x[p].timeMs != y[p].timeMs) ||
                (prices && x[p].price != y[p].price)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    std::vector<Truth> truth;
    std::vector<Played> played;
    std::int64_t now = 1'767'225'600'000;  // 2026-01-01T00:00Z
    int session = 0;
    bool startNext = true;
    long long price = 750;
    const auto sample = [&](std::size_t minutes) {
        for (std::size_t m = 0; m < minutes; ++m) {
            now += kMinute;
            if (startNext) {
                ++session;
            }
            truth.push_back({now, session});
            startNext = false;
        }
    };
    sample(kRing);
    while (input.more() && played.size() < 8 && truth.size() < 20'000) {
        const unsigned op = input.next();
        switch (op % 6) {
            case 0:
            case 1:
                sample(1 + input.next() * (op % 2 == 0 ? 1 : 8));
                break;
            case 2:
                startNext = true;
                break;
            case 3:
                // Switched off for a while, then on again: a logger is downloaded running.
                now += static_cast<std::int64_t>(input.next()) * 37 * kMinute;
                startNext = true;
                sample(1);
                break;
            default: {
                const unsigned how = input.next();
                Played d;
                const std::size_t cut = (how & 1) != 0 ? input.next() % (kRing / 2) : 0;
                d.firstSerial = truth.size() - kRing + cut;
                for (std::size_t s = d.firstSerial; s < truth.size(); ++s) {
                    const bool starts = s == 0 || truth[s].session != truth[s - 1].session;
                    d.download.records.push_back(fieldsOf(s, starts));
                }
                if ((how & 2) == 0) {  // else renamed: no download moment
                    d.download.momentMs = now + (1 + (how >> 2) % 59) * 1000;
                }
                d.download.price = price;
                price += (how >> 4) % 3;
                played.push_back(std::move(d));
                break;
            }
        }
    }
    if (played.empty()) {
        return 0;
    }
    // Downloads that share fewer records than the merge needs to align them are not a case
    // the merge claims to handle: skip them.
    for (const Played& a : played) {
        for (const Played& b : played) {
            const std::size_t lo = std::max(a.firstSerial, b.firstSerial);
            const std::size_t hi = std::min(a.firstSerial + a.download.records.size(),
                                            b.firstSerial + b.download.records.size());
            if (hi > lo && hi - lo < archive::kShortestOverlap) {
                return 0;
            }
        }
    }

    // What must be: the records held, those dated.
    std::set<std::size_t> held;
    std::set<std::size_t> dated;
    for (const Played& d : played) {
        std::size_t lastStart = 0;
        for (std::size_t j = 0; j < d.download.records.size(); ++j) {
            held.insert(d.firstSerial + j);
            if (d.download.records[j].startsSession()) {
                lastStart = j;
            }
        }
        for (std::size_t j = lastStart; d.download.momentMs && j < d.download.records.size(); ++j) {
            dated.insert(d.firstSerial + j);
        }
    }

    std::vector<std::size_t> order(played.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::vector<std::vector<std::size_t>> orders{order};
    std::vector<std::size_t> chosen = order;
    for (std::size_t i = chosen.size(); i > 1; --i) {
        std::swap(chosen[i - 1], chosen[input.next() % i]);
    }
    orders.push_back(chosen);
    orders.emplace_back(order.rbegin(), order.rend());

    std::vector<archive::LoggerHistory> histories;
    for (const auto& each : orders) {
        archive::LoggerHistory history;
        for (std::size_t i : each) {
            const auto result = archive::merge(history, played[i].download);
            fuzz::require(!result.refused(), "downloads of one logger are never refused",
                          archive::refusalReason(result.refusal));
        }
        histories.push_back(std::move(history));
    }

    const archive::LoggerHistory& history = histories.front();
    std::set<std::size_t> seen;
    for (const auto& island : history.islands) {
        for (std::size_t p = 0; p < island.size(); ++p) {
            const auto& record = island[p];
            const std::size_t serial = serialOf(record.fields);
            fuzz::require(serial < truth.size() && held.count(serial) == 1,
                          "every record is one the downloads held");
            fuzz::require(seen.insert(serial).second, "nothing twice",
                          std::to_string(serial) + " in " + describe(history));
            fuzz::require(record.dated == (dated.count(serial) == 1),
                          "dated exactly where a download's last session held it",
                          std::to_string(serial));
            if (record.dated) {
                const std::int64_t early = truth[serial].takenMs - record.timeMs;
                fuzz::require(early >= 0 && early < kMinute,
                              "a dated record lies less than a minute before it was taken",
                              std::to_string(early));
            }
            if (p > 0 && record.dated && island[p - 1].dated && !record.fields.startsSession()) {
                fuzz::require(record.timeMs - island[p - 1].timeMs == kMinute,
                              "one time line a session: a minute a record");
            }
        }
        // The stored form gives the island back whole.
        archive::Island unpacked;
        for (std::size_t first = 0; first < island.size(); first += archive::kChunkRecords) {
            const std::size_t count = std::min(archive::kChunkRecords, island.size() - first);
            archive::unpackChunk(
                archive::compressChunk(archive::packChunk(island.data() + first, count)), unpacked);
        }
        archive::LoggerHistory one{{island}};
        archive::LoggerHistory back{{unpacked}};
        fuzz::require(sameHistory(one, back), "a chunk gives back what was packed");
    }
    fuzz::require(seen.size() == held.size(), "every downloaded record is kept");
    for (std::size_t i = 1; i < histories.size(); ++i) {
        fuzz::require(sameHistory(history, histories[i]), "the same history in any order",
                      describe(history) + " vs " + describe(histories[i]));
    }

    // The downloads kept: the history they make, and where each one lies in it.
    std::vector<archive::KeptDownload> kept;
    for (std::size_t i = 0; i < played.size(); ++i) {
        kept.push_back({"d" + std::to_string(i), played[i].download});
    }
    const archive::Rebuilt all = archive::rebuild(kept);
    fuzz::require(all.refusal == archive::Refusal::None && sameHistory(all.history, history),
                  "the kept downloads make the merged history");
    std::vector<archive::KeptDownload> fromHistory = kept;
    for (std::size_t i = 0; i < played.size(); ++i) {
        fromHistory[i].download.records = archive::recordsAt(all.history, all.results[i].placed,
                                                             played[i].download.records.size());
        fuzz::require(fromHistory[i].download.records == played[i].download.records,
                      "a download's records are where the history says it lies");
    }
    // Removing a download, its records read from the history, is rebuilding from the rest.
    const std::size_t removed = input.next() % played.size();
    std::vector<archive::KeptDownload> rest;
    std::vector<archive::KeptDownload> restAsPlayed;
    for (std::size_t i = 0; i < played.size(); ++i) {
        if (i != removed) {
            rest.push_back(fromHistory[i]);
            restAsPlayed.push_back(kept[i]);
        }
    }
    fuzz::require(
        sameHistory(archive::rebuild(rest).history, archive::rebuild(restAsPlayed).history),
        "removing a download is rebuilding from the others");
    // Redating a download to the time the history gives its last record changes no time.
    const std::size_t redated = input.next() % played.size();
    const archive::Placement at = all.results[redated].placed;
    const std::size_t n = played[redated].download.records.size();
    const auto& last = all.history.islands[at.island][at.first + n - 1];
    if (played[redated].download.momentMs && last.dated) {
        std::vector<archive::KeptDownload> moved = kept;
        auto& download = moved[redated].download;
        download.kind = archive::Dating::Corrected;
        download.momentMs = last.timeMs + kMinute;
        const archive::Rebuilt back = archive::rebuild(moved);
        fuzz::require(
            back.refusal == archive::Refusal::None && sameHistory(back.history, history, false),
            "a download redated to its own time changes nothing");
    }
    return 0;
}
