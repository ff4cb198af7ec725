#!/usr/bin/env python3
"""How often the oblast pre-fill is right on real logs.

Replays each log through `rdxc-host replay --json` (the built host and plug-in,
the directory beside the host) and counts the QSOs with Russian stations whose
pre-filled exchange is the oblast code that the station actually sent. The
misses are sorted by cause:

  away        the call carries a /digit: the station is outside its own
              call-sign district, which the call does not name
  other code  pre-filled with the code that most QSOs with the district's
              stations carried (over all logs given), and the station sent
              another: a station away from its registered district, a club or
              a contest call, or a station at home in a district whose line
              follows its busier stations
  data        pre-filled with a code that most of the district's QSOs did not
              carry, or not pre-filled at all: a line that keeps the
              allocation against a narrow majority, a gap in the directory, or
              a call form that names no district
  no code     the logged exchange holds no oblast code (a serial or a typo)

  scripts/prefill_share.py [--host build/host/rdxc-host] [--districts] [LOG ...]

--districts prints instead, for every district of data/Russia.DOM that the
logs' stations call from, its line's code and what they sent: each code with
its QSOs and stations, marked where most QSOs carried another code.

Without LOG it reads every log in tests/data/real-logs and every received half
in tests/data/received-2026. A LOG ending in .txt is such a received half of a
log's QSO lines: it is replayed as a Cabrillo log of those QSOs. Needs python3
only.
"""
import argparse
import collections
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def replay(host, log):
    out = subprocess.run([host, "replay", log, "--json"], check=False, capture_output=True, text=True)
    if not out.stdout.strip():
        sys.exit(f"{log}: rdxc-host replay printed nothing: {out.stderr.strip()}")
    return json.loads(out.stdout)


def cabrillo_of_received(extract, folder):
    """A Cabrillo log of an extract's QSOs: its first line names the station, each
    further line is FREQ MODE DATE TIME CALL RST EXCHANGE as received; the sent
    half, which the pre-fill never reads, is the RST of the mode and a serial."""
    with open(extract, encoding="latin-1") as text:
        lines = text.read().splitlines()
    station = lines[0].split()[1]
    path = os.path.join(folder, os.path.basename(extract)[:-4] + ".log")
    with open(path, "w", encoding="latin-1") as log:
        log.write(f"START-OF-LOG: 3.0\nCONTEST: RUSSIAN-DX\nCALLSIGN: {station}\n")
        serial = 0
        for line in lines[1:]:
            fields = line.split()
            if len(fields) < 6:
                continue
            serial += 1
            rst = "599" if fields[1] in ("CW", "RY", "DG") else "59"
            log.write(f"QSO: {' '.join(fields[:4])} {station} {rst} {serial:04d} {' '.join(fields[4:])}\n")
        log.write("END-OF-LOG:\n")
    return path


def logged_codes(log):
    """(call, code) for every QSO line whose exchange ends in an oblast code."""
    pairs = []
    with open(log, encoding="latin-1") as text:
        for line in text:
            fields = line.split()
            if len(fields) >= 3 and fields[0] == "QSO:" and re.fullmatch(r"[A-Z]{2}", fields[-1]):
                pairs.append((fields[-3].upper(), fields[-1]))
    return pairs


def district(call):
    """The digit and first suffix letter of a call without a portable part."""
    m = re.match(r"^(?:R|R[A-Z]|U[A-I])(\d)([A-Z])", call)
    return m.group(1) + m.group(2) if m and "/" not in call else None


def print_districts(qsos, stations):
    with open(os.path.join(ROOT, "data", "Russia.DOM"), encoding="latin-1") as text:
        lines = [line.split("=", 1) for line in text.read().splitlines() if "=" in line]
    print(f"{'district':<9}{'line':<6}sent (QSOs/stations)")
    for name, code in lines:
        sent = qsos.get(name[2:])
        if not sent:
            continue
        mark = "*" if sent.most_common(1)[0][1] > sent[code] else " "
        counts = "  ".join(f"{c} {n}/{len(stations[name[2:]][c])}" for c, n in sent.most_common())
        print(f"{name:<8}{mark}{code:<6}{counts}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--host", default=os.path.join(ROOT, "build", "host", "rdxc-host"))
    parser.add_argument("--districts", action="store_true", help="what each district's stations sent")
    parser.add_argument("logs", nargs="*")
    args = parser.parse_args()
    data = os.path.join(ROOT, "tests", "data")
    logs = args.logs or (sorted(glob.glob(os.path.join(data, "real-logs", "*.log")))
                         + sorted(glob.glob(os.path.join(data, "received-2026", "*.txt"))))
    folder = tempfile.TemporaryDirectory()
    logs = [cabrillo_of_received(log, folder.name) if log.endswith(".txt") else log for log in logs]

    # What the stations of each district sent, one vote per QSO.
    votes = collections.defaultdict(collections.Counter)
    stations = collections.defaultdict(lambda: collections.defaultdict(set))
    for log in logs:
        for call, code in logged_codes(log):
            if district(call):
                votes[district(call)][code] += 1
                stations[district(call)][code].add(call)

    if args.districts:
        print_districts(votes, stations)
        return

    causes = collections.Counter()
    total_russian = total_right = 0
    print(f"{'log':<14}{'russian':>8}{'right':>7}{'share':>8}")
    for log in logs:
        result = replay(args.host, log)
        russian = result["russian_qsos"]
        misses = result["exchange_mismatches"]
        right = russian - len(misses)
        total_russian += russian
        total_right += right
        share = 100.0 * right / russian if russian else 100.0
        print(f"{os.path.basename(log):<14}{russian:>8}{right:>7}{share:>7.1f}%")
        for miss in misses:
            call, logged, prefilled = miss["call"].upper(), miss["logged"], miss["prefilled"].upper()
            if not logged:
                causes["no code"] += 1
            elif re.search(r"/\d$", call) or re.search(r"/\d/", call):
                causes["away"] += 1
            elif prefilled and district(call) and votes[district(call)][prefilled] == max(votes[district(call)].values()):
                causes["other code"] += 1
            else:
                causes["data"] += 1
                causes["data: " + (miss["main_prefix"] or "(none)") + " sent " + logged
                       + (" pre-filled " + prefilled if prefilled else " not pre-filled")] += 1
    share = 100.0 * total_right / total_russian if total_russian else 100.0
    print(f"{'all ' + str(len(logs)) + ' logs':<14}{total_russian:>8}{total_right:>7}{share:>7.1f}%")
    print("misses by cause:")
    for cause in ("away", "other code", "data", "no code"):
        print(f"  {cause:<11}{causes[cause]:>5}")
    for cause, count in sorted(causes.items(), key=lambda item: (-item[1], item[0])):
        if cause.startswith("data: "):
            print(f"    {cause[6:]} x{count}")


if __name__ == "__main__":
    main()
