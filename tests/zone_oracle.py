#!/usr/bin/env python3
"""Reference local times for every TZif file under a folder, from Python's zoneinfo.

    zone_oracle.py FOLDER [pure]

For each distinct file (links followed once) a line "R path" where zoneinfo refuses it, else a line
"F path glibc" (glibc 1 where the file has leap-second records, which zoneinfo does not apply, or
where its name ends in ".glibc": the caller asks glibc for those), then one line per instant "seconds offset yyyymmdd" (offset and date
"-" for a file with leap seconds): every transition -1, 0 and +1 s, the local midnights of the days
either side of it before and after it (-1 and 0 s), and 1,000 instants spread from 1900 to 2100 at
changing times of day.
"""
import datetime
import io
import os
import struct
import sys
import zoneinfo
import zoneinfo._zoneinfo

FIRST = -2208988800  # 1900-01-01T00:00Z
LAST = 4102444800  # 2100-01-01T00:00Z
# Instants datetime can hold in any zone: years 2 to 9998.
LOWEST, HIGHEST = -62104060800, 253370764800
EPOCH_DAY = datetime.date(1970, 1, 1).toordinal()
SPREAD = [FIRST + i * ((LAST - FIRST) // 1000) + (i * 7919) % 86400 for i in range(1000)]


def transitions_and_leaps(data):
    """The transition times of the block zoneinfo reads, and whether the file has leap seconds."""
    counts = struct.unpack(">6l", data[20:44])
    if data[4] == 0:
        return list(struct.unpack(">%dl" % counts[3], data[44 : 44 + 4 * counts[3]])), counts[2] > 0
    skip = 44 + counts[3] * 5 + counts[4] * 6 + counts[5] + counts[2] * 8 + counts[1] + counts[0]
    counts = struct.unpack(">6l", data[skip + 20 : skip + 44])
    start = skip + 44
    end = start + counts[3] * 9 + counts[4] * 6 + counts[5] + counts[2] * 12 + counts[1] + counts[0]
    # zoneinfo would look for the footer's closing newline past the end for ever.
    if data.find(b"\n", end + 1) < 0:
        raise ValueError("no footer")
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
    # Damaged files through the pure Python reader: the C one of Python 3.11 crashes on some.
    reader = zoneinfo.ZoneInfo if len(sys.argv) < 3 else zoneinfo._zoneinfo.ZoneInfo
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
            try:
                times, leaps = transitions_and_leaps(data)
                # A name ending in ".glibc" asks for glibc's answers: a file zoneinfo reads
                # otherwise than glibc and RFC 8536 (a fixed footer after several transitions,
                # which it passes over).
                leaps = leaps or name.endswith(".glibc")
                zone = reader.from_file(io.BytesIO(data), key=name)

                def local_at(t):
                    """The wall clock's date and its offset from t; zoneinfo's utcoffset() of it can
                    differ, being the offset of that wall time read back, across a jump of offsets."""
                    local = datetime.datetime.fromtimestamp(t, zone)
                    wall = (local.toordinal() - EPOCH_DAY) * 86400 + local.hour * 3600 + local.minute * 60 + local.second
                    return wall - t, local

                def offset_at(t):
                    return local_at(t)[0]

                lines = ["F %s %d\n" % (real, 1 if leaps else 0)]
                for t in instants(times, offset_at):
                    if leaps:
                        lines.append("%d - -\n" % t)
                    else:
                        offset, local = local_at(t)
                        lines.append("%d %d %04d%02d%02d\n" % (t, offset, local.year, local.month, local.day))
            except Exception:  # zoneinfo refuses the file
                lines = ["R %s\n" % real]
            out.write("".join(lines))


main()
