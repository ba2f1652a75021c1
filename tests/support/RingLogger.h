#pragma once
// A logger of our own for the archive's tests: a ring of 4095 x chips records that samples once
// a minute, restarts, is switched off, and is downloaded at chosen moments, writing the data
// files the program writes. It keeps the truth beside them: every record it ever took, when it
// took it and in which session, so a test can check what the archive makes of its downloads.
//
// The clock starts at a whole minute; each minute of running takes one record at the end of
// that minute. A download at `seconds` past the current minute names its file after that
// moment, so the rule of the data file (the newest record in the minute before the moment)
// dates each record less than a minute before its true time.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "datafile/DataFile.h"

namespace tessaran::testing {

struct TakenRecord {
    datafile::SampleRecord fields;
    std::int64_t takenMs = 0;  // UTC
    int session = 0;           // 1, 2, ... over the logger's life
};

// A download: its file and which of the logger's records it holds, oldest first.
struct RingDownload {
    QString path;      // the data file written
    std::string name;  // its name
    std::optional<std::int64_t> momentMs;
    long long price = 0;
    std::string dataLine;
    std::vector<std::size_t> taken;    // indices into RingLogger::truth()
    std::size_t lastSessionFirst = 0;  // the first record (index into `taken`) of the last session
};

class RingLogger {
  public:
    // A logger of `chips` memory chips that has already run long enough to fill its ring.
    RingLogger(int chips, unsigned seed, const QDateTime& start, long long price = 750)
        : chips_(chips), random_(seed), nowMs_(start.toMSecsSinceEpoch()), price_(price) {
        run(capacity());
    }

    std::size_t capacity() const { return static_cast<std::size_t>(4095 * chips_); }

    // Samples for `minutes` minutes.
    void run(std::size_t minutes) {
        for (std::size_t m = 0; m < minutes; ++m) {
            nowMs_ += 60'000;
            sample();
        }
    }
    // Switched off for `minutes`: time passes, nothing is taken; the next record starts a session.
    // Run it again before a download: a download's name dates its newest record to the minute
    // before the download, which holds only for a logger that is running.
    void switchOff(std::size_t minutes) {
        nowMs_ += static_cast<std::int64_t>(minutes) * 60'000;
        restart();
    }
    // The next record starts a session.
    void restart() { startNext_ = true; }
    void setPrice(long long price) { price_ = price; }
    // From now on every record holds these values: a logger with nothing changing on its lines.
    void holdSteady(int volts, int ampsC1, int ampsC2) { steady_ = {volts, ampsC1, ampsC2}; }
    std::int64_t nowMs() const { return nowMs_; }

    // Downloads the ring `seconds` (1 to 59) past the current minute into a data file in
    // `folder`, named as a download names it, or `name` when given.
    RingDownload download(const QString& folder, int seconds = 17, const QString& name = {}) {
        RingDownload d;
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(nowMs_ + seconds * 1000LL);
        d.name = name.isEmpty() ? datafile::fileName(moment, datafile::monthNameTable())
                                : name.toStdString();
        if (name.isEmpty()) {
            d.momentMs = moment.toMSecsSinceEpoch();
        }
        d.price = price_;
        const std::size_t first = truth_.size() - capacity();
        for (std::size_t i = first; i < truth_.size(); ++i) {
            d.taken.push_back(i);
            d.dataLine += datafile::recordText(truth_[i].fields);
            if (truth_[i].fields.startFlag == 1) {
                d.lastSessionFirst = i - first;
            }
        }
        d.path = QDir(folder).filePath(QString::fromStdString(d.name));
        QFile file(d.path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::fromStdString(datafile::fileText(chips_, price_, d.dataLine)));
        }
        return d;
    }

    const std::vector<TakenRecord>& truth() const { return truth_; }

  private:
    void sample() {
        TakenRecord record;
        if (startNext_ || truth_.empty()) {
            ++session_;
            record.fields.startFlag = 1;
            startNext_ = false;
        }
        // Mains volts wander around 240; the currents are loads switching on and off.
        volts_ = std::clamp(volts_ + std::uniform_int_distribution<int>(-2, 2)(random_), 225, 255);
        amps1_ = std::clamp(amps1_ + std::uniform_int_distribution<int>(-40, 40)(random_), 0, 3000);
        if (std::uniform_int_distribution<int>(0, 30)(random_) == 0) {
            amps2_ = std::uniform_int_distribution<int>(0, 1500)(random_);
        }
        record.fields.volts = steady_ ? (*steady_)[0] : volts_;
        record.fields.ampsC1 = steady_ ? (*steady_)[1] : amps1_;
        record.fields.ampsC2 = steady_ ? (*steady_)[2] : amps2_;
        record.takenMs = nowMs_;
        record.session = session_;
        truth_.push_back(record);
    }

    int chips_;
    std::mt19937 random_;
    std::int64_t nowMs_;
    long long price_;
    bool startNext_ = false;
    int session_ = 0;
    int volts_ = 240, amps1_ = 300, amps2_ = 0;
    std::optional<std::array<int, 3>> steady_;
    std::vector<TakenRecord> truth_;
};

}  // namespace tessaran::testing
