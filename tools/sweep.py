#!/usr/bin/env python3
"""Plays one match per seed in kale-sim and sums up how they ended: the check that matches are
decided, both ways, within the time allowed.

    tools/sweep.py [--seeds 50] [--level 1] [--seconds 600] [--jobs 4]
                   [--sim build/release/apps/kale-sim] [--player bot]

Prints one row per seed (the runner's match line) and a summary: victories, defeats, timeouts,
crashes, and the shortest, median and longest match. Exits 1 if any run crashed, timed out or
printed no match line (a level that cannot load must never pass as "0 crashes").
"""
import argparse
import concurrent.futures
import statistics
import subprocess
import sys

from match_reports import match_reports

parser = argparse.ArgumentParser()
parser.add_argument("--seeds", type=int, default=50)
parser.add_argument("--first-seed", type=int, default=1)
parser.add_argument("--level", type=int, default=1)
parser.add_argument("--seconds", type=float, default=600)
parser.add_argument("--matches", type=int, default=1)
parser.add_argument("--jobs", type=int, default=4)
parser.add_argument("--player", default="bot")
parser.add_argument("--sim", default="build/release/apps/kale-sim")
args = parser.parse_args()


def play(seed):
    cmd = [args.sim, "--seed", str(seed), "--level", str(args.level), "--seconds",
           str(args.seconds), "--matches", str(args.matches), "--player", args.player, "--json"]
    run = subprocess.run(cmd, capture_output=True, text=True)
    reports = match_reports(run.stdout)
    return seed, run.returncode, reports, run.stderr.strip().splitlines()


seeds = range(args.first_seed, args.first_seed + args.seeds)
with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
    runs = sorted(pool.map(play, seeds))

count = {"victory": 0, "defeat": 0, "timeout": 0}
crashes, silent, lengths = [], [], []
for seed, code, reports, errors in runs:
    if code != 0:
        crashes.append(seed)
        print(f"seed {seed}: exit {code}" + (f": {errors[-1]}" if errors else ""))
    elif not reports:
        silent.append(seed)
        print(f"seed {seed}: no match line" + (f": {errors[-1]}" if errors else ""))
    for r in reports:
        count[r["result"]] += 1
        if r["result"] != "timeout":
            lengths.append(r["seconds"])
        print(f"seed {seed}: " + " ".join(f"{k}={v}" for k, v in r.items()))
print(f"level {args.level}, {len(runs)} seeds: {count['victory']} victories, "
      f"{count['defeat']} defeats, {count['timeout']} timeouts, {len(crashes)} crashes"
      + (f" (seeds {crashes})" if crashes else "")
      + (f", {len(silent)} without a match line (seeds {silent})" if silent else ""))
if lengths:
    print(f"match length: shortest {min(lengths):.1f} s, median {statistics.median(lengths):.1f} s, "
          f"longest {max(lengths):.1f} s")
sys.exit(1 if crashes or silent or count["timeout"] else 0)
