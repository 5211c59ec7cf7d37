#!/usr/bin/python3
"""Plays one match per seed in kale-sim on one or more levels and sums up how they ended: the
check that matches are decided, both ways, within the time allowed, and the level's difficulty.

    tools/sweep.py [--seeds 50] [--first-seed 1] [--level 1 [2 ...]] [--seconds 600]
                   [--jobs CORES] [--sim build/release/apps/kale-sim] [--player bot|idle|none]
                   [--content DIR] [--chart FILE.png] [--quiet]

Runs the seeds in parallel (one kale-sim each, on every core by default) with a progress bar,
prints one row per seed (the runner's match line) unless --quiet, and then a table per level:
victories, defeats, timeouts, the win rate, the shortest, median and longest decided match, how
often the losing base took its first damage before the match was half over, and how often the
green builder took the HP tower. --chart draws the win rate and the match lengths per level side
by side. The events come from each run's --timeline. Exits 1 if any run crashed, timed out or
printed no match line (a level that cannot load must never pass as "0 crashes").

Runs on Debian's python3-tqdm and python3-matplotlib (./x setup installs them).
"""
import argparse
import concurrent.futures
import csv
import os
import statistics
import subprocess
import sys
import tempfile

from tqdm import tqdm

from match_reports import match_reports

parser = argparse.ArgumentParser()
parser.add_argument("--seeds", type=int, default=50)
parser.add_argument("--first-seed", type=int, default=1)
parser.add_argument("--level", type=int, nargs="+", default=[1])
parser.add_argument("--seconds", type=float, default=600)
parser.add_argument("--matches", type=int, default=1)
parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
parser.add_argument("--player", default="bot")
parser.add_argument("--sim", default="build/release/apps/kale-sim")
parser.add_argument("--content", help="another content folder (a variant of a level to try)")
parser.add_argument("--chart", help="draw win rate and match length per level to this PNG")
parser.add_argument("--quiet", action="store_true", help="leave out the row of each seed")
args = parser.parse_args()
if args.seeds < 1 or args.jobs < 1:
    sys.exit("sweep.py: --seeds and --jobs take 1 or more")
if not os.access(args.sim, os.X_OK):
    sys.exit(f"sweep.py: no runner at {args.sim}")


def timeline_events(path):
    """The events of each match in a --timeline file: {match: {event: first time}}."""
    events = {}
    try:
        with open(path, newline="") as f:
            for row in csv.DictReader(f):
                if row["event"]:
                    events.setdefault(int(row["match"]), {}).setdefault(row["event"], float(row["t"]))
    except (OSError, KeyError, ValueError):
        pass  # a run that wrote no timeline has no match line either, and fails below
    return events


def play(level, seed, scratch):
    timeline = os.path.join(scratch, f"level{level}-seed{seed}.csv")
    cmd = [args.sim, "--seed", str(seed), "--level", str(level), "--seconds", f"{args.seconds:g}",
           "--matches", str(args.matches), "--player", args.player, "--json", "--timeline", timeline]
    if args.content:
        cmd += ["--content", args.content]
    run = subprocess.run(cmd, capture_output=True, text=True, errors="replace")
    reports = match_reports(run.stdout)
    events = timeline_events(timeline)
    for r in reports:
        r["events"] = events.get(r["match"], {})
    return level, seed, run.returncode, reports, run.stderr.strip().splitlines()


def summary(level, reports):
    """One row of the table: the figures of every match played on the level."""
    count = {"victory": 0, "defeat": 0, "timeout": 0}
    lengths, early, green_hp = [], 0, 0
    for r in reports:
        count[r["result"]] += 1
        ev = r["events"]
        if "hp_tower_taken_by_green" in ev:
            green_hp += 1
        if r["result"] == "timeout":
            continue
        lengths.append(r["seconds"])
        loser = "green" if r["result"] == "victory" else "blue"
        hit = ev.get(f"{loser}_base_first_damage")
        if hit is not None and hit < r["seconds"] / 2:
            early += 1
    n, decided = len(reports), len(lengths)
    pct = lambda k, of: f"{100 * k / of:.0f} %" if of else "-"
    return {
        "level": level, "matches": n, "victories": count["victory"], "defeats": count["defeat"],
        "timeouts": count["timeout"], "win": pct(count["victory"], n),
        "win_rate": count["victory"] / n if n else 0, "lengths": lengths,
        "median": f"{statistics.median(lengths):.1f}" if lengths else "-",
        "shortest": f"{min(lengths):.1f}" if lengths else "-",
        "longest": f"{max(lengths):.1f}" if lengths else "-",
        "early": pct(early, decided), "green_hp": pct(green_hp, n),
    }


