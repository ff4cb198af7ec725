#!/usr/bin/env python3
"""How often the oblast pre-fill is right on real logs.

Replays each log through `rdxc-host replay --json` (the built host and plug-in,
the directory beside the host) and counts the QSOs with Russian stations whose
pre-filled exchange is the oblast code that the station actually sent. The
misses are sorted by cause:

  away        the call carries a /digit: the station is outside its own
              call-sign district, which the call does not name
  other code  pre-filled with another code, and no code is sent by more of the
              district's stations (over all logs given) than the pre-filled
              one: a station away from its registered district, a club or a
              contest call
  data        pre-filled with a code that more of the district's stations do
              not send, or not pre-filled at all: a gap or error in the
              directory, or a call form that names no district
  no code     the logged exchange holds no oblast code (a serial or a typo)

  scripts/prefill_share.py [--host build/host/rdxc-host] [LOG ...]

Without LOG it reads every log in tests/data/real-logs. Needs python3 only.
"""
import argparse
import collections
import glob
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def replay(host, log):
    out = subprocess.run([host, "replay", log, "--json"], check=False, capture_output=True, text=True)
    if not out.stdout.strip():
        sys.exit(f"{log}: rdxc-host replay printed nothing: {out.stderr.strip()}")
    return json.loads(out.stdout)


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--host", default=os.path.join(ROOT, "build", "host", "rdxc-host"))
    parser.add_argument("logs", nargs="*")
    args = parser.parse_args()
    logs = args.logs or sorted(glob.glob(os.path.join(ROOT, "tests", "data", "real-logs", "*.log")))

    # What the stations of each district sent, one vote per call and code.
    sent = set()
    for log in logs:
        sent.update(logged_codes(log))
    votes = collections.defaultdict(collections.Counter)
    for call, code in sent:
        if district(call):
            votes[district(call)][code] += 1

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
    for cause, count in sorted(causes.items()):
        if cause.startswith("data: "):
            print(f"    {cause[6:]} x{count}")


if __name__ == "__main__":
    main()
