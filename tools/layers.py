#!/usr/bin/env python3
"""The include graph between the game folders, and a check of it against their declared order.

  tools/layers.py                      prints, for every pair of game folders, how many includes
                                       go from one to the other, and which headers
  tools/layers.py --check A B C ...    exits 1 when a folder includes a header of a folder that
                                       comes after it in the order A B C ... (lowest first),
                                       unless the pair is one of the record headers below

A lower folder may include a higher folder's header only where a registered field of a lower
component holds a typed reference to that higher component (`Ref<AIManager> aIManager`): the
field's registration needs the whole class. Those headers are the records listed here, each
with the folders that may reach it; nothing else of a higher folder may be included.
"""
import argparse
import collections
import os
import re
import sys

GAME_FOLDERS = ["vocabulary", "scenery", "combat", "castle", "builder", "match"]

# (including folder, included header): the records that lower components reference by type.
RECORD_HEADERS = {
    ("combat", "builder/ai_manager.h"): "a soldier's builder (CornermanManager.aIManager)",
    ("combat", "castle/kale.h"): "a blow knocks the newest brick off the enemy's castle",
    ("combat", "match/my_game_manager.h"): "soldiers and bases hold the match controller",
    ("castle", "builder/ai_manager.h"): "a castle's builder (Kale.aIManager)",
    ("castle", "match/game_manager.h"): "a castle holds the level loader (Kale.gameManager)",
    ("castle", "match/my_game_manager.h"): "castle pieces hold the match controller",
    ("builder", "match/game_manager.h"): "a builder holds the level loader (AIManager.manager)",
    ("builder", "match/my_game_manager.h"): "builders hold the match controller",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"')


def game_folders(root):
    return sorted({f for f in GAME_FOLDERS if os.path.isdir(os.path.join(root, f))})


def includes(root, folders):
    """Yields (folder, file, included folder, included header) for every cross-folder include."""
    for folder in folders:
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, folder, name)
            with open(path, encoding="utf-8") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m and m.group(1) in folders and m.group(1) != folder:
                        yield folder, f"{folder}/{name}", m.group(1), f"{m.group(1)}/{m.group(2)}"


def print_graph(root):
    folders = game_folders(root)
    edges = collections.defaultdict(list)
    for folder, _, target, header in includes(root, folders):
        edges[(folder, target)].append(header)
    for folder in folders:
        reached = [(t, h) for (f, t), h in sorted(edges.items()) if f == folder]
        if not reached:
            print(f"{folder}: includes no other game folder")
            continue
        print(f"{folder}:")
        for target, headers in reached:
            counts = collections.Counter(headers)
            listed = ", ".join(f"{h.split('/', 1)[1]} x{n}" for h, n in sorted(counts.items()))
            print(f"  -> {target}: {len(headers)} ({listed})")


def check(root, order):
    rank = {folder: i for i, folder in enumerate(order)}
    folders = game_folders(root)
    missing = [f for f in folders if f not in rank]
    if missing:
        print(f"layers: {', '.join(missing)} not in the declared order {' '.join(order)}")
        return 1
    bad = 0
    for folder, path, target, header in includes(root, folders):
        if rank[target] > rank[folder] and (folder, header) not in RECORD_HEADERS:
            print(f"{path}: includes {header}, but {target} comes after {folder} in the order "
                  f"{' < '.join(order)}")
            bad += 1
    return 1 if bad else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--check", nargs="+", metavar="FOLDER", help="the order, lowest first")
    args = parser.parse_args()
    if args.check:
        return check(args.root, args.check)
    print_graph(args.root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