def chart(rows, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    names = [f"level {r['level']}" for r in rows]
    fig, (wins, lengths) = plt.subplots(1, 2, figsize=(10, 4.2))
    bars = wins.bar(names, [100 * r["win_rate"] for r in rows], color="#2b6fd6")
    for bar, r in zip(bars, rows):
        wins.annotate(f"{100 * r['win_rate']:.0f} %", (bar.get_x() + bar.get_width() / 2,
                      bar.get_height()), xytext=(0, 3), textcoords="offset points", ha="center")
    wins.set_ylim(0, 112)
    wins.set_ylabel("matches won by blue (%)")
    wins.set_title(f"win rate, {args.player} as blue")
    lengths.boxplot([r["lengths"] or [0] for r in rows], labels=names, showfliers=True)
    lengths.set_ylabel("seconds from first touch to result")
    lengths.set_title("match length (decided matches)")
    for ax in (wins, lengths):
        ax.grid(True, axis="y", alpha=0.3)
    seeds = f"seeds {args.first_seed}-{args.first_seed + args.seeds - 1}"
    fig.suptitle(f"kale-sim sweep, {seeds}")
    fig.tight_layout()
    try:
        fig.savefig(path, dpi=110)
    except OSError as e:
        sys.exit(f"sweep.py: --chart {path}: {e.strerror}")


runs = []
with tempfile.TemporaryDirectory(prefix="kale-sweep-") as scratch:
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        jobs = [pool.submit(play, level, seed, scratch) for level in args.level
                for seed in range(args.first_seed, args.first_seed + args.seeds)]
        for job in tqdm(concurrent.futures.as_completed(jobs), total=len(jobs), unit="match",
                        desc="sweep", file=sys.stderr, disable=None):
            runs.append(job.result())
runs.sort(key=lambda r: (r[0], r[1]))

crashes, silent, timeouts, by_level = [], [], 0, {level: [] for level in args.level}
for level, seed, code, reports, errors in runs:
    where = f"level {level} seed {seed}"
    if code != 0:
        crashes.append(where)
        print(f"{where}: exit {code}" + (f": {errors[-1]}" if errors else ""))
    elif not reports:
        silent.append(where)
        print(f"{where}: no match line" + (f": {errors[-1]}" if errors else ""))
    for r in reports:
        timeouts += r["result"] == "timeout"
        by_level.setdefault(r["level"], []).append(r)
        if not args.quiet:
            print(f"{where}: " + " ".join(f"{k}={v}" for k, v in r.items() if k != "events"))

rows = [summary(level, reports) for level, reports in sorted(by_level.items()) if reports]
print(f"\n{args.seeds} seeds from {args.first_seed}, {args.player} as blue:\n")
print("| level | victories | defeats | timeouts | blue wins | median s | shortest s | longest s "
      "| losing base hit before half time | HP tower to green |")
print("|---|---|---|---|---|---|---|---|---|---|")
for r in rows:
    print(f"| {r['level']} | {r['victories']} | {r['defeats']} | {r['timeouts']} | {r['win']} "
          f"| {r['median']} | {r['shortest']} | {r['longest']} | {r['early']} | {r['green_hp']} |")
if crashes or silent:
    print(f"{len(crashes)} crashes" + (f" ({', '.join(crashes)})" if crashes else "")
          + f", {len(silent)} without a match line" + (f" ({', '.join(silent)})" if silent else ""))
if args.chart and rows:
    chart(rows, args.chart)
sys.exit(1 if crashes or silent or timeouts else 0)
