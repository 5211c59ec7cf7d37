#!/usr/bin/python3
"""Plots the course of a match from kale-sim's --timeline CSV: both bases' life, both castles'
parts, the living soldiers of each side and what each builder carries, with the match's events
marked, in one figure.

    build/release/apps/kale-sim --level 1 --seed 7 --matches 1 --timeline match.csv
    tools/timeline.py match.csv -o match.png [--match N] [--title TEXT]

Runs on Debian's python3-matplotlib (./x setup installs it). A file with several matches plots
the first (or --match N). Exits 1 with one line when the file is no timeline or lacks the match.
"""
import argparse
import csv
import sys

COLUMNS = ["match", "level", "t", "event", "blue_life", "green_life", "blue_parts", "green_parts",
           "blue_melee", "blue_ranged", "green_melee", "green_ranged", "blue_state",
           "green_state", "blue_bricks", "green_bricks"]
BLUE, GREEN = "#2b6fd6", "#2f9e44"
# How each event is labelled and coloured on the figure.
EVENTS = {
    "first_touch": ("first touch", "#777777"),
    "hp_tower_shown": ("HP tower up", "#c2255c"),
    "hp_tower_taken_by_blue": ("HP tower: blue", BLUE),
    "hp_tower_taken_by_green": ("HP tower: green", GREEN),
    "hp_tower_taken": ("HP tower taken", "#c2255c"),
    "blue_base_first_damage": ("blue base hit", BLUE),
    "green_base_first_damage": ("green base hit", GREEN),
    "victory": ("VICTORY", BLUE),
    "defeat": ("DEFEAT", GREEN),
    "timeout": ("run ends", "#777777"),
}


def fail(text):
    print(f"timeline.py: {text}", file=sys.stderr)
    sys.exit(1)


def read(path, match):
    """The rows and the events of one match of the file."""
    try:
        with open(path, newline="") as f:
            reader = csv.DictReader(f)
            if reader.fieldnames != COLUMNS:
                fail(f"{path}: not a kale-sim timeline (its first line is not the timeline's header)")
            rows, events = [], []
            for line, r in enumerate(reader, start=2):
                try:
                    if int(r["match"]) != match:
                        continue
                    values = {k: float(r[k]) for k in COLUMNS if k not in ("event", "blue_state", "green_state")}
                except (TypeError, ValueError):
                    fail(f"{path}:{line}: a number is missing or is not a number")
                if r["event"]:
                    events.append((values["t"], r["event"]))
                else:
                    rows.append(values)
    except OSError as e:
        fail(f"{path}: {e.strerror}")
    if not rows:
        fail(f"{path}: no match {match} in the file")
    return rows, events


def plot(rows, events, out, title):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    t = [r["t"] for r in rows]
    col = lambda k: [r[k] for r in rows]
    fig, axes = plt.subplots(4, 1, figsize=(10, 8.5), sharex=True,
                             gridspec_kw={"height_ratios": [3, 2, 2, 1.3]})
    life, parts, soldiers, bricks = axes

    life.plot(t, col("blue_life"), color=BLUE, lw=2.2, label="blue base")
    life.plot(t, col("green_life"), color=GREEN, lw=2.2, label="green base")
    life.set_ylabel("base life")
    life.set_ylim(bottom=0)

    parts.step(t, col("blue_parts"), where="post", color=BLUE, lw=2, label="blue castle")
    parts.step(t, col("green_parts"), where="post", color=GREEN, lw=2, label="green castle")
    parts.set_ylabel("castle parts")
    parts.set_ylim(bottom=0)

    soldiers.plot(t, col("blue_melee"), color=BLUE, lw=1.6, label="blue melee")
    soldiers.plot(t, col("blue_ranged"), color=BLUE, lw=1.2, ls="--", label="blue ranged")
    soldiers.plot(t, col("green_melee"), color=GREEN, lw=1.6, label="green melee")
    soldiers.plot(t, col("green_ranged"), color=GREEN, lw=1.2, ls="--", label="green ranged")
    soldiers.set_ylabel("living soldiers")
    soldiers.set_ylim(bottom=0)

    bricks.plot(t, col("blue_bricks"), color=BLUE, lw=1.2, label="blue builder")
    bricks.plot(t, col("green_bricks"), color=GREEN, lw=1.2, label="green builder")
    bricks.set_ylabel("bricks carried")
    bricks.set_xlabel("seconds since the first touch")
    bricks.set_ylim(bottom=0)

    for ax in axes:
        ax.grid(True, alpha=0.25)
        ax.legend(loc="upper left", fontsize=8, ncol=4, framealpha=0.85)
        for when, name in events:
            ax.axvline(when, color=EVENTS.get(name, (name, "#777777"))[1], ls=":", lw=1.2)
    # Event names along the top, staggered so that close ones stay readable.
    top = life.get_ylim()[1]
    for i, (when, name) in enumerate(events):
        label, colour = EVENTS.get(name, (name, "#777777"))
        life.annotate(f"{label} {when:.0f}s", (when, top), xytext=(3, -12 - 11 * (i % 3)),
                      textcoords="offset points", fontsize=8, color=colour, fontweight="bold")
    life.set_xlim(0, max(t[-1], events[-1][0] if events else 0) + 1)
    fig.suptitle(title, fontsize=12)
    fig.tight_layout()
    try:
        fig.savefig(out, dpi=110)
    except OSError as e:
        fail(f"{out}: {e.strerror}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("csv", help="a kale-sim --timeline file")
    parser.add_argument("-o", "--output", required=True, help="the PNG to write")
    parser.add_argument("--match", type=int, default=1, help="which match of the file (default 1)")
    parser.add_argument("--title", help="the figure's title (default: level, match and result)")
    args = parser.parse_args()
    rows, events = read(args.csv, args.match)
    result = next((name for _, name in events if name in ("victory", "defeat", "timeout")), "")
    length = next((when for when, name in events if name in ("victory", "defeat", "timeout")), rows[-1]["t"])
    title = args.title or (f"level {int(rows[0]['level'])}, match {args.match}: "
                           f"{result or 'undecided'} after {length:.1f} s")
    plot(rows, events, args.output, title)


if __name__ == "__main__":
    main()
