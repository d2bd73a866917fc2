#!/usr/bin/env python3
"""Reference local times for every TZif file under a folder, from Python's zoneinfo.

    zone_oracle.py FOLDER

For each distinct file (links followed once) a line "F path leaps" (leaps 1 where the file has
leap-second records, which zoneinfo does not apply: the caller asks glibc for those), then one line
per instant "seconds offset yyyymmdd" (offset and date "-" for a file with leap seconds): every
transition -1, 0 and +1 s, the local midnights of the days either side of it before and after it
(-1 and 0 s; for a file with leap seconds
as zoneinfo reads it), and 1,000 instants spread from 1900 to 2100 at changing times of day.
"""
import datetime
import io
import os
import struct
import sys
import zoneinfo

FIRST = -2208988800  # 1900-01-01T00:00Z
LAST = 4102444800  # 2100-01-01T00:00Z
# Instants datetime can hold in any zone: years 2 to 9998.
LOWEST, HIGHEST = -62104060800, 253370764800
SPREAD = [FIRST + i * ((LAST - FIRST) // 1000) + (i * 7919) % 86400 for i in range(1000)]


def transitions_and_leaps(data):
    """The transition times of the block zoneinfo reads, and whether the file has leap seconds."""
    counts = struct.unpack(">6l", data[20:44])
    if data[4] == 0:
        return list(struct.unpack(">%dl" % counts[3], data[44 : 44 + 4 * counts[3]])), counts[2] > 0
    skip = 44 + counts[3] * 5 + counts[4] * 6 + counts[5] + counts[2] * 8 + counts[1] + counts[0]
    counts = struct.unpack(">6l", data[skip + 20 : skip + 44])
    start = skip + 44
    return list(struct.unpack(">%dq" % counts[3], data[start : start + 8 * counts[3]])), counts[2] > 0


def instants(times, offset_at):
    chosen = set(SPREAD)
    for t in times:
        if not LOWEST < t < HIGHEST:
            continue
        chosen.update((t - 1, t, t + 1))
        for offset in (offset_at(t - 1), offset_at(t)):
            day = (t + offset) // 86400
            for d in (day, day + 1):
                midnight = d * 86400 - offset
                chosen.update((midnight - 1, midnight))
    return sorted(chosen)


def main():
    out = sys.stdout
    seen = set()
    utc = datetime.timezone.utc
    for folder, _, names in os.walk(sys.argv[1], followlinks=True):
        for name in sorted(names):
            path = os.path.join(folder, name)
            real = os.path.realpath(path)
            if real in seen or not os.path.isfile(real):
                continue
            seen.add(real)
            with open(real, "rb") as f:
                data = f.read()
            if data[:4] != b"TZif":
                continue
            times, leaps = transitions_and_leaps(data)
            zone = zoneinfo.ZoneInfo.from_file(io.BytesIO(data), key=name)

            def offset_at(t):
                return int(datetime.datetime.fromtimestamp(t, zone).utcoffset().total_seconds())

            out.write("F %s %d\n" % (real, 1 if leaps else 0))
            lines = []
            for t in instants(times, offset_at):
                if leaps:
                    lines.append("%d - -\n" % t)
                else:
                    local = datetime.datetime.fromtimestamp(t, zone)
                    offset = int(local.utcoffset().total_seconds())
                    lines.append("%d %d %04d%02d%02d\n" % (t, offset, local.year, local.month, local.day))
            out.write("".join(lines))


main()
