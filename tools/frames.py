#!/usr/bin/env python3
"""Reads the frames of `kale-sim --frames F.csv` and says which frames were dear and why.

    tools/frames.py F.csv [G.csv ...] [--top N]

Prints the frames timed, their median, 99th percentile and largest time, how many are over three
times the median, and how many are over three times the running median (the median of the 61
frames around them): a hitch, a frame far above its neighbours. Each hitch is put down to what
happened in it (first frame of a scene, objects made or taken away, a navigation build, several
physics steps in one frame: "catch-up") or "plain", with the part of the frame that took most of its time; the dearest
are listed.

Several files of the same match (same level, seed and script, so the same frames) are read as
one: each frame's time is the least of its times, which leaves out the moments the machine gave
the runner's thread to something else. The load frame of each scene is left out, as --stats does.
"""
import argparse
import collections
import csv
import statistics
import sys

WINDOW = 30  # frames each side of the running median
PARTS = ["first_ms", "physics_ms", "nav_ms", "steps_ms", "routines_ms", "anim_ms", "end_ms"]


def read(paths):
    runs = []
    for path in paths:
        with open(path, newline="") as f:
            runs.append([r for r in csv.DictReader(f) if "load" not in r["made"].split()])
    rows = runs[0]
    for path, run in zip(paths[1:], runs[1:]):
        if [(r["scene"], r["frame"]) for r in run] != [(r["scene"], r["frame"]) for r in rows]:
            sys.exit(f"{path}: not the same frames as {paths[0]}")
    for i, r in enumerate(rows):
        best = min((run[i] for run in runs), key=lambda x: float(x["ms"]))
        r["ms"] = best["ms"]
        for p in PARTS:
            if p in best:
                r[p] = best[p]
    return rows


def percentile(sorted_values, q):
    return sorted_values[min(len(sorted_values) - 1, int(q * len(sorted_values)))]


def cause(r):
    why = []
    made = r["made"].split()
    if "first" in made:
        why.append("first")
    if r["created"] != "0":
        why.append("made")
    if r["destroyed"] != "0":
        why.append("destroyed")
    if r["nav_builds"] != "0":
        why.append("nav")
    if int(r["physics_steps"]) > 1:
        why.append("catch-up")
    return " ".join(why) or "plain"


def dearest_part(r):
    parts = [(float(r[p]), p[:-3].replace("steps", "frame-steps")) for p in PARTS if r.get(p)]
    return max(parts)[1] if parts else "?"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("files", nargs="+")
    ap.add_argument("--top", type=int, default=15, help="hitches listed (default 15)")
    a = ap.parse_args()
    rows = read(a.files)
    if not rows:
        sys.exit("no frames")
    ms = [float(r["ms"]) for r in rows]
    ordered = sorted(ms)
    median = statistics.median(ms)
    print(f"{len(ms)} frames (least of {len(a.files)} runs): median {median:.4f} ms, "
          f"p99 {percentile(ordered, 0.99):.4f}, max {ordered[-1]:.4f}")
    print(f"over 3x the median: {sum(1 for x in ms if x > 3 * median)}")
    hitches = []
    for i, r in enumerate(rows):
        # The running median of a scene's frames only.
        lo, hi = i, i
        while lo > 0 and i - lo < WINDOW and rows[lo - 1]["scene"] == r["scene"]:
            lo -= 1
        while hi + 1 < len(rows) and hi - i < WINDOW and rows[hi + 1]["scene"] == r["scene"]:
            hi += 1
        around = statistics.median(ms[lo:hi + 1])
        if ms[i] > 3 * around:
            hitches.append((ms[i] / around, around, r))
    print(f"over 3x the running median: {len(hitches)}")
    kinds = collections.Counter(f"{cause(r)} ({dearest_part(r)})" for _, _, r in hitches)
    for kind, n in kinds.most_common():
        print(f"  {n:4d} {kind}")
    if hitches:
        print("dearest: scene,frame ms around soldiers cause part made")
    for ratio, around, r in sorted(hitches, key=lambda h: -h[0])[:a.top]:
        print(f"  {r['scene']},{r['frame']} {float(r['ms']):.4f} {around:.4f} {r['soldiers']} "
              f"{cause(r)} {dearest_part(r)} {r['made'][:50]}")


if __name__ == "__main__":
    main()
