#!/usr/bin/env python3
"""Writes the data files that `tessaran csv` is timed on against bench/csv_plain.py.

    python3 bench/csv_shapes.py DIR

One chip; nine chips over the spring clock change, every record dated; 100 times nine chips
(seven years), every record dated; the same with a restart every 1000 minutes (only the last
session dated); and the same without a download name (no record dated).
"""
import math
import os
import sys

NINE_CHIPS = 9 * 4095


def write(path, records, session_minutes):
    parts = []
    for k in range(records):
        day = math.sin(k / 1440 * 2 * math.pi)
        flag = 1 if session_minutes and k % session_minutes == 0 else 0
        volts = round(240 + 6 * math.sin(k / 37) + 3 * day)
        amps_c1 = round(80 + 600 * max(0.0, day) + 40 * math.sin(k / 7))
        amps_c2 = 1250 if (k // 45) % 3 == 0 else 0
        parts.append("%4d,%4d,%4d,%4d," % (flag, volts, amps_c1, amps_c2))
    with open(path, "wb") as out:
        out.write(b"  9 chips\r\n  750\r\n" + "".join(parts).encode() + b"\r\n")


def main(folder):
    shapes = [
        ("Tessaran 09Jun04 09-05-03.txt", 4095, 0),
        ("Tessaran 10Apr04 09-05-03.txt", NINE_CHIPS, 0),
        ("Tessaran 07Jun11 09-05-03.txt", 100 * NINE_CHIPS, 0),
        ("Tessaran 08Jun11 09-05-03.txt", 100 * NINE_CHIPS, 1000),
        ("LOG100.TXT", 100 * NINE_CHIPS, 0),
    ]
    for name, records, sessions in shapes:
        write(os.path.join(folder, name), records, sessions)
        print(os.path.join(folder, name))


if __name__ == "__main__":
    main(sys.argv[1])
