#!/usr/bin/env python3
"""The CSV of a data file as a plain script writes it, the yardstick for `tessaran csv`.

    python3 bench/csv_plain.py FILE OUT

Reads the data line, dates the records of the last session from the download moment in the
file's name (local time, with its offset), and writes the same rows as `tessaran csv` for files
the program writes: time, minute, session, volts, amps_c1, amps_c2.
"""
import datetime
import os
import re
import sys

MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"]
NAME = re.compile(r"tessaran (\d\d)([a-z]{3})(\d\d) (\d\d)-(\d\d)-(\d\d)\.txt", re.IGNORECASE)


def field(line, record, offset):
    text = line[record * 20 + offset - 1:record * 20 + offset + 3].strip()
    try:
        return float(text) if text else 0.0
    except ValueError:
        return 0.0


def download_moment(path):
    match = NAME.fullmatch(os.path.basename(path))
    if not match or match.group(2).lower() not in MONTHS:
        return None
    day, month, year, hour, minute, second = match.groups()
    local = datetime.datetime(2000 + int(year), MONTHS.index(month.lower()) + 1, int(day),
                              int(hour), int(minute), int(second))
    return local.timestamp()


def main(path, out_path):
    with open(path, "rb") as data:
        lines = data.read().decode("cp1252").splitlines()
    line = next((text for text in lines[2:] if len(text) >= 8), "")
    records = (len(line) + 1) // 20
    moment = download_moment(path)
    flags = [field(line, k, 1) for k in range(records)]
    last_session = max([k for k in range(records) if k == 0 or flags[k] == 1.0], default=0)
    with open(out_path, "w", newline="") as out:
        out.write("time,minute,session,volts,amps_c1,amps_c2\r\n")
        session = 0
        for k in range(records):
            if k == 0 or flags[k] == 1.0:
                session += 1
            time = ""
            if moment is not None and k >= last_session:
                stamp = moment - (records - k) * 60
                time = datetime.datetime.fromtimestamp(stamp).astimezone().isoformat()
            volts = field(line, k, 6)
            out.write("%s,%d,%d,%s,%.2f,%.2f\r\n" % (
                time, k, session, "%d" % volts if volts == int(volts) else repr(volts),
                field(line, k, 11) / 100, field(line, k, 16) / 100))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
