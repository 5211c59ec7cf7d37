#!/usr/bin/env python3
"""Plays many seeded bot matches at once and reports everything that went wrong, grouped.

    tools/soak.py N [--sim build/release/apps/kale-sim] [--jobs CORES] [--seconds 600]
                    [--cap SECONDS] [--first-seed 1]

Match k (from 0) plays level k % 5 + 1 with seed first-seed + k // 5, one match, the bot at the
joystick, for at most --seconds of game time and --cap seconds of real time. Reported, grouped
by kind: crashes (a signal or a sanitizer report), failed runs (any other non-zero exit), runs
with no match line, hangs (killed at the cap), timeouts (a match still undecided when its game
time ran out), and every error and warning line, with how often each came and where first.
Exits 1 on a crash, a failed run, a missing match line, a hang or an error line.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import resource
import subprocess
import sys

from match_reports import match_reports
import time

parser = argparse.ArgumentParser()
parser.add_argument("count", type=int)
parser.add_argument("--sim", default="build/release/apps/kale-sim")
parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
parser.add_argument("--seconds", type=float, default=600)
parser.add_argument("--cap", type=float, default=None,
                    help="real seconds per match (default: 120, or 600 for a sanitizer build)")
parser.add_argument("--first-seed", type=int, default=1)
args = parser.parse_args()
if args.count < 1:
    sys.exit("soak: N is the number of matches, at least 1")
if not os.access(args.sim, os.X_OK):
    sys.exit(f"soak: no runner at {args.sim}")
with open(args.sim, "rb") as binary:
    sanitized = b"__asan_init" in binary.read()  # sanitizer builds run several times slower
cap = args.cap if args.cap else (600 if sanitized else 120)

env = dict(os.environ)
env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")

SANITIZER = re.compile(r"ERROR: \w+Sanitizer|runtime error:|SUMMARY: \w+Sanitizer")


def play(k):
    level, seed = k % 5 + 1, args.first_seed + k // 5
    cmd = [args.sim, "--level", str(level), "--seed", str(seed), "--matches", "1",
           "--seconds", f"{args.seconds:g}", "--json"]
    start = time.monotonic()
    try:
        run = subprocess.run(cmd, capture_output=True, text=True, errors="replace", env=env,
                             timeout=cap)
        code, out, err = run.returncode, run.stdout, run.stderr
    except subprocess.TimeoutExpired as e:
        code = None
        out, err = (s.decode(errors="replace") if isinstance(s, bytes) else s or ""
                    for s in (e.stdout, e.stderr))
    reports = match_reports(out)
    return level, seed, code, reports, err, time.monotonic() - start


def shape(line):
    """A line with its numbers taken out, so that lines of one kind group together."""
    return re.sub(r"\d+(\.\d+)?", "N", line.strip())


started = time.monotonic()
with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
    runs = list(pool.map(play, range(args.count)))
wall = time.monotonic() - started

results = collections.Counter()
problems = collections.defaultdict(list)  # kind -> ["L1 S3: detail", ...]
lines = {"error": collections.OrderedDict(), "warning": collections.OrderedDict()}
for level, seed, code, reports, err, spent in runs:
    where = f"level {level} seed {seed}"
    for r in reports:
        results[r["result"]] += 1
        if r["result"] == "timeout":
            problems["timeout"].append(f"{where}: undecided after {r.get('seconds')} s of play")
    sanitizer = [l for l in err.splitlines() if SANITIZER.search(l)]
    if code is None:
        problems["hang"].append(f"{where}: still running after {cap:g} s, killed")
    elif code < 0 or sanitizer:
        why = sanitizer[0].strip() if sanitizer else f"signal {-code}"
        problems["crash"].append(f"{where}: {why}")
    elif code != 0:
        last = err.strip().splitlines()[-1:] or [""]
        problems["failed"].append(f"{where}: exit {code}: {last[0]}")
    elif not reports:
        problems["no match line"].append(f"{where}: exit 0 without a match line")
    for l in err.splitlines():
        if SANITIZER.search(l):
            continue
        kind = ("warning" if l.startswith("warning:") else
                "error" if l.startswith(("error:", "kale-sim:")) or "script line" in l else None)
        if kind:
            entry = lines[kind].setdefault(shape(l), [0, where, l.strip()])
            entry[0] += 1

levels = sorted({r[0] for r in runs})
seeds = sorted({r[1] for r in runs})
print(f"soak: {len(runs)} matches (levels {levels[0]}-{levels[-1]}, "
      f"seeds {seeds[0]}-{seeds[-1]}) in {wall:.0f} s on {args.jobs} cores; "
      f"longest run {max(r[5] for r in runs):.1f} s")
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"  the matches used {used.ru_utime + used.ru_stime:.0f} s of processor time")
print(f"  {results['victory']} victories, {results['defeat']} defeats, "
      f"{results['timeout']} timeouts")
for kind in ("crash", "failed", "no match line", "hang", "timeout"):
    found = problems.get(kind, [])
    print(f"  {kind}: {len(found)}")
    for p in found[:20]:
        print(f"    {p}")
    if len(found) > 20:
        print(f"    ... and {len(found) - 20} more")
for kind in ("error", "warning"):
    found = lines[kind]
    print(f"  {kind} lines: {sum(e[0] for e in found.values())} ({len(found)} kinds)")
    for count, where, example in found.values():
        print(f"    {count}x, first in {where}: {example}")
bad = any(problems.get(k) for k in ("crash", "failed", "no match line", "hang")) or lines["error"]
sys.exit(1 if bad else 0)
